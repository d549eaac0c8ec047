#include "os/posix/pointer/StoredMouseSpeed.h"

#include "os/posix/pointer/common/Deadline.h"
#include "os/posix/pointer/common/SpeedScale.h"

namespace os {

namespace {

class TStoredMouseSpeed final : public IMouseSpeed {
public:
    TStoredMouseSpeed(std::unique_ptr<IXMouseSpeed> Devices, std::unique_ptr<IPointerStore> Store)
        : FDevices(std::move(Devices)), FStore(std::move(Store)) {
        if (FStore->AppliesToNewDevices()) {
            FDevices->FollowNewDevices(false);
            return;
        }
        // Silent, as the device's own apply: nobody asked for it.
        FDevices->FollowNewDevices(
            true, [Store = FStore.get()](std::int32_t Speed, const std::vector<TPointerDevice>& Appeared) {
                try {
                    Store->Write(SpeedToAccel(Speed), Appeared, TDeadline());
                } catch (const std::exception&) {
                }
            });
    }

    // What the desktop's panel shows; the devices only where the store holds nothing.
    std::optional<std::int32_t> GetSpeed() override {
        const TDeadline Deadline;
        if (const auto Kept = FStore->Read(FDevices->PointerDevices(), Deadline))
            return AccelToSpeed(*Kept);
        return FDevices->GetSpeed();
    }

    void SetSpeed(std::int32_t Speed) override {
        const TDeadline Deadline;
        FDevices->SetSpeed(Speed);
        FStore->Write(SpeedToAccel(Speed), FDevices->PointerDevices(), Deadline);
    }

    int EventDescriptor() const override { return FDevices->EventDescriptor(); }
    void HandleEvents() override { FDevices->HandleEvents(); }
    bool BackgroundCallsRunning() const override {
        return FDevices->BackgroundCallsRunning() || FStore->BackgroundCallsRunning();
    }

private:
    std::unique_ptr<IXMouseSpeed> FDevices;
    std::unique_ptr<IPointerStore> FStore;
};

// A compositor that applies its own store: the file is all there is to write.
class TKeptMouseSpeed final : public IMouseSpeed {
public:
    explicit TKeptMouseSpeed(std::unique_ptr<IPointerStore> Store) : FStore(std::move(Store)) {}

    std::optional<std::int32_t> GetSpeed() override {
        if (const auto Kept = FStore->Read({}, TDeadline()))
            return AccelToSpeed(*Kept);
        return std::nullopt;
    }
    void SetSpeed(std::int32_t Speed) override { FStore->Write(SpeedToAccel(Speed), {}, TDeadline()); }
    bool BackgroundCallsRunning() const override { return FStore->BackgroundCallsRunning(); }

private:
    std::unique_ptr<IPointerStore> FStore;
};

} // namespace

std::unique_ptr<IMouseSpeed> CreateKeptMouseSpeed(std::unique_ptr<IPointerStore> Store) {
    return std::make_unique<TKeptMouseSpeed>(std::move(Store));
}

std::unique_ptr<IMouseSpeed> CreateStoredMouseSpeed(std::unique_ptr<IXMouseSpeed> Devices,
                                                    std::unique_ptr<IPointerStore> Store) {
    return std::make_unique<TStoredMouseSpeed>(std::move(Devices), std::move(Store));
}

} // namespace os
