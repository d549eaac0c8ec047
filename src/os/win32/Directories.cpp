#include "os/Directories.h"

#include "rtl/win32/Handle.h"
#include "rtl/win32/WideString.h"

#include <windows.h>

namespace os {

const char16_t PathDelim = u'\\';

namespace {

class TWin32Directories final : public IDirectories {
public:
    bool DirectoryExists(const rtl::String& Path) override {
        const std::wstring WidePath = rtl::ToWide(Path);
        const DWORD Attributes = ::GetFileAttributesW(WidePath.c_str());
        if (Attributes == INVALID_FILE_ATTRIBUTES || (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return false;
        if ((Attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            return true;
        // The attributes are the link's own; it counts only when its target opens. Backup semantics let
        // CreateFileW open a directory.
        const rtl::THandle Target(::CreateFileW(WidePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return Target.Valid();
    }

    bool CreateDir(const rtl::String& Path) override {
        return ::CreateDirectoryW(rtl::ToWide(Path).c_str(), nullptr) != FALSE;
    }
};

} // namespace

std::unique_ptr<IDirectories> CreateSystemDirectories() {
    return std::make_unique<TWin32Directories>();
}

} // namespace os
