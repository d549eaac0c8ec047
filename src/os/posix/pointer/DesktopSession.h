#pragma once
// Which part of the desktop sets the pointer speed in this session.

#include "os/posix/pointer/common/DesktopNames.h"

#include <string>

namespace os {

enum class TPointerService {
    GSettings, // GNOME and Budgie, on Wayland or X11
    KWin,      // KDE Plasma on Wayland
    SwayIpc,   // sway and the compositors that speak its IPC
    Hyprland,  // Hyprland's request socket, at run time only
    Labwc,     // labwc's rc.xml, then SIGHUP
    Wayfire,   // wayfire.ini, which Wayfire reloads itself
    Cosmic,    // cosmic-comp's input_default and input_touchpad, which it watches
    XServer,   // X11 without GNOME; where the desktop keeps a setting of its own, that too (PointerStore.h)
    None,      // a Wayland session with none of the above: the speed cannot be set
};

// The Wayland compositor a session runs, as its environment tells.
enum class TWaylandCompositor { Hyprland, Labwc, Wayfire, Sway, Cosmic, Niri, River, Other };

// From the environment alone, in this order: the variables each compositor exports to its children
// (HYPRLAND_INSTANCE_SIGNATURE, LABWC_PID, WAYFIRE_CONFIG_FILE, SWAYSOCK), then the first element of
// XDG_CURRENT_DESKTOP that names one (COSMIC, Wayfire, niri, river). Other outside a Wayland session
// (WAYLAND_DISPLAY unset or empty).
TWaylandCompositor CurrentWaylandCompositor();

// Decided from the session's signals, in this order: XDG_CURRENT_DESKTOP naming GNOME or Budgie (with
// GNOME's schema installed); then, when WAYLAND_DISPLAY is set, Hyprland, labwc or Wayfire by their own
// variables, KWin's input-device service on the session bus (asked for at most 2 s), SWAYSOCK, COSMIC by
// name, or none; else the X server. Wayland comes before X11 because XWayland sets DISPLAY too.
TPointerService ChoosePointerService();

// The desktop's name for messages: XDG_CURRENT_DESKTOP as it stands, empty when unset.
std::string CurrentDesktop();

} // namespace os
