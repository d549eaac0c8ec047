// Built into a folder of its own, where the GLib module is not: the sessions that need it carry on as when
// their service cannot be reached. The module is found in each package's layout from the program's folder.
#include "os/MouseSpeed.h"
#include "os/posix/pointer/DesktopSession.h"
#include "os/posix/pointer/GlibBackends.h"
#include "rtl/Exceptions.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <filesystem>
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

// A program in usr/bin of a scratch root, with the built module copied to usr/<Folder>/.
TEST(GlibModuleLayoutTest, TheProgramFindsTheModuleInEachPackagesLibraryFolderAndNowhereElse) {
    namespace fs = std::filesystem;
    const std::string Multiarch = TAVELKO_MULTIARCH;
    struct TCase {
        std::string Folder;
        bool Found;
    };
    const TCase Cases[] = {
        {"bin", true},                           // the build tree: beside the program
        {"lib/" + Multiarch + "/tavelko", true}, // Debian, Ubuntu
        {"lib64/tavelko", true},                 // Fedora, openSUSE
        {"lib/tavelko", true},
        {"lib64", false},
        {"lib/tavelko/" + Multiarch, false},
        {"lib/other-linux-gnu/tavelko", false},
        {"share/tavelko", false},
        {"bin/tavelko", false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Folder);
        testsupport::TScratchFolder Root("tavelko-module-layout");
        fs::create_directories(Root.Path() / "usr/bin");
        fs::create_directories(Root.Path() / "usr" / Case.Folder);
        const fs::path Module = Root.Path() / "usr" / Case.Folder / "tavelko-desktop-glib.so";
        fs::copy_file(GLIB_MODULE, Module);

        const TGlibModule Loaded = LoadGlibModule((Root.Path() / "usr/bin/").string());
        if (Case.Found) {
            ASSERT_NE(Loaded.Backends, nullptr) << Loaded.Failure;
            EXPECT_NE(Loaded.Backends->CreateGnomeMouseSpeed, nullptr);
            EXPECT_TRUE(fs::equivalent(Loaded.Path, Module)) << Loaded.Path;
            EXPECT_EQ(Loaded.Failure, "");
        } else {
            EXPECT_EQ(Loaded.Backends, nullptr) << Loaded.Path;
            EXPECT_NE(Loaded.Failure.find("lib64/tavelko/tavelko-desktop-glib.so"), std::string::npos)
                << Loaded.Failure;
        }
    }
}

} // namespace
} // namespace os
