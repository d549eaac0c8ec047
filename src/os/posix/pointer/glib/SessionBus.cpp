#include "os/posix/pointer/glib/SessionBus.h"

#include "os/posix/pointer/glib/GlibThreads.h"

#include <cstdlib>
#include <future>
#include <sys/stat.h>
#include <utility>

namespace os {

namespace {

constexpr const char* BusName = "org.freedesktop.DBus";
constexpr const char* BusPath = "/org/freedesktop/DBus";

} // namespace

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
    // The socket and the authentication have no timeout of their own, and a bus that takes the connection
    // without answering would hold them for ever. They run on a thread of their own; at the deadline they
    // are cancelled, which ends them at once.
    const TGObjectPtr<GCancellable> Cancel(g_cancellable_new());
    auto SetUp = std::async(std::launch::async, [&Address, Cancellable = Cancel.get()] {
        const TGlibThread Marked;
        GError* Raw = nullptr;
        GDBusConnection* Bus = g_dbus_connection_new_for_address_sync(
            Address.c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, Cancellable, &Raw);
        return std::make_pair(Bus, Raw);
    });
    if (SetUp.wait_for(Deadline.Remaining()) != std::future_status::ready)
        g_cancellable_cancel(Cancel.get());
    const auto [Made, Raw] = SetUp.get();
    TGObjectPtr<GDBusConnection> Bus(Made);
    Error.reset(Raw);
    if (Raw != nullptr && g_error_matches(Raw, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        Error.reset(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "no answer from the session bus"));
    if (!Bus)
        return nullptr;
    // The bus takes nothing else before Hello. GDBus would send it itself (with the flag
    // G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), but with a timeout of its own of 25 s that no
    // cancellable reaches; a bus that authenticated and then fell silent held the window that long.
    GError* HelloError = nullptr;
    const TGVariantPtr Hello(g_dbus_connection_call_sync(
        Bus.get(), BusName, BusPath, BusName, "Hello", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
        Deadline.TimeoutMs(), nullptr, &HelloError));
    if (!Hello) {
        Error.reset(HelloError);
        return nullptr;
    }
    return Bus;
}

} // namespace os
