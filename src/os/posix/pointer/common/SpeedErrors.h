#pragma once
// The errors the desktop backends raise when the pointer speed cannot be applied (rtl::EOSError).

#include <string_view>

namespace os {

// The session offers no way to set the speed. Desktop names it, "Wayland" when empty.
[[noreturn]] void RaiseSpeedNotSettable(std::string_view Desktop);
// Service (the desktop's part that sets the speed) answered with an error, or did not answer.
[[noreturn]] void RaiseSpeedRefused(std::string_view Service, std::string_view Reason);

} // namespace os
