#pragma once

#include "os/MouseSpeed.h"

namespace os {

// Whether KWin's input-device service (org.kde.KWin, /org/kde/KWin/InputDevice) answers on this session's
// bus. KWin offers it only as a Wayland compositor. A bus is never started to find out.
bool KWinInputDevicesAvailable();

// The pointer speed through KWin's input-device service: the acceleration (-1..1) of every pointer device
// that supports one, read from the first such device. KWin keeps a speed set this way in the user's
// settings (kcminputrc). SetSpeed raises rtl::EOSError when KWin or the bus answers with an error or not
// at all; GetSpeed then gives none.
std::unique_ptr<IMouseSpeed> CreateKWinMouseSpeed();

} // namespace os
