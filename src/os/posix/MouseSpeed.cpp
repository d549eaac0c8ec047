#include "os/MouseSpeed.h"

#include "os/posix/GnomeMouseSpeed.h"
#include "os/posix/XMouseSpeed.h"

namespace os {

// GNOME applies its own setting to the devices and would undo a change made underneath it, so in a GNOME
// session the speed goes through GSettings; elsewhere straight to the X server.
std::unique_ptr<IMouseSpeed> CreateSystemMouseSpeed() {
    if (auto Gnome = CreateGnomeMouseSpeed())
        return Gnome;
    return CreateXMouseSpeed();
}

} // namespace os
