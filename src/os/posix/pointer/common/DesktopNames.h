#pragma once
// The desktop a session runs, from the names in XDG_CURRENT_DESKTOP.

#include <string_view>

namespace os {

// The desktops whose way of keeping the pointer speed the program knows.
enum class TDesktopFamily {
    Other,
    Gnome,    // GNOME, and Budgie, which keeps GNOME's pointer settings
    Cinnamon, // X-Cinnamon
    Mate,
    Xfce,
    Kde,
    Lxqt,
    // Wayland compositors that keep the speed in a file of their own, or none a program may write.
    Cosmic,
    Wayfire,
    Niri,
    River,
};

// The family of the first element of Desktops, a list separated by ':', that names a known desktop, each
// compared without regard to case, as xdg-desktop-portal reads the variable ("ubuntu:GNOME" is GNOME,
// "Budgie:GNOME" Budgie, "x-cinnamon" Cinnamon); Other when none does.
TDesktopFamily DesktopFamilyOf(std::string_view Desktops);
// The family of this session's XDG_CURRENT_DESKTOP.
TDesktopFamily CurrentDesktopFamily();

// Whether XDG_CURRENT_DESKTOP names GNOME, or Budgie, which keeps GNOME's pointer settings.
inline bool InGnomeSession() {
    return CurrentDesktopFamily() == TDesktopFamily::Gnome;
}

} // namespace os
