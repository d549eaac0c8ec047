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

// The GLib module is loaded only where its answer counts: a GNOME or Budgie session, or Wayland (and, for
// their stores, Cinnamon, MATE and XFCE: MouseSpeed.cpp). Without it GNOME counts as a GNOME without its
// schema and KWin as absent, as when its bus cannot be reached.
TPointerService ChoosePointerService() {
    if (InGnomeSession()) {
        const TGlibBackends* Glib = GlibBackends();
        if (Glib != nullptr && Glib->GnomeMouseSettingsAvailable())
            return TPointerService::GSettings;
    }
    if (IsSet("WAYLAND_DISPLAY")) {
        const TGlibBackends* Glib = GlibBackends();
        if (Glib != nullptr && Glib->KWinInputDevicesAvailable())
            return TPointerService::KWin;
        if (IsSet("SWAYSOCK"))
            return TPointerService::SwayIpc;
        return TPointerService::None;
    }
    return TPointerService::XServer;
}

std::string CurrentDesktop() {
    const char* Desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return Desktop != nullptr ? Desktop : "";
}

} // namespace os
