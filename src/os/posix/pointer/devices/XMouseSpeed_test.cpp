// The pointer speed on a real X server: a private Xvfb started for these tests.

#include "os/MouseSpeed.h"
#include "os/posix/pointer/devices/XMouseSpeed.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/ServiceEvents.h"

// GoogleTest before Xlib, whose macros (None, Bool) would otherwise rewrite its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace os {
namespace {

class XMouseSpeedTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A virtual display of its own (scripts/virtual-display), which names it once it answers; Xvfb picks
        // a free display itself, so parallel runs never meet.
        FDisplayName = testsupport::StartServer(
            FServer, {TAVELKO_SOURCE_DIR "/scripts/virtual-display", "--ready-fd", "FD", "--size", "320x240"},
            "FD", testsupport::ProcessEnvironment());
    }
    // The display ends its server and waits for it.
    static void TearDownTestSuite() { FServer.reset(); }

    void SetUp() override {
        ASSERT_FALSE(FDisplayName.empty());
        Env.Set("DISPLAY", FDisplayName);
        Env.Set("XDG_CURRENT_DESKTOP", std::nullopt);
        // An X11 session: a Wayland compositor would take the choice away from the X server.
        Env.Set("WAYLAND_DISPLAY", std::nullopt);
        // Once in a long while the first connection to a new server is refused; a later one gets through.
        for (int Try = 0; Try < 50 && FDisplay == nullptr; ++Try) {
            FDisplay = XOpenDisplay(FDisplayName.c_str());
            if (FDisplay == nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ASSERT_NE(FDisplay, nullptr) << FDisplayName;
    }
    void TearDown() override {
        if (FDisplay != nullptr)
            XCloseDisplay(FDisplay);
    }

    // The XTEST pointer that Xvfb provides, dressed as a libinput device.
    int AddLibinputProperty(float Value) {
        int Count = 0;
        XIDeviceInfo* Info = XIQueryDevice(FDisplay, XIAllDevices, &Count);
        int Id = -1;
        for (int I = 0; I < Count; ++I)
            if (Info[I].use == XISlavePointer)
                Id = Info[I].deviceid;
        XIFreeDeviceInfo(Info);
        if (Id < 0)
            return Id;
        unsigned char Data[4];
        std::memcpy(Data, &Value, 4);
        XIChangeProperty(FDisplay, Id, XInternAtom(FDisplay, "libinput Accel Speed", False),
                         XInternAtom(FDisplay, "FLOAT", False), 32, PropModeReplace, Data, 1);
        XSync(FDisplay, False);
        return Id;
    }

    float LibinputProperty(int Id) {
        Atom Type;
        int Format;
        unsigned long Items, After;
        unsigned char* Data = nullptr;
        float Value = NAN;
        if (XIGetProperty(FDisplay, Id, XInternAtom(FDisplay, "libinput Accel Speed", False), 0, 1, False,
                          AnyPropertyType, &Type, &Format, &Items, &After, &Data) == Success &&
            Items == 1)
            std::memcpy(&Value, Data, 4);
        XFree(Data);
        return Value;
    }

    // A pointer that appears as a plugged-in mouse does: `xinput create-master` makes the X server add a
    // master and its XTEST pointer and announce them (hierarchy events). That pointer has no libinput
    // properties, so it is given "libinput Accel Speed" at once, as libinput's driver does when it takes
    // a device up; that is long before the service's settle runs out.
    int PlugIn(const std::string& Name, float Accel) {
        const std::string Command = "DISPLAY=" + FDisplayName + " xinput create-master " + Name;
        if (std::system(Command.c_str()) != 0)
            return -1;
        int Count = 0;
        XIDeviceInfo* Info = XIQueryDevice(FDisplay, XIAllDevices, &Count);
        int Id = -1;
        for (int I = 0; I < Count; ++I)
            if (Info[I].use == XISlavePointer && std::string(Info[I].name) == Name + " XTEST pointer")
                Id = Info[I].deviceid;
        XIFreeDeviceInfo(Info);
        if (Id >= 0) {
            unsigned char Data[4];
            std::memcpy(Data, &Accel, 4);
            XIChangeProperty(FDisplay, Id, XInternAtom(FDisplay, "libinput Accel Speed", False),
                             XInternAtom(FDisplay, "FLOAT", False), 32, PropModeReplace, Data, 1);
            XSync(FDisplay, False);
        }
        return Id;
    }
    void Unplug(const std::string& Name) {
        [[maybe_unused]] const int Ended =
            std::system(("DISPLAY=" + FDisplayName + " xinput remove-master '" + Name + " pointer'").c_str());
    }

    void DeleteLibinputProperty(int Id) {
        XIDeleteProperty(FDisplay, Id, XInternAtom(FDisplay, "libinput Accel Speed", False));
        XSync(FDisplay, False);
    }

    static inline std::optional<testsupport::TChildProcess> FServer;
    static inline std::string FDisplayName;
    TScopedEnvironment Env;
    Display* FDisplay = nullptr;
};

TEST_F(XMouseSpeedTest, CorePointerTakesEverySpeed) {
    auto Speed = CreateSystemMouseSpeed();
    const double Multipliers[] = {1.0 / 32, 1.0 / 16, 1.0 / 8, 2.0 / 8, 3.0 / 8, 4.0 / 8, 5.0 / 8,
                                  6.0 / 8,  7.0 / 8,  1.0,     1.25,    1.5,     1.75,    2.0,
                                  2.25,     2.5,      2.75,    3.0,     3.25,    3.5};
    for (std::int32_t S = 1; S <= 20; ++S) {
        SCOPED_TRACE(S);
        Speed->SetSpeed(S);
        int Numerator = 0, Denominator = 0, Threshold = 0;
        XGetPointerControl(FDisplay, &Numerator, &Denominator, &Threshold);
        EXPECT_DOUBLE_EQ(static_cast<double>(Numerator) / Denominator, Multipliers[S - 1]);
        EXPECT_EQ(Threshold, 1);
        EXPECT_EQ(Speed->GetSpeed(), S);
    }
}

TEST_F(XMouseSpeedTest, ForeignCoreSettingReadsAsTheNearestSpeed) {
    XChangePointerControl(FDisplay, True, True, 2, 1, 4); // the server's usual default
    XSync(FDisplay, False);
    EXPECT_EQ(CreateSystemMouseSpeed()->GetSpeed(), 14);
}

TEST_F(XMouseSpeedTest, LibinputDevicesTakeTheSpeedInstead) {
    const int Id = AddLibinputProperty(0.0F);
    ASSERT_GE(Id, 0);
    XChangePointerControl(FDisplay, True, True, 1, 1, 1);
    XSync(FDisplay, False);
    auto Speed = CreateSystemMouseSpeed();
    for (std::int32_t S = 1; S <= 20; ++S) {
        SCOPED_TRACE(S);
        Speed->SetSpeed(S);
        EXPECT_FLOAT_EQ(LibinputProperty(Id), static_cast<float>(S <= 10 ? (S - 10) / 9.0 : (S - 10) / 10.0));
        EXPECT_EQ(Speed->GetSpeed(), S);
    }
    int Numerator = 0, Denominator = 0, Threshold = 0;
    XGetPointerControl(FDisplay, &Numerator, &Denominator, &Threshold);
    EXPECT_EQ(Numerator, 1); // the core pointer was left alone
    EXPECT_EQ(Denominator, 1);
    DeleteLibinputProperty(Id);
}

TEST_F(XMouseSpeedTest, APointerThatAppearsLaterGetsTheSpeedLastSetAndNoneBeforeTheFirstApply) {
    auto Speed = CreateSystemMouseSpeed();
    ASSERT_GE(Speed->EventDescriptor(), 0);
    const int Early = PlugIn("early", 0.0F);
    ASSERT_GE(Early, 0);
    testsupport::RunServiceEvents(
        *Speed, [] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_FLOAT_EQ(LibinputProperty(Early), 0.0F) << "nothing set in this run yet";

    Speed->SetSpeed(4);
    const float Expected = -6.0F / 9.0F;
    EXPECT_FLOAT_EQ(LibinputProperty(Early), Expected);
    const int Later = PlugIn("later", 0.5F);
    ASSERT_GE(Later, 0);
    EXPECT_TRUE(testsupport::RunServiceEvents(
        *Speed, [&] { return LibinputProperty(Later) == Expected; }, std::chrono::seconds(5)))
        << LibinputProperty(Later);
    Unplug("early");
    Unplug("later");
}

// On a laptop the touchpad often comes first. Xvfb's own XTEST pointer, listed before any created one, is
// dressed as a libinput touchpad (it taps); a created one as a mouse.
TEST_F(XMouseSpeedTest, AMouseIsReadBeforeATouchpadAndATouchpadWithoutAMouse) {
    const int Touchpad = AddLibinputProperty(0.9F);
    ASSERT_GE(Touchpad, 0);
    unsigned char On = 1;
    XIChangeProperty(FDisplay, Touchpad, XInternAtom(FDisplay, "libinput Tapping Enabled", False), XA_INTEGER,
                     8, PropModeReplace, &On, 1);
    XSync(FDisplay, False);
    ASSERT_GE(PlugIn("mouse", -0.3F), 0);
    EXPECT_EQ(CreateSystemMouseSpeed()->GetSpeed(), 7) << "the mouse's -0.3";
    Unplug("mouse");
    EXPECT_EQ(CreateSystemMouseSpeed()->GetSpeed(), 19) << "the touchpad's 0.9";
    XIDeleteProperty(FDisplay, Touchpad, XInternAtom(FDisplay, "libinput Tapping Enabled", False));
    DeleteLibinputProperty(Touchpad);
}

// What a desktop's store is told: the pointers by the X server's names, touchpads marked; and a pointer
// that appears after an apply, with the speed it got.
TEST_F(XMouseSpeedTest, PointersAreNamedAndANewOneIsReportedWithItsSpeed) {
    const int Touchpad = AddLibinputProperty(0.0F);
    ASSERT_GE(Touchpad, 0);
    unsigned char On = 1;
    XIChangeProperty(FDisplay, Touchpad, XInternAtom(FDisplay, "libinput Tapping Enabled", False), XA_INTEGER,
                     8, PropModeReplace, &On, 1);
    XSync(FDisplay, False);
    ASSERT_GE(PlugIn("mouse", 0.0F), 0);
    auto Speed = CreateXMouseSpeed();
    std::vector<std::string> Named;
    for (const TPointerDevice& Device : Speed->PointerDevices())
        Named.push_back(Device.Name + (Device.Touchpad ? " (touchpad)" : ""));
    EXPECT_EQ(Named, (std::vector<std::string>{"Xvfb mouse (touchpad)", "mouse XTEST pointer"}));

    std::vector<std::pair<std::int32_t, std::string>> Reported;
    Speed->FollowNewDevices(true, [&](std::int32_t Given, const std::vector<TPointerDevice>& Appeared) {
        for (const TPointerDevice& Device : Appeared)
            Reported.emplace_back(Given, Device.Name);
    });
    Speed->SetSpeed(12);
    ASSERT_GE(PlugIn("later", 0.0F), 0);
    EXPECT_TRUE(testsupport::RunServiceEvents(
        *Speed, [&] { return !Reported.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(Reported, (std::vector<std::pair<std::int32_t, std::string>>{{12, "later XTEST pointer"}}));
    Unplug("mouse");
    Unplug("later");
    XIDeleteProperty(FDisplay, Touchpad, XInternAtom(FDisplay, "libinput Tapping Enabled", False));
    DeleteLibinputProperty(Touchpad);
}

// Where the desktop's daemon gives new devices its stored speed, the service leaves them alone: it does not
// even watch for them.
TEST_F(XMouseSpeedTest, NewDevicesLeftToTheDesktopAreNotWatched) {
    auto Speed = CreateXMouseSpeed();
    Speed->FollowNewDevices(false);
    Speed->SetSpeed(12);
    EXPECT_EQ(Speed->EventDescriptor(), -1);
}

TEST_F(XMouseSpeedTest, WithoutDisplayNothingHappens) {
    for (const char* Display : {static_cast<const char*>(nullptr), ":9999"}) {
        SCOPED_TRACE(Display ? Display : "(unset)");
        Env.Set("DISPLAY", Display ? std::optional<std::string>(Display) : std::nullopt);
        auto Speed = CreateSystemMouseSpeed();
        EXPECT_EQ(Speed->GetSpeed(), std::nullopt);
        Speed->SetSpeed(5);
    }
}

} // namespace
} // namespace os
