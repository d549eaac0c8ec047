#pragma once
// The system's pointer speed, watched: after every attempt to apply a speed the program hears of it, so
// that the status it offers to others (slot and speed) follows.

#include "os/MouseSpeed.h"

#include <functional>

namespace app {

class TWatchedMouseSpeed : public os::IMouseSpeed {
public:
    // System is kept by the caller for this object's life.
    explicit TWatchedMouseSpeed(os::IMouseSpeed& System) : FSystem(System) {}

    std::optional<std::int32_t> GetSpeed() override { return FSystem.GetSpeed(); }
    // Passes Speed on; then, whether the system took it or raised, runs OnApplied.
    void SetSpeed(std::int32_t Speed) override;

    // The speed last given to the system without an error; none before the first.
    std::optional<std::int32_t> LastApplied() const { return FLastApplied; }
    std::function<void()> OnApplied;

private:
    os::IMouseSpeed& FSystem;
    std::optional<std::int32_t> FLastApplied;
};

} // namespace app
