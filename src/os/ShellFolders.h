#pragma once
// The system's well-known folders, named by the shell's folder identifiers (CSIDL).

#include "rtl/UString.h"

#include <cstdint>
#include <memory>

namespace os {

// Folder identifiers of the shell. Named apart from the SDK's macros so both can meet in one file.
inline constexpr std::int32_t CsidlPersonal = 0x05;
inline constexpr std::int32_t CsidlAppData = 0x1A;
inline constexpr std::int32_t CsidlLocalAppData = 0x1C;
inline constexpr std::int32_t CsidlCommonAppData = 0x23;
inline constexpr std::int32_t CsidlMyPictures = 0x27;
inline constexpr std::int32_t CsidlCommonDocuments = 0x2E;

class IShellFolders {
public:
    virtual ~IShellFolders() = default;
    // The full path of the folder Csidl names, without a trailing delimiter; empty when the system gives
    // none. Never creates the folder.
    virtual rtl::String GetFolderPath(std::int32_t Csidl) = 0;
    // Creates the folder Csidl names, with the missing folders above it, where the system asks programs to
    // make it when missing: on POSIX the XDG base folders (CsidlAppData, CsidlLocalAppData), private to the user.
    // Windows keeps its shell folders itself, so there this does nothing. Failures are silent: whoever
    // uses the folder finds out.
    virtual void CreateMissingBaseFolder(std::int32_t Csidl) { (void)Csidl; }
};

// The folders of the running system for the current user.
std::unique_ptr<IShellFolders> CreateSystemShellFolders();

} // namespace os
