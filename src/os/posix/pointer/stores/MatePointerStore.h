#pragma once

#include "os/posix/pointer/common/PointerStore.h"

#include <memory>

namespace os {

// MATE's pointer speed: GSettings "motion-acceleration" of org.mate.peripherals-mouse and
// org.mate.peripherals-touchpad, 1..10, which mate-settings-daemon maps onto libinput's -1..1 and applies at
// login and to every device that appears; -1, the default, keeps nothing (the daemon leaves libinput's
// default). None when the schema is not installed.
std::unique_ptr<IPointerStore> CreateMatePointerStore();

} // namespace os
