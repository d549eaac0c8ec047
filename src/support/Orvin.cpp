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

// What PrepareAppDataFolder made of the folders, kept for UserAppDataDir and CommonAppDataDir.
rtl::String UserAppDataPath;
rtl::String CommonAppDataPath;

// The services SetOrvinServices put in place of the system's, or null.
os::IShellFolders* ReplacedShellFolders = nullptr;
os::IDirectories* ReplacedDirectories = nullptr;

os::IShellFolders& ShellFolders() {
    if (ReplacedShellFolders == nullptr) {
        static const std::unique_ptr<os::IShellFolders> System = os::CreateSystemShellFolders();
        return *System;
    }
    return *ReplacedShellFolders;
}

os::IDirectories& Directories() {
    if (ReplacedDirectories == nullptr) {
        static const std::unique_ptr<os::IDirectories> System = os::CreateSystemDirectories();
        return *System;
    }
    return *ReplacedDirectories;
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
    rtl::String& Kept = AllUsers ? CommonAppDataPath : UserAppDataPath;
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
    return UserAppDataPath;
}
const rtl::String& CommonAppDataDir() {
    return CommonAppDataPath;
}

void SetOrvinServices(os::IShellFolders* ShellFolders, os::IDirectories* Directories) {
    ReplacedShellFolders = ShellFolders;
    ReplacedDirectories = Directories;
}

} // namespace support
