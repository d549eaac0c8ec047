// The real program as a native Wayland client of a real sway, headless. sway refuses to run as root, so the
// compositor, a private session bus and the program run as a scratch user of their own; keys come through
// the compositor's virtual-keyboard protocol (wtype), pictures through its screen copy (grim).

#include "Desktop.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/Polling.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = TAVELKO_PROGRAM;
const char* const kUser = "tavelko-e2e";

template <class F> bool Within(std::chrono::milliseconds Timeout, F Probe) {
    return testsupport::PollFor(Timeout, [&]() -> bool { return Probe(); });
}

// A headless sway with a session bus, both as the scratch user, in a folder of their own.
class TSwaySession {
public:
    TSwaySession() {
        if (getpwnam(kUser) == nullptr) {
            // Two tests may make it at once: the one that loses finds it made.
            TChild({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kUser},
                   Environment(), true)
                .Wait(30s);
        }
        const passwd* User = getpwnam(kUser);
        if (User == nullptr) {
            throw std::runtime_error("no scratch user");
        }
        std::string Template = (fs::temp_directory_path() / "tavelko-wayland-XXXXXX").string();
        if (mkdtemp(Template.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        FRoot = Template;
        chmod(FRoot.c_str(), 0755);
        for (const char* Sub : {"run", "config"}) {
            fs::create_directories(FRoot / Sub);
            if (chown((FRoot / Sub).c_str(), User->pw_uid, User->pw_gid) != 0) {
                throw std::runtime_error("cannot give the scratch user its folders");
            }
        }
        chmod((FRoot / "run").c_str(), 0700);
        std::ofstream(FRoot / "sway.config") << "output HEADLESS-1 resolution 1280x1024\nxwayland disable\n";

        FSway.emplace(AsUser({"sway", "--config", (FRoot / "sway.config").string()},
                             {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}),
                      Environment(), true);
        if (!Within(10s, [&] { return fs::exists(Run() / "wayland-1") && !SwaySocket().empty(); })) {
            throw std::runtime_error("sway did not start");
        }
        FBus.emplace(AsUser({"dbus-daemon", "--session", "--nofork", "--nosyslog",
                             "--address=unix:path=" + (Run() / "bus").string()},
                            {}),
                     Environment(), true);
        if (!Within(10s, [&] { return fs::exists(Run() / "bus"); })) {
            throw std::runtime_error("the session bus did not start");
        }
    }
    ~TSwaySession() {
        FBus.reset();
        FSway.reset();
        std::error_code Ignored;
        fs::remove_all(FRoot, Ignored);
    }
    TSwaySession(const TSwaySession&) = delete;
    TSwaySession& operator=(const TSwaySession&) = delete;

    fs::path ConfigFile() const { return FRoot / "config" / "Orvin Project" / "Tavelko" / "Config.xml"; }
    // A folder where the scratch user's programs may write.
    fs::path Scratch() const { return FRoot / "config"; }
    // Writes Config.xml as the scratch user's.
    void WriteConfig(const std::string& Text) const {
        const passwd* User = getpwnam(kUser);
        fs::path Folder = FRoot / "config";
        for (const char* Sub : {"Orvin Project", "Tavelko"}) {
            Folder /= Sub;
            fs::create_directory(Folder);
            EXPECT_EQ(chown(Folder.c_str(), User->pw_uid, User->pw_gid), 0);
        }
        std::ofstream(ConfigFile(), std::ios::binary) << Text;
        EXPECT_EQ(chown(ConfigFile().c_str(), User->pw_uid, User->pw_gid), 0);
    }
    // Starts the program as a Wayland client of this session; its process id goes to the file Pid.
    TChild StartProgram(const fs::path& Pid) const {
        return TChild(AsUser({"sh", "-c", "echo $$ >'" + Pid.string() + "'; exec '" + kProgram + "'"},
                             {"QT_QPA_PLATFORM=wayland", "XDG_CURRENT_DESKTOP=sway",
                              "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (Run() / "bus").string()}),
                      Environment());
    }
    // Runs a client program of the session (swaymsg, wtype, grim) to its end; its output.
    std::string Client(const std::string& Command) const {
        std::string Line;
        for (const std::string& A : AsUser({"sh", "-c", Command}, {})) {
            Line += "'" + A + "' ";
        }
        return testsupport::CommandOutput(Line + "2>/dev/null");
    }
    // Ends the compositor, as a logout does.
    void EndCompositor() {
        Client("swaymsg exit");
        FSway->Wait(10s);
    }

private:
    fs::path Run() const { return FRoot / "run"; }
    std::string SwaySocket() const {
        for (const auto& Entry : fs::directory_iterator(Run())) {
            if (Entry.path().filename().string().starts_with("sway-ipc.")) {
                return Entry.path().string();
            }
        }
        return {};
    }
    // Argv run as the scratch user in this session's environment, with Extra added.
    std::vector<std::string> AsUser(const std::vector<std::string>& Argv,
                                    const std::vector<std::string>& Extra) const {
        std::vector<std::string> Result{"runuser",
                                        "-u",
                                        kUser,
                                        "--",
                                        "env",
                                        "-i",
                                        "PATH=/usr/bin:/bin",
                                        "HOME=" + FRoot.string(),
                                        "XDG_RUNTIME_DIR=" + Run().string(),
                                        "XDG_CONFIG_HOME=" + (FRoot / "config").string(),
                                        "WAYLAND_DISPLAY=wayland-1"};
        if (const std::string Socket = SwaySocket(); !Socket.empty()) {
            Result.push_back("SWAYSOCK=" + Socket);
        }
        const std::vector<std::string> Run = testsupport::TestRunEntry();
        Result.insert(Result.end(), Run.begin(), Run.end());
        Result.insert(Result.end(), Extra.begin(), Extra.end());
        Result.insert(Result.end(), Argv.begin(), Argv.end());
        return Result;
    }
    static std::vector<std::string> Environment() {
        std::vector<std::string> Result = testsupport::TestRunEntry();
        Result.push_back("PATH=/usr/sbin:/usr/bin:/sbin:/bin");
        return Result;
    }

    fs::path FRoot;
    std::optional<TChild> FSway;
    std::optional<TChild> FBus;
};

// At a Wayland logout the compositor ends, and the session's processes get SIGTERM about then, often
// after the compositor has gone: the program dies with its display connection before any close query.
// "設定１" saved the preset when it was pressed.
TEST(WaylandTest, APresetSetBeforeTheCompositorGoesIsKept) {
    TSwaySession Session;
    Session.WriteConfig("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set><Set1 Type=\"9\">3</Set1>"
                        "<Set2 Type=\"9\">35</Set2></Set></root>");
    const fs::path Pid = Session.Scratch() / "program.pid";
    TChild App = Session.StartProgram(Pid);
    ASSERT_TRUE(Within(20s, [&] {
        return Session.Client("swaymsg -t get_tree").find("\"app_id\": \"org.orvinproject.Tavelko\"") !=
               std::string::npos;
    })) << "the window shows";
    // The selected speed has the keyboard; three steps along to "設定１". sway has no speed to read
    // without a pointer device: the selection is the fallback, 10.
    Session.Client("wtype -s 1000 -k Tab -s 300 -k Tab -s 300 -k Tab -s 300 -k space -s 300");
    const std::string Saved =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><Set><Set1 Type=\"9\">10</Set1>"
        "<Set2 Type=\"9\">35</Set2></Set></root>\n";
    const bool SavedAtOnce =
        Within(5s, [&] { return testsupport::FileBytes(Session.ConfigFile()) == Saved; });
    const fs::path Shot = ScreenshotFolder() / "wayland-preset.png";
    fs::create_directories(Shot.parent_path());
    Session.Client("grim '" + (Session.Scratch() / "shot.png").string() + "'");
    fs::copy_file(Session.Scratch() / "shot.png", Shot, fs::copy_options::overwrite_existing);
    std::printf("screenshot: %s\n", Shot.c_str());
    EXPECT_TRUE(SavedAtOnce) << testsupport::FileBytes(Session.ConfigFile());

    Session.EndCompositor();
    std::this_thread::sleep_for(2s);
    if (App.Running()) {
        kill(std::stoi(testsupport::FileBytes(Pid)), SIGTERM);
    }
    EXPECT_TRUE(App.Wait(10s)) << "the program has ended";
    EXPECT_EQ(testsupport::FileBytes(Session.ConfigFile()), Saved);
}

} // namespace
} // namespace e2e
