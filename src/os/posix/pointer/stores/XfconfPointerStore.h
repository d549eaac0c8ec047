#pragma once

#include "os/posix/pointer/common/PointerStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace os {

// XFCE's own keeping of the pointer speed: xfconf's channel "pointers", one property
// "/<device>/Acceleration" (a double, 0..10) per device, reached through xfconf's service on the session
// bus (org.xfce.Xfconf), which the bus starts when needed. xfsettingsd applies a value as soon as it is set,
// to the devices present at login and to a device that appears with an entry of its own. Every call is
// bounded by the deadline; errors raise naming xfconf.
std::unique_ptr<IPointerStore> CreateXfconfPointerStore();

// The part of the property path that names Device, as xfsettingsd makes it: spaces become "_", and bytes
// other than A-Z, a-z, 0-9, "_" and "-" are dropped.
std::string XfconfDeviceName(std::string_view Device);
// xfconf's acceleration for libinput's, 5·(a+1), and back.
double AccelToXfconf(double Accel);
double XfconfToAccel(double Value);

} // namespace os
