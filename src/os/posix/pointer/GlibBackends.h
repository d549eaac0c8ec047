#pragma once
// The backends that speak GLib (GSettings, GDBus, json-glib) live in a module of their own,
// tavelko-desktop-glib.so, loaded only by a session that needs one of them: GLib and its family cost about
// a megabyte of memory in every process that maps them, and an X11 session whose desktop keeps no setting
// in GSettings or xfconf (Plasma, LXQt, a bare window manager) never uses them.

#include "os/MouseSpeed.h"
#include "os/posix/pointer/common/PointerStore.h"

#include <memory>
#include <string>

namespace os {

// The module's whole interface. It is built from the same sources as the program, so the layout is shared.
struct TGlibBackends {
    bool (*GnomeMouseSettingsAvailable)();
    std::unique_ptr<IMouseSpeed> (*CreateGnomeMouseSpeed)();
    bool (*KWinInputDevicesAvailable)();
    std::unique_ptr<IMouseSpeed> (*CreateKWinMouseSpeed)();
    std::unique_ptr<IMouseSpeed> (*CreateSwayMouseSpeed)(std::string SocketPath);
    std::unique_ptr<IPointerStore> (*CreateCinnamonPointerStore)();
    std::unique_ptr<IPointerStore> (*CreateMatePointerStore)();
    std::unique_ptr<IPointerStore> (*CreateXfconfPointerStore)();
};

// The module found from a program in ExecutableFolder (with its trailing slash): beside it, as in the build
// tree, else where a package installs it: ../lib/<multiarch>/tavelko (Debian, Ubuntu), ../lib64/tavelko
// (Fedora, openSUSE), ../lib/tavelko. One build serves every layout. The module stays loaded for the
// process's life; Backends is null and Failure gives the loader's words for each place when none loads.
struct TGlibModule {
    const TGlibBackends* Backends = nullptr;
    std::string Path;
    std::string Failure;
};
TGlibModule LoadGlibModule(const std::string& ExecutableFolder);

// The module's table, loaded at the first call from the running program's folder (/proc/self/exe); null
// when it cannot be loaded.
const TGlibBackends* GlibBackends();
// Why it could not be loaded, in the loader's words.
std::string GlibBackendsFailure();

} // namespace os

// The module's one exported symbol.
extern "C" const os::TGlibBackends* TavelkoDesktopGlib();
