#pragma once
// The bound on one read, apply or choice of the pointer service. The user-interface thread waits for the
// desktop, so a desktop service gets this long in total, however many calls, devices or chunks it takes.

#include <algorithm>
#include <chrono>

namespace os {

constexpr std::chrono::milliseconds ServiceBound{2000};

class TDeadline {
public:
    explicit TDeadline(std::chrono::milliseconds Bound = ServiceBound)
        : FEnd(std::chrono::steady_clock::now() + Bound) {}

    bool Passed() const { return std::chrono::steady_clock::now() >= FEnd; }
    // The time left, none once it has passed.
    std::chrono::milliseconds Remaining() const {
        const auto Left =
            std::chrono::ceil<std::chrono::milliseconds>(FEnd - std::chrono::steady_clock::now());
        return std::max(Left, std::chrono::milliseconds(0));
    }
    // The time left as a timeout in milliseconds for calls that take one, at least 1: 0 means "no wait"
    // to some and "no timeout" to others.
    int TimeoutMs() const {
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(Remaining().count(), 1));
    }

private:
    std::chrono::steady_clock::time_point FEnd;
};

} // namespace os
