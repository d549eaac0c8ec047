#include "os/InstanceGuard.h"

#include "rtl/win32/Handle.h"
#include "rtl/win32/WideString.h"

#include <windows.h>

namespace os {

struct TInstanceGuard::TImpl {
    rtl::THandle Mutex; // may hold nothing when the mutex could not be made
};

TInstanceGuard::TInstanceGuard(std::unique_ptr<TImpl> Impl) : FImpl(std::move(Impl)) {}

TInstanceGuard::~TInstanceGuard() = default;

std::unique_ptr<TInstanceGuard> TInstanceGuard::TryAcquire(const rtl::String& Name) {
    const std::wstring WideName = rtl::ToWide(Name);
    // The mutex is only a marker: nobody waits on it or owns it. A name without a namespace prefix lives in
    // the caller's session. A copy that runs elevated made it with a security that gives this start no
    // more than SYNCHRONIZE, or nothing at all: access denied, to the open and to the create alike, means
    // that a copy runs too. (A guard once opened it for every right, took the refusal for no copy and let a
    // second one start, whose saves and the first one's went over each other.)
    if (rtl::THandle Running{::OpenMutexW(SYNCHRONIZE, FALSE, WideName.c_str())};
        Running.Valid() || ::GetLastError() == ERROR_ACCESS_DENIED)
        return nullptr;
    auto Impl = std::make_unique<TImpl>();
    Impl->Mutex = rtl::THandle(::CreateMutexW(nullptr, FALSE, WideName.c_str()));
    // Another copy may have made the mutex between the open and the create; the create then hands out a
    // handle to that one and says so, or is refused it. Treat it as a running copy.
    if (const DWORD Error = ::GetLastError();
        Error == ERROR_ALREADY_EXISTS || (!Impl->Mutex.Valid() && Error == ERROR_ACCESS_DENIED))
        return nullptr;
    return std::make_unique<TInstanceGuard>(std::move(Impl));
}

} // namespace os
