#include "os/posix/pointer/stores/XfconfPointerStore.h"
#include "rtl/Exceptions.h"
#include "rtl/posix/FileDescriptor.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"
#include "support/StandInProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>

namespace os {
namespace {

const std::vector<TPointerDevice> Devices = {
    {"Logitech USB Optical Mouse", false},
    {"SynPS/2 Synaptics TouchPad", true},
    {"Xvfb mouse", false},
};

// Debian's xfconfd on a bus of the test's own, keeping its channels below a scratch home; the bus is
// started after the home is set, so that nothing it starts reaches the user's own.
class XfconfPointerStoreTest : public testing::Test {
protected:
    void SetUp() override {
        Env.Set("HOME", Folder.Path().string());
        Env.Set("XDG_CONFIG_HOME", (Folder.Path() / "config").string());
        Bus.emplace(Folder.Path());
        Env.Set("DBUS_SESSION_BUS_ADDRESS", Bus->Address());
        Xfconfd.emplace(std::vector<std::string>{XFCONFD});
        ASSERT_TRUE(WaitForBusName(Bus->Address(), "org.xfce.Xfconf"));
        Probe = ConnectToBus(Bus->Address());
    }
    void TearDown() override {
        if (Xfconfd)
            Xfconfd->Signal(SIGCONT);
    }

