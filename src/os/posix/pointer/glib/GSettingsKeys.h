#pragma once
// What the backends that keep the speed in GSettings share: finding a key without aborting, and a sync with
// the settings service bounded by the apply's deadline.

#include "os/posix/pointer/common/Deadline.h"
#include "os/posix/pointer/glib/GLibPtr.h"

#include <future>
#include <gio/gio.h>

namespace os {

// The settings of schema Id when it is installed and holds Key as a double; none otherwise, where
// g_settings_new() would end the process.
TGObjectPtr<GSettings> DoubleKeySettings(const char* Id, const char* Key);

// Hands the writes queued in this process to the settings service (dconf), waiting until Deadline.
// g_settings_sync has no bound of its own, so it runs on a thread of its own; past the deadline the writes
// stay queued and the thread ends when the service answers. A sync still waiting covers later writes too
// (it returns once nothing is in flight), so a hung service gets one waiting thread, not one per apply.
// Pass the previous call's result; the returned one is ready when the service has the writes.
std::shared_future<void> SyncWithin(std::shared_future<void> Waiting, const TDeadline& Deadline);

} // namespace os
