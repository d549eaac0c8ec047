#include "os/MouseSpeed.h"
#include "os/posix/pointer/stores/CinnamonPointerStore.h"
#include "os/posix/pointer/stores/MatePointerStore.h"
#include "rtl/Exceptions.h"
#include "support/RealDconf.h"
#include "support/ScopedEnvironment.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace os {
namespace {

// Against the schemas Debian installs (cinnamon-desktop-data, mate-settings-daemon-common), in GSettings' memory
// backend: nothing reaches the user's settings.
class GSettingsPointerStoreTest : public testing::Test {
protected:
    void SetUp() override {
        Env.Set("GSETTINGS_BACKEND", "memory");
        Env.Set("DISPLAY", std::nullopt);
        Env.Set("WAYLAND_DISPLAY", std::nullopt);
        for (const char* Schema :
             {"org.cinnamon.desktop.peripherals.mouse", "org.cinnamon.desktop.peripherals.touchpad",
              "org.mate.peripherals-mouse", "org.mate.peripherals-touchpad"})
            for (const char* Key : {"speed", "motion-acceleration"})
                Reset(Schema, Key);
    }

    static bool HasKey(const char* Schema, const char* Key) {
        GSettingsSchema* Found =
            g_settings_schema_source_lookup(g_settings_schema_source_get_default(), Schema, TRUE);
        const bool Has = Found != nullptr && g_settings_schema_has_key(Found, Key);
        if (Found != nullptr)
            g_settings_schema_unref(Found);
        return Has;
    }
    static void Reset(const char* Schema, const char* Key) {
        if (!HasKey(Schema, Key))
            return;
        GSettings* Settings = g_settings_new(Schema);
        g_settings_reset(Settings, Key);
        g_object_unref(Settings);
    }
    static double Get(const char* Schema, const char* Key) {
        GSettings* Settings = g_settings_new(Schema);
        const double Value = g_settings_get_double(Settings, Key);
        g_object_unref(Settings);
        return Value;
    }
    static void Put(const char* Schema, const char* Key, double Value) {
        GSettings* Settings = g_settings_new(Schema);
        g_settings_set_double(Settings, Key, Value);
        g_object_unref(Settings);
    }

    TScopedEnvironment Env;
};

TEST_F(GSettingsPointerStoreTest, CinnamonKeepsLibinputsValueForMiceAndTouchpads) {
    auto Store = CreateCinnamonPointerStore();
    ASSERT_TRUE(Store) << "org.cinnamon.desktop.peripherals is not installed";
    EXPECT_TRUE(Store->AppliesToNewDevices()) << "muffin applies it to every device that appears";
    EXPECT_EQ(Store->Read({}, TDeadline()), 0.0) << "the schema's default, which muffin applies";
    Store->Write(0.7, {}, TDeadline());
    EXPECT_DOUBLE_EQ(Get("org.cinnamon.desktop.peripherals.mouse", "speed"), 0.7);
    EXPECT_DOUBLE_EQ(Get("org.cinnamon.desktop.peripherals.touchpad", "speed"), 0.7);
    Put("org.cinnamon.desktop.peripherals.mouse", "speed", -0.4);
    EXPECT_EQ(Store->Read({}, TDeadline()), -0.4);
}

// mate-settings-daemon takes 1..10 as (v - 1) * 2/9 - 1 and -1, the default, as no choice.
TEST_F(GSettingsPointerStoreTest, MateKeepsOneToTenAndItsDefaultMarksNothingKept) {
    auto Store = CreateMatePointerStore();
    ASSERT_TRUE(Store) << "org.mate.peripherals-mouse is not installed";
    EXPECT_TRUE(Store->AppliesToNewDevices());
    EXPECT_EQ(Store->Read({}, TDeadline()), std::nullopt) << "-1 keeps nothing: the device is read instead";

    struct TCase {
        double Accel, Value;
    } Cases[] = {{-1.0, 1.0}, {0.0, 5.5}, {0.7, 8.65}, {1.0, 10.0}, {0.4, 7.3}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Accel);
        Store->Write(C.Accel, {}, TDeadline());
        EXPECT_NEAR(Get("org.mate.peripherals-mouse", "motion-acceleration"), C.Value, 1e-9);
        EXPECT_NEAR(Get("org.mate.peripherals-touchpad", "motion-acceleration"), C.Value, 1e-9);
        ASSERT_TRUE(Store->Read({}, TDeadline()));
        EXPECT_NEAR(*Store->Read({}, TDeadline()), C.Accel, 1e-9);
    }
    // A mouse left at the default with a touchpad set: the touchpad's.
    Put("org.mate.peripherals-mouse", "motion-acceleration", -1);
    Put("org.mate.peripherals-touchpad", "motion-acceleration", 3.25);
    ASSERT_TRUE(Store->Read({}, TDeadline()));
    EXPECT_NEAR(*Store->Read({}, TDeadline()), -0.5, 1e-9);
}

