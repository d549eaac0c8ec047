#include "support/StandInProcess.h"

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace os {

namespace {

template <typename F> bool PollFor(std::chrono::milliseconds Timeout, F Probe) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Probe()) {
        if (std::chrono::steady_clock::now() >= Deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string BusAddress(const std::filesystem::path& Socket) {
    const TGFreePtr<char> Escaped(g_dbus_address_escape_value(Socket.c_str()));
    return "unix:path=" + std::string(Escaped.get());
}

} // namespace

TGObjectPtr<GDBusConnection> ConnectToBus(const std::string& Address) {
    return TGObjectPtr<GDBusConnection>(g_dbus_connection_new_for_address_sync(
        Address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
}

TStandInProcess::TStandInProcess(const std::vector<std::string>& Argv) {
    std::vector<char*> Arguments;
    for (const std::string& Argument : Argv)
        Arguments.push_back(const_cast<char*>(Argument.c_str()));
    Arguments.push_back(nullptr);
    pid_t Pid = -1;
    if (posix_spawnp(&Pid, Arguments[0], nullptr, nullptr, Arguments.data(), environ) != 0)
        throw std::runtime_error("cannot start " + Argv.front());
    FPid = Pid;
}

void TStandInProcess::Kill() {
    if (FPid < 0)
        return;
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    FPid = -1;
}

TTestFolder::TTestFolder() {
    std::string Template = (std::filesystem::temp_directory_path() / "tavelko-desktop-XXXXXX").string();
    if (::mkdtemp(Template.data()) == nullptr)
        throw std::runtime_error("cannot make a test folder");
    FPath = Template;
}

TTestFolder::~TTestFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
}

TPrivateBus::TPrivateBus()
    : FAddress(BusAddress(FFolder.Path() / "bus")),
      FDaemon(
          {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--syslog-only", "--address=" + FAddress}) {
    if (!PollFor(std::chrono::seconds(10), [this] { return ConnectToBus(FAddress) != nullptr; }))
        throw std::runtime_error("the private session bus did not start");
}

bool WaitForBusName(const std::string& Address, const std::string& Name, std::chrono::milliseconds Timeout) {
    const TGObjectPtr<GDBusConnection> Bus = ConnectToBus(Address);
    return Bus && PollFor(Timeout, [&] {
               const TGVariantPtr Reply(g_dbus_connection_call_sync(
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
        const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool Accepted = ::connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
        ::close(Fd);
        return Accepted;
    });
}

} // namespace os
