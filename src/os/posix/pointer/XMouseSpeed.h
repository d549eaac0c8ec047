#pragma once

#include "os/MouseSpeed.h"

namespace os {

// The pointer speed of the X server named by $DISPLAY: the XInput property "libinput Accel Speed" on
// every device that has one, touchpads included, read from the first mouse, else the first touchpad; else
// the core pointer acceleration. Both last as long as the X session, and the server gives a device plugged
// in later its default, so from the first SetSpeed on the service follows the XInput 2 hierarchy events
// and gives new devices the speed it last set. Without a display GetSpeed gives none and SetSpeed does
// nothing.
std::unique_ptr<IMouseSpeed> CreateXMouseSpeed();

} // namespace os
