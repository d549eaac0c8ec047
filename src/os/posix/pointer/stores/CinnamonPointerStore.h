#pragma once

#include "os/posix/pointer/common/PointerStore.h"

#include <memory>

namespace os {

// Cinnamon's pointer speed: GSettings "speed" (libinput's -1..1 as it is) of
// org.cinnamon.desktop.peripherals.mouse and .touchpad, which muffin applies at login and to every device
// that appears. None when the schema is not installed.
std::unique_ptr<IPointerStore> CreateCinnamonPointerStore();

} // namespace os
