// A stand-in for a running copy of Tavelko on a private session bus: it owns org.orvinproject.Tavelko and
// answers the calls of a later start as the test asks, for the tests of the sender.
//
//   remote_standin ADDRESS [--not-ready-for MS] [--silent] [--error NAME] [--log FILE]
//
// --not-ready-for answers every call with org.orvinproject.Tavelko.Error.NotReady for MS milliseconds
// after the name is taken, as a copy whose start waits for a held Config.xml; then it takes calls.
// --silent takes every call and never answers it. --error answers every call with the error NAME and an
// English text of its own, which the sender must never show. Otherwise each call gets an empty reply.
// --log appends the member of every call taken (not one answered NotReady or with --error).

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

gint64 ReadyAt = 0;
bool Silent = false;
std::string ErrorName;
std::string LogFile;

void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* Method, GVariant*,
          GDBusMethodInvocation* Invocation, gpointer) {
    if (g_get_monotonic_time() < ReadyAt) {
        g_dbus_method_invocation_return_dbus_error(Invocation, "org.orvinproject.Tavelko.Error.NotReady",
                                                   "still starting");
        return;
    }
    if (!ErrorName.empty()) {
        g_dbus_method_invocation_return_dbus_error(Invocation, ErrorName.c_str(),
                                                   "some English words from the peer");
        return;
    }
    if (!LogFile.empty()) {
        if (FILE* Log = std::fopen(LogFile.c_str(), "a")) {
            std::fprintf(Log, "%s\n", Method);
            std::fclose(Log);
        }
    }
    if (Silent) {
        g_object_ref(Invocation); // kept, never answered
        return;
    }
    g_dbus_method_invocation_return_value(Invocation, nullptr);
}

constexpr const char* Introspection = R"(<node>
  <interface name="org.orvinproject.Tavelko">
    <method name="Next"/>
    <method name="ApplyPreset"><arg name="index" type="i" direction="in"/></method>
    <method name="Show"><arg name="token" type="s" direction="in"/></method>
  </interface>
</node>)";

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 2) {
        std::fprintf(stderr, "usage: remote_standin ADDRESS [--not-ready-for MS] [--silent] [--error NAME] "
                             "[--log FILE]\n");
        return 2;
    }
    gint64 NotReadyMs = 0;
    for (int I = 2; I < Argc; ++I) {
        const std::string Option = Argv[I];
        const char* Value = I + 1 < Argc ? Argv[I + 1] : "";
        if (Option == "--not-ready-for") {
            NotReadyMs = g_ascii_strtoll(Value, nullptr, 10);
            ++I;
        } else if (Option == "--silent") {
            Silent = true;
        } else if (Option == "--error") {
            ErrorName = Value;
            ++I;
        } else if (Option == "--log") {
            LogFile = Value;
            ++I;
        } else {
            std::fprintf(stderr, "remote_standin: unknown option %s\n", Option.c_str());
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
        std::fprintf(stderr, "remote_standin: %s\n", Error->message);
        return 1;
    }
    GDBusNodeInfo* Info = g_dbus_node_info_new_for_xml(Introspection, &Error);
    static const GDBusInterfaceVTable Table{Call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(Bus, "/org/orvinproject/Tavelko",
                                      g_dbus_node_info_lookup_interface(Info, "org.orvinproject.Tavelko"),
                                      &Table, nullptr, nullptr, nullptr);
    ReadyAt = g_get_monotonic_time() + NotReadyMs * 1000;
    GVariant* Reply = g_dbus_connection_call_sync(
        Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.orvinproject.Tavelko", 4U /* DBUS_NAME_FLAG_DO_NOT_QUEUE */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &Error);
    if (Reply == nullptr) {
        std::fprintf(stderr, "remote_standin: %s\n", Error->message);
        return 1;
    }
    g_variant_unref(Reply);
    GMainLoop* Loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(Bus, "closed", G_CALLBACK(g_main_loop_quit), Loop);
    g_main_loop_run(Loop);
    return 0;
}
