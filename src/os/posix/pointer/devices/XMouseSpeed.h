#pragma once

#include "os/MouseSpeed.h"
#include "os/posix/pointer/common/PointerStore.h"

#include <functional>
#include <vector>

namespace os {

// The pointer speed of the X server named by $DISPLAY: the XInput property "libinput Accel Speed" on
// every device that has one, touchpads included, read from the first mouse, else the first touchpad; else
// the core pointer acceleration. Both last as long as the X session, and the server gives a device plugged
// in later its default, so from the first SetSpeed on the service follows the XInput 2 hierarchy events
// and gives new devices the speed it last set. Without a display GetSpeed gives none and SetSpeed does
// nothing.
class IXMouseSpeed : public IMouseSpeed {
public:
    // The devices that carry libinput's acceleration, by the X server's names, touchpads marked.
    virtual std::vector<TPointerDevice> PointerDevices() = 0;
    // Where the desktop's daemon gives every device that appears the speed it keeps, the program leaves new
    // devices alone (Follow false): two programs setting the same device fought over it. Otherwise, after a
    // new device got the speed, Appeared (when set) hears of it with the speed it got, silently as the apply
    // itself. Call before the first SetSpeed.
    virtual void FollowNewDevices(
        bool Follow,
        std::function<void(std::int32_t Speed, const std::vector<TPointerDevice>&)> Appeared = {}) = 0;
};

std::unique_ptr<IXMouseSpeed> CreateXMouseSpeed();

} // namespace os
