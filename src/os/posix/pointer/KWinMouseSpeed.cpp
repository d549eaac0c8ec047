#include "os/posix/pointer/KWinMouseSpeed.h"

#include "os/posix/pointer/GLibPtr.h"
#include "os/posix/pointer/SpeedErrors.h"
#include "os/posix/pointer/SpeedScale.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace os {

namespace {

constexpr const char* Service = "org.kde.KWin";
constexpr const char* ManagerPath = "/org/kde/KWin/InputDevice";
constexpr const char* ManagerInterface = "org.kde.KWin.InputDeviceManager";
constexpr const char* DeviceInterface = "org.kde.KWin.InputDevice";
constexpr const char* PropertiesInterface = "org.freedesktop.DBus.Properties";
// The calls wait in the user interface's thread: a KWin that stopped answering must not freeze the window
// for GLib's default of 25 s, while one that works answers in milliseconds.
constexpr int CallTimeoutMs = 5000;

// The bus named by the session, else the one at $XDG_RUNTIME_DIR/bus. GLib would otherwise start a bus of
// its own through dbus-launch, which outlives the program.
std::string SessionBusAddress() {
    if (const char* Address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); Address != nullptr && *Address != '\0')
        return Address;
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    if (Runtime == nullptr || *Runtime == '\0')
        return {};
    const std::string Path = std::string(Runtime) + "/bus";
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0 || !S_ISSOCK(Status.st_mode))
        return {};
    const TGFreePtr<char> Escaped(g_dbus_address_escape_value(Path.c_str()));
    return "unix:path=" + std::string(Escaped.get());
}

// A connection of our own rather than GLib's shared one, which ends the process when the bus goes away.
TGObjectPtr<GDBusConnection> Connect(TGErrorPtr& Error) {
    const std::string Address = SessionBusAddress();
    if (Address.empty()) {
        Error.reset(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no session bus"));
        return nullptr;
    }
    GError* Raw = nullptr;
    TGObjectPtr<GDBusConnection> Bus(g_dbus_connection_new_for_address_sync(
        Address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &Raw));
    Error.reset(Raw);
    return Bus;
}

// Calls a method of org.freedesktop.DBus.Properties on KWin; the reply, or none with Error set.
TGVariantPtr CallProperties(GDBusConnection* Bus, const std::string& Path, const char* Method,
                            GVariant* Arguments, const GVariantType* ReplyType, TGErrorPtr& Error) {
    GError* Raw = nullptr;
    TGVariantPtr Reply(g_dbus_connection_call_sync(Bus, Service, Path.c_str(), PropertiesInterface, Method,
                                                   Arguments, ReplyType, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                   CallTimeoutMs, nullptr, &Raw));
    Error.reset(Raw);
    return Reply;
}

void SetUnexpected(TGErrorPtr& Error, const char* What) {
    Error.reset(g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "unexpected %s", What));
}

