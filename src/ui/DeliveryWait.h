#pragma once
// How long a later start waits for the running copy: the rule that every backend's sender follows.

#include <chrono>
#include <optional>

namespace ui {

class TDeliveryWait {
public:
    using TClock = std::chrono::steady_clock;

    // The wait begins at Start and ends FirstWait later, or, once the running copy has answered that it is
    // still starting, AfterNotReady after that first answer. No try is sent with less than MinTry left: a
    // copy that got a request with a moment to answer it could act on it after the sender had given up.
    TDeliveryWait(TClock::time_point Start, std::chrono::milliseconds FirstWait,
                  std::chrono::milliseconds AfterNotReady, std::chrono::milliseconds MinTry);

    // The running copy answered that it is still starting; only the first such answer moves the end.
    void NotReady(TClock::time_point Now);
    // How long the try made at Now may wait for its answer: all the time that is left; none when less
    // than MinTry is left, which ends the wait.
    std::optional<std::chrono::milliseconds> NextTry(TClock::time_point Now) const;
    TClock::time_point End() const { return FEnd; }

private:
    TClock::time_point FEnd;
    std::chrono::milliseconds FAfterNotReady;
    std::chrono::milliseconds FMinTry;
    bool FNotReadySeen = false;
};

} // namespace ui
