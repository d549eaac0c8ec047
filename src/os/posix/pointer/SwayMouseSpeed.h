#pragma once

#include "os/MouseSpeed.h"

#include <string>

namespace os {

// The pointer speed of sway and the compositors that speak its IPC, over the socket at SocketPath
// ($SWAYSOCK): the command "input type:pointer pointer_accel <-1..1>", read back from the first pointer
// that GET_INPUTS lists. The compositor keeps the speed while it runs. SetSpeed raises rtl::EOSError when
// the compositor rejects the command or does not answer; GetSpeed then gives none.
std::unique_ptr<IMouseSpeed> CreateSwayMouseSpeed(std::string SocketPath);

} // namespace os
