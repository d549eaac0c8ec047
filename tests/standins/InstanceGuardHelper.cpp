// For the instance guard tests: waits for one byte on stdin, tries the guard named by its argument and
// writes "held" or "busy". A holder keeps the guard until stdin closes.

#include "os/InstanceGuard.h"

#include <cstdio>
#include <unistd.h>

int main(int Argc, char** Argv) {
    if (Argc != 2)
        return 2;
    char Byte = 0;
    if (::read(STDIN_FILENO, &Byte, 1) != 1)
        return 2;
    auto Guard = os::TInstanceGuard::TryAcquire(rtl::Utf8ToString(Argv[1]));
    std::fputs(Guard ? "held\n" : "busy\n", stdout);
    std::fflush(stdout);
    while (Guard && ::read(STDIN_FILENO, &Byte, 1) > 0) {
    }
    return 0;
}
