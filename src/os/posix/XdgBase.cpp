#include "os/posix/XdgBase.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace os::xdg {

std::string EnvPath(const char* Name) {
    const char* Value = std::getenv(Name);
    if (Value == nullptr || Value[0] != '/')
        return {};
    return Value;
}

std::string HomeDir() {
    std::string Home = EnvPath("HOME");
    if (!Home.empty())
        return Home;
    std::vector<char> Buffer(16384);
    passwd Entry{};
    passwd* Found = nullptr;
    if (::getpwuid_r(::getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 && Found != nullptr &&
        Found->pw_dir != nullptr && Found->pw_dir[0] == '/')
        return Found->pw_dir;
    return {};
}

std::string BaseFolder(const char* Variable, const char* Default) {
    std::string Dir = EnvPath(Variable);
    if (!Dir.empty())
        return Dir;
    const std::string Home = HomeDir();
    return Home.empty() ? std::string() : Home + "/" + Default;
}

void CreateBaseFolder(const char* Variable, const char* Default) {
    std::string Path = BaseFolder(Variable, Default);
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    struct stat Info {};
    if (Path.empty() || ::stat(Path.c_str(), &Info) == 0)
        return;
    // The folders of a path that the user set are all made; below the home folder only those inside it.
    std::size_t Floor = 0;
    if (EnvPath(Variable).empty()) {
        Floor = HomeDir().size();
        while (Floor > 1 && Path[Floor - 1] == '/')
            --Floor;
    }
    for (std::size_t Slash = Path.find('/', Floor + 1);; Slash = Path.find('/', Slash + 1)) {
        if (::mkdir(Path.substr(0, Slash).c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (Slash == std::string::npos)
            return;
    }
}

} // namespace os::xdg
