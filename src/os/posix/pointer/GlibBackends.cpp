#include "os/posix/pointer/GlibBackends.h"

#include "rtl/Owned.h"
#include "rtl/posix/ExecutableFolder.h"

#include <dlfcn.h>
#include <unistd.h>

namespace os {

namespace {

constexpr const char* ModuleName = "tavelko-desktop-glib.so";

void CloseModule(void* Module) {
    dlclose(Module);
}
using TModule = rtl::TOwned<void*, CloseModule>;

struct TLoaded {
    TModule Module;
    const TGlibBackends* Backends = nullptr;
    std::string Failure;
};

// Beside the executable in the build tree; installed, in the program's folder under the library folder.
// The module stays loaded for the process's life (RTLD_NODELETE): backends made by it may outlive
// everything else.
TLoaded Load() {
    TLoaded Loaded;
    const std::string Folder = rtl::ExecutableFolder();
    if (Folder.empty()) {
        Loaded.Failure = "/proc/self/exe: unreadable";
        return Loaded;
    }
    for (const std::string& Path : {Folder + ModuleName, Folder + TAVELKO_MODULE_FOLDER "/" + ModuleName}) {
        TModule Module(dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
        if (!Module) {
            const char* Reason = dlerror();
            Loaded.Failure += (Loaded.Failure.empty() ? "" : "; ") + std::string(Reason ? Reason : Path);
            continue;
        }
        using TEntry = const TGlibBackends* (*)();
        const auto Entry = reinterpret_cast<TEntry>(dlsym(Module.Get(), "TavelkoDesktopGlib"));
        if (Entry == nullptr) {
            Loaded.Failure = Path + ": no entry point";
            continue;
        }
        Loaded.Backends = Entry();
        Loaded.Module = std::move(Module);
        return Loaded;
    }
    return Loaded;
}

const TLoaded& Loaded() {
    static const TLoaded Once = Load();
    return Once;
}

} // namespace

const TGlibBackends* GlibBackends() {
    return Loaded().Backends;
}

std::string GlibBackendsFailure() {
    return Loaded().Failure;
}

} // namespace os
