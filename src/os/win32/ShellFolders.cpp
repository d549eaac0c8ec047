#include "os/ShellFolders.h"

#include "rtl/win32/WideString.h"

#include <windows.h>

#include <shlobj.h>

namespace os {

namespace {

class TWin32ShellFolders final : public IShellFolders {
public:
    rtl::String GetFolderPath(std::int32_t Csidl) override {
        // The buffer starts empty, so a lookup that fails without touching it gives an empty path. The
        // result code is not examined; no creation flag goes with the identifier.
        wchar_t Buffer[MAX_PATH] = {};
        ::SHGetFolderPathW(nullptr, Csidl, nullptr, SHGFP_TYPE_CURRENT, Buffer);
        return rtl::FromWide(std::wstring_view(Buffer, ::wcsnlen(Buffer, MAX_PATH)));
    }
};

} // namespace

std::unique_ptr<IShellFolders> CreateSystemShellFolders() {
    return std::make_unique<TWin32ShellFolders>();
}

} // namespace os
