#pragma once
// For tests: shell folders as the test decides them, with a record of what was asked.

#include "os/ShellFolders.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace testsupport {

// Unknown identifiers give no path.
class TFakeShellFolders : public os::IShellFolders {
public:
    TFakeShellFolders() = default;
    // The user's application data folder at AppData, every other folder missing.
    explicit TFakeShellFolders(rtl::String AppData) { Paths[os::CsidlAppData] = std::move(AppData); }

    rtl::String GetFolderPath(std::int32_t Csidl) override {
        Asked.push_back(Csidl);
        auto Found = Paths.find(Csidl);
        return Found == Paths.end() ? rtl::String() : Found->second;
    }
    // As the XDG folders of POSIX systems: the base folders named in CreatedBases are made when missing.
    void CreateMissingBaseFolder(std::int32_t Csidl) override {
        BasesAsked.push_back(Csidl);
        if (CreatedBases.contains(Csidl))
            std::filesystem::create_directories(std::filesystem::path(Paths.at(Csidl)));
    }

    std::map<std::int32_t, rtl::String> Paths;
    std::vector<std::int32_t> Asked;
    std::vector<std::int32_t> BasesAsked;
    std::set<std::int32_t> CreatedBases;
};

} // namespace testsupport

// The name the program's tests, written inside namespace app, use.
namespace app {
using testsupport::TFakeShellFolders;
} // namespace app
