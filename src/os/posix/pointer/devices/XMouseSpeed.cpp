#include "os/posix/pointer/devices/XMouseSpeed.h"

#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/devices/DeviceArrivals.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace os {

namespace {

struct TDisplayClose {
    void operator()(Display* D) const { XCloseDisplay(D); }
};
using TDisplay = std::unique_ptr<Display, TDisplayClose>;

struct TXFree {
    void operator()(void* Data) const { XFree(Data); }
};

// Xlib's default error handler ends the process, and a device may vanish between listing it and touching
// its property. Errors inside a trap are swallowed instead.
class TErrorTrap {
public:
    explicit TErrorTrap(Display* D) : FDisplay(D) {
        XSync(FDisplay, False);
        FPrevious = XSetErrorHandler(&Ignore);
    }
    ~TErrorTrap() {
        XSync(FDisplay, False);
        XSetErrorHandler(FPrevious);
    }
    TErrorTrap(const TErrorTrap&) = delete;
    TErrorTrap& operator=(const TErrorTrap&) = delete;

private:
    static int Ignore(Display*, XErrorEvent*) { return 0; }
    Display* FDisplay;
    XErrorHandler FPrevious;
};

constexpr const char* AccelProperty = "libinput Accel Speed";
// Only touchpads have tapping.
constexpr const char* TappingProperty = "libinput Tapping Enabled";

// Core pointer moves longer than this many pixels per event are scaled; one pixel keeps the finest
// steps exact while every larger move is scaled, as Windows does without its "enhance precision".
constexpr int Threshold = 1;

bool HasXInput2(Display* D, int* Opcode = nullptr) {
    int Major = 2, Minor = 0, Event = 0, Error = 0, Code = 0;
    if (!XQueryExtension(D, "XInputExtension", &Code, &Event, &Error) ||
        XIQueryVersion(D, &Major, &Minor) != Success)
        return false;
    if (Opcode != nullptr)
        *Opcode = Code;
    return true;
}

// The single float "libinput Accel Speed" of device Id; none when it has none. Call inside a TErrorTrap.
std::optional<float> AccelOf(Display* D, int Id, Atom Property) {
    const Atom Float = XInternAtom(D, "FLOAT", False);
    Atom Type = None;
    int Format = 0;
    unsigned long Items = 0, After = 0;
    unsigned char* Raw = nullptr;
    if (XIGetProperty(D, Id, Property, 0, 1, False, Float, &Type, &Format, &Items, &After, &Raw) != Success)
        return std::nullopt;
    std::unique_ptr<unsigned char, TXFree> Data(Raw);
    // XInput 2 hands 32-bit items over as 32 bits, not as longs as the core protocol calls do.
    if (Type != Float || Format != 32 || Items != 1 || !Data)
        return std::nullopt;
    float Value = 0.0F;
    std::memcpy(&Value, Data.get(), sizeof Value);
    return Value;
}

bool HasProperty(Display* D, int Id, Atom Property) {
    Atom Type = None;
    int Format = 0;
    unsigned long Items = 0, After = 0;
    unsigned char* Raw = nullptr;
    const bool Found = Property != None &&
                       XIGetProperty(D, Id, Property, 0, 0, False, AnyPropertyType, &Type, &Format, &Items,
                                     &After, &Raw) == Success &&
                       Type != None;
    XFree(Raw);
    return Found;
}

void WriteAccel(Display* D, int Id, std::int32_t Speed) {
    const float Value = static_cast<float>(SpeedToAccel(Speed));
    unsigned char Data[sizeof Value];
    std::memcpy(Data, &Value, sizeof Value);
    XIChangeProperty(D, Id, XInternAtom(D, AccelProperty, False), XInternAtom(D, "FLOAT", False), 32,
                     PropModeReplace, Data, 1);
}

void SetCorePointer(Display* D, std::int32_t Speed) {
    const TFraction Multiplier = SpeedToMultiplier(Speed);
    XChangePointerControl(D, True, True, Multiplier.Numerator, Multiplier.Denominator, Threshold);
}

// The devices that carry a single float "libinput Accel Speed", with its current value.
struct TAccelDevice {
    int Id;
    float Value;
    bool Touchpad;
    std::string Name;
};

std::vector<TAccelDevice> AccelDevices(Display* D) {
    std::vector<TAccelDevice> Devices;
    if (!HasXInput2(D))
        return Devices;
    // Without the atom no device can carry the property.
    const Atom Property = XInternAtom(D, AccelProperty, True);
    if (Property == None)
        return Devices;
    const Atom Tapping = XInternAtom(D, TappingProperty, True);

    TErrorTrap Trap(D);
    int Count = 0;
    std::unique_ptr<XIDeviceInfo, decltype(&XIFreeDeviceInfo)> Info(XIQueryDevice(D, XIAllDevices, &Count),
                                                                    &XIFreeDeviceInfo);
    for (int I = 0; Info && I < Count; ++I) {
        const XIDeviceInfo& Device = Info.get()[I];
        if (const auto Value = AccelOf(D, Device.deviceid, Property))
            Devices.push_back({Device.deviceid, *Value, HasProperty(D, Device.deviceid, Tapping),
                               Device.name != nullptr ? Device.name : ""});
    }
    return Devices;
}

std::vector<TPointerDevice> Named(const std::vector<TAccelDevice>& Devices) {
    std::vector<TPointerDevice> Named;
    for (const TAccelDevice& Device : Devices)
        Named.push_back({Device.Name, Device.Touchpad});
    return Named;
}

class TXMouseSpeed final : public IXMouseSpeed {
public:
    std::optional<std::int32_t> GetSpeed() override {
        TDisplay D(XOpenDisplay(nullptr));
        if (!D)
            return std::nullopt;
        const std::vector<TAccelDevice> Devices = AccelDevices(D.get());
        if (!Devices.empty()) {
            // A mouse first; on a laptop the touchpad is often listed before it.
            const auto Mouse = std::find_if(Devices.begin(), Devices.end(),
                                            [](const TAccelDevice& Device) { return !Device.Touchpad; });
            return AccelToSpeed(Mouse != Devices.end() ? Mouse->Value : Devices.front().Value);
        }
        int Numerator = 0, Denominator = 0, CurrentThreshold = 0;
        XGetPointerControl(D.get(), &Numerator, &Denominator, &CurrentThreshold);
        return MultiplierToSpeed(Numerator, Denominator);
    }

