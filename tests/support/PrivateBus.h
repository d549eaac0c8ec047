#pragma once
// For tests: a session bus of the test's own, so that nothing on the machine's bus reaches the code under
// test, and it reaches no more than what the test puts on the bus (POSIX).

#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// A dbus-daemon with the session configuration, listening on a socket in Folder (one of its own when none
// is given); its error output goes to bus.log there.
class TPrivateBus {
public:
    // Returns once the bus accepts connections. A daemon that ends at once is started again; the last
    // one's reason is kept for the failure.
    explicit TPrivateBus(const std::filesystem::path& Folder = {});
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    const std::string& Address() const { return FAddress; }
    // Ends the daemon; connections to it are cut.
    void Kill() { FDaemon->Kill(); }

private:
    std::optional<TScratchFolder> FOwnFolder;
    std::string FAddress;
    std::optional<TChildProcess> FDaemon;
};

} // namespace testsupport
