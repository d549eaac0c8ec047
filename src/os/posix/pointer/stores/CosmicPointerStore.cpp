#include "os/posix/pointer/stores/CosmicPointerStore.h"

#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/formats/CosmicRon.h"
#include "os/posix/pointer/formats/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/stat.h>

namespace os {

namespace {

constexpr const char* Service = "COSMIC";
constexpr const char* DefaultKey = "input_default";
constexpr const char* TouchpadKey = "input_touchpad";
constexpr const char* DevicesKey = "input_devices";
// cosmic-config's watcher passes over names that start so; any other would be taken for a changed key.
constexpr const char* TempPrefix = ".atomicwrite";

// The folders of Path made where missing, as cosmic-config makes them (create_dir_all, the umask's mode).
void MakeFolders(const std::string& Path) {
    for (std::size_t Slash = Path.find('/', 1); Slash != std::string::npos; Slash = Path.find('/', Slash + 1))
        ::mkdir(Path.substr(0, Slash).c_str(), 0777);
    if (::mkdir(Path.c_str(), 0777) != 0 && errno != EEXIST)
        RaiseSpeedRefused(Service, Path + ": " + std::strerror(errno));
}

class TCosmicPointerStore final : public IPointerStore {
public:
    explicit TCosmicPointerStore(std::string Folder) : FFolder(std::move(Folder)) {}

    std::optional<double> Read(const std::vector<TPointerDevice>&, const TDeadline&) override {
        for (const char* Key : {DefaultKey, TouchpadKey}) {
            try {
                if (const auto Text = ReadSettingsFile(File(Key), Service))
                    if (const auto Speed = cosmicron::ReadSpeed(*Text))
                        return std::clamp(*Speed, -1.0, 1.0);
            } catch (const std::exception&) {
                // A file that cannot be read keeps nothing we can show.
            }
        }
        return std::nullopt;
    }

    void Write(double Accel, const std::vector<TPointerDevice>&, const TDeadline& Deadline) override {
        if (FFolder.empty())
            RaiseSpeedRefused(Service, "no home folder");
        const std::string Speed = cosmicron::NumberText(Accel);
        struct TKey {
            const char* Name;
            std::string (*Edit)(std::string_view, std::string_view);
            std::string (*Whole)(std::string_view); // where the file is missing; none: leave it so
        } const Keys[] = {
            {DefaultKey, cosmicron::WriteSpeed, cosmicron::DefaultInputConfig},
            {TouchpadKey, cosmicron::WriteSpeed, cosmicron::DefaultTouchpadConfig},
            {DevicesKey, cosmicron::WriteDeviceSpeeds, nullptr},
        };
        // Every file checked before any is written: a refusal changes nothing.
        bool Devices = false;
        for (const TKey& Key : Keys)
            if (const auto Text = ReadSettingsFile(File(Key.Name), Service)) {
                Edited(Key.Name, *Text, Key.Edit, Speed);
                Devices = Devices || Key.Whole == nullptr;
            }
        MakeFolders(FFolder);
        for (const TKey& Key : Keys) {
            if (Key.Whole == nullptr && !Devices)
                continue;
            EditSettingsFile(File(Key.Name), Service, Deadline,
                             [&](const std::optional<std::string>& Old) -> std::string {
                                 if (Old)
                                     return Edited(Key.Name, *Old, Key.Edit, Speed);
                                 return Key.Whole != nullptr ? Key.Whole(Speed)
                                                             : "{}"; // gone meanwhile: no entries
                             },
                             {.Lock = TSettingsLock::None, .TempPrefix = TempPrefix});
        }
    }

    bool AppliesToNewDevices() const override { return true; }

private:
    std::string File(const char* Key) const { return FFolder + "/" + Key; }

    std::string Edited(const char* Key, const std::string& Text,
                       std::string (*Edit)(std::string_view, std::string_view),
                       const std::string& Speed) const {
        try {
            return Edit(Text, Speed);
        } catch (const cosmicron::TParseError& Error) {
            RaiseSpeedRefused(Service, File(Key) + ": " + Error.what());
        }
    }

    std::string FFolder;
};

} // namespace

std::string CosmicCompFolder() {
    return UserConfigFile("cosmic/com.system76.CosmicComp/v1");
}

std::unique_ptr<IPointerStore> CreateCosmicPointerStore(std::string Folder) {
    return std::make_unique<TCosmicPointerStore>(std::move(Folder));
}

} // namespace os
