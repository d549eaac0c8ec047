#include "os/posix/pointer/stores/XfconfPointerStore.h"

#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/glib/GLibPtr.h"
#include "os/posix/pointer/glib/GlibThreads.h"
#include "os/posix/pointer/glib/SessionBus.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace os {

namespace {

constexpr const char* Service = "org.xfce.Xfconf";
constexpr const char* ObjectPath = "/org/xfce/Xfconf";
constexpr const char* Interface = "org.xfce.Xfconf";
constexpr const char* Channel = "pointers";
constexpr const char* PropertyNotFound = "org.xfce.Xfconf.Error.PropertyNotFound";
constexpr const char* StoreName = "xfconf";

std::string PropertyOf(const TPointerDevice& Device) {
    return "/" + XfconfDeviceName(Device.Name) + "/Acceleration";
}

// A number of any of the kinds xfconf keeps; none for others.
std::optional<double> NumberOf(GVariant* Value) {
    if (g_variant_is_of_type(Value, G_VARIANT_TYPE_DOUBLE))
        return g_variant_get_double(Value);
    if (g_variant_is_of_type(Value, G_VARIANT_TYPE_INT32))
        return g_variant_get_int32(Value);
    if (g_variant_is_of_type(Value, G_VARIANT_TYPE_UINT32))
        return g_variant_get_uint32(Value);
    if (g_variant_is_of_type(Value, G_VARIANT_TYPE_INT64))
        return static_cast<double>(g_variant_get_int64(Value));
    if (g_variant_is_of_type(Value, G_VARIANT_TYPE_UINT64))
        return static_cast<double>(g_variant_get_uint64(Value));
    return std::nullopt;
}

// The error's own words: without GDBus' "GDBus.Error:<name>: " before them.
std::string ReasonOf(GError* Error) {
    if (g_dbus_error_is_remote_error(Error))
        g_dbus_error_strip_remote_error(Error);
    return Error->message;
}

class TXfconfPointerStore final : public IPointerStore {
public:
    std::optional<double> Read(const std::vector<TPointerDevice>& Devices,
                               const TDeadline& Deadline) override {
        TGErrorPtr Error;
        GDBusConnection* Bus = Connection(Deadline, Error);
        if (Bus == nullptr)
            return std::nullopt;
        // Mice first, then touchpads, each in the order given.
        for (const bool Touchpads : {false, true})
            for (const TPointerDevice& Device : Devices) {
                if (Device.Touchpad != Touchpads || XfconfDeviceName(Device.Name).empty())
                    continue;
                GError* Raw = nullptr;
                const TGVariantPtr Reply(g_dbus_connection_call_sync(
                    Bus, Service, ObjectPath, Interface, "GetProperty",
                    g_variant_new("(ss)", Channel, PropertyOf(Device).c_str()), G_VARIANT_TYPE("(v)"),
                    G_DBUS_CALL_FLAGS_NONE, Deadline.TimeoutMs(), nullptr, &Raw));
                Error.reset(Raw);
                if (!Reply) {
                    TGFreePtr<char> Name(g_dbus_error_get_remote_error(Raw));
                    if (Name && std::string_view(Name.get()) == PropertyNotFound)
                        continue;
                    return std::nullopt; // xfconf cannot be asked now: the device tells instead
                }
                const TGVariantPtr Boxed(g_variant_get_child_value(Reply.get(), 0));
                const TGVariantPtr Value(g_variant_get_variant(Boxed.get()));
                if (const auto Number = NumberOf(Value.get()); Number && std::isfinite(*Number))
                    return std::clamp(XfconfToAccel(*Number), -1.0, 1.0);
            }
        return std::nullopt;
    }

    void Write(double Accel, const std::vector<TPointerDevice>& Devices, const TDeadline& Deadline) override {
        std::set<std::string> Properties;
        for (const TPointerDevice& Device : Devices)
            if (!XfconfDeviceName(Device.Name).empty())
                Properties.insert(PropertyOf(Device));
        if (Properties.empty())
            return;
        TGErrorPtr Error;
        GDBusConnection* Bus = Connection(Deadline, Error);
        if (Bus == nullptr)
            RaiseSpeedRefused(StoreName, ReasonOf(Error.get()));
        for (const std::string& Property : Properties) {
            GError* Raw = nullptr;
            const TGVariantPtr Reply(g_dbus_connection_call_sync(
                Bus, Service, ObjectPath, Interface, "SetProperty",
                g_variant_new("(ssv)", Channel, Property.c_str(), g_variant_new_double(AccelToXfconf(Accel))),
                G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE, Deadline.TimeoutMs(), nullptr, &Raw));
            Error.reset(Raw);
            if (!Reply)
                RaiseSpeedRefused(StoreName, ReasonOf(Error.get()));
        }
    }

    // xfsettingsd gives a device that appears only the entry it already has: a device plugged in for the
    // first time has none, so the program gives it the speed and its entry.
    bool AppliesToNewDevices() const override { return false; }
    // The set-up of a connection that outlived its deadline may still be inside GLib.
    bool BackgroundCallsRunning() const override { return GlibThreadsRunning(); }

private:
    // The store's connection, made again when the bus went away.
    GDBusConnection* Connection(const TDeadline& Deadline, TGErrorPtr& Error) {
        if (FBus && g_dbus_connection_is_closed(FBus.get()))
            FBus.reset();
        if (!FBus)
            FBus = ConnectSessionBus(Deadline, Error);
        return FBus.get();
    }

    TGObjectPtr<GDBusConnection> FBus;
};

} // namespace

std::string XfconfDeviceName(std::string_view Device) {
    std::string Name;
    for (const char C : Device)
        if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' ||
            C == '-')
            Name += C;
        else if (C == ' ')
            Name += '_';
    return Name;
}

double AccelToXfconf(double Accel) {
    return 5 * (Accel + 1);
}

double XfconfToAccel(double Value) {
    return Value / 5 - 1;
}

std::unique_ptr<IPointerStore> CreateXfconfPointerStore() {
    return std::make_unique<TXfconfPointerStore>();
}

} // namespace os
