// A stand-in for labwc's process, for the labwc store's tests: built as "labwc", so that its process name
// is labwc's.
//
//   labwc COUNT [OPTION...]
//
// The options stand in labwc's command line (-c, -C) for the store to read, and are otherwise ignored. Counts the SIGHUPs it gets ("labwc --reconfigure" sends one to $LABWC_PID) and keeps the count in the
// file COUNT, written anew after each, "0" at the start. Runs until it is ended.

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t Received = 0;

void OnHangUp(int) {
    Received = Received + 1;
}

void Write(const char* Path, int Count) {
    const std::string Temp = std::string(Path) + ".new";
    if (FILE* File = std::fopen(Temp.c_str(), "w")) {
        std::fprintf(File, "%d\n", Count);
        std::fclose(File);
        std::rename(Temp.c_str(), Path);
    }
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 2) {
        std::fprintf(stderr, "usage: labwc COUNT [OPTION...]\n");
        return 2;
    }
    struct sigaction Action {};
    Action.sa_handler = OnHangUp;
    sigemptyset(&Action.sa_mask);
    ::sigaction(SIGHUP, &Action, nullptr);
    int Written = 0;
    Write(Argv[1], 0);
    for (;;) {
        ::usleep(10000);
        if (Received != Written) {
            Written = Received;
            Write(Argv[1], Written);
        }
    }
}