// The object paths of the devices KWin lists, in its order; none with Error set when it cannot be asked.
std::optional<std::vector<std::string>> DevicePaths(GDBusConnection* Bus, TGErrorPtr& Error) {
    TGVariantPtr Reply =
        CallProperties(Bus, ManagerPath, "Get", g_variant_new("(ss)", ManagerInterface, "devicesSysNames"),
                       G_VARIANT_TYPE("(v)"), Error);
    if (!Reply)
        return std::nullopt;
    TGVariantPtr Names(g_variant_get_child_value(Reply.get(), 0));
    TGVariantPtr List(g_variant_get_variant(Names.get()));
    if (!g_variant_is_of_type(List.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
        SetUnexpected(Error, "device list");
        return std::nullopt;
    }
    std::vector<std::string> Paths;
    GVariantIter Iter;
    g_variant_iter_init(&Iter, List.get());
    const char* Name = nullptr;
    while (g_variant_iter_next(&Iter, "&s", &Name)) {
        std::string Path = std::string(ManagerPath) + "/" + Name;
        // KWin registers each device under its system name; one that makes no path has no object.
        if (g_variant_is_object_path(Path.c_str()))
            Paths.push_back(std::move(Path));
    }
    return Paths;
}

struct TDevice {
    bool Adjustable = false; // a pointer whose acceleration can be set
    double Acceleration = 0.0;
};

bool Flag(GVariant* Properties, const char* Name) {
    TGVariantPtr Value(g_variant_lookup_value(Properties, Name, G_VARIANT_TYPE_BOOLEAN));
    return Value && g_variant_get_boolean(Value.get());
}

std::optional<TDevice> ReadDevice(GDBusConnection* Bus, const std::string& Path, TGErrorPtr& Error) {
    TGVariantPtr Reply = CallProperties(Bus, Path, "GetAll", g_variant_new("(s)", DeviceInterface),
                                        G_VARIANT_TYPE("(a{sv})"), Error);
    if (!Reply)
        return std::nullopt;
    TGVariantPtr Properties(g_variant_get_child_value(Reply.get(), 0));
    TDevice Device;
    // KWin accepts a speed for any device and quietly drops it where libinput has no acceleration.
    Device.Adjustable =
        Flag(Properties.get(), "pointer") && Flag(Properties.get(), "supportsPointerAcceleration");
    if (Device.Adjustable) {
        TGVariantPtr Value(
            g_variant_lookup_value(Properties.get(), "pointerAcceleration", G_VARIANT_TYPE_DOUBLE));
        if (!Value) {
            SetUnexpected(Error, "device properties");
            return std::nullopt;
        }
        Device.Acceleration = g_variant_get_double(Value.get());
    }
    return Device;
}

// A device unplugged between the listing and the call has taken its object with it.
bool DeviceGone(const GError* Error) {
    // GLib turns the error names it knows into G_DBUS_ERROR codes and leaves the rest as remote errors.
    if (g_error_matches(Error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT))
        return true;
    if (!g_dbus_error_is_remote_error(Error))
        return false;
    const TGFreePtr<char> Name(g_dbus_error_get_remote_error(Error));
    return std::strcmp(Name.get(), "org.freedesktop.DBus.Error.UnknownObject") == 0;
}

[[noreturn]] void Refuse(TGErrorPtr& Error) {
    g_dbus_error_strip_remote_error(Error.get());
    RaiseSpeedRefused("KWin", Error->message);
}

class TKWinMouseSpeed final : public IMouseSpeed {
public:
    std::optional<std::int32_t> GetSpeed() override {
        TGErrorPtr Error;
        const TGObjectPtr<GDBusConnection> Bus = Connect(Error);
        if (!Bus)
            return std::nullopt;
        const auto Paths = DevicePaths(Bus.get(), Error);
        if (!Paths)
            return std::nullopt;
        for (const std::string& Path : *Paths) {
            const auto Device = ReadDevice(Bus.get(), Path, Error);
            if (Device && Device->Adjustable)
                return AccelToSpeed(Device->Acceleration);
        }
        return std::nullopt;
    }

    void SetSpeed(std::int32_t Speed) override {
        TGErrorPtr Error;
        const TGObjectPtr<GDBusConnection> Bus = Connect(Error);
        if (!Bus)
            Refuse(Error);
        const auto Paths = DevicePaths(Bus.get(), Error);
        if (!Paths)
            Refuse(Error);
        const double Acceleration = SpeedToAccel(Speed);
        for (const std::string& Path : *Paths) {
            const auto Device = ReadDevice(Bus.get(), Path, Error);
            if (!Device && DeviceGone(Error.get()))
                continue;
            if (!Device)
                Refuse(Error);
            if (!Device->Adjustable)
                continue;
            const TGVariantPtr Reply =
                CallProperties(Bus.get(), Path, "Set",
                               g_variant_new("(ssv)", DeviceInterface, "pointerAcceleration",
                                             g_variant_new_double(Acceleration)),
                               nullptr, Error);
            if (!Reply && !DeviceGone(Error.get()))
                Refuse(Error);
        }
    }
};

} // namespace

bool KWinInputDevicesAvailable() {
    TGErrorPtr Error;
    const TGObjectPtr<GDBusConnection> Bus = Connect(Error);
    return Bus && DevicePaths(Bus.get(), Error).has_value();
}

std::unique_ptr<IMouseSpeed> CreateKWinMouseSpeed() {
    return std::make_unique<TKWinMouseSpeed>();
}

} // namespace os
