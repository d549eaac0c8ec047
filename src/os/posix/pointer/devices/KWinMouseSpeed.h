#pragma once

#include "os/MouseSpeed.h"

namespace os {

// Whether KWin's input-device service (org.kde.KWin, /org/kde/KWin/InputDevice) answers on this session's
// bus, asked within the service's bound. KWin offers it only as a Wayland compositor. A bus is never
// started to find out.
bool KWinInputDevicesAvailable();

// The pointer speed through KWin's input-device service: the acceleration (-1..1) of every pointer device
// that supports one, mice and touchpads alike, read from the first mouse, else the first touchpad. KWin
// keeps a speed set this way per device in the user's settings (kcminputrc), so a device it reports added
// (deviceAdded) later gets the speed last set. SetSpeed raises rtl::EOSError when KWin or the bus answers
// with an error or not within the service's bound; GetSpeed then gives none.
std::unique_ptr<IMouseSpeed> CreateKWinMouseSpeed();

} // namespace os
