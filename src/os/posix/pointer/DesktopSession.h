#pragma once
// Which part of the desktop sets the pointer speed in this session.

#include "os/posix/pointer/common/DesktopNames.h"

#include <string>

namespace os {

enum class TPointerService {
    GSettings, // GNOME and Budgie, on Wayland or X11
    KWin,      // KDE Plasma on Wayland
    SwayIpc,   // sway and the compositors that speak its IPC
    XServer,   // X11 without GNOME; where the desktop keeps a setting of its own, that too (PointerStore.h)
    None,      // a Wayland session with none of the above: the speed cannot be set
};

// Decided from the session's signals, in this order: XDG_CURRENT_DESKTOP naming GNOME or Budgie (with
// GNOME's schema installed); then, when WAYLAND_DISPLAY is set, KWin's input-device service on the session bus (asked for
// at most 2 s), SWAYSOCK, or none; else the X server. Wayland comes before X11 because XWayland sets
// DISPLAY too.
TPointerService ChoosePointerService();

// The desktop's name for messages: XDG_CURRENT_DESKTOP as it stands, empty when unset.
std::string CurrentDesktop();

} // namespace os
