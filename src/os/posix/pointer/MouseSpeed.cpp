#include "os/MouseSpeed.h"

#include "os/posix/pointer/DesktopSession.h"
#include "os/posix/pointer/GlibBackends.h"
#include "os/posix/pointer/StoredMouseSpeed.h"
#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/devices/HyprlandMouseSpeed.h"
#include "os/posix/pointer/devices/XMouseSpeed.h"
#include "os/posix/pointer/stores/CosmicPointerStore.h"
#include "os/posix/pointer/stores/KdeX11PointerStore.h"
#include "os/posix/pointer/stores/LabwcPointerStore.h"
#include "os/posix/pointer/stores/LxqtPointerStore.h"
#include "os/posix/pointer/stores/WayfirePointerStore.h"

#include <cstdlib>

namespace os {

namespace {

// A Wayland session whose compositor offers no way to set the speed. Writing to XWayland's pointer would
// move nothing, so applying says so instead of pretending, and where the compositor has a place of its
// own for the speed that its user writes (niri, river), where that is.
class TUnsettableMouseSpeed final : public IMouseSpeed {
public:
    explicit TUnsettableMouseSpeed(std::string Desktop, std::string Where = {})
        : FDesktop(std::move(Desktop)), FWhere(std::move(Where)) {}
    std::optional<std::int32_t> GetSpeed() override { return std::nullopt; }
    void SetSpeed(std::int32_t) override {
        if (!FWhere.empty())
            RaiseSpeedSetElsewhere(FDesktop, FWhere);
        RaiseSpeedNotSettable(FDesktop);
    }

private:
    std::string FDesktop;
    std::string FWhere;
};

// niri keeps the speed in its config.kdl, written by hand, and has no call that sets it; river keeps
// nothing, and its way of setting input changed in 0.4 (riverctl in 0.3 and river-classic).
std::unique_ptr<IMouseSpeed> UnsettableIn(TWaylandCompositor Compositor) {
    switch (Compositor) {
    case TWaylandCompositor::Niri:
        return std::make_unique<TUnsettableMouseSpeed>("niri",
                                                       "config.kdl: input { mouse { accel-speed … } }");
    case TWaylandCompositor::River:
        return std::make_unique<TUnsettableMouseSpeed>("river", "riverctl input … pointer-accel …");
    default:
        return std::make_unique<TUnsettableMouseSpeed>(CurrentDesktop());
    }
}

int LabwcPid() {
    const char* Pid = std::getenv("LABWC_PID");
    return Pid != nullptr ? std::atoi(Pid) : 0;
}

// A backend whose module could not be loaded, as when its service cannot be reached.
class TUnloadedMouseSpeed final : public IMouseSpeed {
public:
    explicit TUnloadedMouseSpeed(std::string Service) : FService(std::move(Service)) {}
    std::optional<std::int32_t> GetSpeed() override { return std::nullopt; }
    void SetSpeed(std::int32_t) override { RaiseSpeedRefused(FService, GlibBackendsFailure()); }

private:
    std::string FService;
};

// A desktop store in the GLib module when the module could not be loaded: the devices take the speed, and
// the apply says where it could not be kept, as when that store's service cannot be reached.
class TUnloadedPointerStore final : public IPointerStore {
public:
    explicit TUnloadedPointerStore(std::string Where) : FWhere(std::move(Where)) {}
    std::optional<double> Read(const std::vector<TPointerDevice>&, const TDeadline&) override {
        return std::nullopt;
    }
    void Write(double, const std::vector<TPointerDevice>&, const TDeadline&) override {
        RaiseSpeedRefused(FWhere, GlibBackendsFailure());
    }
    bool AppliesToNewDevices() const override { return false; }

private:
    std::string FWhere;
};

// Where this session's desktop keeps the pointer speed itself; none where it keeps none (a bare window
// manager) or its settings are not installed, and the devices alone hold it, as on Windows.
std::unique_ptr<IPointerStore> DesktopPointerStore() {
    using TCreate = std::unique_ptr<IPointerStore> (*)();
    const auto FromModule = [](TCreate TGlibBackends::*Create,
                               const char* Where) -> std::unique_ptr<IPointerStore> {
        if (const TGlibBackends* Glib = GlibBackends())
            return (Glib->*Create)();
        return std::make_unique<TUnloadedPointerStore>(Where);
    };
    switch (CurrentDesktopFamily()) {
    case TDesktopFamily::Cinnamon:
        return FromModule(&TGlibBackends::CreateCinnamonPointerStore,
                          "GSettings org.cinnamon.desktop.peripherals");
    case TDesktopFamily::Mate:
        return FromModule(&TGlibBackends::CreateMatePointerStore, "GSettings org.mate.peripherals-mouse");
    case TDesktopFamily::Xfce:
        return FromModule(&TGlibBackends::CreateXfconfPointerStore, "xfconf pointers");
    case TDesktopFamily::Kde:
        return CreateKdeX11PointerStore();
    case TDesktopFamily::Lxqt:
        return CreateLxqtPointerStore();
    case TDesktopFamily::Gnome: // GNOME without its schema: nothing keeps a setting
    case TDesktopFamily::Other:
    case TDesktopFamily::Cosmic: // Wayland compositors, whose files mean nothing to the X server
    case TDesktopFamily::Wayfire:
    case TDesktopFamily::Niri:
    case TDesktopFamily::River:
        break;
    }
    return nullptr;
}

} // namespace

// GNOME applies its own setting to the devices and would undo a change made underneath it, so in a GNOME
// session the speed goes through GSettings; KWin, sway, Hyprland, labwc, Wayfire and COSMIC likewise own
// the devices under Wayland.
std::unique_ptr<IMouseSpeed> CreateSystemMouseSpeed() {
    switch (ChoosePointerService()) {
    // GSettings and KWin are chosen only with the module loaded.
    case TPointerService::GSettings:
        if (auto Gnome = GlibBackends()->CreateGnomeMouseSpeed())
            return Gnome;
        break;
    case TPointerService::KWin:
        return GlibBackends()->CreateKWinMouseSpeed();
    case TPointerService::SwayIpc:
        if (const TGlibBackends* Glib = GlibBackends())
            return Glib->CreateSwayMouseSpeed(std::getenv("SWAYSOCK"));
        return std::make_unique<TUnloadedMouseSpeed>("sway IPC");
    case TPointerService::Hyprland:
        return CreateHyprlandMouseSpeed(HyprlandSocketPath(std::getenv("HYPRLAND_INSTANCE_SIGNATURE")));
    // These compositors apply their own files as they change: the file is the whole apply.
    case TPointerService::Labwc:
        return CreateKeptMouseSpeed(CreateLabwcPointerStore(LabwcPid()));
    case TPointerService::Wayfire:
        return CreateKeptMouseSpeed(CreateWayfirePointerStore(WayfireConfigFile()));
    case TPointerService::Cosmic:
        return CreateKeptMouseSpeed(CreateCosmicPointerStore(CosmicCompFolder()));
    case TPointerService::XServer:
        break;
    case TPointerService::None:
        return UnsettableIn(CurrentWaylandCompositor());
    }
    // The X server's pointer: X11 sessions with no service of their own (Plasma on X11 included), and a
    // GNOME without its settings schema, where nothing would undo a change made at the X server. Where the
    // desktop keeps a setting of its own, its daemon would undo it at the next re-plug, resume or login, so
    // the speed goes there too.
    auto Devices = CreateXMouseSpeed();
    if (auto Store = DesktopPointerStore())
        return CreateStoredMouseSpeed(std::move(Devices), std::move(Store));
    return Devices;
}

} // namespace os
