#include "os/posix/pointer/GnomeMouseSpeed.h"

#include "os/posix/pointer/Deadline.h"
#include "os/posix/pointer/DesktopSession.h"
#include "os/posix/pointer/GLibPtr.h"
#include "os/posix/pointer/GlibThreads.h"
#include "os/posix/pointer/SpeedScale.h"

#include <future>
#include <gio/gio.h>
#include <thread>

namespace os {

namespace {

constexpr const char* SchemaId = "org.gnome.desktop.peripherals.mouse";
constexpr const char* TouchpadSchemaId = "org.gnome.desktop.peripherals.touchpad";
constexpr const char* SpeedKey = "speed";

struct TSchemaUnref {
    void operator()(GSettingsSchema* Schema) const { g_settings_schema_unref(Schema); }
};
struct TSchemaKeyUnref {
    void operator()(GSettingsSchemaKey* Key) const { g_settings_schema_key_unref(Key); }
};

// g_settings_sync waits for the settings service (dconf) without a bound of its own. It runs on a thread of
// its own; past the deadline the writes stay queued in this process and the thread ends when the service
// answers. A sync still waiting covers later writes too (it returns once nothing is in flight), so a hung
// service gets one waiting thread, not one per apply.
std::shared_future<void> SyncWithin(std::shared_future<void> Waiting, const TDeadline& Deadline) {
    if (!Waiting.valid() || Waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        auto Synced = std::make_shared<std::promise<void>>();
        Waiting = Synced->get_future().share();
        std::thread([Synced] {
            const TGlibThread Marked;
            g_settings_sync();
            Synced->set_value();
        }).detach();
    }
    Waiting.wait_for(Deadline.Remaining());
    return Waiting;
}

class TGnomeMouseSpeed final : public IMouseSpeed {
public:
    TGnomeMouseSpeed(GSettings* Mouse, GSettings* Touchpad) : FMouse(Mouse), FTouchpad(Touchpad) {}

    // GNOME keeps both keys whatever is plugged in, so the mouse's is the one.
    std::optional<std::int32_t> GetSpeed() override {
        return AccelToSpeed(g_settings_get_double(FMouse.get(), SpeedKey));
    }

    // Mice and touchpads alike, as the Windows setting does.
    void SetSpeed(std::int32_t Speed) override {
        const TDeadline Deadline;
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

// The schema Id with a double "speed"; none when it is missing or different.
std::unique_ptr<GSettingsSchema, TSchemaUnref> SpeedSchema(const char* Id) {
    // g_settings_new() aborts the process on a missing schema, so look it up first.
    GSettingsSchemaSource* Source = g_settings_schema_source_get_default();
    if (Source == nullptr)
        return nullptr;
    std::unique_ptr<GSettingsSchema, TSchemaUnref> Schema(g_settings_schema_source_lookup(Source, Id, TRUE));
    if (!Schema || !g_settings_schema_has_key(Schema.get(), SpeedKey))
        return nullptr;
    std::unique_ptr<GSettingsSchemaKey, TSchemaKeyUnref> Key(
        g_settings_schema_get_key(Schema.get(), SpeedKey));
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(Key.get()), G_VARIANT_TYPE_DOUBLE))
        return nullptr;
    return Schema;
}

} // namespace

std::unique_ptr<IMouseSpeed> CreateGnomeMouseSpeed() {
    if (!InGnomeSession())
        return nullptr;
    const auto Schema = SpeedSchema(SchemaId);
    if (!Schema)
        return nullptr;
    const auto Touchpad = SpeedSchema(TouchpadSchemaId);
    return std::make_unique<TGnomeMouseSpeed>(g_settings_new_full(Schema.get(), nullptr, nullptr),
                                              Touchpad ? g_settings_new_full(Touchpad.get(), nullptr, nullptr)
                                                       : nullptr);
}

bool GnomeMouseSettingsAvailable() {
    return InGnomeSession() && SpeedSchema(SchemaId) != nullptr;
}

} // namespace os
