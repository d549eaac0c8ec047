#pragma once

#include "os/posix/pointer/common/PointerStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace os {

// LXQt's own keeping of the pointer speed: lxqt-config-input keeps each pointing device's libinput
// acceleration (mice and touchpads alike, as udev lists them) in $XDG_CONFIG_HOME/lxqt/<name>.conf, the
// name being the session's configuration (LXQT_SESSION_CONFIG, as lxqt-session exports it; "session"),
// section [Touchpad], key "<device name, percent-encoded>/accelSpeed", a float; "lxqt-config-input
// --load-touchpad" applies it at login. It is written by QSettings' INI rules (QSettingsIni.h) under
// QSettings' lock, one value per device. Nothing applies it to a device that appears later.
std::unique_ptr<IPointerStore> CreateLxqtPointerStore();

// The key lxqt-config-input keeps a device's acceleration under, the whole path.
std::string LxqtAccelKey(std::string_view DeviceName);

} // namespace os
