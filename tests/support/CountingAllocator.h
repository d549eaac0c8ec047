#pragma once
// The memory a benchmark's code takes through operator new, counted only while asked, so that the timed
// runs are free of it. A program gets it by linking the object library counting_allocator, whose operator
// new and delete replace the program's own.

#include <cstddef>

namespace testsupport {

void StartCounting();
// Stops counting; the most that the program held at once since StartCounting, in bytes (what it gave back
// meanwhile is taken off, so that the count may go below 0 on the way).
std::ptrdiff_t StopCounting();

template <class F> std::ptrdiff_t PeakBytesOf(F Run) {
    StartCounting();
    Run();
    return StopCounting();
}

} // namespace testsupport
