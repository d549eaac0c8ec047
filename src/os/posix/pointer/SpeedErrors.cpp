#include "os/posix/pointer/SpeedErrors.h"

#include "rtl/Exceptions.h"

namespace os {

void RaiseSpeedNotSettable(std::string_view Desktop) {
    const rtl::String Name = rtl::Utf8ToString(Desktop.empty() ? std::string_view("Wayland") : Desktop);
    throw rtl::EOSError(u"このデスクトップ (" + Name + u") ではマウスの速度を変更できません");
}

void RaiseSpeedRefused(std::string_view Service, std::string_view Reason) {
    throw rtl::EOSError(u"マウスの速度を変更できませんでした (" + rtl::Utf8ToString(Service) + u": " +
                        rtl::Utf8ToString(Reason) + u")");
}

} // namespace os
