#include "os/posix/pointer/devices/GnomeMouseSpeed.h"

#include "os/posix/pointer/common/Deadline.h"
#include "os/posix/pointer/common/DesktopNames.h"
#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/glib/GSettingsKeys.h"
#include "os/posix/pointer/glib/GlibThreads.h"

#include <string>

namespace os {

namespace {

constexpr const char* SchemaId = "org.gnome.desktop.peripherals.mouse";
constexpr const char* TouchpadSchemaId = "org.gnome.desktop.peripherals.touchpad";
constexpr const char* SpeedKey = "speed";

class TGnomeMouseSpeed final : public IMouseSpeed {
public:
    TGnomeMouseSpeed(TGObjectPtr<GSettings> Mouse, TGObjectPtr<GSettings> Touchpad)
        : FMouse(std::move(Mouse)), FTouchpad(std::move(Touchpad)) {}

    // GNOME keeps both keys whatever is plugged in, so the mouse's is the one.
    std::optional<std::int32_t> GetSpeed() override {
        return AccelToSpeed(g_settings_get_double(FMouse.get(), SpeedKey));
    }

    // Mice and touchpads alike, as the Windows setting does.
    void SetSpeed(std::int32_t Speed) override {
        const TDeadline Deadline;
        // A key the administrator locked is not writable, and GSettings would drop its write silently.
        // Either key locked leaves both as they are.
        for (const auto& [Settings, Schema] :
             {std::pair(FMouse.get(), SchemaId), std::pair(FTouchpad.get(), TouchpadSchemaId)})
            if (Settings != nullptr && !g_settings_is_writable(Settings, SpeedKey))
                RaiseSpeedRefused(std::string("GSettings ") + Schema + " " + SpeedKey,
                                  "the key is not writable");
        g_settings_set_double(FMouse.get(), SpeedKey, SpeedToAccel(Speed));
        if (FTouchpad)
            g_settings_set_double(FTouchpad.get(), SpeedKey, SpeedToAccel(Speed));
        // The writes are queued in this process; hand them to the settings service before anything else.
        FSync = SyncWithin(std::move(FSync), Deadline);
    }

    bool BackgroundCallsRunning() const override { return GlibThreadsRunning(); }

private:
    TGObjectPtr<GSettings> FMouse;
    TGObjectPtr<GSettings> FTouchpad;
    std::shared_future<void> FSync;
};

} // namespace

std::unique_ptr<IMouseSpeed> CreateGnomeMouseSpeed() {
    if (!InGnomeSession())
        return nullptr;
    auto Mouse = DoubleKeySettings(SchemaId, SpeedKey);
    if (!Mouse)
        return nullptr;
    return std::make_unique<TGnomeMouseSpeed>(std::move(Mouse),
                                              DoubleKeySettings(TouchpadSchemaId, SpeedKey));
}

bool GnomeMouseSettingsAvailable() {
    return InGnomeSession() && DoubleKeySettings(SchemaId, SpeedKey) != nullptr;
}

} // namespace os
