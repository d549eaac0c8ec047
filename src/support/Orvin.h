#pragma once
// The maker's support module: the system's special folders and the data folders of the maker's
// applications ("Orvin Project/<application>" below the application data folder).

#include "rtl/UString.h"

#include <array>
#include <cstdint>

namespace os {
class IShellFolders;
class IDirectories;
} // namespace os

namespace support {

enum TSpecialFolder : std::uint8_t {
    sfPersonal,
    sfAppData,
    sfLocalAppData,
    sfCommonAppData,
    sfMyPictures,
    sfCommonDocuments,
};

// The shell folder identifier (CSIDL) of each member, by ordinal.
extern const std::array<std::int32_t, 6> SpecialFolderCsidls;

// The full path of the folder Folder stands for, without a trailing delimiter; empty when the system
// gives none.
rtl::String GetSpecialFolder(TSpecialFolder Folder);

// Creates, where missing, "Orvin Project" and its sub-folder AppName below the user's (AllUsers false) or
// all users' application data folder, and keeps that sub-folder's path with a trailing delimiter in
// UserAppDataDir or CommonAppDataDir, whatever happens. True exactly when that folder exists afterwards;
// false without creating anything when the system gives no application data folder.
bool PrepareAppDataFolder(const rtl::String& AppName, bool AllUsers);

// The paths kept by PrepareAppDataFolder; empty until it has run for that case.
const rtl::String& UserAppDataDir();
const rtl::String& CommonAppDataDir();

// Makes the module use these services instead of the system's own (for tests); nullptr restores the
// system's. The caller keeps them alive while they are in use.
void SetOrvinServices(os::IShellFolders* ShellFolders, os::IDirectories* Directories);

} // namespace support
