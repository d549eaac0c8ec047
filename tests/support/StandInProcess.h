#pragma once
// For tests of the desktop backends: the desktop's side of the protocols, started privately: a session bus
// of its own and stand-in processes (tests/standins) that speak to it or listen on a socket.

#include "os/posix/pointer/glib/GLibPtr.h"
#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/ScratchFolder.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A stand-in started with the test's environment; ended at once (SIGKILL) when dropped, as a crash would.
class TStandInProcess : public TChildProcess {
public:
    explicit TStandInProcess(const std::vector<std::string>& Argv) : TChildProcess(Argv) {}
    ~TStandInProcess() { Kill(); }
    TStandInProcess(const TStandInProcess&) = delete;
    TStandInProcess& operator=(const TStandInProcess&) = delete;
};

// A connection of the test's own to the bus at Address; none when it cannot be made.
os::TGObjectPtr<GDBusConnection> ConnectToBus(const std::string& Address);
// Waits until Name has an owner on the bus at Address.
bool WaitForBusName(const std::string& Address, const std::string& Name,
                    std::chrono::milliseconds Timeout = std::chrono::seconds(10));
// Waits until a Unix socket at Path accepts connections.
bool WaitForSocket(const std::filesystem::path& Path,
                   std::chrono::milliseconds Timeout = std::chrono::seconds(10));

} // namespace testsupport

// The names that the backends' tests, written inside namespace os, use.
namespace os {
using TTestFolder = testsupport::TScratchFolder;
using testsupport::ConnectToBus;
using testsupport::TPrivateBus;
using testsupport::TStandInProcess;
using testsupport::WaitForBusName;
using testsupport::WaitForSocket;
} // namespace os
