#include "support/StandInProcess.h"
#include "support/Polling.h"

#include "rtl/posix/FileDescriptor.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace testsupport {

os::TGObjectPtr<GDBusConnection> ConnectToBus(const std::string& Address) {
    return os::TGObjectPtr<GDBusConnection>(g_dbus_connection_new_for_address_sync(
        Address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
}

bool WaitForBusName(const std::string& Address, const std::string& Name, std::chrono::milliseconds Timeout) {
    const os::TGObjectPtr<GDBusConnection> Bus = ConnectToBus(Address);
    return Bus && PollFor(Timeout, [&] {
               const os::TGVariantPtr Reply(g_dbus_connection_call_sync(
                   Bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "NameHasOwner", g_variant_new("(s)", Name.c_str()), G_VARIANT_TYPE("(b)"),
                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
               gboolean Owned = FALSE;
               if (Reply)
                   g_variant_get(Reply.get(), "(b)", &Owned);
               return Owned != FALSE;
           });
}

bool WaitForSocket(const std::filesystem::path& Path, std::chrono::milliseconds Timeout) {
    return PollFor(Timeout, [&] {
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        std::strncpy(Address.sun_path, Path.c_str(), sizeof Address.sun_path - 1);
        const rtl::TFileDescriptor Socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        return ::connect(Socket.Get(), reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    });
}

} // namespace testsupport
