#pragma once

#include "os/posix/pointer/common/PointerStore.h"

#include <memory>

namespace os {

// Plasma's own keeping of the pointer speed on X11, in its rc files, written by KConfig's rules
// (KConfigText.h) and under KConfig's lock:
// - mice: kcminputrc, [Mouse] XLbInptPointerAcceleration, one value for every pointer that is no
//   touchpad; "kcminit kcm_mouse_init" applies it at login, and kded's keyboard module runs kcminit's
//   mouse module again whenever a pointer appears;
// - touchpads: touchpadxlibinputrc, a group per touchpad named as the X server names it, key
//   pointerAcceleration; "kcminit kcm_touchpad_init" applies it at login, kded's touchpad module when the
//   touchpad comes back. A touchpad without its group gets nothing from them, so the store answers
//   AppliesToNewDevices as XFCE's does: a touchpad seen for the first time gets the speed and its group.
// Both hold libinput's acceleration as it is, written as KConfig writes a double. Errors name the file.
std::unique_ptr<IPointerStore> CreateKdeX11PointerStore();

} // namespace os
