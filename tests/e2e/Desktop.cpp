#include "Desktop.h"
#include "support/Polling.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace e2e {

namespace fs = std::filesystem;
using testsupport::PollFor;
using testsupport::ProcessEnvironment;
using testsupport::StartServer;

namespace {

Display* X(void* P) {
    return static_cast<Display*>(P);
}

std::string WindowTitle(Display* D, Window W) {
    const Atom NetName = XInternAtom(D, "_NET_WM_NAME", False);
    const Atom Utf8 = XInternAtom(D, "UTF8_STRING", False);
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    std::string Title;
    if (XGetWindowProperty(D, W, NetName, 0, 1024, False, Utf8, &Type, &Format, &Count, &After, &Data) ==
            Success &&
        Data != nullptr && Type == Utf8) {
        Title.assign(reinterpret_cast<char*>(Data), Count);
    } else {
        char* Name = nullptr;
        if (XFetchName(D, W, &Name) && Name != nullptr) {
            Title = Name;
            XFree(Name);
        }
    }
    if (Data != nullptr) {
        XFree(Data);
    }
    return Title;
}

std::vector<Window> Children(Display* D, Window W) {
    Window Root = 0, Parent = 0;
    Window* List = nullptr;
    unsigned Count = 0;
    std::vector<Window> Result;
    if (XQueryTree(D, W, &Root, &Parent, &List, &Count) && List != nullptr) {
        Result.assign(List, List + Count);
        XFree(List);
    }
    return Result;
}

bool Viewable(Display* D, Window W) {
    XWindowAttributes A{};
    return XGetWindowAttributes(D, W, &A) && A.map_state == IsViewable;
}

// The virtual display and its tray host (scripts/virtual-display) with Options, which names the display on
// the descriptor it is given once they are ready.
std::string StartVirtualDisplay(std::optional<TChild>& Child, const std::vector<std::string>& Options,
                                const std::vector<std::string>& Environment) {
    std::vector<std::string> Argv{TAVELKO_VIRTUAL_DISPLAY, "--ready-fd", "FD"};
    Argv.insert(Argv.end(), Options.begin(), Options.end());
    return StartServer(Child, Argv, "FD", Environment);
}

// trayer's width along the top edge.
const char* const TrayWidth = "120";

// X errors about windows that vanished while being looked at are expected here.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

// ---- TDesktop

TDesktop::TDesktop(bool Tray, int Width, int Height) : FWidth(Width), FHeight(Height) {
    fs::create_directories(FRoot / "config");
    fs::create_directories(FRoot / "runtime");
    chmod((FRoot / "runtime").c_str(), 0700);

    // A session bus of the desktop's own, so that nothing on the machine's bus (a tray, a settings
    // daemon) reaches the program, and the program reaches no more than what a test puts on it.
    FBus.emplace(FRoot);
    FBusAddress = FBus->Address();
    // Xvfb on a free display, and the tray host on it on the desktop's bus.
    std::vector<std::string> Options{"--size", std::to_string(Width) + "x" + std::to_string(Height)};
    if (Tray) {
        Options.insert(Options.end(), {"--tray", TrayWidth});
    }
    FDisplayName = StartVirtualDisplay(FServer, Options, Environment());
    FX = XOpenDisplay(FDisplayName.c_str());
    if (FX == nullptr) {
        throw std::runtime_error("cannot open " + FDisplayName);
    }
    XSetErrorHandler(IgnoreErrors);
    if (Tray) {
        WaitForTrayHost();
    }
}

void TDesktop::StartTrayer() {
    std::optional<TChild> Host;
    StartVirtualDisplay(Host, {"--display", FDisplayName, "--tray", TrayWidth}, Environment());
    FHosts.push_back(std::move(*Host));
    WaitForTrayHost();
}

void TDesktop::WaitForTrayHost() {
    // Icons dock once the tray owns its selection.
    const Atom Selection = XInternAtom(X(FX), "_NET_SYSTEM_TRAY_S0", False);
    if (!PollFor(10s, [&] { return XGetSelectionOwner(X(FX), Selection) != None; })) {
        throw std::runtime_error("the tray host did not start");
    }
}

namespace {

bool HostRegistered(const TDesktop& Desk) {
    return Desk.Shell("gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path "
                      "/StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get "
                      "org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered 2>/dev/null")
               .find("true") != std::string::npos;
}

} // namespace

void TDesktop::StartStatusNotifierHost(const std::string& Path, bool Host,
                                       const std::vector<std::string>& Options) {
    std::vector<std::string> Argv{Path};
    if (!Host) {
        Argv.push_back("--no-host");
    }
    Argv.insert(Argv.end(), Options.begin(), Options.end());
    FStandIn.emplace(Argv, Environment());
    const bool Started = PollFor(10s, [&] {
        return Host ? HostRegistered(*this)
                    : Shell("gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path "
                            "/StatusNotifierWatcher 2>/dev/null")
                              .find("RegisterStatusNotifierItem") != std::string::npos;
    });
    if (!Started) {
        throw std::runtime_error("the stand-in watcher did not start");
    }
}

void TDesktop::StartXfcePanel(const std::string& Plugin) {
    // The panel's settings come from its settings daemon, which the bus starts on demand; it reads the
    // folders of the bus's activation environment, so they are set there first.
    const fs::path Channels = ConfigHome() / "xfce4" / "xfconf" / "xfce-perchannel-xml";
    fs::create_directories(Channels);
    fs::create_directories(FRoot / "home");
    std::ofstream(Channels / "xfce4-panel.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<channel name=\"xfce4-panel\" version=\"1.0\">\n"
           "  <property name=\"configver\" type=\"int\" value=\"2\"/>\n"
           "  <property name=\"panels\" type=\"array\">\n"
           "    <value type=\"int\" value=\"1\"/>\n"
           "    <property name=\"panel-1\" type=\"empty\">\n"
           "      <property name=\"position\" type=\"string\" value=\"p=6;x=0;y=0\"/>\n"
           "      <property name=\"length\" type=\"uint\" value=\"100\"/>\n"
           "      <property name=\"position-locked\" type=\"bool\" value=\"true\"/>\n"
           "      <property name=\"icon-size\" type=\"uint\" value=\"24\"/>\n"
           "      <property name=\"size\" type=\"uint\" value=\"32\"/>\n"
           "      <property name=\"plugin-ids\" type=\"array\"><value type=\"int\" value=\"1\"/></property>\n"
           "    </property>\n"
           "  </property>\n"
           "  <property name=\"plugins\" type=\"empty\">\n"
           "    <property name=\"plugin-1\" type=\"string\" value=\"" +
               Plugin +
               "\"/>\n"
               "  </property>\n"
               "</channel>\n";
    std::vector<std::string> Env;
    for (const std::string& Entry : Environment()) {
        if (!Entry.starts_with("HOME=")) {
            Env.push_back(Entry);
        }
    }
    Env.push_back("HOME=" + (FRoot / "home").string());
    TChild Update(
        {"dbus-update-activation-environment", "HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DISPLAY"}, Env,
        true);
    if (Update.Wait(10s) != 0) {
        throw std::runtime_error("dbus-update-activation-environment failed");
    }
    FHosts.emplace_back(std::vector<std::string>{"xfce4-panel", "--disable-wm-check"}, Env, true);
    // The Status Tray plugin is ready once its host has registered, the panel itself once its bus name is
    // taken.
    const bool Ready = PollFor(30s, [&] {
        return Plugin == "systray"
                   ? HostRegistered(*this)
                   : Shell("gdbus call --session --dest org.freedesktop.DBus --object-path / --method "
                           "org.freedesktop.DBus.NameHasOwner org.xfce.Panel 2>/dev/null")
                             .find("true") != std::string::npos;
    });
    if (!Ready) {
        throw std::runtime_error("XFCE's panel did not start");
    }
}

void TDesktop::StartWindowManager() {
    // Without the animation of iconifying, a window restored from the task bar is at once where it stays.
    const fs::path Config = FRoot / "openbox-rc.xml";
    std::ofstream(Config) << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                             "<theme><animateIconify>no</animateIconify></theme></openbox_config>\n";
    FHosts.emplace_back(std::vector<std::string>{"openbox", "--sm-disable", "--config-file", Config.string()},
                        Environment(), true);
    Display* D = X(FX);
    const Atom Check = XInternAtom(D, "_NET_SUPPORTING_WM_CHECK", False);
    const bool Started = PollFor(10s, [&] {
        Atom Type = None;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        const bool Found = XGetWindowProperty(D, DefaultRootWindow(D), Check, 0, 1, False, XA_WINDOW, &Type,
                                              &Format, &Count, &After, &Data) == Success &&
                           Count == 1;
        if (Data != nullptr) {
            XFree(Data);
        }
        return Found;
    });
    if (!Started) {
        throw std::runtime_error("the window manager did not start");
    }
}

TDesktop::~TDesktop() {
    FStandIn.reset();
    while (!FHosts.empty()) {
        FHosts.pop_back();
    }
    FBus.reset();
    if (FX != nullptr) {
        XCloseDisplay(X(FX));
    }
    FServer.reset();
}

void TDesktop::EndDisplay() {
    if (FX != nullptr) {
        XCloseDisplay(X(FX));
        FX = nullptr;
    }
    FServer.reset();
}

fs::path TDesktop::ConfigFile() const {
    return ConfigHome() / "Orvin Project" / "Tavelko" / "Config.xml";
}

std::vector<std::string> TDesktop::Environment() const {
    // The desktop's own display, bus and folders replace the machine's; the machine's desktop session, its
    // Wayland display and its session manager are not reached at all.
    const std::vector<std::pair<std::string, std::string>> Own{
        {"DISPLAY", FDisplayName},
        {"DBUS_SESSION_BUS_ADDRESS", FBusAddress},
        {"XDG_CONFIG_HOME", (FRoot / "config").string()},
        {"XDG_RUNTIME_DIR", (FRoot / "runtime").string()},
        {"QT_QPA_PLATFORM", "xcb"},
    };
    static const char* const Outside[] = {
        "XDG_CURRENT_DESKTOP=", "WAYLAND_DISPLAY=",     "SESSION_MANAGER=", "HYPRLAND_INSTANCE_SIGNATURE=",
        "LABWC_PID=",           "WAYFIRE_CONFIG_FILE=", "SWAYSOCK="};
    std::vector<std::string> Result;
    for (const std::string& Entry : ProcessEnvironment()) {
        bool Keep = true;
        for (const auto& [Name, Value] : Own) {
            Keep = Keep && !Entry.starts_with(Name + "=");
        }
        for (const char* Prefix : Outside) {
            Keep = Keep && !Entry.starts_with(Prefix);
        }
        if (Keep) {
            Result.push_back(Entry);
        }
    }
    for (const auto& [Name, Value] : Own) {
        Result.push_back(Name + "=" + Value);
    }
    return Result;
}

std::vector<std::string> TDesktop::Environment(const std::string& Lang) const {
    std::vector<std::string> Result;
    for (const std::string& Entry : Environment()) {
        if (!Entry.starts_with("LANG") && !Entry.starts_with("LC_") && !Entry.starts_with("LOCPATH=")) {
            Result.push_back(Entry);
        }
    }
    Result.push_back("LANG=" + Lang);
    Result.push_back("LOCPATH=" TAVELKO_TEST_LOCPATH);
    return Result;
}

TChild TDesktop::Start(const std::string& Program, const std::vector<std::string>& Args,
                       const std::string& ErrorFile) const {
    std::vector<std::string> Argv{Program};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    return TChild(Argv, Environment(), false, ErrorFile);
}

std::string TDesktop::Shell(const std::string& Command) const {
    return testsupport::CommandOutput("export DISPLAY=" + FDisplayName + " DBUS_SESSION_BUS_ADDRESS='" +
                                      FBusAddress + "'; " + Command);
}

std::optional<TWindowId> TDesktop::WaitForWindow(const std::string& Title,
                                                 std::chrono::milliseconds Timeout) {
    Display* D = X(FX);
    return PollFor(Timeout, [&]() -> std::optional<TWindowId> {
        XSync(D, False);
        for (Window W : Children(D, DefaultRootWindow(D))) {
            if (Viewable(D, W) && WindowTitle(D, W) == Title) {
                return W;
            }
        }
        return std::nullopt;
    });
}

bool TDesktop::WaitForNoWindow(const std::string& Title, std::chrono::milliseconds Timeout) {
    Display* D = X(FX);
    return PollFor(Timeout, [&] {
        XSync(D, False);
        for (Window W : Children(D, DefaultRootWindow(D))) {
            if (Viewable(D, W) && WindowTitle(D, W) == Title) {
                return false;
            }
        }
        return true;
    });
}

bool TDesktop::IsMapped(TWindowId Id) {
    XSync(X(FX), False);
    return Viewable(X(FX), Id);
}

std::vector<std::string> TDesktop::StatusNotifierItems() {
    const std::string Reply =
        Shell("gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path "
              "/StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get "
              "org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null");
    std::vector<std::string> Items;
    for (auto Open = Reply.find('\''); Open != std::string::npos; Open = Reply.find('\'', Open + 1)) {
        const auto Close = Reply.find('\'', Open + 1);
        if (Close == std::string::npos) {
            break;
        }
        Items.push_back(Reply.substr(Open + 1, Close - Open - 1));
        Open = Close;
    }
    return Items;
}

std::optional<TWindowId> TDesktop::WaitForClient(const std::string& Title,
                                                 std::chrono::milliseconds Timeout) {
    Display* D = X(FX);
    const Atom ClientList = XInternAtom(D, "_NET_CLIENT_LIST", False);
    return PollFor(Timeout, [&]() -> std::optional<TWindowId> {
        XSync(D, False);
        Atom Type = None;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        std::optional<TWindowId> Found;
        if (XGetWindowProperty(D, DefaultRootWindow(D), ClientList, 0, 1024, False, XA_WINDOW, &Type, &Format,
                               &Count, &After, &Data) == Success &&
            Data != nullptr) {
            const auto* Windows = reinterpret_cast<const unsigned long*>(Data);
            for (unsigned long I = 0; I < Count && !Found; ++I) {
                if (WindowTitle(D, Windows[I]) == Title) {
                    Found = Windows[I];
                }
            }
        }
        if (Data != nullptr) {
            XFree(Data);
        }
        return Found;
    });
}

int TDesktop::WmState(TWindowId Id) {
    Display* D = X(FX);
    const Atom State = XInternAtom(D, "WM_STATE", False);
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    int Result = 0;
    if (XGetWindowProperty(D, Id, State, 0, 2, False, State, &Type, &Format, &Count, &After, &Data) ==
            Success &&
        Data != nullptr && Count >= 1) {
        Result = static_cast<int>(*reinterpret_cast<const unsigned long*>(Data));
    }
    if (Data != nullptr) {
        XFree(Data);
    }
    return Result;
}

std::optional<TWindowId> TDesktop::WaitForTrayIcon(const std::string& Class,
                                                   std::chrono::milliseconds Timeout) {
    Display* D = X(FX);
    const Window Root = DefaultRootWindow(D);
    return PollFor(Timeout, [&]() -> std::optional<TWindowId> {
        XSync(D, False);
        std::vector<Window> Pending;
        for (Window Top : Children(D, Root)) {
            for (Window W : Children(D, Top)) {
                Pending.push_back(W);
            }
        }
        while (!Pending.empty()) {
            const Window W = Pending.back();
            Pending.pop_back();
            XClassHint Hint{};
            if (XGetClassHint(D, W, &Hint)) {
                // A window manager marks the program's own windows with WM_STATE, never the icon in a tray.
                const bool Match = Hint.res_class != nullptr && Class == Hint.res_class && WmState(W) == 0;
                XFree(Hint.res_name);
                XFree(Hint.res_class);
                if (Match && Viewable(D, W)) {
                    return W;
                }
            }
            for (Window Child : Children(D, W)) {
                Pending.push_back(Child);
            }
        }
        return std::nullopt;
    });
}

TRect TDesktop::Geometry(TWindowId Id) {
    Display* D = X(FX);
    XWindowAttributes A{};
    XGetWindowAttributes(D, Id, &A);
    int X0 = 0, Y0 = 0;
    ::Window Child = 0;
    XTranslateCoordinates(D, Id, DefaultRootWindow(D), 0, 0, &X0, &Y0, &Child);
    return {X0, Y0, A.width, A.height};
}

void TDesktop::Click(int X0, int Y0, int Button, int Count) {
    Shell("xdotool mousemove " + std::to_string(X0) + " " + std::to_string(Y0) + " click --repeat " +
          std::to_string(Count) + " --delay 60 " + std::to_string(Button));
}

void TDesktop::Key(TWindowId Id, const std::string& Keys) {
    Shell("xdotool windowfocus --sync " + std::to_string(Id) + " key --delay 40 " + Keys);
}

void TDesktop::RequestClose(TWindowId Id) {
    Display* D = X(FX);
    XEvent E{};
    E.xclient.type = ClientMessage;
    E.xclient.window = Id;
    E.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
    E.xclient.format = 32;
    E.xclient.data.l[0] = static_cast<long>(XInternAtom(D, "WM_DELETE_WINDOW", False));
    E.xclient.data.l[1] = CurrentTime;
    XSendEvent(D, Id, False, NoEventMask, &E);
    XFlush(D);
}

std::string TDesktop::PointerAcceleration() const {
    const std::string Q = Shell("xset q");
    const auto At = Q.find("acceleration:");
    if (At == std::string::npos) {
        return {};
    }
    const auto Start = Q.find_first_not_of(' ', At + 13);
    return Q.substr(Start, Q.find_first_of(" \n", Start) - Start);
}

void TDesktop::Screenshot(const fs::path& File) const {
    fs::create_directories(File.parent_path());
    Shell("import -window root '" + File.string() + "'");
}

namespace {

// The number after Key in a /proc status file, or 0.
long StatusField(const fs::path& File, const std::string& Key) {
    std::ifstream In(File);
    std::string Line;
    while (std::getline(In, Line)) {
        if (Line.rfind(Key, 0) == 0) {
            return std::stol(Line.substr(Key.size()));
        }
    }
    return 0;
}

} // namespace

long VoluntaryContextSwitches(int Pid) {
    long Sum = 0;
    std::error_code Gone;
    for (const auto& Task : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/task", Gone)) {
        Sum += StatusField(Task.path() / "status", "voluntary_ctxt_switches:");
    }
    return Sum;
}

long ResidentKiB(int Pid) {
    return StatusField("/proc/" + std::to_string(Pid) + "/status", "VmRSS:");
}

fs::path ScreenshotFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "screenshots";
}

} // namespace e2e
