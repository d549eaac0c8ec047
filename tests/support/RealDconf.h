#pragma once
// For tests of the GSettings backends: the real dconf. dconf-service on a private bus, the user's database in
// a scratch folder, and, where locks are given, the profile that DCONF_PROFILE names: the user's database
// first, then a file-db compiled by "dconf compile" whose locks hold those keys, as an administrator locks
// them (neither need be under /etc). dconf needs a process whose GSettings has not chosen a backend yet, so
// a test makes one in a death test's fresh process.

#include "support/ScopedEnvironment.h"
#include "support/StandInProcess.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class TRealDconf {
public:
    // Site is the file-db's keyfile ("[org/gnome/...]\nkey=value\n"), Locks the keys it locks
    // ("/org/gnome/.../speed"); with no locks there is no file-db.
    TRealDconf(const std::string& Dconf, const std::string& Service, const std::string& Site,
               const std::vector<std::string>& Locks) {
        // dconf talks over GLib's shared bus connection, which ends the process with SIGTERM when its bus
        // goes away, as the private one does at the end here.
        std::signal(SIGTERM, SIG_IGN);
        const std::filesystem::path Root = FFolder.Path();
        FSession.Set("DBUS_SESSION_BUS_ADDRESS", FBus.Address());
        FSession.Set("GSETTINGS_BACKEND", "dconf");
        FSession.Set("XDG_CONFIG_HOME", (Root / "config").string());
        FSession.Set("XDG_RUNTIME_DIR", Root.string());
        if (!Locks.empty()) {
            std::filesystem::create_directories(Root / "db.d" / "locks");
            std::ofstream(Root / "db.d" / "00-site") << Site;
            std::ofstream LockFile(Root / "db.d" / "locks" / "00-site");
            for (const std::string& Key : Locks)
                LockFile << Key << "\n";
            LockFile.close();
            FReady = CommandOutput(Dconf + " compile '" + (Root / "site.db").string() + "' '" +
                                   (Root / "db.d").string() + "' && echo compiled") == "compiled\n";
            std::ofstream(Root / "profile")
                << "user-db:user\nfile-db:" << (Root / "site.db").string() << "\n";
            FSession.Set("DCONF_PROFILE", (Root / "profile").string());
        }
        FService.emplace(std::vector<std::string>{Service});
        FReady = FReady && WaitForBusName(FBus.Address(), "ca.desrt.dconf");
    }
    ~TRealDconf() { Resume(); }
    TRealDconf(const TRealDconf&) = delete;
    TRealDconf& operator=(const TRealDconf&) = delete;

    bool Ready() const { return FReady; }
    // The service stops answering, as a hung one does, and answers again.
    void Stop() { FService->Signal(SIGSTOP); }
    void Resume() { FService->Signal(SIGCONT); }

private:
    TScopedEnvironment FSession;
    TScratchFolder FFolder;
    TPrivateBus FBus;
    std::optional<TStandInProcess> FService;
    bool FReady = true;
};

} // namespace testsupport
