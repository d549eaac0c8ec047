#pragma once
// A mark between processes that one copy of a program runs.

#include "rtl/UString.h"

#include <memory>

namespace os {

class TInstanceGuard {
public:
    // The platform's own mark (handle, lock); defined by the backend.
    struct TImpl;

    // Sets the mark called Name when no other process holds it and returns its owner; returns none when
    // another process holds it. The mark lasts until the guard is destroyed or the process ends. When the
    // mark cannot be made at all, the guard is given all the same and holds nothing.
    static std::unique_ptr<TInstanceGuard> TryAcquire(const rtl::String& Name);

    explicit TInstanceGuard(std::unique_ptr<TImpl> Impl);
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

private:
    std::unique_ptr<TImpl> FImpl;
};

} // namespace os
