#include "support/CountingAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

bool Counting = false;
std::ptrdiff_t CountedBytes = 0;
std::ptrdiff_t PeakBytes = 0;

} // namespace

namespace testsupport {

void StartCounting() {
    CountedBytes = PeakBytes = 0;
    Counting = true;
}

std::ptrdiff_t StopCounting() {
    Counting = false;
    return PeakBytes;
}

} // namespace testsupport

// Replacements that count what they hand out. GCC sees the free() in the replaced delete meet memory from
// new and warns, not knowing that the new is the replaced one too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size) {
    void* P = std::malloc(Size == 0 ? 1 : Size);
    if (P == nullptr)
        throw std::bad_alloc();
    if (Counting) {
        CountedBytes += static_cast<std::ptrdiff_t>(malloc_usable_size(P));
        PeakBytes = std::max(PeakBytes, CountedBytes);
    }
    return P;
}
void operator delete(void* P) noexcept {
    if (P != nullptr) {
        if (Counting)
            CountedBytes -= static_cast<std::ptrdiff_t>(malloc_usable_size(P));
        std::free(P);
    }
}
void operator delete(void* P, std::size_t) noexcept {
    operator delete(P);
}
#pragma GCC diagnostic pop
