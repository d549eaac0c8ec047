#include "os/posix/pointer/stores/GSettingsPointerStore.h"

#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/glib/GSettingsKeys.h"
#include "os/posix/pointer/glib/GlibThreads.h"

#include <string>

namespace os {

namespace {

class TGSettingsPointerStore final : public IPointerStore {
public:
    TGSettingsPointerStore(const TGSettingsSpeedKeys& Keys, TGObjectPtr<GSettings> Mouse,
                           TGObjectPtr<GSettings> Touchpad)
        : FKeys(Keys), FMouse(std::move(Mouse)), FTouchpad(std::move(Touchpad)) {}

    // The value in force, the schema's default included: that is what the daemon applies and the panel shows.
    // GSettings answers from dconf's own memory map, without a call to wait for.
    std::optional<double> Read(const std::vector<TPointerDevice>&, const TDeadline&) override {
        if (const auto Mouse = FKeys.ToAccel(g_settings_get_double(FMouse.get(), FKeys.Key)))
            return Mouse;
        if (FTouchpad)
            return FKeys.ToAccel(g_settings_get_double(FTouchpad.get(), FKeys.Key));
        return std::nullopt;
    }

    void Write(double Accel, const std::vector<TPointerDevice>&, const TDeadline& Deadline) override {
        const double Value = FKeys.FromAccel(Accel);
        // Either key locked leaves both as they are.
        CheckWritable(FMouse.get(), FKeys.MouseSchema);
        if (FTouchpad)
            CheckWritable(FTouchpad.get(), FKeys.TouchpadSchema);
        Set(FMouse.get(), FKeys.MouseSchema, Value);
        if (FTouchpad)
            Set(FTouchpad.get(), FKeys.TouchpadSchema, Value);
        // The writes are queued in this process until the settings service has them.
        FSync = SyncWithin(std::move(FSync), Deadline);
        if (FSync.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            RaiseSpeedRefused(Where(FKeys.MouseSchema),
                              "the settings service (dconf) did not answer in time");
    }

    bool AppliesToNewDevices() const override { return true; }
    // A sync past its deadline goes on waiting for dconf on a thread of its own.
    bool BackgroundCallsRunning() const override { return GlibThreadsRunning(); }

private:
    std::string Where(const char* Schema) const {
        return std::string("GSettings ") + Schema + " " + FKeys.Key;
    }

    // A key the administrator locked is not writable, and GSettings would drop the write silently.
    void CheckWritable(GSettings* Settings, const char* Schema) const {
        if (!g_settings_is_writable(Settings, FKeys.Key))
            RaiseSpeedRefused(Where(Schema), "the key is not writable");
    }
    void Set(GSettings* Settings, const char* Schema, double Value) {
        if (!g_settings_set_double(Settings, FKeys.Key, Value))
            RaiseSpeedRefused(Where(Schema), "the key is not writable");
    }

    TGSettingsSpeedKeys FKeys;
    TGObjectPtr<GSettings> FMouse;
    TGObjectPtr<GSettings> FTouchpad;
    std::shared_future<void> FSync;
};

} // namespace

std::unique_ptr<IPointerStore> CreateGSettingsPointerStore(const TGSettingsSpeedKeys& Keys) {
    auto Mouse = DoubleKeySettings(Keys.MouseSchema, Keys.Key);
    if (!Mouse)
        return nullptr;
    return std::make_unique<TGSettingsPointerStore>(Keys, std::move(Mouse),
                                                    DoubleKeySettings(Keys.TouchpadSchema, Keys.Key));
}

} // namespace os
