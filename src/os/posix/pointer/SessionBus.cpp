#include "os/posix/pointer/SessionBus.h"

#include <cstdlib>
#include <future>
#include <sys/stat.h>
#include <utility>

namespace os {

std::string SessionBusAddress() {
    if (const char* Address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); Address != nullptr && *Address != '\0')
        return Address;
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    if (Runtime == nullptr || *Runtime == '\0')
        return {};
    const std::string Path = std::string(Runtime) + "/bus";
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0 || !S_ISSOCK(Status.st_mode))
        return {};
    const TGFreePtr<char> Escaped(g_dbus_address_escape_value(Path.c_str()));
    return "unix:path=" + std::string(Escaped.get());
}

TGObjectPtr<GDBusConnection> ConnectSessionBus(const TDeadline& Deadline, TGErrorPtr& Error) {
    const std::string Address = SessionBusAddress();
    if (Address.empty()) {
        Error.reset(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no session bus"));
        return nullptr;
    }
    // The set-up (socket, authentication, Hello) has no timeout of its own, and a bus that takes the
    // connection without answering would hold it for ever. It runs on a thread of its own; at the deadline
    // it is cancelled, which ends it at once.
    const TGObjectPtr<GCancellable> Cancel(g_cancellable_new());
    auto SetUp = std::async(std::launch::async, [&Address, Cancellable = Cancel.get()] {
        GError* Raw = nullptr;
        GDBusConnection* Bus = g_dbus_connection_new_for_address_sync(
            Address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, Cancellable, &Raw);
        return std::make_pair(Bus, Raw);
    });
    if (SetUp.wait_for(Deadline.Remaining()) != std::future_status::ready)
        g_cancellable_cancel(Cancel.get());
    const auto [Bus, Raw] = SetUp.get();
    Error.reset(Raw);
    if (Raw != nullptr && g_error_matches(Raw, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        Error.reset(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "no answer from the session bus"));
    return TGObjectPtr<GDBusConnection>(Bus);
}

} // namespace os
