#include "os/posix/pointer/devices/KWinMouseSpeed.h"

#include "os/posix/pointer/common/Deadline.h"
#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/devices/DeviceArrivals.h"
#include "os/posix/pointer/glib/GLibPtr.h"
#include "os/posix/pointer/glib/GlibThreads.h"
#include "os/posix/pointer/glib/SessionBus.h"
#include "rtl/posix/FileDescriptor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <vector>

namespace os {

namespace {

constexpr const char* Service = "org.kde.KWin";
constexpr const char* ManagerPath = "/org/kde/KWin/InputDevice";
constexpr const char* ManagerInterface = "org.kde.KWin.InputDeviceManager";
constexpr const char* DeviceInterface = "org.kde.KWin.InputDevice";
constexpr const char* PropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* BusName = "org.freedesktop.DBus";
constexpr const char* BusPath = "/org/freedesktop/DBus";
constexpr const char* DeviceAddedRule =
    "type='signal',sender='org.kde.KWin',path='/org/kde/KWin/InputDevice',"
    "interface='org.kde.KWin.InputDeviceManager',member='deviceAdded'";
constexpr const char* OwnerChangedRule = "type='signal',sender='org.freedesktop.DBus',"
                                         "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                         "arg0='org.kde.KWin'";
// Devices announced but not yet given the speed; KWin announces each once, and a plug-in burst of more
// is not worth a longer wait.
constexpr std::size_t MostPending = 64;

void SetTimedOut(TGErrorPtr& Error) {
    Error.reset(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "no answer in time"));
}

// Calls a method of org.freedesktop.DBus.Properties on KWin; the reply, or none with Error set.
TGVariantPtr CallProperties(GDBusConnection* Bus, const std::string& Path, const char* Method,
                            GVariant* Arguments, const GVariantType* ReplyType, const TDeadline& Deadline,
                            TGErrorPtr& Error) {
    GError* Raw = nullptr;
    TGVariantPtr Reply(g_dbus_connection_call_sync(Bus, Service, Path.c_str(), PropertiesInterface, Method,
                                                   Arguments, ReplyType, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                   Deadline.TimeoutMs(), nullptr, &Raw));
    Error.reset(Raw);
    return Reply;
}

void SetUnexpected(TGErrorPtr& Error, const char* What) {
    Error.reset(g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "unexpected %s", What));
}

std::string DevicePath(const char* SysName) {
    return std::string(ManagerPath) + "/" + SysName;
}

// The object paths of the devices KWin lists, in its order; none with Error set when it cannot be asked.
std::optional<std::vector<std::string>> DevicePaths(GDBusConnection* Bus, const TDeadline& Deadline,
                                                    TGErrorPtr& Error) {
    TGVariantPtr Reply =
        CallProperties(Bus, ManagerPath, "Get", g_variant_new("(ss)", ManagerInterface, "devicesSysNames"),
                       G_VARIANT_TYPE("(v)"), Deadline, Error);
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
        std::string Path = DevicePath(Name);
        // KWin registers each device under its system name; one that makes no path has no object.
        if (g_variant_is_object_path(Path.c_str()))
            Paths.push_back(std::move(Path));
    }
    return Paths;
}

struct TDevice {
    bool Adjustable = false; // a pointer whose acceleration can be set
    bool Touchpad = false;
    double Acceleration = 0.0;
};

bool Flag(GVariant* Properties, const char* Name) {
    TGVariantPtr Value(g_variant_lookup_value(Properties, Name, G_VARIANT_TYPE_BOOLEAN));
    return Value && g_variant_get_boolean(Value.get());
}

