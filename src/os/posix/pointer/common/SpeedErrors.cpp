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

void RaiseSpeedSetElsewhere(std::string_view Desktop, std::string_view Where) {
    const rtl::String First = rtl::Utf8ToString(Desktop), Second = rtl::Utf8ToString(Where);
    throw rtl::EOSError(
        // TRANSLATORS: %1$s is the compositor's name (niri, river), %2$s where its user sets the speed: a
        // file and the setting in it, or a command, in the compositor's own syntax.
        rtl::TrFormat("このデスクトップ (%1$s) ではマウスの速度を変更できません。速度は %2$s で設定できます",
                      {First, Second}));
}

void RaiseSpeedFileMissing(std::string_view File, std::string_view Where) {
    const rtl::String First = rtl::Utf8ToString(File), Second = rtl::Utf8ToString(Where);
    throw rtl::EOSError(
        // TRANSLATORS: %1$s is the compositor's settings file that does not exist, %2$s where its user sets
        // the speed, in the compositor's own syntax.
        rtl::TrFormat("マウスの速度を変更できませんでした: %1$s がありません。速度は %2$s で設定できます",
                      {First, Second}));
}

void RaiseSpeedKeptUntilReload(std::string_view Desktop, std::string_view File) {
    const rtl::String First = rtl::Utf8ToString(File), Second = rtl::Utf8ToString(Desktop);
    throw rtl::EOSError(
        // TRANSLATORS: %1$s is the compositor's settings file, %2$s the compositor (Wayfire, labwc).
        rtl::TrFormat("マウスの速度は %1$s に保存しましたが、%2$s が設定を読み直すまで反映されません",
                      {First, Second}));
}

} // namespace os
