#include "os/posix/pointer/devices/DeviceArrivals.h"

#include <cstdint>
#include <sys/epoll.h>
#include <sys/timerfd.h>

namespace os {

TDeviceArrivals::TDeviceArrivals(std::chrono::milliseconds Settle)
    : FSettle(Settle), FEpoll(::epoll_create1(EPOLL_CLOEXEC)),
      FTimer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (FTimer)
        Watch(FTimer.Get());
}

void TDeviceArrivals::Watch(int Fd) {
    epoll_event Event{};
    Event.events = EPOLLIN;
    Event.data.fd = Fd;
    if (FEpoll)
        ::epoll_ctl(FEpoll.Get(), EPOLL_CTL_ADD, Fd, &Event);
}

void TDeviceArrivals::Unwatch(int Fd) {
    if (FEpoll)
        ::epoll_ctl(FEpoll.Get(), EPOLL_CTL_DEL, Fd, nullptr);
}

void TDeviceArrivals::HandleEvents(const std::function<bool()>& Drain, const std::function<void()>& Settled) {
    std::uint64_t Expirations = 0;
    const bool RanOut =
        FTimer && ::read(FTimer.Get(), &Expirations, sizeof Expirations) == sizeof Expirations;
    bool Appeared = Drain();
    if (!Appeared && RanOut) {
        Settled();
        // The apply's own traffic may have brought events of the source in with its replies.
        Appeared = Drain();
    }
    if (Appeared && FTimer) {
        // One shot, never periodic: an idle program is not woken.
        const auto Seconds = std::chrono::duration_cast<std::chrono::seconds>(FSettle);
        itimerspec Once{};
        Once.it_value.tv_sec = Seconds.count();
        Once.it_value.tv_nsec = std::chrono::nanoseconds(FSettle - Seconds).count();
        ::timerfd_settime(FTimer.Get(), 0, &Once, nullptr);
    }
}

} // namespace os