    void SetSpeed(std::int32_t Speed) override {
        TDisplay D(XOpenDisplay(nullptr));
        if (!D)
            return;
        const std::vector<TAccelDevice> Devices = AccelDevices(D.get());
        FCore = Devices.empty();
        if (!FCore) {
            TErrorTrap Trap(D.get());
            for (const TAccelDevice& Device : Devices)
                WriteAccel(D.get(), Device.Id, Speed);
        } else {
            SetCorePointer(D.get(), Speed);
            XSync(D.get(), False);
        }
        FLastSet = Speed;
        WatchNewDevices();
    }

    std::vector<TPointerDevice> PointerDevices() override {
        TDisplay D(XOpenDisplay(nullptr));
        return D ? Named(AccelDevices(D.get())) : std::vector<TPointerDevice>{};
    }

    void FollowNewDevices(
        bool Follow,
        std::function<void(std::int32_t, const std::vector<TPointerDevice>&)> Appeared) override {
        FFollow = Follow;
        FAppeared = std::move(Appeared);
    }

    int EventDescriptor() const override { return FFollow ? FArrivals.Descriptor() : -1; }

    void HandleEvents() override {
        FArrivals.HandleEvents([this] { return TakeHierarchyEvents(); },
                               [this] { GiveNewDevicesTheSpeed(); });
    }

private:
    // The X server reports devices that come and go (XInput 2 hierarchy events) on a connection kept for
    // that, from the first apply on: before it there is no speed to give.
    void WatchNewDevices() {
        if (FWatch || !FFollow)
            return;
        TDisplay D(XOpenDisplay(nullptr));
        if (!D || !HasXInput2(D.get(), &FOpcode))
            return;
        unsigned char Mask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(Mask, XI_HierarchyChanged);
        XIEventMask Events{XIAllDevices, static_cast<int>(sizeof Mask), Mask};
        XISelectEvents(D.get(), DefaultRootWindow(D.get()), &Events, 1);
        XFlush(D.get());
        FArrivals.Watch(ConnectionNumber(D.get()));
        FWatch = std::move(D);
    }

