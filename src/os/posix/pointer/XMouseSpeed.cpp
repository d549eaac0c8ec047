#include "os/posix/pointer/XMouseSpeed.h"

#include "os/posix/pointer/SpeedScale.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <cstring>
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

// Core pointer moves longer than this many pixels per event are scaled; one pixel keeps the finest
// steps exact while every larger move is scaled, as Windows does without its "enhance precision".
constexpr int Threshold = 1;

// The devices that carry a single float "libinput Accel Speed", with its current value.
struct TAccelDevice {
    int Id;
    float Value;
};

std::vector<TAccelDevice> AccelDevices(Display* D) {
    std::vector<TAccelDevice> Devices;
    int Opcode = 0, Event = 0, Error = 0;
    if (!XQueryExtension(D, "XInputExtension", &Opcode, &Event, &Error))
        return Devices;
    int Major = 2, Minor = 0;
    if (XIQueryVersion(D, &Major, &Minor) != Success)
        return Devices;
    // Without the atom no device can carry the property.
    const Atom Property = XInternAtom(D, AccelProperty, True);
    if (Property == None)
        return Devices;
    const Atom Float = XInternAtom(D, "FLOAT", False);

    TErrorTrap Trap(D);
    int Count = 0;
    std::unique_ptr<XIDeviceInfo, decltype(&XIFreeDeviceInfo)> Info(XIQueryDevice(D, XIAllDevices, &Count),
                                                                    &XIFreeDeviceInfo);
    for (int I = 0; Info && I < Count; ++I) {
        Atom Type = None;
        int Format = 0;
        unsigned long Items = 0, After = 0;
        unsigned char* Raw = nullptr;
        if (XIGetProperty(D, Info.get()[I].deviceid, Property, 0, 1, False, Float, &Type, &Format, &Items,
                          &After, &Raw) != Success)
            continue;
        std::unique_ptr<unsigned char, TXFree> Data(Raw);
        // XInput 2 hands 32-bit items over as 32 bits, not as longs as the core protocol calls do.
        if (Type == Float && Format == 32 && Items == 1 && Data) {
            TAccelDevice Device{Info.get()[I].deviceid, 0.0F};
            std::memcpy(&Device.Value, Data.get(), sizeof Device.Value);
            Devices.push_back(Device);
        }
    }
    return Devices;
}

class TXMouseSpeed final : public IMouseSpeed {
public:
    std::optional<std::int32_t> GetSpeed() override {
        TDisplay D(XOpenDisplay(nullptr));
        if (!D)
            return std::nullopt;
        const std::vector<TAccelDevice> Devices = AccelDevices(D.get());
        if (!Devices.empty())
            return AccelToSpeed(Devices.front().Value);
        int Numerator = 0, Denominator = 0, CurrentThreshold = 0;
        XGetPointerControl(D.get(), &Numerator, &Denominator, &CurrentThreshold);
        return MultiplierToSpeed(Numerator, Denominator);
    }

    void SetSpeed(std::int32_t Speed) override {
        TDisplay D(XOpenDisplay(nullptr));
        if (!D)
            return;
        const std::vector<TAccelDevice> Devices = AccelDevices(D.get());
        if (!Devices.empty()) {
            const Atom Property = XInternAtom(D.get(), AccelProperty, False);
            const Atom Float = XInternAtom(D.get(), "FLOAT", False);
            const float Value = static_cast<float>(SpeedToAccel(Speed));
            unsigned char Data[sizeof Value];
            std::memcpy(Data, &Value, sizeof Value);
            TErrorTrap Trap(D.get());
            for (const TAccelDevice& Device : Devices)
                XIChangeProperty(D.get(), Device.Id, Property, Float, 32, PropModeReplace, Data, 1);
            return;
        }
        const TFraction Multiplier = SpeedToMultiplier(Speed);
        XChangePointerControl(D.get(), True, True, Multiplier.Numerator, Multiplier.Denominator, Threshold);
        XSync(D.get(), False);
    }
};

} // namespace

std::unique_ptr<IMouseSpeed> CreateXMouseSpeed() {
    return std::make_unique<TXMouseSpeed>();
}

} // namespace os
