#include "os/MouseSpeed.h"

#include "os/posix/pointer/DesktopSession.h"
#include "os/posix/pointer/GlibBackends.h"
#include "os/posix/pointer/SpeedErrors.h"
#include "os/posix/pointer/XMouseSpeed.h"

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
    // GNOME without its settings schema, where nothing would undo a change made at the X server.
    return CreateXMouseSpeed();
}

} // namespace os