    // Reads every event that waits, also those Xlib has already taken off the socket; whether a device
    // appeared.
    bool TakeHierarchyEvents() {
        bool Appeared = false;
        while (FWatch && XPending(FWatch.get()) > 0) {
            XEvent Event;
            XNextEvent(FWatch.get(), &Event);
            XGenericEventCookie* Cookie = &Event.xcookie;
            if (Cookie->type != GenericEvent || Cookie->extension != FOpcode ||
                !XGetEventData(FWatch.get(), Cookie))
                continue;
            if (Cookie->evtype == XI_HierarchyChanged) {
                const auto* Hierarchy = static_cast<const XIHierarchyEvent*>(Cookie->data);
                for (int I = 0; I < Hierarchy->num_info; ++I) {
                    if ((Hierarchy->info[I].flags & (XIMasterAdded | XISlaveAdded | XIDeviceEnabled)) != 0) {
                        FPending.push_back(Hierarchy->info[I].deviceid);
                        Appeared = true;
                    }
                }
            }
            XFreeEventData(FWatch.get(), Cookie);
        }
        return Appeared;
    }

    // As SetSpeed, for the devices that appeared: the property where libinput drives the device, else the
    // core pointer once more when that is what this run set. Silent: nobody asked for this apply.
    void GiveNewDevicesTheSpeed() {
        std::vector<int> Ids = std::exchange(FPending, {});
        if (!FLastSet || !FWatch)
            return;
        Display* D = FWatch.get();
        const Atom Property = XInternAtom(D, AccelProperty, False);
        std::sort(Ids.begin(), Ids.end());
        Ids.erase(std::unique(Ids.begin(), Ids.end()), Ids.end());
        bool Pointer = false;
        std::vector<TPointerDevice> Given;
        {
            TErrorTrap Trap(D);
            const Atom Tapping = XInternAtom(D, TappingProperty, True);
            for (const int Id : Ids) {
                if (AccelOf(D, Id, Property)) {
                    WriteAccel(D, Id, *FLastSet);
                    Given.push_back({NameOf(D, Id), HasProperty(D, Id, Tapping)});
                    continue;
                }
                int Count = 0;
                std::unique_ptr<XIDeviceInfo, decltype(&XIFreeDeviceInfo)> Info(XIQueryDevice(D, Id, &Count),
                                                                                &XIFreeDeviceInfo);
                Pointer = Pointer || (Info && Count == 1 && Info->use == XISlavePointer);
            }
        }
        if (Pointer && FCore) {
            SetCorePointer(D, *FLastSet);
            XSync(D, False);
        }
        if (!Given.empty() && FAppeared)
            FAppeared(*FLastSet, Given);
    }

    // The device's name; empty when it has gone. Call inside a TErrorTrap.
    static std::string NameOf(Display* D, int Id) {
        int Count = 0;
        std::unique_ptr<XIDeviceInfo, decltype(&XIFreeDeviceInfo)> Info(XIQueryDevice(D, Id, &Count),
                                                                        &XIFreeDeviceInfo);
        return Info && Count == 1 && Info->name != nullptr ? Info->name : "";
    }

    std::optional<std::int32_t> FLastSet;
    bool FFollow = true;
    std::function<void(std::int32_t, const std::vector<TPointerDevice>&)> FAppeared;
    bool FCore = false; // the last apply set the core pointer: no device had libinput's property
    TDisplay FWatch;
    int FOpcode = 0;
    std::vector<int> FPending;
    TDeviceArrivals FArrivals;
};

} // namespace

std::unique_ptr<IXMouseSpeed> CreateXMouseSpeed() {
    return std::make_unique<TXMouseSpeed>();
}

} // namespace os
