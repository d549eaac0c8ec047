#pragma once

#include "os/posix/pointer/common/PointerStore.h"

#include <memory>
#include <string>

namespace os {

// The file Wayfire reads: $WAYFIRE_CONFIG_FILE (Wayfire exports the one it uses to its children), else
// $XDG_CONFIG_HOME/wayfire/wayfire.ini where it exists (Wayfire 0.10 and later), else
// $XDG_CONFIG_HOME/wayfire.ini; empty without a home folder.
std::string WayfireConfigFile();

// Wayfire's own keeping of the pointer speed: [input] mouse_cursor_speed and touchpad_cursor_speed,
// libinput's acceleration, in its INI file (WayfireIni.h). Wayfire's configuration library writes it under
// flock(LOCK_EX) and reads it under a shared lock; Wayfire reloads it when it changes and applies it to
// every device, those plugged in later too. Read gives the mouse's value, else the touchpad's. Write sets
// both, refusing a file that does not parse or cannot be written (rtl::EOSError naming it); where
// [workarounds] auto_reload_config is false, the value is kept and the apply raises to say that it holds
// from Wayfire's next reload only.
std::unique_ptr<IPointerStore> CreateWayfirePointerStore(std::string Path);

} // namespace os
