#include "os/posix/pointer/stores/LxqtPointerStore.h"

#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/formats/QSettingsIni.h"
#include "os/posix/pointer/formats/SettingsFile.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

namespace os {

namespace {

// The file of the session's configuration, as lxqt-config-input names it: lxqt-session exports the name
// it runs with as LXQT_SESSION_CONFIG, "session" unless told.
std::string SessionFile() {
    const char* Name = std::getenv("LXQT_SESSION_CONFIG");
    return std::string("lxqt/") + (Name != nullptr && *Name != '\0' ? Name : "session") + ".conf";
}

// QUrl::toPercentEncoding with "/" and "\" encoded too, as lxqt-config-input names a device's group: the
// bytes of the name but A-Z, a-z, 0-9, "-", ".", "_" and "~" as %XX.
std::string PercentEncoded(std::string_view Name) {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string Out;
    for (const char C : Name) {
        const auto Byte = static_cast<unsigned char>(C);
        if ((Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') || (Byte >= '0' && Byte <= '9') ||
            Byte == '-' || Byte == '.' || Byte == '_' || Byte == '~') {
            Out += C;
        } else {
            Out += '%';
            Out += Digits[Byte >> 4];
            Out += Digits[Byte & 0x0f];
        }
    }
    return Out;
}

class TLxqtPointerStore final : public IPointerStore {
public:
    std::optional<double> Read(const std::vector<TPointerDevice>& Devices, const TDeadline&) override {
        std::optional<std::string> Text;
        try {
            Text = ReadSettingsFile(UserConfigFile(SessionFile()), SessionFile());
        } catch (const std::exception&) {
            // A file that cannot be read keeps nothing we can show; the device tells instead.
        }
        if (!Text)
            return std::nullopt;
        // Mice first, then touchpads, each in the order given.
        for (const bool Touchpads : {false, true})
            for (const TPointerDevice& Device : Devices)
                if (Device.Touchpad == Touchpads)
                    if (const auto Written = qsettings::ReadValue(*Text, LxqtAccelKey(Device.Name)))
                        if (const auto Accel = qsettings::NumberFrom(*Written))
                            return std::clamp(*Accel, -1.0, 1.0);
        return std::nullopt;
    }

    void Write(double Accel, const std::vector<TPointerDevice>& Devices, const TDeadline& Deadline) override {
        if (Devices.empty())
            return;
        // lxqt-config-input keeps a float, as the X property holds one.
        const std::string Written = qsettings::FloatValue(static_cast<float>(Accel));
        const std::string Leaf = SessionFile();
        const std::string Path = UserConfigFile(Leaf);
        EditSettingsFile(Path, Leaf, Deadline,
                         [&](const std::optional<std::string>& Old) {
                             std::optional<std::string> Text;
                             for (const TPointerDevice& Device : Devices) {
                                 Text = qsettings::WriteValue(Text  ? *Text
                                                              : Old ? *Old
                                                                    : std::string_view(),
                                                              LxqtAccelKey(Device.Name), Written);
                                 if (!Text)
                                     RaiseSpeedRefused(
                                         Leaf,
                                         Path + ": does not parse (a quote or a line left open at its end)");
                             }
                             return std::move(Text).value_or(std::string());
                         },
                         // QSettings locks the path it is given, a link's own.
                         {.Lock = TSettingsLock::QtLockAtPath});
    }

    bool AppliesToNewDevices() const override { return false; }
};

} // namespace

std::string LxqtAccelKey(std::string_view DeviceName) {
    return "Touchpad/" + PercentEncoded(DeviceName) + "/accelSpeed";
}

std::unique_ptr<IPointerStore> CreateLxqtPointerStore() {
    return std::make_unique<TLxqtPointerStore>();
}

} // namespace os
