#include "support/Orvin.h"

#include "os/Directories.h"
#include "os/ShellFolders.h"

#include <memory>

namespace support {

const std::array<std::int32_t, 6> SpecialFolderCsidls{
    os::CsidlPersonal,      os::CsidlAppData,    os::CsidlLocalAppData,
    os::CsidlCommonAppData, os::CsidlMyPictures, os::CsidlCommonDocuments,
};

namespace {

constexpr rtl::StringView MakerFolder = u"Orvin Project";

rtl::String FUserAppDataDir;
rtl::String FCommonAppDataDir;

os::IShellFolders* FShellFolders = nullptr;
os::IDirectories* FDirectories = nullptr;

os::IShellFolders& ShellFolders() {
    if (FShellFolders == nullptr) {
        static const std::unique_ptr<os::IShellFolders> System = os::CreateSystemShellFolders();
        return *System;
    }
    return *FShellFolders;
}

os::IDirectories& Directories() {
    if (FDirectories == nullptr) {
        static const std::unique_ptr<os::IDirectories> System = os::CreateSystemDirectories();
        return *System;
    }
    return *FDirectories;
}

void EnsureDirectory(const rtl::String& Path) {
    if (!Directories().DirectoryExists(Path))
        Directories().CreateDir(Path); // failure shows in the final test
}

} // namespace

rtl::String GetSpecialFolder(TSpecialFolder Folder) {
    return ShellFolders().GetFolderPath(SpecialFolderCsidls.at(Folder));
}

bool PrepareAppDataFolder(const rtl::String& AppName, bool AllUsers) {
    const TSpecialFolder Base = AllUsers ? sfCommonAppData : sfAppData;
    const rtl::String Root = GetSpecialFolder(Base);
    const rtl::String Maker = Root + os::PathDelim + rtl::String(MakerFolder);
    const rtl::String App = Maker + os::PathDelim + AppName;
    rtl::String& Kept = AllUsers ? FCommonAppDataDir : FUserAppDataDir;
    Kept = App + os::PathDelim;
    // Without an application data folder the path would point at the root of the file system (on Windows
    // of the current drive); never create anything there.
    if (Root.empty())
        return false;
    // Where the system leaves a missing application data folder to its programs (a new account on Linux).
    ShellFolders().CreateMissingBaseFolder(SpecialFolderCsidls.at(Base));
    EnsureDirectory(Maker);
    EnsureDirectory(App);
    return Directories().DirectoryExists(App);
}

const rtl::String& UserAppDataDir() {
    return FUserAppDataDir;
}
const rtl::String& CommonAppDataDir() {
    return FCommonAppDataDir;
}

void SetOrvinServices(os::IShellFolders* ShellFolders, os::IDirectories* Directories) {
    FShellFolders = ShellFolders;
    FDirectories = Directories;
}

} // namespace support
