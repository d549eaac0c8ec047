#include "os/posix/pointer/glib/GSettingsKeys.h"

#include "os/posix/pointer/glib/GlibThreads.h"

#include <memory>
#include <thread>

namespace os {

namespace {

struct TSchemaUnref {
    void operator()(GSettingsSchema* Schema) const { g_settings_schema_unref(Schema); }
};
struct TSchemaKeyUnref {
    void operator()(GSettingsSchemaKey* Key) const { g_settings_schema_key_unref(Key); }
};

} // namespace

TGObjectPtr<GSettings> DoubleKeySettings(const char* Id, const char* Key) {
    GSettingsSchemaSource* Source = g_settings_schema_source_get_default();
    if (Source == nullptr)
        return nullptr;
    std::unique_ptr<GSettingsSchema, TSchemaUnref> Schema(g_settings_schema_source_lookup(Source, Id, TRUE));
    if (!Schema || !g_settings_schema_has_key(Schema.get(), Key))
        return nullptr;
    std::unique_ptr<GSettingsSchemaKey, TSchemaKeyUnref> SchemaKey(
        g_settings_schema_get_key(Schema.get(), Key));
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(SchemaKey.get()), G_VARIANT_TYPE_DOUBLE))
        return nullptr;
    return TGObjectPtr<GSettings>(g_settings_new_full(Schema.get(), nullptr, nullptr));
}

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

} // namespace os
