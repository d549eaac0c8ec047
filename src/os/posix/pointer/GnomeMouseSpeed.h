#pragma once

#include "os/MouseSpeed.h"

namespace os {

// The GNOME mouse speed (GSettings org.gnome.desktop.peripherals.mouse, key "speed", -1..1). GNOME keeps
// it in the user's settings, so a speed set here outlives the session. None outside a GNOME session
// (XDG_CURRENT_DESKTOP names no GNOME) or when the schema is not installed.
std::unique_ptr<IMouseSpeed> CreateGnomeMouseSpeed();
// Whether CreateGnomeMouseSpeed gives a setting: a GNOME session with the schema installed.
bool GnomeMouseSettingsAvailable();

} // namespace os
