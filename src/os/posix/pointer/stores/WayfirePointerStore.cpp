#include "os/posix/pointer/stores/WayfirePointerStore.h"

#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/formats/SettingsFile.h"
#include "os/posix/pointer/formats/WayfireIni.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <sys/stat.h>

namespace os {

namespace {

constexpr const char* Service = "wayfire.ini";
constexpr const char* Section = "input";
constexpr const char* MouseKey = "mouse_cursor_speed";
constexpr const char* TouchpadKey = "touchpad_cursor_speed";

// A double as wf-config reads one: the whole value a number, '.' for the decimal point.
std::optional<double> NumberFrom(const std::optional<std::string>& Text) {
    if (!Text || Text->empty())
        return std::nullopt;
    double Value = 0;
    const auto Result = std::from_chars(Text->data(), Text->data() + Text->size(), Value);
    if (Result.ec != std::errc() || Result.ptr != Text->data() + Text->size() || !std::isfinite(Value))
        return std::nullopt;
    return std::clamp(Value, -1.0, 1.0);
}

// Whether Text switches Wayfire's reload on a change off ([workarounds] auto_reload_config, Wayfire 0.10).
bool AutoReloadOff(std::string_view Text) {
    std::optional<std::string> Value;
    try {
        Value = wayfireini::ReadValue(Text, "workarounds", "auto_reload_config");
    } catch (const wayfireini::TParseError&) {
    }
    if (!Value)
        return false;
    std::string Lower = *Value;
    std::transform(Lower.begin(), Lower.end(), Lower.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Lower == "false" || Lower == "0";
}

class TWayfirePointerStore final : public IPointerStore {
public:
    explicit TWayfirePointerStore(std::string Path) : FPath(std::move(Path)) {}

    std::optional<double> Read(const std::vector<TPointerDevice>&, const TDeadline&) override {
        try {
            const std::optional<std::string> Text = ReadSettingsFile(FPath, Service);
            if (!Text)
                return std::nullopt;
            if (auto Accel = NumberFrom(wayfireini::ReadValue(*Text, Section, MouseKey)))
                return Accel;
            return NumberFrom(wayfireini::ReadValue(*Text, Section, TouchpadKey));
        } catch (const std::exception&) {
            // A file that cannot be read keeps nothing we can show.
        }
        return std::nullopt;
    }

    void Write(double Accel, const std::vector<TPointerDevice>&, const TDeadline& Deadline) override {
        const std::string Value = AccelText(Accel);
        bool Reloads = true;
        EditSettingsFile(
            FPath, Service, Deadline,
            [&](const std::optional<std::string>& Old) {
                const std::string Text = Old.value_or(std::string());
                try {
                    Reloads = !AutoReloadOff(Text);
                    return wayfireini::WriteValues(Text, Section, {{MouseKey, Value}, {TouchpadKey, Value}});
                } catch (const wayfireini::TParseError& Error) {
                    RaiseSpeedRefused(Service, FPath + ": " + Error.what());
                }
            },
            {.Lock = TSettingsLock::FlockOnFile});
        if (!Reloads)
            RaiseSpeedKeptUntilReload("Wayfire", FPath);
    }

    bool AppliesToNewDevices() const override { return true; }

private:
    std::string FPath;
};

} // namespace

std::string WayfireConfigFile() {
    if (const char* Given = std::getenv("WAYFIRE_CONFIG_FILE"); Given != nullptr && *Given != '\0')
        return Given;
    const std::string Vendored = UserConfigFile("wayfire/wayfire.ini");
    struct stat Info {};
    if (!Vendored.empty() && ::stat(Vendored.c_str(), &Info) == 0)
        return Vendored;
    return UserConfigFile("wayfire.ini");
}

std::unique_ptr<IPointerStore> CreateWayfirePointerStore(std::string Path) {
    return std::make_unique<TWayfirePointerStore>(std::move(Path));
}

} // namespace os
