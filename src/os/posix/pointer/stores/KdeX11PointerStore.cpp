#include "os/posix/pointer/stores/KdeX11PointerStore.h"

#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/formats/KConfigText.h"
#include "os/posix/pointer/formats/SettingsFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace os {

namespace {

constexpr const char* MouseFile = "kcminputrc";
constexpr const char* MouseGroup = "Mouse";
constexpr const char* MouseKey = "XLbInptPointerAcceleration";
constexpr const char* TouchpadFile = "touchpadxlibinputrc";
constexpr const char* TouchpadKey = "pointerAcceleration";

// The acceleration a value holds; none for one that is no number.
std::optional<double> AccelFrom(const std::optional<std::string>& Text) {
    if (!Text)
        return std::nullopt;
    const auto First = Text->find_first_not_of(" \t");
    const auto Last = Text->find_last_not_of(" \t");
    if (First == std::string::npos)
        return std::nullopt;
    double Value = 0;
    const auto Result = std::from_chars(Text->data() + First, Text->data() + Last + 1, Value);
    if (Result.ec != std::errc() || Result.ptr != Text->data() + Last + 1 || !std::isfinite(Value))
        return std::nullopt;
    return std::clamp(Value, -1.0, 1.0);
}

std::optional<double> ReadAccel(const char* Leaf, std::string_view Group, std::string_view Key) {
    const std::string Path = UserConfigFile(Leaf);
    const std::optional<std::string> Text = ReadSettingsFile(Path, Leaf);
    return Text ? AccelFrom(kconfig::ReadEntry(*Text, Group, Key)) : std::nullopt;
}

// Raises when a system-wide file of Leaf (KDE's kiosk) keeps Key of one of Groups from the user: KConfig
// would then read the system's value whatever the user's file says.
void RaiseWhereLocked(const char* Leaf, const std::vector<std::string>& Groups, std::string_view Key) {
    for (const TSystemSettingsFile& File : ReadSystemSettingsFiles(Leaf))
        for (const std::string& Group : Groups)
            if (kconfig::Immutable(File.Bytes, Group, Key))
                RaiseSpeedRefused(Leaf, File.Path + ": marked immutable ([$i])");
}

void WriteAccel(const char* Leaf, const std::vector<std::string>& Groups, std::string_view Key, double Accel,
                const TDeadline& Deadline) {
    RaiseWhereLocked(Leaf, Groups, Key);
    const std::string Path = UserConfigFile(Leaf);
    // KConfig locks the canonical path of the file a link leads to.
    EditSettingsFile(Path, Leaf, Deadline,
                     [&](const std::optional<std::string>& Old) {
                         std::optional<std::string> Text;
                         for (const std::string& Group : Groups) {
                             auto New = kconfig::WriteEntry(Text  ? *Text
                                                            : Old ? *Old
                                                                  : std::string_view(),
                                                            Group, Key, AccelText(Accel));
                             if (!New)
                                 RaiseSpeedRefused(Leaf, Path + ": marked immutable ([$i])");
                             Text = std::move(New);
                         }
                         return std::move(Text).value_or(std::string());
                     },
                     {.Lock = TSettingsLock::QtLockAtTarget});
}

class TKdeX11PointerStore final : public IPointerStore {
public:
    std::optional<double> Read(const std::vector<TPointerDevice>& Devices, const TDeadline&) override {
        try {
            if (auto Accel = ReadAccel(MouseFile, MouseGroup, MouseKey))
                return Accel;
            for (const TPointerDevice& Device : Devices)
                if (Device.Touchpad)
                    if (auto Accel = ReadAccel(TouchpadFile, Device.Name, TouchpadKey))
                        return Accel;
        } catch (const std::exception&) {
            // A file that cannot be read keeps nothing we can show; the device tells instead.
        }
        return std::nullopt;
    }

    void Write(double Accel, const std::vector<TPointerDevice>& Devices, const TDeadline& Deadline) override {
        // The mouse value is kept even with no mouse present, for the one plugged in later.
        WriteAccel(MouseFile, {MouseGroup}, MouseKey, Accel, Deadline);
        std::vector<std::string> Touchpads;
        for (const TPointerDevice& Device : Devices)
            if (Device.Touchpad)
                Touchpads.push_back(Device.Name);
        if (!Touchpads.empty())
            WriteAccel(TouchpadFile, Touchpads, TouchpadKey, Accel, Deadline);
    }

    // Plasma's touchpad init applies a touchpad's own group only, and one plugged in for the first time has
    // none: the program gives it the speed and its group (StoredMouseSpeed.h).
    bool AppliesToNewDevices() const override { return false; }
};

} // namespace

std::unique_ptr<IPointerStore> CreateKdeX11PointerStore() {
    return std::make_unique<TKdeX11PointerStore>();
}

} // namespace os
