// A stand-in for KWin's input-device service on a private session bus, for the tests of the KWin backend.
//
//   kwin_standin ADDRESS [--own NAME]... [--input-devices]
//                [--device SYSNAME,POINTER,SUPPORTS,ACCEL[,TOUCHPAD]]... [--stale SYSNAME] [--refuse]
//                [--log FILE] [--log-reads FILE] [--delay MS] [--delay-writes MS]
//
// --own takes a bus name (org.kde.KWin is not taken unless named). --input-devices exports the device
// manager at /org/kde/KWin/InputDevice; each --device (which implies it) exports a device below it with
// the flags "pointer", "supportsPointerAcceleration" and "touchpad" (0 or 1) and the acceleration ACCEL.
// --stale lists a system name without a device behind it, as when one is unplugged. --refuse answers
// every write with org.freedesktop.DBus.Error.AccessDenied. --log appends "SYSNAME VALUE" for every
// acceleration written, --log-reads "SYSNAME" for every GetAll of a device path, whether a device is
// there or not. --delay holds every call MS milliseconds before it is taken up, --delay-writes
// only the property writes; what comes behind a held call waits too, as behind a busy KWin.
// As KWin does, a device without acceleration support takes the write and keeps its value.
//
// For the tests' side, /StandIn (org.orvinproject.StandIn) has AddDevice(s SPEC): a device as --device
// gives it, exported and listed, then announced with the manager's signal deviceAdded, as KWin does when
// one is plugged in; and Announce(as NAMES): deviceAdded for each name, in order, with no device behind.

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* Introspection = R"(<node>
  <interface name="org.kde.KWin.InputDeviceManager">
    <property name="devicesSysNames" type="as" access="read"/>
    <signal name="deviceAdded"><arg name="sysName" type="s"/></signal>
    <signal name="deviceRemoved"><arg name="sysName" type="s"/></signal>
  </interface>
  <interface name="org.orvinproject.StandIn">
    <method name="AddDevice"><arg name="spec" type="s" direction="in"/></method>
    <method name="Announce"><arg name="names" type="as" direction="in"/></method>
  </interface>
  <interface name="org.kde.KWin.InputDevice">
    <property name="sysName" type="s" access="read"/>
    <property name="name" type="s" access="read"/>
    <property name="keyboard" type="b" access="read"/>
    <property name="pointer" type="b" access="read"/>
    <property name="touchpad" type="b" access="read"/>
    <property name="supportsPointerAcceleration" type="b" access="read"/>
    <property name="pointerAcceleration" type="d" access="readwrite"/>
  </interface>
</node>)";

struct TDevice {
    std::string SysName;
    bool Pointer = false;
    bool Supports = false;
    bool Touchpad = false;
    double Acceleration = 0.0;
};

// The devices, indexed by the objects' user data; a deque keeps each in place while more are added. The
// filter reads the names on GDBus's own thread.
std::deque<TDevice> Devices;
std::mutex DevicesLock;
std::vector<std::string> SysNames;
bool Refuse = false;
std::string LogFile;
std::string ReadsFile;
unsigned DelayMs = 0;
unsigned DelayWritesMs = 0;

