#pragma once
// The system mouse-pointer speed on the 1 (slowest) to 20 (fastest) scale.

#include <cstdint>
#include <memory>
#include <optional>

namespace os {

class IMouseSpeed {
public:
    virtual ~IMouseSpeed() = default;
    // On Linux each call waits for a desktop service at most 2 s in total, however many devices it has.
    // The speed the system uses now, 1..20, a mouse's before a touchpad's; no value when it cannot be read
    // in time.
    virtual std::optional<std::int32_t> GetSpeed() = 0;
    // Asks the system to use Speed (expected 1..20) for every pointing device, touchpads included. On
    // Windows, through GNOME's GSettings and at the X server's devices failures are silent. KWin or a
    // sway-like compositor that refuses the speed or does not answer in time, a desktop's own store that
    // cannot keep it (after the devices took it), and a Wayland session that offers no way to set it,
    // raise rtl::EOSError with a message for the user.
    virtual void SetSpeed(std::int32_t Speed) = 0;

    // Where the system keeps the speed per device and no desktop daemon gives it to new devices, a pointer
    // that appears later gets the speed SetSpeed last set in this run, silently, shortly after it appeared.
    // EventDescriptor turns readable when the service has such events to take; the program's loop watches
    // it and then calls HandleEvents, which does not wait for events. -1 where the system needs nothing of
    // the kind (Windows, GNOME, sway, the X11 desktops whose daemon applies their store to new devices).
    virtual int EventDescriptor() const { return -1; }
    virtual void HandleEvents() {}

    // Whether a thread that the service started is still inside a call of a system library (a settings
    // sync waiting for its daemon). Such a thread may read the process environment, which must not change
    // meanwhile: the C library does not make setenv safe against a getenv on another thread.
    virtual bool BackgroundCallsRunning() const { return false; }
};

// The real system setting of this platform.
std::unique_ptr<IMouseSpeed> CreateSystemMouseSpeed();

} // namespace os
