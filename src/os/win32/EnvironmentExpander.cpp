#include "os/EnvironmentExpander.h"

#include "rtl/win32/WideString.h"

#include <windows.h>

#include <vector>

namespace os {

namespace {

class TWin32EnvironmentExpander final : public IEnvironmentExpander {
public:
    rtl::String Expand(rtl::StringView Text) const override {
        const std::wstring Source = rtl::ToWide(Text);
        // The first call asks for the size, terminating null included; the buffer gets twice that.
        const DWORD Needed = ::ExpandEnvironmentStringsW(Source.c_str(), nullptr, 0);
        if (Needed == 0)
            return {};
        std::vector<wchar_t> Buffer(static_cast<std::size_t>(Needed) * 2);
        const DWORD Written =
            ::ExpandEnvironmentStringsW(Source.c_str(), Buffer.data(), static_cast<DWORD>(Buffer.size()));
        // Zero is failure; a count beyond the buffer means the environment grew between the two calls and
        // the buffer holds no complete result.
        if (Written == 0 || Written > Buffer.size())
            return {};
        return rtl::FromWide(std::wstring_view(Buffer.data(), Written - 1));
    }
};

} // namespace

std::unique_ptr<IEnvironmentExpander> CreateSystemEnvironmentExpander() {
    return std::make_unique<TWin32EnvironmentExpander>();
}

} // namespace os
