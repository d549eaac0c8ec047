#pragma once

#include "os/posix/pointer/common/PointerStore.h"

#include <memory>
#include <string>

namespace os {

// cosmic-comp's folder of settings: $XDG_CONFIG_HOME/cosmic/com.system76.CosmicComp/v1 (default
// ~/.config); empty without a home folder.
std::string CosmicCompFolder();

// COSMIC's own keeping of the pointer speed: the acceleration of cosmic-comp's input_default (mice),
// input_touchpad and every entry of input_devices that sets its own, one RON file per key (CosmicRon.h)
// in Folder. cosmic-comp watches the folder and applies a changed key to every device at once, later ones
// too. Read gives input_default's speed, else input_touchpad's.
//
// cosmic-comp falls back to its defaults for a whole key that does not parse (for the touchpad, one
// without tap to click), so Write never writes a partial file: a missing input_default or input_touchpad
// is written whole, as cosmic-comp's own default with the speed; a file that does not parse is refused,
// naming it, before any file changes. Each file is replaced atomically through a temporary name that
// cosmic-config's watcher passes over (".atomicwrite...").
std::unique_ptr<IPointerStore> CreateCosmicPointerStore(std::string Folder);

} // namespace os
