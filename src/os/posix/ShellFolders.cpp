// The shell folders on a free desktop, from the XDG base and user directories:
//   CsidlPersonal         XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents
//   CsidlAppData          $XDG_CONFIG_HOME, else ~/.config
//   CsidlLocalAppData     $XDG_DATA_HOME, else ~/.local/share
//   CsidlCommonAppData    the first entry of $XDG_CONFIG_DIRS, else /etc/xdg
//   CsidlMyPictures       XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures
//   CsidlCommonDocuments  XDG_PUBLICSHARE_DIR of user-dirs.dirs, else ~/Public: the folder a user shares
//                         with others, as the Public folder is on Windows. Nothing system-wide is both
//                         shared and writable.
// A relative value counts as unset, as the XDG base directory rules say. An unknown identifier, or a
// folder below an unknown home, gives the empty string. Names are bytes here: those that are not UTF-8
// travel as escapes (rtl::PathBytesToString) and reach the system unchanged.
//
// The base folders CsidlAppData and CsidlLocalAppData are created 0700 when missing, as the XDG base directory
// rules ask: a new account or a new $XDG_CONFIG_HOME has none yet.

#include "os/ShellFolders.h"

#include "os/posix/XdgBase.h"
#include "rtl/posix/SmallFile.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

using xdg::EnvPath;
using xdg::HomeDir;

// Home + "/" + Sub, or nothing when the home is unknown.
std::string BelowHome(const std::string& Home, const char* Sub) {
    return Home.empty() ? std::string() : Home + "/" + Sub;
}

std::string ConfigHome(const std::string& Home) {
    std::string Dir = EnvPath("XDG_CONFIG_HOME");
    return Dir.empty() ? BelowHome(Home, ".config") : Dir;
}

// The value of Key in user-dirs.dirs: lines of the form KEY="$HOME/sub" or KEY="/absolute", with
// backslash escapes inside the quotes. Empty when missing, malformed or relative.
std::string UserDir(const std::string& Home, const std::string& Key) {
    const std::string ConfigDir = ConfigHome(Home);
    if (ConfigDir.empty())
        return {};
    const std::string Text = rtl::ReadSmallFile(ConfigDir + "/user-dirs.dirs");
    std::string Result;
    for (std::size_t Start = 0, End = 0; Start < Text.size(); Start = End + 1) {
        End = std::min(Text.find('\n', Start), Text.size());
        const std::string Line = Text.substr(Start, End - Start);
        std::size_t Pos = Line.find_first_not_of(" \t");
        if (Pos == std::string::npos || Line.compare(Pos, Key.size(), Key) != 0)
            continue;
        Pos += Key.size();
        if (Line.compare(Pos, 2, "=\"") != 0)
            continue;
        Pos += 2;
        std::string Value;
        bool Closed = false;
        for (; Pos < Line.size(); ++Pos) {
            if (Line[Pos] == '\\' && Pos + 1 < Line.size()) {
                Value += Line[++Pos];
            } else if (Line[Pos] == '"') {
                Closed = true;
                break;
            } else {
                Value += Line[Pos];
            }
        }
        if (!Closed)
            continue;
        if (Value.rfind("$HOME", 0) == 0 && (Value.size() == 5 || Value[5] == '/')) {
            if (Home.empty())
                continue;
            Value = Home + Value.substr(5);
        } else if (Value.empty() || Value[0] != '/') {
            continue;
        }
        Result = Value; // the last valid line wins, as the shell would have it when sourcing the file
    }
    return Result;
}

std::string FirstConfigDir() {
    const char* Value = std::getenv("XDG_CONFIG_DIRS");
    std::string List = Value == nullptr ? std::string() : Value;
    std::size_t Start = 0;
    while (Start <= List.size()) {
        std::size_t End = List.find(':', Start);
        if (End == std::string::npos)
            End = List.size();
        if (End > Start && List[Start] == '/')
            return List.substr(Start, End - Start);
        Start = End + 1;
    }
    return "/etc/xdg";
}

std::string StripTrailingDelims(std::string Path) {
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    return Path;
}

std::string FolderPath(std::int32_t Csidl) {
    const std::string Home = HomeDir();
    switch (Csidl) {
    case CsidlPersonal: {
        std::string Dir = UserDir(Home, "XDG_DOCUMENTS_DIR");
        return Dir.empty() ? BelowHome(Home, "Documents") : Dir;
    }
    case CsidlAppData:
        return ConfigHome(Home);
    case CsidlLocalAppData: {
        std::string Dir = EnvPath("XDG_DATA_HOME");
        return Dir.empty() ? BelowHome(Home, ".local/share") : Dir;
    }
    case CsidlCommonAppData:
        return FirstConfigDir();
    case CsidlMyPictures: {
        std::string Dir = UserDir(Home, "XDG_PICTURES_DIR");
        return Dir.empty() ? BelowHome(Home, "Pictures") : Dir;
    }
    case CsidlCommonDocuments: {
        std::string Dir = UserDir(Home, "XDG_PUBLICSHARE_DIR");
        return Dir.empty() ? BelowHome(Home, "Public") : Dir;
    }
    default:
        return {};
    }
}

class TXdgShellFolders final : public IShellFolders {
public:
    rtl::String GetFolderPath(std::int32_t Csidl) override {
        return rtl::PathBytesToString(StripTrailingDelims(FolderPath(Csidl)));
    }

    void CreateMissingBaseFolder(std::int32_t Csidl) override {
        if (Csidl == CsidlAppData) {
            xdg::CreateBaseFolder("XDG_CONFIG_HOME", ".config");
        } else if (Csidl == CsidlLocalAppData) {
            xdg::CreateBaseFolder("XDG_DATA_HOME", ".local/share");
        }
    }
};

} // namespace

std::unique_ptr<IShellFolders> CreateSystemShellFolders() {
    return std::make_unique<TXdgShellFolders>();
}

} // namespace os
