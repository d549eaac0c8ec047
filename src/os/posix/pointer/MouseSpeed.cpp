#include "os/MouseSpeed.h"

#include "os/posix/pointer/DesktopSession.h"
#include "os/posix/pointer/GlibBackends.h"
#include "os/posix/pointer/StoredMouseSpeed.h"
#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/devices/XMouseSpeed.h"
#include "os/posix/pointer/stores/KdeX11PointerStore.h"
#include "os/posix/pointer/stores/LxqtPointerStore.h"

#include <cstdlib>

namespace os {

namespace {

// A Wayland session whose compositor offers no way to set the speed. Writing to XWayland's pointer would
// move nothing, so applying says so instead of pretending.
class TUnsettableMouseSpeed final : public IMouseSpeed {
public:
    explicit TUnsettableMouseSpeed(std::string Desktop) : FDesktop(std::move(Desktop)) {}
    std::optional<std::int32_t> GetSpeed() override { return std::nullopt; }
    void SetSpeed(std::int32_t) override { RaiseSpeedNotSettable(FDesktop); }

private:
    std::string FDesktop;
};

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
        break;
    }
    return nullptr;
}

} // namespace

// GNOME applies its own setting to the devices and would undo a change made underneath it, so in a GNOME
// session the speed goes through GSettings; KWin and sway likewise own the devices under Wayland.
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
    case TPointerService::XServer:
        break;
    case TPointerService::None:
        return std::make_unique<TUnsettableMouseSpeed>(CurrentDesktop());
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
