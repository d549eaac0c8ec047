#pragma once

#include "os/MouseSpeed.h"

namespace os {

// The GNOME pointer speed (GSettings key "speed", -1..1): set in org.gnome.desktop.peripherals.mouse and
// .touchpad, read from the mouse's. GNOME keeps it in the user's settings, so a speed set here outlives
// the session. None outside a GNOME session (XDG_CURRENT_DESKTOP names no GNOME) or when the mouse schema
// is not installed.
std::unique_ptr<IMouseSpeed> CreateGnomeMouseSpeed();
// Whether CreateGnomeMouseSpeed gives a setting: a GNOME session with the schema installed.
bool GnomeMouseSettingsAvailable();

} // namespace os
