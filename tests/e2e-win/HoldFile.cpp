// Holds a file open without sharing it for a while, as a virus scanner or a backup or sync client does at
// log-on, for the end-to-end tests:
//   tavelko_e2e_hold FILE MILLISECONDS READY
// READY is created once the file is held, so that the test starts the program only then. Exit code 0 after
// the time has passed, 1 when the file could not be opened.

#include "rtl/win32/Handle.h"

#include <windows.h>

#include <cstdlib>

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
    ::Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    return 0;
}
