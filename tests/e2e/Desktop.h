#pragma once
// A private virtual desktop for driving the real program: an Xvfb server, a private session bus, tray hosts
// (an XEmbed tray, XFCE's panel, a stand-in StatusNotifierWatcher), a window manager, private XDG folders,
// child processes, window lookup and synthetic input.

#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/ScratchFolder.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using TWindowId = unsigned long;

// A started process; terminated and reaped when dropped while still running (tests/support).
using TChild = testsupport::TChildProcess;

struct TRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class TDesktop {
public:
    // Starts Xvfb on a free display of Width x Height and a session bus of its own with nothing on it and,
    // with Tray, an XEmbed tray host along the top edge.
    explicit TDesktop(bool Tray = true, int Width = 1280, int Height = 1024);
    ~TDesktop();
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    const std::string& DisplayName() const { return FDisplayName; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The private XDG_CONFIG_HOME and the program's Config.xml below it.
    std::filesystem::path ConfigHome() const { return FRoot / "config"; }
    std::filesystem::path ConfigFile() const;
    // The environment for programs on this desktop: the process's own, with DISPLAY, the private session
    // bus and the private XDG folders, and with no desktop session to reach.
    std::vector<std::string> Environment() const;
    // That environment in a session of the language Lang ("en_US.UTF-8"), none of the test's own: LANG
    // alone, the locales from the build's test-locales (LOCPATH).
    std::vector<std::string> Environment(const std::string& Lang) const;

    // Tray hosts and a window manager, started while the desktop runs and stopped with it.
    // trayer, an XEmbed tray along the top edge.
    void StartTrayer();
    // Our stand-in StatusNotifierWatcher, the program at Path, with a registered host or, without Host,
    // alone; Options go to its command line.
    void StartStatusNotifierHost(const std::string& Path, bool Host = true,
                                 const std::vector<std::string>& Options = {});
    void StopStatusNotifierHost() { FStandIn.reset(); }
    // XFCE's panel along the top edge, holding nothing but one plugin: its Status Tray ("systray") or its
    // task bar ("tasklist").
    void StartXfcePanel(const std::string& Plugin = "systray");
    // openbox, a window manager that lists clients (_NET_CLIENT_LIST) and marks them with WM_STATE.
    void StartWindowManager();

    // ErrorFile, when given, receives the program's error output.
    TChild Start(const std::string& Program, const std::vector<std::string>& Args = {},
                 const std::string& ErrorFile = {}) const;
    // Runs a shell command on this desktop and its session bus and returns its standard output.
    std::string Shell(const std::string& Command) const;
    // The items registered with the watcher on the bus, as "bus name/object path".
    std::vector<std::string> StatusNotifierItems();

    // The first mapped top-level window whose title is Title, waiting up to Timeout.
    std::optional<TWindowId> WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout = 10s);
    // Whether no top-level window titled Title is mapped, waiting up to Timeout for that.
    bool WaitForNoWindow(const std::string& Title, std::chrono::milliseconds Timeout = 5s);
    bool IsMapped(TWindowId Id);
    // The client window titled Title that the window manager lists, waiting up to Timeout.
    std::optional<TWindowId> WaitForClient(const std::string& Title, std::chrono::milliseconds Timeout = 10s);
    // The window's WM_STATE as the window manager set it: 1 normal, 3 iconic, 0 withdrawn or none.
    int WmState(TWindowId Id);
    // The mapped icon that the tray host embeds for a program of class Class.
    std::optional<TWindowId> WaitForTrayIcon(const std::string& Class,
                                             std::chrono::milliseconds Timeout = 10s);
    // Position on the screen and size of a window.
    TRect Geometry(TWindowId Id);

    // Synthetic input through the XTEST extension.
    void Click(int X, int Y, int Button = 1, int Count = 1);
    void Key(TWindowId Id, const std::string& Keys);
    // Asks a window to close as a window manager's close box or Alt+F4 does (WM_DELETE_WINDOW).
    void RequestClose(TWindowId Id);

    // Ends the X server and what runs on it, as at the end of a session whose display goes before its
    // programs are told to end. Nothing that needs the display works afterwards.
    void EndDisplay();

    // The X core pointer acceleration as "numerator/denominator".
    std::string PointerAcceleration() const;
    void Screenshot(const std::filesystem::path& File) const;

private:
    void WaitForTrayHost();

    testsupport::TScratchFolder FScratch{"tavelko-e2e"};
    std::filesystem::path FRoot = FScratch.Path();
    void* FX = nullptr; // the Xlib connection
    std::string FDisplayName;
    int FWidth;
    int FHeight;
    std::string FBusAddress;
    std::optional<TChild> FServer;
    std::optional<testsupport::TPrivateBus> FBus;
    std::vector<TChild> FHosts;
    std::optional<TChild> FStandIn;
};

// The voluntary context switches of all threads of process Pid so far: how often it has woken up after
// waiting.
long VoluntaryContextSwitches(int Pid);
// The resident memory of process Pid in KiB.
long ResidentKiB(int Pid);

// Where screenshots of a test run go: build/e2e-screenshots next to the test program.
std::filesystem::path ScreenshotFolder();

} // namespace e2e
