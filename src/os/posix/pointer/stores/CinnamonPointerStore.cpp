#include "os/posix/pointer/stores/CinnamonPointerStore.h"

#include "os/posix/pointer/stores/GSettingsPointerStore.h"

#include <algorithm>

namespace os {

std::unique_ptr<IPointerStore> CreateCinnamonPointerStore() {
    static constexpr TGSettingsSpeedKeys Keys{
        "org.cinnamon.desktop.peripherals.mouse",
        "org.cinnamon.desktop.peripherals.touchpad",
        "speed",
        [](double Accel) { return std::clamp(Accel, -1.0, 1.0); },
        [](double Value) -> std::optional<double> { return std::clamp(Value, -1.0, 1.0); },
    };
    return CreateGSettingsPointerStore(Keys);
}

} // namespace os
