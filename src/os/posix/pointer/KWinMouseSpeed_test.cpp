#include "os/posix/pointer/KWinMouseSpeed.h"
#include "os/posix/pointer/SpeedScale.h"
#include "rtl/Exceptions.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"
#include "support/StandInProcess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace os {
namespace {

// KWin on a private bus with a keyboard, a pointer without acceleration (a tablet, say), and two mice.
// The first mouse is the one the speed is read from.
class KWinMouseSpeedTest : public testing::Test {
protected:
    void SetUp() override { Env.Set("DBUS_SESSION_BUS_ADDRESS", Bus.Address()); }

    void StartKWin(const std::vector<std::string>& Extra = {}) {
        std::vector<std::string> Argv{KWIN_STANDIN, Bus.Address(),    "--own",    "org.kde.KWin",
                                      "--log",      Log().string(),   "--device", "event2,0,0,0",
                                      "--device",   "event3,1,0,0.7", "--device", "event4,1,1,0.5",
                                      "--device",   "event5,1,1,-0.3"};
        Argv.insert(Argv.end(), Extra.begin(), Extra.end());
        KWin.emplace(Argv);
        ASSERT_TRUE(WaitForBusName(Bus.Address(), "org.kde.KWin"));
    }

    // The acceleration the stand-in holds for a device, asked over the bus as any client would.
    double Acceleration(const std::string& SysName) {
        const TGObjectPtr<GDBusConnection> Connection = ConnectToBus(Bus.Address());
        const TGVariantPtr Reply(g_dbus_connection_call_sync(
            Connection.get(), "org.kde.KWin", ("/org/kde/KWin/InputDevice/" + SysName).c_str(),
            "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.kde.KWin.InputDevice", "pointerAcceleration"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
        if (!Reply)
            return NAN;
        GVariant* Value = nullptr;
        g_variant_get(Reply.get(), "(v)", &Value);
        const TGVariantPtr Owned(Value);
        return g_variant_get_double(Value);
    }

    std::filesystem::path Log() const { return Folder.Path() / "writes"; }
    std::string Writes() const { return testsupport::FileBytes(Log()); }

    TScopedEnvironment Env;
    TTestFolder Folder;
    TPrivateBus Bus;
    std::optional<TStandInProcess> KWin;
};

TEST_F(KWinMouseSpeedTest, EveryPointerWithAccelerationGetsTheMappedSpeedAndTheFirstIsReadBack) {
    StartKWin();
    ASSERT_TRUE(KWinInputDevicesAvailable());
    auto Speed = CreateKWinMouseSpeed();
    EXPECT_EQ(Speed->GetSpeed(), 15) << "read from the first pointer with acceleration, 0.5";
    for (const std::int32_t S : {1, 10, 20, 13}) {
        SCOPED_TRACE(S);
        const double Expected = S <= 10 ? (S - 10) / 9.0 : (S - 10) / 10.0;
        Speed->SetSpeed(S);
        EXPECT_EQ(Acceleration("event4"), Expected);
        EXPECT_EQ(Acceleration("event5"), Expected);
        EXPECT_EQ(Speed->GetSpeed(), S);
    }
    EXPECT_EQ(Acceleration("event3"), 0.7);
    // Neither the keyboard nor the pointer without acceleration was written to.
    EXPECT_EQ(Writes().find("event2"), std::string::npos) << Writes();
    EXPECT_EQ(Writes().find("event3"), std::string::npos) << Writes();
}

TEST_F(KWinMouseSpeedTest, ADeviceListedButGoneIsPassedOver) {
    StartKWin({"--stale", "event9"});
    auto Speed = CreateKWinMouseSpeed();
    Speed->SetSpeed(4);
    EXPECT_EQ(Acceleration("event4"), SpeedToAccel(4));
    EXPECT_EQ(Speed->GetSpeed(), 4);
}

TEST_F(KWinMouseSpeedTest, WithoutAnyPointerNothingIsReadOrWritten) {
    KWin.emplace(std::vector<std::string>{KWIN_STANDIN, Bus.Address(), "--own", "org.kde.KWin", "--log",
                                          Log().string(), "--device", "event2,0,0,0"});
    ASSERT_TRUE(WaitForBusName(Bus.Address(), "org.kde.KWin"));
    auto Speed = CreateKWinMouseSpeed();
    EXPECT_EQ(Speed->GetSpeed(), std::nullopt);
    Speed->SetSpeed(4);
    EXPECT_EQ(Writes(), "");
}

TEST_F(KWinMouseSpeedTest, AnErrorAnswerMakesApplyingRaise) {
    StartKWin({"--refuse"});
    auto Speed = CreateKWinMouseSpeed();
    EXPECT_EQ(Speed->GetSpeed(), 15) << "reading is still allowed";
    try {
        Speed->SetSpeed(3);
        ADD_FAILURE() << "a refused write passed as applied";
    } catch (const rtl::EOSError& Error) {
        EXPECT_EQ(Error.Message(), u"マウスの速度を変更できませんでした (KWin: writes are refused)");
    }
    EXPECT_EQ(Acceleration("event4"), 0.5);
}

TEST_F(KWinMouseSpeedTest, KWinOrItsBusGoneMakesApplyingRaise) {
    for (const bool WholeBus : {false, true}) {
        SCOPED_TRACE(WholeBus ? "the bus ended" : "KWin ended");
        StartKWin();
        auto Speed = CreateKWinMouseSpeed();
        ASSERT_EQ(Speed->GetSpeed(), 15);
        if (WholeBus)
            Bus.Kill();
        else
            KWin->Kill();
        EXPECT_THROW(Speed->SetSpeed(3), rtl::EOSError);
        EXPECT_EQ(Speed->GetSpeed(), std::nullopt);
        EXPECT_FALSE(KWinInputDevicesAvailable());
    }
}

} // namespace
} // namespace os
