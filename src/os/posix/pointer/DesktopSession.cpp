#include "os/posix/pointer/DesktopSession.h"

#include "os/posix/pointer/GlibBackends.h"

#include <cstdlib>

namespace os {

namespace {

bool IsSet(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0';
}

} // namespace

// A compositor's own variable names it surely; XDG_CURRENT_DESKTOP is the session's word for it and may be
// inherited from elsewhere (a nested compositor), so it comes last.
TWaylandCompositor CurrentWaylandCompositor() {
    if (!IsSet("WAYLAND_DISPLAY"))
        return TWaylandCompositor::Other;
    if (IsSet("HYPRLAND_INSTANCE_SIGNATURE"))
        return TWaylandCompositor::Hyprland;
    if (IsSet("LABWC_PID"))
        return TWaylandCompositor::Labwc;
    if (IsSet("WAYFIRE_CONFIG_FILE"))
        return TWaylandCompositor::Wayfire;
    if (IsSet("SWAYSOCK"))
        return TWaylandCompositor::Sway;
    switch (CurrentDesktopFamily()) {
    case TDesktopFamily::Cosmic:
        return TWaylandCompositor::Cosmic;
    case TDesktopFamily::Wayfire:
        return TWaylandCompositor::Wayfire;
    case TDesktopFamily::Niri:
        return TWaylandCompositor::Niri;
    case TDesktopFamily::River:
        return TWaylandCompositor::River;
    default:
        return TWaylandCompositor::Other;
    }
}

// The GLib module is loaded only where its answer counts: a GNOME or Budgie session, or Wayland (and, for
// their stores, Cinnamon, MATE and XFCE: MouseSpeed.cpp). Without it GNOME counts as a GNOME without its
// schema and KWin as absent, as when its bus cannot be reached.
TPointerService ChoosePointerService() {
    if (InGnomeSession()) {
        const TGlibBackends* Glib = GlibBackends();
        if (Glib != nullptr && Glib->GnomeMouseSettingsAvailable())
            return TPointerService::GSettings;
    }
    if (!IsSet("WAYLAND_DISPLAY"))
        return TPointerService::XServer;
    const TWaylandCompositor Compositor = CurrentWaylandCompositor();
    switch (Compositor) {
    case TWaylandCompositor::Hyprland:
        return TPointerService::Hyprland;
    case TWaylandCompositor::Labwc:
        return TPointerService::Labwc;
    case TWaylandCompositor::Wayfire:
        return TPointerService::Wayfire;
    default:
        break;
    }
    const TGlibBackends* Glib = GlibBackends();
    if (Glib != nullptr && Glib->KWinInputDevicesAvailable())
        return TPointerService::KWin;
    if (Compositor == TWaylandCompositor::Sway)
        return TPointerService::SwayIpc;
    if (Compositor == TWaylandCompositor::Cosmic)
        return TPointerService::Cosmic;
    return TPointerService::None;
}

std::string CurrentDesktop() {
    const char* Desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return Desktop != nullptr ? Desktop : "";
}

} // namespace os
