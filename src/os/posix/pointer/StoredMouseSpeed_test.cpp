#include "os/posix/pointer/StoredMouseSpeed.h"

#include "os/posix/pointer/stores/KdeX11PointerStore.h"
#include "rtl/Exceptions.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace os {
namespace {

using namespace std::chrono_literals;

// The X server's devices as the composition sees them; Slow makes their apply take that long.
class TFakeDevices final : public IXMouseSpeed {
public:
    std::optional<std::int32_t> GetSpeed() override { return Speed; }
    void SetSpeed(std::int32_t S) override {
        std::this_thread::sleep_for(Slow);
        Speed = S;
    }
    std::vector<TPointerDevice> PointerDevices() override { return Devices; }
    void FollowNewDevices(bool F,
                          std::function<void(std::int32_t, const std::vector<TPointerDevice>&)> A) override {
        Follow = F;
        Appeared = std::move(A);
    }

    std::optional<std::int32_t> Speed = 10;
    std::chrono::milliseconds Slow{0};
    std::vector<TPointerDevice> Devices{{"Logitech USB Receiver", false},
                                        {"SynPS/2 Synaptics TouchPad", true}};
    std::optional<bool> Follow;
    std::function<void(std::int32_t, const std::vector<TPointerDevice>&)> Appeared;
};

class TFakeStore final : public IPointerStore {
public:
    explicit TFakeStore(bool AppliesToNew) : FAppliesToNew(AppliesToNew) {}
    std::optional<double> Read(const std::vector<TPointerDevice>& Devices, const TDeadline&) override {
        ReadWith = Devices;
        return Kept;
    }
    void Write(double Accel, const std::vector<TPointerDevice>& Devices, const TDeadline& Deadline) override {
        Written.push_back({Accel, Devices});
        LeftForWrite = Deadline.Remaining();
        if (Fail)
            throw rtl::EOSError(u"kept nowhere");
        Kept = Accel;
    }
    bool AppliesToNewDevices() const override { return FAppliesToNew; }

    struct TWrite {
        double Accel;
        std::vector<TPointerDevice> Devices;
    };
    std::optional<double> Kept;
    std::vector<TPointerDevice> ReadWith;
    std::vector<TWrite> Written;
    std::chrono::milliseconds LeftForWrite{};
    bool Fail = false;

private:
    bool FAppliesToNew;
};

struct TComposed {
    explicit TComposed(bool AppliesToNew) {
        auto D = std::make_unique<TFakeDevices>();
        auto S = std::make_unique<TFakeStore>(AppliesToNew);
        Devices = D.get();
        Store = S.get();
        Speed = CreateStoredMouseSpeed(std::move(D), std::move(S));
    }
    TFakeDevices* Devices;
    TFakeStore* Store;
    std::unique_ptr<IMouseSpeed> Speed;
};

TEST(StoredMouseSpeedTest, TheStoreIsReadFirstAndTheDevicesWhereItKeepsNothing) {
    TComposed C(true);
    C.Devices->Speed = 3;
    C.Store->Kept = 0.4;
    EXPECT_EQ(C.Speed->GetSpeed(), 14) << "what the desktop's panel shows, not what the device holds";
    EXPECT_EQ(C.Store->ReadWith.size(), 2u) << "a per-device store is asked about the devices present";
    C.Store->Kept.reset();
    EXPECT_EQ(C.Speed->GetSpeed(), 3);
}

TEST(StoredMouseSpeedTest, AnApplyReachesTheDevicesAndTheStoreWithinOneBound) {
    TComposed C(true);
    C.Devices->Slow = 600ms;
    C.Speed->SetSpeed(17);
    EXPECT_EQ(C.Devices->Speed, 17);
    ASSERT_EQ(C.Store->Written.size(), 1u);
    EXPECT_DOUBLE_EQ(C.Store->Written[0].Accel, 0.7);
    EXPECT_EQ(C.Store->Written[0].Devices.size(), 2u);
    EXPECT_LE(C.Store->LeftForWrite, ServiceBound - 600ms)
        << "the store gets what the devices left of the 2 s";
}

TEST(StoredMouseSpeedTest, AStoreThatCannotKeepTheSpeedRaisesTheApplysErrorAfterTheDevicesTookIt) {
    TComposed C(true);
    C.Store->Fail = true;
    EXPECT_THROW(C.Speed->SetSpeed(5), rtl::EOSError);
    EXPECT_EQ(C.Devices->Speed, 5);
}

TEST(StoredMouseSpeedTest, NewDevicesAreLeftToTheDaemonThatAppliesTheStore) {
    TComposed C(true);
    EXPECT_EQ(C.Devices->Follow, false) << "the program and the daemon fought over new devices";
}

// XFCE keeps one entry per device: one plugged in later gets the speed the devices got, and its entry.
TEST(StoredMouseSpeedTest, WithAPerDeviceStoreANewDeviceGetsTheSpeedAndItsEntry) {
    TComposed C(false);
    EXPECT_EQ(C.Devices->Follow, true);
    ASSERT_TRUE(C.Devices->Appeared);
    C.Devices->Appeared(12, {{"Wacom Pen", false}});
    ASSERT_EQ(C.Store->Written.size(), 1u);
    EXPECT_DOUBLE_EQ(C.Store->Written[0].Accel, 0.2);
    ASSERT_EQ(C.Store->Written[0].Devices.size(), 1u);
    EXPECT_EQ(C.Store->Written[0].Devices[0].Name, "Wacom Pen");
    // Nobody asked for this apply: a failure stays silent.
    C.Store->Fail = true;
    EXPECT_NO_THROW(C.Devices->Appeared(12, {{"Another", false}}));
}

// Plasma's touchpad init (kcminit_touchpad, which Plasma 5.27 runs through TouchpadConfigContainer::kcmInit)
// loads each setting with the touchpad's current value as its default, so a touchpad without a group in
// touchpadxlibinputrc is given nothing. One seen for the first time after an apply gets the speed from the
// program, and its group, as on XFCE; the mouse value in kcminputrc stays as it was.
TEST(StoredMouseSpeedTest, PlasmaGivesATouchpadPluggedInLaterTheSpeedAndItsGroup) {
    const testsupport::TScratchFolder Folder;
    TScopedEnvironment Env;
    Env.Set("XDG_CONFIG_HOME", Folder.Path().string());
    Env.Set("XDG_CONFIG_DIRS", (Folder.Path() / "system").string());
    auto Fake = std::make_unique<TFakeDevices>();
    TFakeDevices* Devices = Fake.get();
    const auto Speed = CreateStoredMouseSpeed(std::move(Fake), CreateKdeX11PointerStore());
    Speed->SetSpeed(12);
    const std::string Mice = testsupport::FileBytes(Folder.Path() / "kcminputrc");
    EXPECT_EQ(Mice, "[Mouse]\nXLbInptPointerAcceleration=0.2\n");

    EXPECT_EQ(Devices->Follow, true) << "new touchpads were left to an init that gives them nothing";
    ASSERT_TRUE(Devices->Appeared);
    Devices->Appeared(12, {{"ELAN0501:00 04F3:3060 Touchpad", true}});
    EXPECT_EQ(testsupport::FileBytes(Folder.Path() / "touchpadxlibinputrc"),
              "[SynPS/2 Synaptics TouchPad]\npointerAcceleration=0.2\n\n"
              "[ELAN0501:00 04F3:3060 Touchpad]\npointerAcceleration=0.2\n");
    EXPECT_EQ(testsupport::FileBytes(Folder.Path() / "kcminputrc"), Mice);
}

} // namespace
} // namespace os
