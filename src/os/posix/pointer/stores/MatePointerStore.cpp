#include "os/posix/pointer/stores/MatePointerStore.h"

#include "os/posix/pointer/stores/GSettingsPointerStore.h"

#include <algorithm>

namespace os {

// mate-settings-daemon takes a value v of 1..10 as libinput's (v - 1) * 2/9 - 1, and anything below 1 as
// no choice at all.
std::unique_ptr<IPointerStore> CreateMatePointerStore() {
    static constexpr TGSettingsSpeedKeys Keys{
        "org.mate.peripherals-mouse",
        "org.mate.peripherals-touchpad",
        "motion-acceleration",
        [](double Accel) { return 1.0 + 4.5 * (std::clamp(Accel, -1.0, 1.0) + 1.0); },
        [](double Value) -> std::optional<double> {
            if (Value < 1.0)
                return std::nullopt;
            return std::clamp((Value - 1.0) * 2.0 / 9.0 - 1.0, -1.0, 1.0);
        },
    };
    return CreateGSettingsPointerStore(Keys);
}

} // namespace os
