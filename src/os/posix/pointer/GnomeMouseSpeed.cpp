#include "os/posix/pointer/GnomeMouseSpeed.h"

#include "os/posix/pointer/GLibPtr.h"
#include "os/posix/pointer/SpeedScale.h"

#include <cstdlib>
#include <cstring>
#include <gio/gio.h>

namespace os {

namespace {

constexpr const char* SchemaId = "org.gnome.desktop.peripherals.mouse";
constexpr const char* SpeedKey = "speed";

struct TSchemaUnref {
    void operator()(GSettingsSchema* Schema) const { g_settings_schema_unref(Schema); }
};
struct TSchemaKeyUnref {
    void operator()(GSettingsSchemaKey* Key) const { g_settings_schema_key_unref(Key); }
};

bool InGnomeSession() {
    const char* Desktops = std::getenv("XDG_CURRENT_DESKTOP");
    return Desktops != nullptr && std::strstr(Desktops, "GNOME") != nullptr;
}

class TGnomeMouseSpeed final : public IMouseSpeed {
public:
    explicit TGnomeMouseSpeed(GSettings* Settings) : FSettings(Settings) {}

    std::optional<std::int32_t> GetSpeed() override {
        return AccelToSpeed(g_settings_get_double(FSettings.get(), SpeedKey));
    }

    void SetSpeed(std::int32_t Speed) override {
        g_settings_set_double(FSettings.get(), SpeedKey, SpeedToAccel(Speed));
        // The write is queued in this process; hand it to the settings service before anything else.
        g_settings_sync();
    }

private:
    TGObjectPtr<GSettings> FSettings;
};

// The schema with a double "speed"; none when it is missing or different.
std::unique_ptr<GSettingsSchema, TSchemaUnref> MouseSchema() {
    // g_settings_new() aborts the process on a missing schema, so look it up first.
    GSettingsSchemaSource* Source = g_settings_schema_source_get_default();
    if (Source == nullptr)
        return nullptr;
    std::unique_ptr<GSettingsSchema, TSchemaUnref> Schema(
        g_settings_schema_source_lookup(Source, SchemaId, TRUE));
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
    const auto Schema = MouseSchema();
    if (!Schema)
        return nullptr;
    return std::make_unique<TGnomeMouseSpeed>(g_settings_new_full(Schema.get(), nullptr, nullptr));
}

bool GnomeMouseSettingsAvailable() {
    return InGnomeSession() && MouseSchema() != nullptr;
}

} // namespace os
