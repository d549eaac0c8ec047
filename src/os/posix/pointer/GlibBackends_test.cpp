// Built into a folder of its own, where the GLib module is not: the sessions that need it carry on as when
// their service cannot be reached.
#include "os/MouseSpeed.h"
#include "os/posix/pointer/DesktopSession.h"
#include "rtl/Exceptions.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace os {
namespace {

TEST(GlibModuleMissingTest, GnomeFallsBackToTheXServerAndSwayReadsNothingAndRefusesToApply) {
    testsupport::TScopedEnvironment Env;
    Env.Set("GSETTINGS_BACKEND", "memory");
    Env.Set("SWAYSOCK", std::nullopt);
    Env.Set("WAYLAND_DISPLAY", std::nullopt);
    Env.Set("XDG_CURRENT_DESKTOP", "GNOME");
    EXPECT_EQ(ChoosePointerService(), TPointerService::XServer) << "as a GNOME without its schema";

    Env.Set("XDG_CURRENT_DESKTOP", "sway");
    Env.Set("WAYLAND_DISPLAY", "wayland-1");
    Env.Set("SWAYSOCK", "/nonexistent/sway-ipc.sock");
    ASSERT_EQ(ChoosePointerService(), TPointerService::SwayIpc);
    auto Speed = CreateSystemMouseSpeed();
    EXPECT_EQ(Speed->GetSpeed(), std::nullopt);
    try {
        Speed->SetSpeed(15);
        ADD_FAILURE() << "applying passed as done";
    } catch (const rtl::EOSError& Error) {
        EXPECT_EQ(Error.Message().rfind(u"マウスの速度を変更できませんでした (sway IPC: ", 0), 0U);
    }
}

} // namespace
} // namespace os
