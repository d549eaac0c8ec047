#include "os/posix/pointer/GlibBackends.h"
#include "os/posix/pointer/devices/GnomeMouseSpeed.h"
#include "os/posix/pointer/devices/KWinMouseSpeed.h"
#include "os/posix/pointer/devices/SwayMouseSpeed.h"
#include "os/posix/pointer/stores/CinnamonPointerStore.h"
#include "os/posix/pointer/stores/MatePointerStore.h"
#include "os/posix/pointer/stores/XfconfPointerStore.h"

// The only symbol the module exports: the rest, its copies of rtl and the common part included, stays its own.
extern "C" __attribute__((visibility("default"))) const os::TGlibBackends* TavelkoDesktopGlib() {
    static constexpr os::TGlibBackends Backends{
        os::GnomeMouseSettingsAvailable, os::CreateGnomeMouseSpeed,    os::KWinInputDevicesAvailable,
        os::CreateKWinMouseSpeed,        os::CreateSwayMouseSpeed,     os::CreateCinnamonPointerStore,
        os::CreateMatePointerStore,      os::CreateXfconfPointerStore,
    };
    return &Backends;
}
