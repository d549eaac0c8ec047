#pragma once
// For tests: waiting for something that another process brings about.

#include <chrono>
#include <thread>

namespace testsupport {

// Asks Probe every 10 ms until it answers with something that counts as true, and once more at Timeout;
// returns the last answer.
template <class F> auto PollFor(std::chrono::milliseconds Timeout, F Probe) -> decltype(Probe()) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        if (auto Result = Probe())
            return Result;
        if (std::chrono::steady_clock::now() >= Deadline)
            return Probe();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace testsupport
