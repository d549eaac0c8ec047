#pragma once

#include "os/MouseSpeed.h"

#include <string>

namespace os {

// The pointer speed of sway and the compositors that speak its IPC, over the socket at SocketPath
// ($SWAYSOCK): "input type:pointer pointer_accel <-1..1>" and the same for type:touchpad, read back from
// the first pointer that GET_INPUTS lists, else the first touchpad. The compositor keeps the speed while it
// runs, for devices that come later too. SetSpeed raises rtl::EOSError when the compositor rejects the
// command or does not answer within the service's bound; GetSpeed then gives none.
std::unique_ptr<IMouseSpeed> CreateSwayMouseSpeed(std::string SocketPath);

} // namespace os
