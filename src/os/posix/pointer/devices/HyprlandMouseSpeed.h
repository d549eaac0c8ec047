#pragma once

#include "os/MouseSpeed.h"

#include <memory>
#include <string>

namespace os {

// Hyprland's request socket: $XDG_RUNTIME_DIR/hypr/<signature>/.socket.sock since Hyprland 0.40, where
// that folder exists, else /tmp/hypr/<signature>/.socket.sock; Signature is HYPRLAND_INSTANCE_SIGNATURE.
std::string HyprlandSocketPath(const std::string& Signature);

// The pointer speed of Hyprland over its request socket, one request per connection, the reply read to the
// end: "keyword input:sensitivity <-1..1>"; where Hyprland answers that keyword does not work with its
// configuration (its Lua configuration) or knows no such request, "eval hl.config({input={sensitivity=
// <-1..1>}})". The speed holds for every device without an entry of its own in the user's configuration,
// until Hyprland reloads its configuration: it keeps nothing a program may write. Read back from
// "j/getoption input:sensitivity", which tells what the devices got. SetSpeed raises rtl::EOSError when
// Hyprland refuses or does not answer within the service's bound; GetSpeed then gives none.
std::unique_ptr<IMouseSpeed> CreateHyprlandMouseSpeed(std::string SocketPath);

} // namespace os