    // The value xfconf holds for Property of channel "pointers"; none when it holds none.
    std::optional<double> Held(const std::string& Property) {
        TGVariantPtr Reply(g_dbus_connection_call_sync(
            Probe.get(), "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", "GetProperty",
            g_variant_new("(ss)", "pointers", Property.c_str()), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        if (!Reply)
            return std::nullopt;
        const TGVariantPtr Boxed(g_variant_get_child_value(Reply.get(), 0));
        const TGVariantPtr Value(g_variant_get_variant(Boxed.get()));
        return g_variant_get_double(Value.get());
    }
    // What xfce4-settings' dialog or xfconf-query would set.
    void Set(const std::string& Property, GVariant* Value) {
        TGVariantPtr Reply(g_dbus_connection_call_sync(
            Probe.get(), "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", "SetProperty",
            g_variant_new("(ssv)", "pointers", Property.c_str(), Value), nullptr, G_DBUS_CALL_FLAGS_NONE,
            5000, nullptr, nullptr));
        ASSERT_TRUE(Reply);
    }

    TTestFolder Folder;
    TScopedEnvironment Env;
    std::optional<TPrivateBus> Bus;
    std::optional<TStandInProcess> Xfconfd;
    TGObjectPtr<GDBusConnection> Probe;
};

TEST(XfconfNamesTest, NamesDevicesAsXfsettingsdDoes) {
    struct TCase {
        std::string_view Device;
        std::string_view Name;
    } Cases[] = {
        {"Xvfb mouse", "Xvfb_mouse"},
        {"SynPS/2 Synaptics TouchPad", "SynPS2_Synaptics_TouchPad"},
        {"ELAN0501:00 04F3:3060 Touchpad", "ELAN050100_04F33060_Touchpad"},
        {"Logitech MX Master 3 (Bluetooth)", "Logitech_MX_Master_3_Bluetooth"},
        {"Mäuschen\t_-.", "Muschen_-"}, // bytes of other characters dropped, and tabs
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Device);
        EXPECT_EQ(XfconfDeviceName(C.Device), C.Name);
    }
    EXPECT_EQ(AccelToXfconf(0.7), 8.5);
    EXPECT_EQ(AccelToXfconf(-1), 0);
    EXPECT_EQ(XfconfToAccel(10), 1);
}

TEST_F(XfconfPointerStoreTest, KeepsEveryDeviceThroughXfconfd) {
    auto Store = CreateXfconfPointerStore();
    EXPECT_FALSE(Store->AppliesToNewDevices()) << "a device plugged in for the first time has no entry";
    EXPECT_EQ(Store->Read(Devices, TDeadline()), std::nullopt) << "no entry";

    Store->Write(0.7, Devices, TDeadline());
    for (const char* Property : {"/Logitech_USB_Optical_Mouse/Acceleration",
                                 "/SynPS2_Synaptics_TouchPad/Acceleration", "/Xvfb_mouse/Acceleration"}) {
        SCOPED_TRACE(Property);
        EXPECT_EQ(Held(Property), 8.5);
    }
    EXPECT_EQ(Store->Read(Devices, TDeadline()), 0.7);

    // The first mouse with an entry, else a touchpad's; a value of another kind reads too.
    Set("/Xvfb_mouse/Acceleration", g_variant_new_int32(3));
    EXPECT_EQ(Store->Read({Devices[2], Devices[1]}, TDeadline()), 3.0 / 5 - 1);
    EXPECT_EQ(Store->Read({Devices[1], {"Another mouse", false}}, TDeadline()), 0.7);
    Set("/SynPS2_Synaptics_TouchPad/Acceleration", g_variant_new_double(12));
    EXPECT_EQ(Store->Read({Devices[1]}, TDeadline()), 1.0) << "xfsettingsd clamps too";

    // xfconfd keeps it for the next login.
    Xfconfd->Terminate();
    const std::string Kept =
        testsupport::FileBytes(Folder.Path() / "config/xfce4/xfconf/xfce-perchannel-xml/pointers.xml");
    EXPECT_NE(Kept.find("<property name=\"Logitech_USB_Optical_Mouse\" type=\"empty\">\n"
                        "    <property name=\"Acceleration\" type=\"double\" value=\"8.5\"/>"),
              std::string::npos)
        << Kept;
    Xfconfd.reset();
}

TEST_F(XfconfPointerStoreTest, AnXfconfdThatNeverAnswersHoldsNoCallBeyondTheDeadline) {
    auto Store = CreateXfconfPointerStore();
    Store->Write(0, {Devices[2]}, TDeadline()); // connected while it answered
    Xfconfd->Signal(SIGSTOP);
    const auto Took = [](auto Call) {
        const auto Start = std::chrono::steady_clock::now();
        Call();
        return std::chrono::steady_clock::now() - Start;
    };
    constexpr auto Bound = std::chrono::milliseconds(1500);
    EXPECT_LT(Took([&] {
                  EXPECT_EQ(Store->Read(Devices, TDeadline(std::chrono::milliseconds(500))), std::nullopt);
              }),
              Bound);
    std::u16string Message;
    EXPECT_LT(Took([&] {
                  try {
                      Store->Write(0.5, Devices, TDeadline(std::chrono::milliseconds(500)));
                  } catch (const rtl::EOSError& Error) {
                      Message = Error.Message();
                  }
              }),
              Bound);
    EXPECT_EQ(Message, u"マウスの速度を変更できませんでした (xfconf: Timeout was reached)");

    // A new store, whose connection to a bus that never answers must end as well.
    Xfconfd->Signal(SIGCONT);
    Bus.reset();
    const TTestFolder Silent;
    const std::string Socket = (Silent.Path() / "bus").string();
    const rtl::TFileDescriptor Listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, Socket.c_str(), sizeof Address.sun_path - 1);
    ASSERT_EQ(::bind(Listener.Get(), reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    ASSERT_EQ(::listen(Listener.Get(), 8), 0);
    Env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Socket);
    auto Fresh = CreateXfconfPointerStore();
    EXPECT_LT(Took([&] {
                  EXPECT_EQ(Fresh->Read(Devices, TDeadline(std::chrono::milliseconds(500))), std::nullopt);
              }),
              Bound);
    EXPECT_LT(Took([&] {
                  EXPECT_THROW(Fresh->Write(0.5, Devices, TDeadline(std::chrono::milliseconds(500))),
                               rtl::EOSError);
              }),
              Bound);
}

} // namespace
} // namespace os
