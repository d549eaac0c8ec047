#pragma once
// Owners for the GLib objects the desktop backends hold.

#include <gio/gio.h>
#include <memory>

namespace os {

struct TGObjectUnref {
    void operator()(gpointer Object) const { g_object_unref(Object); }
};
struct TGVariantUnref {
    void operator()(GVariant* Value) const { g_variant_unref(Value); }
};
struct TGErrorFree {
    void operator()(GError* Error) const { g_error_free(Error); }
};
struct TGFree {
    void operator()(gpointer Data) const { g_free(Data); }
};

template <typename T> using TGObjectPtr = std::unique_ptr<T, TGObjectUnref>;
using TGVariantPtr = std::unique_ptr<GVariant, TGVariantUnref>;
using TGErrorPtr = std::unique_ptr<GError, TGErrorFree>;
template <typename T> using TGFreePtr = std::unique_ptr<T, TGFree>;

} // namespace os
