#include "support/PrivateBus.h"

#include <stdexcept>

namespace testsupport {

TPrivateBus::TPrivateBus(const std::filesystem::path& Folder) {
    std::filesystem::path Where = Folder;
    if (Where.empty())
        Where = FOwnFolder.emplace("tavelko-bus").Path();
    for (int Try = 1;; ++Try) {
        try {
            FAddress = StartServer(FDaemon,
                                   {"dbus-daemon", "--session", "--nofork", "--nosyslog",
                                    "--address=unix:tmpdir=" + Where.string(), "--print-address=FD"},
                                   "FD", ProcessEnvironment(), (Where / "bus.log").string());
            return;
        } catch (const std::runtime_error&) {
            FDaemon.reset();
            if (Try == 3)
                throw;
        }
    }
}

} // namespace testsupport