GVariant* GetManagerProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* Property, GError** Error, gpointer) {
    if (std::strcmp(Property, "devicesSysNames") != 0) {
        g_set_error(Error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", Property);
        return nullptr;
    }
    GVariantBuilder Names;
    g_variant_builder_init(&Names, G_VARIANT_TYPE_STRING_ARRAY);
    for (const std::string& Name : SysNames)
        g_variant_builder_add(&Names, "s", Name.c_str());
    return g_variant_builder_end(&Names);
}

GVariant* GetDeviceProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* Property,
                            GError** Error, gpointer Data) {
    const TDevice& Device = Devices[GPOINTER_TO_SIZE(Data)];
    if (std::strcmp(Property, "sysName") == 0 || std::strcmp(Property, "name") == 0)
        return g_variant_new_string(Device.SysName.c_str());
    if (std::strcmp(Property, "keyboard") == 0)
        return g_variant_new_boolean(!Device.Pointer);
    if (std::strcmp(Property, "pointer") == 0)
        return g_variant_new_boolean(Device.Pointer);
    if (std::strcmp(Property, "touchpad") == 0)
        return g_variant_new_boolean(Device.Touchpad);
    if (std::strcmp(Property, "supportsPointerAcceleration") == 0)
        return g_variant_new_boolean(Device.Supports);
    if (std::strcmp(Property, "pointerAcceleration") == 0)
        return g_variant_new_double(Device.Acceleration);
    g_set_error(Error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", Property);
    return nullptr;
}

gboolean SetDeviceProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* Property,
                           GVariant* Value, GError** Error, gpointer Data) {
    TDevice& Device = Devices[GPOINTER_TO_SIZE(Data)];
    if (Refuse) {
        g_set_error_literal(Error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, "writes are refused");
        return FALSE;
    }
    if (std::strcmp(Property, "pointerAcceleration") != 0) {
        g_set_error(Error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", Property);
        return FALSE;
    }
    const double Acceleration = g_variant_get_double(Value);
    if (!LogFile.empty()) {
        if (FILE* Log = std::fopen(LogFile.c_str(), "a")) {
            std::fprintf(Log, "%s %.17g\n", Device.SysName.c_str(), Acceleration);
            std::fclose(Log);
        }
    }
    if (Device.Supports)
        Device.Acceleration = Acceleration;
    return TRUE;
}

// KWin is a Qt program, and Qt answers a call to a path without an object with UnknownObject; GLib would
// answer UnknownMethod. Calls to device paths without a device get Qt's answer.
GDBusMessage* AnswerLikeQt(GDBusConnection* Bus, GDBusMessage* Message, gboolean Incoming, gpointer) {
    const bool Call = Incoming && g_dbus_message_get_message_type(Message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL;
    const char* Path = Call ? g_dbus_message_get_path(Message) : nullptr;
    // Filters run on GDBus's thread, one message after another: holding one holds those behind it.
    if (Call && g_strcmp0(g_dbus_message_get_sender(Message), "org.freedesktop.DBus") != 0) {
        const bool Write = g_strcmp0(g_dbus_message_get_member(Message), "Set") == 0;
        if (const unsigned Ms = DelayMs + (Write ? DelayWritesMs : 0); Ms > 0)
            g_usleep(static_cast<gulong>(Ms) * 1000);
    }
    constexpr char Prefix[] = "/org/kde/KWin/InputDevice/";
    if (Path == nullptr || std::strncmp(Path, Prefix, sizeof Prefix - 1) != 0)
        return Message;
    if (!ReadsFile.empty() && g_strcmp0(g_dbus_message_get_member(Message), "GetAll") == 0) {
        if (FILE* Log = std::fopen(ReadsFile.c_str(), "a")) {
            std::fprintf(Log, "%s\n", Path + sizeof Prefix - 1);
            std::fclose(Log);
        }
    }
    const std::lock_guard Lock(DevicesLock);
    for (const TDevice& Device : Devices)
        if (Device.SysName == Path + sizeof Prefix - 1)
            return Message;
    GDBusMessage* Reply = g_dbus_message_new_method_error(Message, "org.freedesktop.DBus.Error.UnknownObject",
                                                          "No such object path '%s'", Path);
    g_dbus_connection_send_message(Bus, Reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(Reply);
    g_object_unref(Message);
    return nullptr;
}

TDevice ParseDevice(const char* Spec) {
    TDevice Device;
    char Name[256] = {};
    int Pointer = 0, Supports = 0, Touchpad = 0;
    if (std::sscanf(Spec, "%255[^,],%d,%d,%lf,%d", Name, &Pointer, &Supports, &Device.Acceleration,
                    &Touchpad) < 4) {
        std::fprintf(stderr, "kwin_standin: bad device %s\n", Spec);
        std::exit(2);
    }
    Device.SysName = Name;
    Device.Pointer = Pointer != 0;
    Device.Supports = Supports != 0;
    Device.Touchpad = Touchpad != 0;
    return Device;
}

GDBusNodeInfo* Info = nullptr;

void ExportDevice(GDBusConnection* Bus, std::size_t Index) {
    static const GDBusInterfaceVTable DeviceTable{nullptr, GetDeviceProperty, SetDeviceProperty, {}};
    const std::string Path = "/org/kde/KWin/InputDevice/" + Devices[Index].SysName;
    g_dbus_connection_register_object(Bus, Path.c_str(),
                                      g_dbus_node_info_lookup_interface(Info, "org.kde.KWin.InputDevice"),
                                      &DeviceTable, GSIZE_TO_POINTER(Index), nullptr, nullptr);
}

void CallStandIn(GDBusConnection* Bus, const gchar*, const gchar*, const gchar*, const gchar* Method,
                 GVariant* Arguments, GDBusMethodInvocation* Invocation, gpointer) {
    if (std::strcmp(Method, "Announce") == 0) {
        GVariantIter* Names = nullptr;
        const char* Name = nullptr;
        g_variant_get(Arguments, "(as)", &Names);
        while (g_variant_iter_next(Names, "&s", &Name))
            g_dbus_connection_emit_signal(Bus, nullptr, "/org/kde/KWin/InputDevice",
                                          "org.kde.KWin.InputDeviceManager", "deviceAdded",
                                          g_variant_new("(s)", Name), nullptr);
        g_variant_iter_free(Names);
        g_dbus_method_invocation_return_value(Invocation, nullptr);
        return;
    }
    const char* Spec = nullptr;
    g_variant_get(Arguments, "(&s)", &Spec);
    {
        const std::lock_guard Lock(DevicesLock);
        Devices.push_back(ParseDevice(Spec));
    }
    SysNames.push_back(Devices.back().SysName);
    ExportDevice(Bus, Devices.size() - 1);
    g_dbus_connection_emit_signal(Bus, nullptr, "/org/kde/KWin/InputDevice",
                                  "org.kde.KWin.InputDeviceManager", "deviceAdded",
                                  g_variant_new("(s)", Devices.back().SysName.c_str()), nullptr);
    g_dbus_method_invocation_return_value(Invocation, nullptr);
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 2) {
        std::fprintf(stderr, "usage: kwin_standin ADDRESS [options]\n");
        return 2;
    }
    std::vector<std::string> Names;
    bool Manager = false;
    for (int I = 2; I < Argc; ++I) {
        const std::string Option = Argv[I];
        const char* Value = I + 1 < Argc ? Argv[I + 1] : "";
        if (Option == "--own") {
            Names.emplace_back(Value);
            ++I;
        } else if (Option == "--input-devices") {
            Manager = true;
        } else if (Option == "--device") {
            Devices.push_back(ParseDevice(Value));
            SysNames.push_back(Devices.back().SysName);
            Manager = true;
            ++I;
        } else if (Option == "--stale") {
            SysNames.emplace_back(Value);
            ++I;
        } else if (Option == "--refuse") {
            Refuse = true;
        } else if (Option == "--log") {
            LogFile = Value;
            ++I;
        } else if (Option == "--log-reads") {
            ReadsFile = Value;
            ++I;
        } else if (Option == "--delay") {
            DelayMs = static_cast<unsigned>(std::atoi(Value));
            ++I;
        } else if (Option == "--delay-writes") {
            DelayWritesMs = static_cast<unsigned>(std::atoi(Value));
            ++I;
        } else {
            std::fprintf(stderr, "kwin_standin: unknown option %s\n", Option.c_str());
            return 2;
        }
    }

    GError* Error = nullptr;
    GDBusConnection* Bus = g_dbus_connection_new_for_address_sync(
        Argv[1],
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &Error);
    if (Bus == nullptr) {
        std::fprintf(stderr, "kwin_standin: %s\n", Error->message);
        return 1;
    }
    Info = g_dbus_node_info_new_for_xml(Introspection, &Error);
    g_dbus_connection_add_filter(Bus, AnswerLikeQt, nullptr, nullptr);
    static const GDBusInterfaceVTable StandInTable{CallStandIn, nullptr, nullptr, {}};
    g_dbus_connection_register_object(Bus, "/StandIn",
                                      g_dbus_node_info_lookup_interface(Info, "org.orvinproject.StandIn"),
                                      &StandInTable, nullptr, nullptr, nullptr);
    if (Manager) {
        static const GDBusInterfaceVTable ManagerTable{nullptr, GetManagerProperty, nullptr, {}};
        g_dbus_connection_register_object(
            Bus, "/org/kde/KWin/InputDevice",
            g_dbus_node_info_lookup_interface(Info, "org.kde.KWin.InputDeviceManager"), &ManagerTable,
            nullptr, nullptr, nullptr);
        for (std::size_t I = 0; I < Devices.size(); ++I)
            ExportDevice(Bus, I);
    }
    // The objects are in place before any name is taken, so whoever sees the name finds them.
    for (const std::string& Name : Names) {
        GVariant* Reply = g_dbus_connection_call_sync(
            Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", Name.c_str(), 4U /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &Error);
        if (Reply == nullptr) {
            std::fprintf(stderr, "kwin_standin: %s\n", Error->message);
            return 1;
        }
        g_variant_unref(Reply);
    }
    GMainLoop* Loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(Bus, "closed", G_CALLBACK(g_main_loop_quit), Loop);
    g_main_loop_run(Loop);
    return 0;
}