// Without a display the devices keep nothing, so what the program reads and writes is the store's.
TEST_F(GSettingsPointerStoreTest, TheProgramsSpeedGoesToTheStoreOfItsDesktop) {
    struct TCase {
        const char* Desktop;
        const char* Schema;
        const char* Key;
        double Value; // for speed 17
    } Cases[] = {
        {"X-Cinnamon", "org.cinnamon.desktop.peripherals.mouse", "speed", 0.7},
        {"MATE", "org.mate.peripherals-mouse", "motion-acceleration", 8.65},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Desktop);
        Env.Set("XDG_CURRENT_DESKTOP", C.Desktop);
        auto Speed = CreateSystemMouseSpeed();
        Speed->SetSpeed(17);
        EXPECT_NEAR(Get(C.Schema, C.Key), C.Value, 1e-9);
        EXPECT_EQ(CreateSystemMouseSpeed()->GetSpeed(), 17);
    }
}

// With the real dconf: an administrator locked Cinnamon's touchpad key. The error names it, and the mouse's
// key, which is writable, stays as it was.
bool ALockedKeyIsNamedAndTheOtherStaysAsItWas() {
    testsupport::TRealDconf Dconf(DCONF, DCONF_SERVICE,
                                  "[org/cinnamon/desktop/peripherals/touchpad]\nspeed=0.25\n",
                                  {"/org/cinnamon/desktop/peripherals/touchpad/speed"});
    if (!Dconf.Ready())
        return false;
    const auto Speed = [](const char* Schema) {
        GSettings* Settings = g_settings_new(Schema);
        const double Value = g_settings_get_double(Settings, "speed");
        g_object_unref(Settings);
        return Value;
    };
    const double Mouse = Speed("org.cinnamon.desktop.peripherals.mouse");
    std::string Error;
    try {
        CreateCinnamonPointerStore()->Write(0.7, {}, TDeadline());
    } catch (const rtl::EOSError& Raised) {
        Error = rtl::StringToUtf8(Raised.Message());
    }
    std::fprintf(stderr, "error: %s\n", Error.c_str());
    const bool Kept = Speed("org.cinnamon.desktop.peripherals.mouse") == Mouse &&
                      Speed("org.cinnamon.desktop.peripherals.touchpad") == 0.25;
    std::fprintf(stderr, "both keys as they were: %s\n", Kept ? "yes" : "no");
    return Kept &&
           Error == "マウスの速度を変更できませんでした (GSettings org.cinnamon.desktop.peripherals.touchpad "
                    "speed: the key is not writable)";
}

// Not the fixture's: its memory backend would be GSettings' choice for the process before dconf.
TEST(GSettingsPointerStoreDconfTest, AKeyTheAdministratorLockedIsNamedAndTheOtherStaysAsItWas) {
    GSettingsSchema* Schema = g_settings_schema_source_lookup(
        g_settings_schema_source_get_default(), "org.cinnamon.desktop.peripherals.touchpad", TRUE);
    if (Schema == nullptr)
        GTEST_SKIP() << "no Cinnamon schemas";
    g_settings_schema_unref(Schema);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(ALockedKeyIsNamedAndTheOtherStaysAsItWas() ? 0 : 1), testing::ExitedWithCode(0),
                "both keys as they were");
}

} // namespace
} // namespace os
