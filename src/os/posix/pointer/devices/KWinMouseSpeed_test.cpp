#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/devices/KWinMouseSpeed.h"
#include "rtl/Exceptions.h"
#include "rtl/posix/FileDescriptor.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"
#include "support/ServiceEvents.h"
#include "support/StandInProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>

namespace os {
namespace {

// KWin on a private bus with a touchpad listed first, as on many laptops, a keyboard, a pointer without
// acceleration (a tablet, say), and two mice. The first mouse is the one the speed is read from.
class KWinMouseSpeedTest : public testing::Test {
protected:
    void SetUp() override { Env.Set("DBUS_SESSION_BUS_ADDRESS", Bus.Address()); }

    void StartKWin(const std::vector<std::string>& Extra = {}) {
        std::vector<std::string> Argv{KWIN_STANDIN, Bus.Address(),    "--own",    "org.kde.KWin",
                                      "--log",      Log().string(),   "--device", "event1,1,1,0.9,1",
                                      "--device",   "event2,0,0,0",   "--device", "event3,1,0,0.7",
                                      "--device",   "event4,1,1,0.5", "--device", "event5,1,1,-0.3"};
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

    // Adds a device to the running stand-in, which announces it with deviceAdded.
    void PlugIn(const std::string& Spec) {
        const TGObjectPtr<GDBusConnection> Connection = ConnectToBus(Bus.Address());
        const TGVariantPtr Reply(g_dbus_connection_call_sync(
            Connection.get(), "org.kde.KWin", "/StandIn", "org.orvinproject.StandIn", "AddDevice",
            g_variant_new("(s)", Spec.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
        ASSERT_TRUE(Reply) << Spec;
    }

    // Has the stand-in announce Names with deviceAdded, from KWin's own name.
    void Announce(const std::vector<std::string>& Names) {
        GVariantBuilder List;
        g_variant_builder_init(&List, G_VARIANT_TYPE_STRING_ARRAY);
        for (const std::string& Name : Names)
            g_variant_builder_add(&List, "s", Name.c_str());
        const TGObjectPtr<GDBusConnection> Connection = ConnectToBus(Bus.Address());
        const TGVariantPtr Reply(g_dbus_connection_call_sync(
            Connection.get(), "org.kde.KWin", "/StandIn", "org.orvinproject.StandIn", "Announce",
            g_variant_new("(as)", &List), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
        ASSERT_TRUE(Reply);
    }

    // The devices KWin was asked about since the log was last cleared, and how often each. Asked once
    // more first: KWin takes calls in order, so by its answer it has taken all that came before.
    std::map<std::string, int> Reads() {
        const TGObjectPtr<GDBusConnection> Connection = ConnectToBus(Bus.Address());
        const TGVariantPtr Reply(g_dbus_connection_call_sync(
            Connection.get(), "org.kde.KWin", "/org/kde/KWin/InputDevice", "org.freedesktop.DBus.Properties",
            "Get", g_variant_new("(ss)", "org.kde.KWin.InputDeviceManager", "devicesSysNames"), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr));
        EXPECT_TRUE(Reply);
        std::map<std::string, int> Count;
        std::istringstream Lines(testsupport::FileBytes(ReadsLog()));
        for (std::string Line; std::getline(Lines, Line);)
            ++Count[Line];
        return Count;
    }

    std::filesystem::path Log() const { return Folder.Path() / "writes"; }
    std::filesystem::path ReadsLog() const { return Folder.Path() / "reads"; }
    std::string Writes() const { return testsupport::FileBytes(Log()); }

    TScopedEnvironment Env;
    TTestFolder Folder;
    TPrivateBus Bus;
    std::optional<TStandInProcess> KWin;
};

TEST_F(KWinMouseSpeedTest, EveryPointerWithAccelerationGetsTheMappedSpeedAndTheFirstMouseIsReadBack) {
    StartKWin();
    ASSERT_TRUE(KWinInputDevicesAvailable());
    auto Speed = CreateKWinMouseSpeed();
    EXPECT_EQ(Speed->GetSpeed(), 15) << "read from the first mouse, 0.5, not from the touchpad before it";
    for (const std::int32_t S : {1, 10, 20, 13}) {
        SCOPED_TRACE(S);
        const double Expected = S <= 10 ? (S - 10) / 9.0 : (S - 10) / 10.0;
        Speed->SetSpeed(S);
        EXPECT_EQ(Acceleration("event1"), Expected) << "the touchpad";
        EXPECT_EQ(Acceleration("event4"), Expected);
        EXPECT_EQ(Acceleration("event5"), Expected);
        EXPECT_EQ(Speed->GetSpeed(), S);
    }
    EXPECT_EQ(Acceleration("event3"), 0.7);
    // Neither the keyboard nor the pointer without acceleration was written to.
    EXPECT_EQ(Writes().find("event2"), std::string::npos) << Writes();
    EXPECT_EQ(Writes().find("event3"), std::string::npos) << Writes();
}

TEST_F(KWinMouseSpeedTest, WithoutAMouseTheTouchpadIsReadBack) {
    KWin.emplace(std::vector<std::string>{KWIN_STANDIN, Bus.Address(), "--own", "org.kde.KWin", "--device",
                                          "event2,0,0,0", "--device", "event3,1,0,0.7", "--device",
                                          "event1,1,1,-0.3,1"});
    ASSERT_TRUE(WaitForBusName(Bus.Address(), "org.kde.KWin"));
    EXPECT_EQ(CreateKWinMouseSpeed()->GetSpeed(), 7);
}

TEST_F(KWinMouseSpeedTest, ADeviceAddedAfterAnApplyGetsTheSpeedThroughDeviceAdded) {
    StartKWin();
    auto Speed = CreateKWinMouseSpeed();
    ASSERT_GE(Speed->EventDescriptor(), 0);
    PlugIn("event7,1,1,0.2");
    // The loop runs on, but nothing has been applied in this run: nothing to give.
    testsupport::RunServiceEvents(
        *Speed, [] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(Writes(), "");
    EXPECT_EQ(Acceleration("event7"), 0.2);

    Speed->SetSpeed(4);
    for (const char* Spec : {"event8,1,1,0.2", "event9,1,1,0.6,1"}) {
        SCOPED_TRACE(Spec);
        const std::string Name = std::string(Spec).substr(0, 6);
        PlugIn(Spec);
        EXPECT_TRUE(testsupport::RunServiceEvents(
            *Speed, [&] { return Acceleration(Name) == SpeedToAccel(4); }, std::chrono::seconds(5)))
            << Writes();
    }
    PlugIn("event6,0,0,0");
    testsupport::RunServiceEvents(
        *Speed, [] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_EQ(Writes().find("event6"), std::string::npos) << "a keyboard is left alone";
}

TEST_F(KWinMouseSpeedTest, ASlowKWinOrBusHoldsNoCallBeyondTheBound) {
    // A bus that takes the connection and never answers: the set-up itself must end.
    const std::filesystem::path Silent = Folder.Path() / "silent-bus";
    const rtl::TFileDescriptor Listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, Silent.c_str(), sizeof Address.sun_path - 1);
    ASSERT_EQ(::bind(Listener.Get(), reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    ASSERT_EQ(::listen(Listener.Get(), 8), 0);

    struct TCase {
        const char* Name;
        std::vector<std::string> Options; // for the stand-in; none: the silent bus
        bool Reads;
    } Cases[] = {
        {"KWin answers after 10 s", {"--delay", "10000"}, false},
        {"KWin writes after 10 s", {"--delay-writes", "10000"}, true},
        {"the bus never answers", {}, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.Options.empty())
            Env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Silent.string());
        else
            StartKWin(C.Options);
        const auto Took = [](auto Call) {
            const auto Start = std::chrono::steady_clock::now();
            Call();
            return std::chrono::steady_clock::now() - Start;
        };
        // About 2 s each, where KWin would hold them 10 s or for ever.
        constexpr auto Bound = std::chrono::milliseconds(3500);
        bool Available = true;
        EXPECT_LT(Took([&] { Available = KWinInputDevicesAvailable(); }), Bound);
        EXPECT_EQ(Available, C.Reads);
        auto Speed = CreateKWinMouseSpeed();
        std::optional<std::int32_t> Read;
        EXPECT_LT(Took([&] { Read = Speed->GetSpeed(); }), Bound);
        EXPECT_EQ(Read, C.Reads ? std::optional<std::int32_t>(15) : std::nullopt) << "no value, shown as 10";
        EXPECT_LT(Took([&] { EXPECT_THROW(Speed->SetSpeed(3), rtl::EOSError); }), Bound);
        KWin.reset();
    }
}

// Any program on the bus can send deviceAdded, to everyone or to us alone; only KWin's counts, whoever owns
// its name now.
TEST_F(KWinMouseSpeedTest, OnlyTheOwnerOfKWinsNameAnnouncesDevices) {
    StartKWin();
    auto Speed = CreateKWinMouseSpeed();
    Speed->SetSpeed(4);
    // Changed behind our back; a device announced again would be given the speed once more.
    const TGObjectPtr<GDBusConnection> Forger = ConnectToBus(Bus.Address());
    const TGVariantPtr Set(g_dbus_connection_call_sync(
        Forger.get(), "org.kde.KWin", "/org/kde/KWin/InputDevice/event4", "org.freedesktop.DBus.Properties",
        "Set",
        g_variant_new("(ssv)", "org.kde.KWin.InputDevice", "pointerAcceleration", g_variant_new_double(0.9)),
        nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    ASSERT_TRUE(Set);
    const TGVariantPtr Names(g_dbus_connection_call_sync(
        Forger.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    ASSERT_TRUE(Names);
    GVariantIter* Iter = nullptr;
    const char* Name = nullptr;
    g_variant_get(Names.get(), "(as)", &Iter);
    // To every connection alone, which no match rule filters, and to everyone.
    while (g_variant_iter_next(Iter, "&s", &Name))
        if (Name[0] == ':')
            g_dbus_connection_emit_signal(Forger.get(), Name, "/org/kde/KWin/InputDevice",
                                          "org.kde.KWin.InputDeviceManager", "deviceAdded",
                                          g_variant_new("(s)", "event4"), nullptr);
    g_variant_iter_free(Iter);
    g_dbus_connection_emit_signal(Forger.get(), nullptr, "/org/kde/KWin/InputDevice",
                                  "org.kde.KWin.InputDeviceManager", "deviceAdded",
                                  g_variant_new("(s)", "event4"), nullptr);
    g_dbus_connection_flush_sync(Forger.get(), nullptr, nullptr);
    testsupport::RunServiceEvents(
        *Speed, [] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(Acceleration("event4"), 0.9) << "a forged deviceAdded is not taken";

    // KWin starts again under a new unique name; its devices are taken.
    KWin.reset();
    StartKWin();
    PlugIn("event8,1,1,0.2");
    EXPECT_TRUE(testsupport::RunServiceEvents(
        *Speed, [&] { return Acceleration("event8") == SpeedToAccel(4); }, std::chrono::seconds(5)))
        << Writes();
}

// KWin announces each device once; a flood of announcements (a burst of plug-ins, or KWin gone wrong) holds
// the program no longer than the bound, and asks about each name once.
TEST_F(KWinMouseSpeedTest, AnnouncedDevicesAreAskedAboutOnceEachAndNotPastTheDeadline) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Options;
        int Announced;
        int Repeats;
        int MostReads;
    } Cases[] = {
        {"200 announcements, each name twice", {}, 100, 2, 64},
        // A read takes 100 ms: about 20 fit into the 2 s.
        {"KWin answers each call after 100 ms", {"--delay", "100"}, 64, 1, 40},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<std::string> Options{"--log-reads", ReadsLog().string()};
        Options.insert(Options.end(), C.Options.begin(), C.Options.end());
        std::vector<std::string> Argv{KWIN_STANDIN,   Bus.Address(), "--own",
                                      "org.kde.KWin", "--device",    "event1,1,1,0.5"};
        Argv.insert(Argv.end(), Options.begin(), Options.end());
        KWin.emplace(Argv);
        ASSERT_TRUE(WaitForBusName(Bus.Address(), "org.kde.KWin"));
        auto Speed = CreateKWinMouseSpeed();
        Speed->SetSpeed(4);
        std::filesystem::remove(ReadsLog());
        std::vector<std::string> Names;
        for (int R = 0; R < C.Repeats; ++R)
            for (int I = 0; I < C.Announced; ++I)
                Names.push_back("event" + std::to_string(100 + I));
        Announce(Names);
        // The settle, then the devices it took.
        testsupport::RunServiceEvents(
            *Speed, [&] { return std::filesystem::exists(ReadsLog()); }, std::chrono::seconds(10));
        testsupport::RunServiceEvents(
            *Speed, [] { return false; }, std::chrono::seconds(3));
        int Total = 0;
        for (const auto& [Device, Count] : Reads()) {
            EXPECT_EQ(Count, 1) << Device;
            Total += Count;
        }
        EXPECT_GT(Total, 0);
        EXPECT_LE(Total, C.MostReads);
        KWin.reset();
    }
}

// A bus that authenticates the connection and then falls silent, Hello unanswered. GDBus's own Hello
// waited 25 s for it, past any deadline; now each call comes back with its failure.
TEST_F(KWinMouseSpeedTest, ABusThatFallsSilentAfterAuthenticationHoldsNoCallPastTheDeadline) {
    const std::filesystem::path Socket = Folder.Path() / "mute-bus";
    TStandInProcess Mute({MUTE_BUS_STANDIN, Socket.string()});
    ASSERT_TRUE(WaitForSocket(Socket));
    Env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Socket.string());
    // Far more than the 2 s of the bound, far less than GDBus's 25 s.
    const auto ComesBack = [](auto Call) {
        auto Done = std::async(std::launch::async, Call);
        return Done.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    };
    const bool Chosen = ComesBack([] { EXPECT_FALSE(KWinInputDevicesAvailable()); });
    EXPECT_TRUE(Chosen) << "the check at start hangs";
    auto Speed = CreateKWinMouseSpeed();
    const bool Read = ComesBack([&] { EXPECT_EQ(Speed->GetSpeed(), std::nullopt); });
    EXPECT_TRUE(Read) << "a read hangs";
    const bool Applied = ComesBack([&] { EXPECT_THROW(Speed->SetSpeed(3), rtl::EOSError); });
    EXPECT_TRUE(Applied) << "an apply hangs";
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