std::optional<TDevice> ReadDevice(GDBusConnection* Bus, const std::string& Path, const TDeadline& Deadline,
                                  TGErrorPtr& Error) {
    TGVariantPtr Reply = CallProperties(Bus, Path, "GetAll", g_variant_new("(s)", DeviceInterface),
                                        G_VARIANT_TYPE("(a{sv})"), Deadline, Error);
    if (!Reply)
        return std::nullopt;
    TGVariantPtr Properties(g_variant_get_child_value(Reply.get(), 0));
    TDevice Device;
    // KWin accepts a speed for any device and quietly drops it where libinput has no acceleration.
    Device.Adjustable =
        Flag(Properties.get(), "pointer") && Flag(Properties.get(), "supportsPointerAcceleration");
    Device.Touchpad = Flag(Properties.get(), "touchpad");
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

TGVariantPtr WriteAcceleration(GDBusConnection* Bus, const std::string& Path, double Acceleration,
                               const TDeadline& Deadline, TGErrorPtr& Error) {
    return CallProperties(
        Bus, Path, "Set",
        g_variant_new("(ssv)", DeviceInterface, "pointerAcceleration", g_variant_new_double(Acceleration)),
        nullptr, Deadline, Error);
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

// The system names of the devices KWin reports added, until they are given the speed. GDBus hands incoming
// messages to filters on its own thread; this one only notes the name and wakes the program's loop through
// an eventfd.
//
// Any program on the bus can send a signal, to everyone or to us alone, and once took a place in the list
// and a new start of the settle with each. So a deviceAdded counts only from the unique name that owns
// org.kde.KWin, followed through the bus's NameOwnerChanged as KWin restarts, and the list holds each name
// once and at most MostPending of them.
class TAddedDevices {
public:
    TAddedDevices() : FWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    int Descriptor() const { return FWake.Get(); }

    // A new connection: its owner is not known yet.
    void ForgetOwner() {
        const std::lock_guard Lock(FMutex);
        FOwner.clear();
        FOwnerChanged = false;
    }
    // The owner as the bus answered GetNameOwner; a change the filter has seen since is newer.
    void SetAskedOwner(const char* Owner) {
        const std::lock_guard Lock(FMutex);
        if (!FOwnerChanged)
            FOwner = Owner;
    }
    // Whether a device was announced since the last call.
    bool Announced() {
        std::uint64_t Count = 0;
        return ::read(FWake.Get(), &Count, sizeof Count) == sizeof Count;
    }
    std::vector<std::string> Take() {
        const std::lock_guard Lock(FMutex);
        return std::exchange(FNames, {});
    }

    static GDBusMessage* Filter(GDBusConnection*, GDBusMessage* Message, gboolean Incoming, gpointer Data) {
        if (Incoming && g_dbus_message_get_message_type(Message) == G_DBUS_MESSAGE_TYPE_SIGNAL) {
            auto& Self = **static_cast<std::shared_ptr<TAddedDevices>*>(Data);
            const char* Sender = g_dbus_message_get_sender(Message);
            GVariant* Body = g_dbus_message_get_body(Message);
            if (Is(Message, ManagerPath, ManagerInterface, "deviceAdded") &&
                HasType(Body, G_VARIANT_TYPE("(s)"))) {
                const char* Name = nullptr;
                g_variant_get(Body, "(&s)", &Name);
                Self.Add(Sender, Name);
            } else if (g_strcmp0(Sender, BusName) == 0 && Is(Message, BusPath, BusName, "NameOwnerChanged") &&
                       HasType(Body, G_VARIANT_TYPE("(sss)"))) {
                const char *Name = nullptr, *Old = nullptr, *New = nullptr;
                g_variant_get(Body, "(&s&s&s)", &Name, &Old, &New);
                if (std::strcmp(Name, Service) == 0)
                    Self.OwnerChanged(New);
            }
        }
        return Message;
    }

private:
    static bool Is(GDBusMessage* Message, const char* Path, const char* Interface, const char* Member) {
        return g_strcmp0(g_dbus_message_get_path(Message), Path) == 0 &&
               g_strcmp0(g_dbus_message_get_interface(Message), Interface) == 0 &&
               g_strcmp0(g_dbus_message_get_member(Message), Member) == 0;
    }
    static bool HasType(GVariant* Body, const GVariantType* Type) {
        return Body != nullptr && g_variant_is_of_type(Body, Type);
    }

    void Add(const char* Sender, const char* SysName) {
        {
            const std::lock_guard Lock(FMutex);
            if (FOwner.empty() || g_strcmp0(Sender, FOwner.c_str()) != 0 || FNames.size() >= MostPending ||
                std::find(FNames.begin(), FNames.end(), SysName) != FNames.end())
                return;
            FNames.emplace_back(SysName);
        }
        const std::uint64_t One = 1;
        [[maybe_unused]] const ssize_t Written = ::write(FWake.Get(), &One, sizeof One);
    }
    void OwnerChanged(const char* Owner) {
        const std::lock_guard Lock(FMutex);
        FOwner = Owner;
        FOwnerChanged = true;
    }

    rtl::TFileDescriptor FWake;
    std::mutex FMutex;
    std::vector<std::string> FNames;
    // The unique name of org.kde.KWin's owner; empty while there is none or it is not known.
    std::string FOwner;
    bool FOwnerChanged = false;
};

class TKWinMouseSpeed final : public IMouseSpeed {
public:
    TKWinMouseSpeed() : FAdded(std::make_shared<TAddedDevices>()) { FArrivals.Watch(FAdded->Descriptor()); }

    std::optional<std::int32_t> GetSpeed() override {
        const TDeadline Deadline;
        TGErrorPtr Error;
        GDBusConnection* Bus = Connection(Deadline, Error);
        if (Bus == nullptr)
            return std::nullopt;
        const auto Paths = DevicePaths(Bus, Deadline, Error);
        if (!Paths)
            return std::nullopt;
        // A mouse first; on a laptop KWin often lists the touchpad before it.
        std::optional<std::int32_t> TouchpadSpeed;
        for (const std::string& Path : *Paths) {
            // However many devices KWin lists, the read ends at the deadline; one that ran out shows 10.
            if (Deadline.Passed())
                return std::nullopt;
            const auto Device = ReadDevice(Bus, Path, Deadline, Error);
            if (!Device && !DeviceGone(Error.get()))
                return std::nullopt;
            if (!Device || !Device->Adjustable)
                continue;
            if (!Device->Touchpad)
                return AccelToSpeed(Device->Acceleration);
            if (!TouchpadSpeed)
                TouchpadSpeed = AccelToSpeed(Device->Acceleration);
        }
        return TouchpadSpeed;
    }

    void SetSpeed(std::int32_t Speed) override {
        const TDeadline Deadline;
        TGErrorPtr Error;
        GDBusConnection* Bus = Connection(Deadline, Error);
        if (Bus == nullptr)
            Refuse(Error);
        const auto Paths = DevicePaths(Bus, Deadline, Error);
        if (!Paths)
            Refuse(Error);
        const double Acceleration = SpeedToAccel(Speed);
        for (const std::string& Path : *Paths) {
            if (Deadline.Passed()) {
                SetTimedOut(Error);
                Refuse(Error);
            }
            const auto Device = ReadDevice(Bus, Path, Deadline, Error);
            if (!Device && DeviceGone(Error.get()))
                continue;
            if (!Device)
                Refuse(Error);
            if (!Device->Adjustable)
                continue;
            if (!WriteAcceleration(Bus, Path, Acceleration, Deadline, Error) && !DeviceGone(Error.get()))
                Refuse(Error);
        }
        FLastSet = Speed;
        ListenForNewDevices(Deadline);
    }

    int EventDescriptor() const override { return FArrivals.Descriptor(); }

    void HandleEvents() override {
        FArrivals.HandleEvents([this] { return FAdded->Announced(); }, [this] { GiveNewDevicesTheSpeed(); });
    }

    bool BackgroundCallsRunning() const override { return GlibThreadsRunning(); }

private:
    // The connection kept for this run, made again once the bus has closed it; null with Error set.
    GDBusConnection* Connection(const TDeadline& Deadline, TGErrorPtr& Error) {
        if (FBus && !g_dbus_connection_is_closed(FBus.get()))
            return FBus.get();
        FBus = ConnectSessionBus(Deadline, Error);
        FListening = FFiltered = false;
        if (FBus && FLastSet)
            ListenForNewDevices(Deadline);
        return FBus.get();
    }

    // A failure leaves new devices at KWin's default, as before; the next apply tries again.
    void ListenForNewDevices(const TDeadline& Deadline) {
        if (FListening || Deadline.Passed())
            return;
        if (!FFiltered) {
            FAdded->ForgetOwner();
            // The connection owns this copy and drops it with the filter.
            auto* Data = new std::shared_ptr<TAddedDevices>(FAdded);
            g_dbus_connection_add_filter(FBus.get(), &TAddedDevices::Filter, Data, [](gpointer D) {
                delete static_cast<std::shared_ptr<TAddedDevices>*>(D);
            });
            FFiltered = true;
        }
        TGErrorPtr Error;
        const auto CallBus = [&](const char* Method, GVariant* Arguments, const GVariantType* ReplyType) {
            GError* Raw = nullptr;
            TGVariantPtr Reply(g_dbus_connection_call_sync(FBus.get(), BusName, BusPath, BusName, Method,
                                                           Arguments, ReplyType, G_DBUS_CALL_FLAGS_NONE,
                                                           Deadline.TimeoutMs(), nullptr, &Raw));
            Error.reset(Raw);
            return Reply;
        };
        // The owner's changes first, then the owner now: none is missed in between.
        if (!CallBus("AddMatch", g_variant_new("(s)", OwnerChangedRule), nullptr) ||
            !CallBus("AddMatch", g_variant_new("(s)", DeviceAddedRule), nullptr))
            return;
        if (const TGVariantPtr Owner =
                CallBus("GetNameOwner", g_variant_new("(s)", Service), G_VARIANT_TYPE("(s)"))) {
            const char* Name = nullptr;
            g_variant_get(Owner.get(), "(&s)", &Name);
            FAdded->SetAskedOwner(Name);
        } else if (!g_error_matches(Error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
            return;
        }
        // With no owner now, KWin's start is followed through NameOwnerChanged.
        FListening = true;
    }

    // Silent: nobody asked for this apply, so there is nobody to tell.
    void GiveNewDevicesTheSpeed() {
        const std::vector<std::string> Names = FAdded->Take();
        if (!FLastSet)
            return;
        const TDeadline Deadline;
        TGErrorPtr Error;
        GDBusConnection* Bus = Connection(Deadline, Error);
        for (const std::string& Name : Names) {
            // Devices left over at the deadline keep KWin's default, as an apply that fails leaves them.
            if (Deadline.Passed())
                break;
            const std::string Path = DevicePath(Name.c_str());
            if (Bus == nullptr || !g_variant_is_object_path(Path.c_str()))
                continue;
            const auto Device = ReadDevice(Bus, Path, Deadline, Error);
            if (Device && Device->Adjustable)
                WriteAcceleration(Bus, Path, SpeedToAccel(*FLastSet), Deadline, Error);
        }
    }

    TGObjectPtr<GDBusConnection> FBus;
    bool FFiltered = false;  // FBus hands deviceAdded to FAdded
    bool FListening = false; // and the bus sends it there
    std::optional<std::int32_t> FLastSet;
    std::shared_ptr<TAddedDevices> FAdded;
    TDeviceArrivals FArrivals;
};

} // namespace

bool KWinInputDevicesAvailable() {
    const TDeadline Deadline;
    TGErrorPtr Error;
    const TGObjectPtr<GDBusConnection> Bus = ConnectSessionBus(Deadline, Error);
    return Bus && DevicePaths(Bus.get(), Deadline, Error).has_value();
}

std::unique_ptr<IMouseSpeed> CreateKWinMouseSpeed() {
    return std::make_unique<TKWinMouseSpeed>();
}

} // namespace os
