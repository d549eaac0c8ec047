#pragma once
// For tests: the desktop's side of the protocols, started privately: a session bus of its own and
// stand-in processes that speak to it or listen on a socket.

#include "os/posix/pointer/GLibPtr.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace os {

// A started program, ended (SIGKILL) and reaped when dropped or told.
class TStandInProcess {
public:
    explicit TStandInProcess(const std::vector<std::string>& Argv);
    ~TStandInProcess() { Kill(); }
    TStandInProcess(const TStandInProcess&) = delete;
    TStandInProcess& operator=(const TStandInProcess&) = delete;
    // Ends the program at once, as a crash would.
    void Kill();

private:
    int FPid = -1;
};

// A temporary folder, removed with everything in it when dropped.
class TTestFolder {
public:
    TTestFolder();
    ~TTestFolder();
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// A dbus-daemon with the session configuration, listening on a socket in a folder of its own.
class TPrivateBus {
public:
    TPrivateBus(); // returns once the bus accepts connections
    const std::string& Address() const { return FAddress; }
    // Ends the daemon; connections to it are cut.
    void Kill() { FDaemon.Kill(); }

private:
    TTestFolder FFolder;
    std::string FAddress;
    TStandInProcess FDaemon;
};

// A connection of the test's own to the bus at Address; none when it cannot be made.
TGObjectPtr<GDBusConnection> ConnectToBus(const std::string& Address);
// Waits until Name has an owner on the bus at Address.
bool WaitForBusName(const std::string& Address, const std::string& Name,
                    std::chrono::milliseconds Timeout = std::chrono::seconds(10));
// Waits until a Unix socket at Path accepts connections.
bool WaitForSocket(const std::filesystem::path& Path,
                   std::chrono::milliseconds Timeout = std::chrono::seconds(10));

} // namespace os
