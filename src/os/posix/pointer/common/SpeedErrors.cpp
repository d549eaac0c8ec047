#include "os/posix/pointer/common/SpeedErrors.h"

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"

namespace os {

void RaiseSpeedNotSettable(std::string_view Desktop) {
    const rtl::String Name = rtl::Utf8ToString(Desktop.empty() ? std::string_view("Wayland") : Desktop);
    // TRANSLATORS: %1$s is the desktop's name, as the session gives it (GNOME, KDE, sway...).
    throw rtl::EOSError(rtl::TrFormat("このデスクトップ (%1$s) ではマウスの速度を変更できません", {Name}));
}

void RaiseSpeedRefused(std::string_view Service, std::string_view Reason) {
    // TRANSLATORS: %1$s is the desktop service that was asked (gsettings, KWin, sway...), %2$s its answer.
    throw rtl::EOSError(rtl::TrFormat("マウスの速度を変更できませんでした (%1$s: %2$s)",
                                      {rtl::Utf8ToString(Service), rtl::Utf8ToString(Reason)}));
}

} // namespace os
