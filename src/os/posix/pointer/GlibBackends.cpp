#include "os/posix/pointer/GlibBackends.h"

#include "rtl/Owned.h"
#include "rtl/posix/ExecutableFolder.h"

#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

constexpr const char* ModuleName = "tavelko-desktop-glib.so";

void CloseModule(void* Module) {
    dlclose(Module);
}
using TModule = rtl::TOwned<void*, CloseModule>;

// The program's multiarch folder, which the build knows; empty where the system has none.
constexpr const char* Multiarch = TAVELKO_MULTIARCH;

} // namespace

// Only these places, so that a module elsewhere on the system is never picked up. The module stays
// loaded for the process's life (RTLD_NODELETE): backends made by it may outlive everything else.
TGlibModule LoadGlibModule(const std::string& ExecutableFolder) {
    std::vector<std::string> Folders{ExecutableFolder};
    if (*Multiarch != '\0')
        Folders.push_back(ExecutableFolder + "../lib/" + Multiarch + "/tavelko/");
    Folders.push_back(ExecutableFolder + "../lib64/tavelko/");
    Folders.push_back(ExecutableFolder + "../lib/tavelko/");
    TGlibModule Loaded;
    for (const std::string& Folder : Folders) {
        const std::string Path = Folder + ModuleName;
        TModule Module(dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
        if (!Module) {
            const char* Reason = dlerror();
            Loaded.Failure += (Loaded.Failure.empty() ? "" : "; ") + std::string(Reason ? Reason : Path);
            continue;
        }
        using TEntry = const TGlibBackends* (*)();
        const auto Entry = reinterpret_cast<TEntry>(dlsym(Module.Get(), "TavelkoDesktopGlib"));
        if (Entry == nullptr) {
            Loaded.Failure += (Loaded.Failure.empty() ? "" : "; ") + Path + ": no entry point";
            continue;
        }
        Loaded.Backends = Entry();
        Loaded.Path = Path;
        Loaded.Failure.clear();
        return Loaded;
    }
    return Loaded;
}

namespace {

TGlibModule Load() {
    const std::string Folder = rtl::ExecutableFolder();
    if (Folder.empty()) {
        TGlibModule Loaded;
        Loaded.Failure = "/proc/self/exe: unreadable";
        return Loaded;
    }
    return LoadGlibModule(Folder);
}

const TGlibModule& Loaded() {
    static const TGlibModule Once = Load();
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
