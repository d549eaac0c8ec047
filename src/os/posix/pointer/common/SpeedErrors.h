#pragma once
// The errors the desktop backends raise when the pointer speed cannot be applied (rtl::EOSError).

#include <string_view>

namespace os {

// The session offers no way to set the speed. Desktop names it, "Wayland" when empty.
[[noreturn]] void RaiseSpeedNotSettable(std::string_view Desktop);
// Service (the desktop's part that sets the speed) answered with an error, or did not answer.
[[noreturn]] void RaiseSpeedRefused(std::string_view Service, std::string_view Reason);

// The compositor (niri, river) keeps the speed only where its user writes it; Where says where, in the
// compositor's own words (a file and its syntax, a command).
[[noreturn]] void RaiseSpeedSetElsewhere(std::string_view Desktop, std::string_view Where);
// The file the compositor reads the speed from, File, does not exist, and creating it would hide what the
// compositor reads now (labwc's system-wide rc.xml); Where says where its user sets the speed.
[[noreturn]] void RaiseSpeedFileMissing(std::string_view File, std::string_view Where);
// The speed was written to File, but Desktop applies it only when it next reloads its configuration.
[[noreturn]] void RaiseSpeedKeptUntilReload(std::string_view Desktop, std::string_view File);

} // namespace os
