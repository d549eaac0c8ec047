#include "os/MouseSpeed.h"
#include "os/posix/pointer/GnomeMouseSpeed.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace os {
namespace {

// GSettings keeps its values in this process's memory, so nothing reaches the user's settings.
class GnomeMouseSpeedTest : public testing::Test {
protected:
    void SetUp() override {
        Env.Set("GSETTINGS_BACKEND", "memory");
        Env.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        Env.Set("DISPLAY", std::nullopt);
        Env.Set("WAYLAND_DISPLAY", std::nullopt);
    }
    TScopedEnvironment Env;
};

double StoredSpeed() {
    GSettings* Settings = g_settings_new("org.gnome.desktop.peripherals.mouse");
    const double Value = g_settings_get_double(Settings, "speed");
    g_object_unref(Settings);
    return Value;
}

TEST_F(GnomeMouseSpeedTest, EverySpeedIsStoredAndReadBack) {
    auto Speed = CreateSystemMouseSpeed();
    for (std::int32_t S = 1; S <= 20; ++S) {
        SCOPED_TRACE(S);
        Speed->SetSpeed(S);
        EXPECT_DOUBLE_EQ(StoredSpeed(), S <= 10 ? (S - 10) / 9.0 : (S - 10) / 10.0);
        EXPECT_EQ(Speed->GetSpeed(), S);
        // A second object sees the same setting.
        EXPECT_EQ(CreateSystemMouseSpeed()->GetSpeed(), S);
    }
}

TEST_F(GnomeMouseSpeedTest, SpeedsOutsideTheScaleAreStoredAtItsEnds) {
    auto Speed = CreateSystemMouseSpeed();
    Speed->SetSpeed(0);
    EXPECT_DOUBLE_EQ(StoredSpeed(), -1.0);
    Speed->SetSpeed(35);
    EXPECT_DOUBLE_EQ(StoredSpeed(), 1.0);
}

TEST_F(GnomeMouseSpeedTest, OnlyAGnomeSessionUsesGSettings) {
    for (const std::optional<std::string>& Desktop :
         {std::optional<std::string>("KDE"), std::optional<std::string>("XFCE"),
          std::optional<std::string>()}) {
        SCOPED_TRACE(Desktop.value_or("(unset)"));
        Env.Set("XDG_CURRENT_DESKTOP", Desktop);
        EXPECT_EQ(CreateGnomeMouseSpeed(), nullptr);
        // And without an X display there is nothing else to ask.
        auto Speed = CreateSystemMouseSpeed();
        EXPECT_EQ(Speed->GetSpeed(), std::nullopt);
        Speed->SetSpeed(7);
        EXPECT_EQ(Speed->GetSpeed(), std::nullopt);
    }
}

// GSettings ends the process when asked for a schema it does not know; the schema source is read once
// per process, hence a fresh one.
TEST_F(GnomeMouseSpeedTest, MissingSchemaMeansNoGnomeSetting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool None = false;
            {
                const testsupport::TScratchFolder Empty("noschemas");
                ::setenv("XDG_DATA_DIRS", Empty.Path().c_str(), 1);
                ::unsetenv("GSETTINGS_SCHEMA_DIR");
                ::setenv("XDG_DATA_HOME", Empty.Path().c_str(), 1);
                None = CreateGnomeMouseSpeed() == nullptr && !CreateSystemMouseSpeed()->GetSpeed();
            }
            std::exit(None ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace os
