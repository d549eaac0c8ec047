#include "os/posix/pointer/common/DesktopNames.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace os {

namespace {

bool SameWithoutCase(std::string_view A, std::string_view B) {
    const auto Lower = [](char C) {
        return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
    };
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [&](char X, char Y) { return Lower(X) == Lower(Y); });
}

struct TKnownDesktop {
    std::string_view Name;
    TDesktopFamily Family;
};

// Budgie names itself alone from 10.9.3 on, "Budgie:GNOME" before; both keep GNOME's pointer settings.
constexpr TKnownDesktop KnownDesktops[] = {
    {"GNOME", TDesktopFamily::Gnome},         {"Budgie", TDesktopFamily::Gnome},
    {"X-Cinnamon", TDesktopFamily::Cinnamon}, {"MATE", TDesktopFamily::Mate},
    {"XFCE", TDesktopFamily::Xfce},           {"KDE", TDesktopFamily::Kde},
    {"LXQt", TDesktopFamily::Lxqt},           {"COSMIC", TDesktopFamily::Cosmic},
    {"Wayfire", TDesktopFamily::Wayfire},     {"niri", TDesktopFamily::Niri},
    {"river", TDesktopFamily::River},
};

} // namespace

TDesktopFamily DesktopFamilyOf(std::string_view Desktops) {
    while (!Desktops.empty()) {
        const std::size_t End = std::min(Desktops.find(':'), Desktops.size());
        const std::string_view Element = Desktops.substr(0, End);
        const auto Known =
            std::find_if(std::begin(KnownDesktops), std::end(KnownDesktops),
                         [&](const TKnownDesktop& D) { return SameWithoutCase(D.Name, Element); });
        if (Known != std::end(KnownDesktops))
            return Known->Family;
        Desktops.remove_prefix(std::min(End + 1, Desktops.size()));
    }
    return TDesktopFamily::Other;
}

TDesktopFamily CurrentDesktopFamily() {
    const char* Desktops = std::getenv("XDG_CURRENT_DESKTOP");
    return DesktopFamilyOf(Desktops != nullptr ? Desktops : "");
}

} // namespace os
