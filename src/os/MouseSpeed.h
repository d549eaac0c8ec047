#pragma once
// The system mouse-pointer speed on the 1 (slowest) to 20 (fastest) scale.

#include <cstdint>
#include <memory>
#include <optional>

namespace os {

class IMouseSpeed {
public:
    virtual ~IMouseSpeed() = default;
    // The speed the system uses now, 1..20; no value when it cannot be read.
    virtual std::optional<std::int32_t> GetSpeed() = 0;
    // Asks the system to use Speed (expected 1..20). On Windows, through GSettings and through the X server
    // failures are silent. KWin or a sway-like compositor that refuses the speed or does not answer, and a
    // Wayland session that offers no way to set it, raise rtl::EOSError with a message for the user.
    virtual void SetSpeed(std::int32_t Speed) = 0;
};

// The real system setting of this platform.
std::unique_ptr<IMouseSpeed> CreateSystemMouseSpeed();

} // namespace os
