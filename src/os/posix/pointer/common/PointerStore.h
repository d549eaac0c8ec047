#pragma once
// Where a desktop keeps the pointer speed itself. Its settings daemon applies what it keeps at login and to
// every device that appears, and its mouse panel shows it; a speed set only at the devices would be undone
// by the next re-plug or resume and be gone at the next login.

#include "os/posix/pointer/common/Deadline.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace os {

// A pointing device as the X server names it.
struct TPointerDevice {
    std::string Name;
    bool Touchpad = false;
};

// Values are libinput's acceleration, -1 (slowest) to 1 (fastest); each store converts to its own units.
class IPointerStore {
public:
    virtual ~IPointerStore() = default;
    // The acceleration kept for mice, else for touchpads; none when the store keeps nothing of its own (its
    // default marker, no entry, no file) or cannot be read by Deadline. Devices are those present now, for
    // stores that keep one value per device.
    virtual std::optional<double> Read(const std::vector<TPointerDevice>& Devices,
                                       const TDeadline& Deadline) = 0;
    // Keeps Accel for mice and touchpads alike; a store that keeps one value per device writes one for each
    // of Devices. Raises rtl::EOSError, its message naming the store, when it cannot be kept by Deadline.
    virtual void Write(double Accel, const std::vector<TPointerDevice>& Devices,
                       const TDeadline& Deadline) = 0;
    // Whether the desktop's daemon gives every device that appears later what the store keeps, so that the
    // program need not. A per-device store whose daemon applies only a device's own entry (XFCE) answers
    // false, and so does Plasma's (its touchpads): a device plugged in for the first time has none, so the
    // program gives it the speed and writes its entry (StoredMouseSpeed.h).
    virtual bool AppliesToNewDevices() const = 0;
    // Whether a thread the store started is still inside a call of a system library (IMouseSpeed's
    // BackgroundCallsRunning).
    virtual bool BackgroundCallsRunning() const { return false; }
};

} // namespace os
