#pragma once
// For the app's tests: the user's application data folder moved to a private folder, every other shell
// folder missing.

#include "os/ShellFolders.h"

namespace app {

class TFakeShellFolders : public os::IShellFolders {
public:
    explicit TFakeShellFolders(rtl::String AppData) : FAppData(std::move(AppData)) {}
    rtl::String GetFolderPath(std::int32_t Csidl) override {
        return Csidl == os::CsidlAppData ? FAppData : u"";
    }

private:
    rtl::String FAppData;
};

} // namespace app
