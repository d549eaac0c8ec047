#pragma once
// For tests: the program's loop as far as a pointer-speed service needs it. Waits on the service's event
// descriptor and lets it handle what came, until Done holds or Timeout has passed.

#include "os/MouseSpeed.h"

#include <chrono>
#include <poll.h>

namespace testsupport {

template <typename F>
bool RunServiceEvents(os::IMouseSpeed& Speed, F Done, std::chrono::milliseconds Timeout) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Done()) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0)
            return false;
        pollfd Events{Speed.EventDescriptor(), POLLIN, 0};
        if (::poll(&Events, 1, static_cast<int>(Left.count())) > 0)
            Speed.HandleEvents();
    }
    return true;
}

} // namespace testsupport
