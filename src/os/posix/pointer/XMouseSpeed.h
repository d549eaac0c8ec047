#pragma once

#include "os/MouseSpeed.h"

namespace os {

// The pointer speed of the X server named by $DISPLAY: the XInput property "libinput Accel Speed" on
// every device that has one, else the core pointer acceleration. Both last as long as the X session.
// Without a display GetSpeed gives none and SetSpeed does nothing.
std::unique_ptr<IMouseSpeed> CreateXMouseSpeed();

} // namespace os
