#include "os/posix/pointer/DesktopSession.h"

#include "os/posix/pointer/GnomeMouseSpeed.h"
#include "os/posix/pointer/KWinMouseSpeed.h"

#include <cstdlib>

namespace os {

namespace {

bool IsSet(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0';
}

} // namespace

TPointerService ChoosePointerService() {
    if (GnomeMouseSettingsAvailable())
        return TPointerService::GSettings;
    if (IsSet("WAYLAND_DISPLAY")) {
        if (KWinInputDevicesAvailable())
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
