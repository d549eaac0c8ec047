#pragma once
// A connection of the backend's own to the session bus, made within a deadline.

#include "os/posix/pointer/common/Deadline.h"
#include "os/posix/pointer/glib/GLibPtr.h"

#include <string>

namespace os {

// The bus named by the session, else the one at $XDG_RUNTIME_DIR/bus; empty when there is none. GLib
// would otherwise start a bus of its own through dbus-launch, which outlives the program.
std::string SessionBusAddress();

// A connection of our own rather than GLib's shared one, which ends the process when the bus goes away;
// none with Error set when it cannot be made by Deadline. The whole set-up (socket, authentication and
// Hello) ends by Deadline; its thread counts as one of ours inside GLib (GlibThreads.h).
TGObjectPtr<GDBusConnection> ConnectSessionBus(const TDeadline& Deadline, TGErrorPtr& Error);

} // namespace os
