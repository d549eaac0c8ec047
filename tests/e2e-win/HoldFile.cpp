// Holds a file open without sharing it until told to let go, as a virus scanner or a backup or sync client
// does at log-on, for the end-to-end tests:
//   tavelko_e2e_hold FILE RELEASE READY
// READY is created once the file is held, so that the test starts the program only then; the file is let
// go once RELEASE exists, so that the test decides when, however slowly the machine runs. Exit code 0 once
// let go, 1 when the file could not be opened, 3 when no release came within a minute.

#include "rtl/win32/Handle.h"

#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const rtl::THandle File(
        ::CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!File.Valid()) {
        return 1;
    }
    rtl::THandle(
        ::CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    for (int Waited = 0; Waited < 60000; Waited += 50) {
        if (::GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) {
            return 0;
        }
        ::Sleep(50);
    }
    return 3;
}
