#pragma once
// A desktop that keeps the pointer speed in GSettings, one key for mice and one for touchpads, as Cinnamon
// and MATE do. Their daemons apply the keys to every device that appears.

#include "os/posix/pointer/common/PointerStore.h"

#include <memory>
#include <optional>

namespace os {

struct TGSettingsSpeedKeys {
    const char* MouseSchema;
    const char* TouchpadSchema;
    const char* Key; // a double in both
    // The key's value for libinput's acceleration, and back: none where the value is the desktop's mark for
    // "nothing chosen".
    double (*FromAccel)(double Accel);
    std::optional<double> (*ToAccel)(double Value);
};

// None when the mouse's schema is not installed or holds no double Key; a missing touchpad schema leaves
// touchpads out.
std::unique_ptr<IPointerStore> CreateGSettingsPointerStore(const TGSettingsSpeedKeys& Keys);

} // namespace os
