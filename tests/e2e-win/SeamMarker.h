#pragma once
// For the seams linked into the test copies of Tavelko.exe (ShellSeam.cpp, FileSeam.cpp).

#include <windows.h>

#include <cstdlib>

// Whether the file that the environment variable Variable names exists: the test turns a seam's fault on
// and off while the program runs by making and removing that file.
inline bool Marked(const char* Variable) {
    const char* Marker = std::getenv(Variable);
    return Marker != nullptr && ::GetFileAttributesA(Marker) != INVALID_FILE_ATTRIBUTES;
}
