#include "support/PrivateBus.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

TPrivateBus::TPrivateBus(const std::filesystem::path& Folder) {
    std::filesystem::path Where = Folder;
    if (Where.empty())
        Where = FOwnFolder.emplace("tavelko-bus").Path();
    // What the bus activates (at-spi2-core's launcher, dconf, xfconfd) keeps its sockets in the runtime
    // folder, or in the user's cache folder where none is set: one of the bus's own, so that tests that
    // run side by side never meet at one socket.
    const std::filesystem::path Runtime = Where / "runtime";
    std::filesystem::create_directories(Runtime);
    std::filesystem::permissions(Runtime, std::filesystem::perms::owner_all);
    std::vector<std::string> Environment;
    for (const std::string& Entry : ProcessEnvironment()) {
        if (!Entry.starts_with("XDG_RUNTIME_DIR="))
            Environment.push_back(Entry);
    }
    Environment.push_back("XDG_RUNTIME_DIR=" + Runtime.string());
    for (int Try = 1;; ++Try) {
        try {
            FAddress = StartServer(FDaemon,
                                   {"dbus-daemon", "--session", "--nofork", "--nosyslog",
                                    "--address=unix:tmpdir=" + Where.string(), "--print-address=FD"},
                                   "FD", Environment, (Where / "bus.log").string());
            return;
        } catch (const std::runtime_error&) {
            FDaemon.reset();
            if (Try == 3)
                throw;
        }
    }
}

} // namespace testsupport
