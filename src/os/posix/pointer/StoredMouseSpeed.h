#pragma once
// The speed at the X server's devices and where the desktop keeps it (Cinnamon, MATE, XFCE, Plasma on X11,
// LXQt).
//
// The desktop's settings daemon applies what its store holds at login and, on most desktops, to every
// device that appears; a speed set only at the devices was undone by the next re-plug or resume and gone at
// the next login, and the desktop's mouse panel showed the old one. So the speed goes to both: to the
// devices, so that it takes effect at once without waiting for the daemon, and to the store. This goes
// beyond the Windows program, whose call lasts for the session and does not write the user's profile.

#include "os/MouseSpeed.h"
#include "os/posix/pointer/common/PointerStore.h"
#include "os/posix/pointer/devices/XMouseSpeed.h"

#include <memory>
#include <string>

namespace os {

// GetSpeed reads the store first and the devices when it keeps nothing. SetSpeed gives the devices the
// speed, then writes the store, both within the one bound of the apply; a store that cannot keep it raises
// the apply's error, naming the store, after the devices took it. Where the store's daemon applies it to new
// devices the program leaves them to it; otherwise new devices get the speed as without a store and the
// store an entry for each (XFCE's per-device settings).
std::unique_ptr<IMouseSpeed> CreateStoredMouseSpeed(std::unique_ptr<IXMouseSpeed> Devices,
                                                    std::unique_ptr<IPointerStore> Store);

// Where the compositor itself applies what its store keeps as soon as the store changes (labwc after its
// signal, Wayfire, COSMIC) and offers programs no other way: GetSpeed reads the store, none where it keeps
// nothing; SetSpeed writes it within the apply's bound and raises as the store's Write does.
std::unique_ptr<IMouseSpeed> CreateKeptMouseSpeed(std::unique_ptr<IPointerStore> Store);

} // namespace os
