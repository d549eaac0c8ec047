// The stores that keep the speed in the desktop's own files: KDE's rc files and LXQt's session.conf,
// in a scratch configuration folder, checked byte for byte as the desktop's programs would read them.

#include "os/posix/pointer/formats/KConfigText.h"
#include "os/posix/pointer/formats/QSettingsIni.h"
#include "os/posix/pointer/formats/QtLockFile.h"
#include "os/posix/pointer/stores/KdeX11PointerStore.h"
#include "os/posix/pointer/stores/LxqtPointerStore.h"
#include "rtl/Exceptions.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace os {
namespace {

namespace fs = std::filesystem;
using testsupport::FileBytes;

const std::vector<TPointerDevice> Devices = {
    {"Xvfb mouse", false},
    {"SynPS/2 Synaptics TouchPad", true},
};

TEST(LxqtPointerStoreTest, NamesEachTouchpadsKeyAsLxqtConfigInputDoes) {
    EXPECT_EQ(LxqtAccelKey("Xvfb mouse"), "Touchpad/Xvfb%20mouse/accelSpeed");
    EXPECT_EQ(LxqtAccelKey("SynPS/2 Synaptics TouchPad"),
              "Touchpad/SynPS%2F2%20Synaptics%20TouchPad/accelSpeed");
}

class FilePointerStoresTest : public testing::Test {
protected:
    void SetUp() override {
        Env.Set("XDG_CONFIG_HOME", (Folder.Path() / "config").string());
        Env.Set("HOME", Folder.Path().string());
        // No system-wide files but the test's own.
        Env.Set("XDG_CONFIG_DIRS", (Folder.Path() / "system").string());
        Env.Set("LXQT_SESSION_CONFIG", std::nullopt);
    }
    fs::path Config(const std::string& Leaf) const { return Folder.Path() / "config" / Leaf; }
    void Put(const fs::path& Path, const std::string& Bytes) const {
        fs::create_directories(Path.parent_path());
        std::ofstream(Path, std::ios::binary) << Bytes;
    }
    // Runs Call and gives the message of the rtl::EOSError it raises; empty when it raises none.
    template <typename TCall> static std::u16string ErrorOf(TCall Call) {
        try {
            Call();
        } catch (const rtl::EOSError& Error) {
            return Error.Message();
        }
        return {};
    }

    testsupport::TScratchFolder Folder;
    TScopedEnvironment Env;
};

TEST_F(FilePointerStoresTest, KdeKeepsMiceInKcminputrcAndTouchpadsPerDevice) {
    auto Store = CreateKdeX11PointerStore();
    EXPECT_FALSE(Store->AppliesToNewDevices()) << "a new touchpad has no group for Plasma to apply";
    EXPECT_EQ(Store->Read(Devices, TDeadline()), std::nullopt) << "no files";

    Put(Config("kcminputrc"), "# mine\n[Mouse]\ncursorTheme=breeze\nXLbInptPointerAcceleration=-0.2\n\n"
                              "[Keyboard]\nRepeatRate=25\n");
    EXPECT_EQ(Store->Read(Devices, TDeadline()), -0.2);
    Store->Write(0.7, Devices, TDeadline());
    EXPECT_EQ(FileBytes(Config("kcminputrc")),
              "# mine\n[Mouse]\ncursorTheme=breeze\nXLbInptPointerAcceleration=0.7\n\n"
              "[Keyboard]\nRepeatRate=25\n");
    EXPECT_EQ(FileBytes(Config("touchpadxlibinputrc")),
              "[SynPS/2 Synaptics TouchPad]\npointerAcceleration=0.7\n");
    EXPECT_EQ((fs::status(Config("touchpadxlibinputrc")).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write)
        << "a new file is the user's own, as KConfig makes it";
    EXPECT_FALSE(fs::exists(Config("kcminputrc.lock")));

    Store->Write(1.0 / 9, {}, TDeadline());
    EXPECT_NE(FileBytes(Config("kcminputrc")).find("XLbInptPointerAcceleration=0.1111111111111111\n"),
              std::string::npos)
        << "the shortest text that reads back the same, as Qt writes a double";

    // Without a mouse value, a touchpad's.
    Put(Config("kcminputrc"), "[Mouse]\nXLbInptPointerAcceleration=fast\n");
    Put(Config("touchpadxlibinputrc"), "[SynPS/2 Synaptics TouchPad]\npointerAcceleration=-0.4\n");
    EXPECT_EQ(Store->Read(Devices, TDeadline()), -0.4);
    EXPECT_EQ(Store->Read({Devices[0]}, TDeadline()), std::nullopt);
}

TEST_F(FilePointerStoresTest, KdeWritesThroughALinkAndRefusesAnImmutableFile) {
    Put(Folder.Path() / "dotfiles" / "kcminputrc", "[Mouse]\nXLbInptPointerAcceleration=0\n");
    fs::create_directories(Config(""));
    fs::create_symlink("../dotfiles/kcminputrc", Config("kcminputrc"));
    auto Store = CreateKdeX11PointerStore();
    Store->Write(0.5, {Devices[0]}, TDeadline());
    EXPECT_TRUE(fs::is_symlink(Config("kcminputrc")));
    EXPECT_EQ(FileBytes(Folder.Path() / "dotfiles" / "kcminputrc"),
              "[Mouse]\nXLbInptPointerAcceleration=0.5\n");

    // The system's kiosk file keeps it from the user.
    Put(Folder.Path() / "xdg" / "kcminputrc", "[Mouse]\nXLbInptPointerAcceleration[$i]=0\n");
    Env.Set("XDG_CONFIG_DIRS",
            "relative:" + (Folder.Path() / "none").string() + ":" + (Folder.Path() / "xdg").string());
    EXPECT_EQ(ErrorOf([&] { Store->Write(0.25, Devices, TDeadline()); }),
              u"マウスの速度を変更できませんでした (kcminputrc: " +
                  rtl::Utf8ToString((Folder.Path() / "xdg" / "kcminputrc").string()) +
                  u": marked immutable ([$i]))");
    EXPECT_EQ(FileBytes(Folder.Path() / "dotfiles" / "kcminputrc"),
              "[Mouse]\nXLbInptPointerAcceleration=0.5\n");
    Env.Set("XDG_CONFIG_DIRS", (Folder.Path() / "system").string());

    const std::string Immutable = "[Mouse][$i]\nXLbInptPointerAcceleration=0\n";
    Put(Config("touchpadxlibinputrc"), "[$i]\n");
    fs::remove(Config("kcminputrc"));
    Put(Config("kcminputrc"), Immutable);
    EXPECT_EQ(ErrorOf([&] { Store->Write(0.5, Devices, TDeadline()); }),
              u"マウスの速度を変更できませんでした (kcminputrc: " +
                  rtl::Utf8ToString(Config("kcminputrc").string()) + u": marked immutable ([$i]))");
    EXPECT_EQ(FileBytes(Config("kcminputrc")), Immutable);
}

// The desktop's own writer adds keys while the program applies, both through a dotfile manager's link:
// KConfig locks the file the link leads to and QSettings the link, and so does each store, so that every
// key of either survives.
TEST_F(FilePointerStoresTest, TheDesktopsOwnWriterBesideTheProgramLosesNothing) {
    constexpr int Keys = 60;
    struct TCase {
        const char* Name;
        std::string Leaf;
        std::function<std::unique_ptr<IPointerStore>()> Create;
        std::vector<std::string> Writer; // "%" stands for the file
        std::function<std::optional<std::string>(const std::string& Text, int Key)> Read;
    } Cases[] = {
        {"kwriteconfig5 and Plasma's store",
         "kcminputrc",
         CreateKdeX11PointerStore,
         {"sh", "-c",
          "for i in $(seq 1 " + std::to_string(Keys) +
              "); do " KWRITECONFIG5 " --file \"$0\" --group Test --key K$i $i || exit 1; done",
          "%"},
         [](const std::string& Text, int Key) {
             return kconfig::ReadEntry(Text, "Test", "K" + std::to_string(Key));
         }},
        {"QSettings and LXQt's store",
         "lxqt/session.conf",
         CreateLxqtPointerStore,
         {QSETTINGS_WRITER, "%", std::to_string(Keys)},
         [](const std::string& Text, int Key) {
             return qsettings::ReadValue(Text, "Test/K" + std::to_string(Key));
         }},
    };
    for (TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path Target = Folder.Path() / "dotfiles" / fs::path(C.Leaf).filename();
        Put(Target, "");
        fs::create_directories(Config(C.Leaf).parent_path());
        fs::create_symlink(fs::relative(Target, Config(C.Leaf).parent_path()), Config(C.Leaf));
        for (std::string& Argument : C.Writer)
            if (Argument == "%")
                Argument = Config(C.Leaf).string();

        auto Store = C.Create();
        testsupport::TChildProcess Writer(C.Writer);
        int Applies = 0;
        double Accel = 0;
        for (; (Writer.Running() && Applies < 40) || Applies < 10; ++Applies) {
            Accel = Applies % 2 == 0 ? 0.5 : -0.25;
            Store->Write(Accel, {Devices[0]}, TDeadline());
            // QLockFile waits for a held lock in growing steps; a user's applies leave it room.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(Writer.Wait(std::chrono::seconds(30)), 0);
        std::printf("%s: %d applies while %d keys were added\n", C.Name, Applies, Keys);
        EXPECT_TRUE(fs::is_symlink(Config(C.Leaf)));
        const std::string Text = FileBytes(Target);
        int Lost = 0;
        for (int Key = 1; Key <= Keys; ++Key)
            Lost += C.Read(Text, Key) != std::to_string(Key);
        EXPECT_EQ(Lost, 0) << Text;
        EXPECT_NEAR(Store->Read({Devices[0]}, TDeadline()).value_or(2), Accel, 1e-7);
    }
}

// A system folder that is a file, or whose kcminputrc is a folder or cannot be read, is passed over as
// KConfig passes it over; the folders after it still count.
TEST_F(FilePointerStoresTest, KdePassesOverSystemFoldersItCannotRead) {
    Put(Folder.Path() / "a-file", "");
    fs::create_directories(Folder.Path() / "folder" / "kcminputrc");
    Put(Folder.Path() / "closed" / "kcminputrc", "[Mouse][$i]\n");
    fs::permissions(Folder.Path() / "closed" / "kcminputrc", fs::perms::none);
    Put(Folder.Path() / "kiosk" / "kcminputrc", "[Mouse]\nXLbInptPointerAcceleration[$i]=0\n");
    const std::string Bad = (Folder.Path() / "a-file").string() + ":" + (Folder.Path() / "folder").string() +
                            (::geteuid() == 0 ? "" : ":" + (Folder.Path() / "closed").string());
    auto Store = CreateKdeX11PointerStore();

    Env.Set("XDG_CONFIG_DIRS", Bad);
    EXPECT_EQ(ErrorOf([&] { Store->Write(0.5, Devices, TDeadline()); }), u"");
    EXPECT_EQ(FileBytes(Config("kcminputrc")), "[Mouse]\nXLbInptPointerAcceleration=0.5\n");

    Env.Set("XDG_CONFIG_DIRS", Bad + ":" + (Folder.Path() / "kiosk").string());
    EXPECT_NE(ErrorOf([&] { Store->Write(0.25, Devices, TDeadline()); }).find(u"marked immutable"),
              std::u16string::npos);
    EXPECT_EQ(FileBytes(Config("kcminputrc")), "[Mouse]\nXLbInptPointerAcceleration=0.5\n");
}

TEST_F(FilePointerStoresTest, LxqtKeepsEachDeviceWhereLxqtConfigInputReadsIt) {
    auto Store = CreateLxqtPointerStore();
    EXPECT_FALSE(Store->AppliesToNewDevices());
    EXPECT_EQ(Store->Read(Devices, TDeadline()), std::nullopt) << "no file";

    Store->Write(0.7, Devices, TDeadline());
    EXPECT_EQ(FileBytes(Config("lxqt/session.conf")),
              "[Touchpad]\n"
              "Xvfb%2520mouse\\accelSpeed=@Variant(\\0\\0\\0\\x87?333)\n"
              "SynPS%252F2%2520Synaptics%2520TouchPad\\accelSpeed=@Variant(\\0\\0\\0\\x87?333)\n");
    EXPECT_FALSE(fs::exists(Config("lxqt/session.conf.lock")));
    EXPECT_NEAR(*Store->Read(Devices, TDeadline()), 0.7, 1e-7) << "a float's precision";

    Put(Config("lxqt/session.conf"),
        "[General]\n__userfile__=true\n\n[Touchpad]\n"
        "SynPS%252F2%2520Synaptics%2520TouchPad\\accelSpeed=@Variant(\\0\\0\\0\\x87\\xbf\\x33\\x33\\x33)\n"
        "SynPS%252F2%2520Synaptics%2520TouchPad\\tappingEnabled=1\n");
    EXPECT_NEAR(*Store->Read(Devices, TDeadline()), -0.7, 1e-7) << "a touchpad's, without a mouse's";
    Store->Write(-1, {Devices[0]}, TDeadline());
    EXPECT_EQ(
        FileBytes(Config("lxqt/session.conf")),
        "[General]\n__userfile__=true\n\n[Touchpad]\n"
        "SynPS%252F2%2520Synaptics%2520TouchPad\\accelSpeed=@Variant(\\0\\0\\0\\x87\\xbf\\x33\\x33\\x33)\n"
        "SynPS%252F2%2520Synaptics%2520TouchPad\\tappingEnabled=1\n"
        "Xvfb%2520mouse\\accelSpeed=@Variant(\\0\\0\\0\\x87\\xbf\\x80\\0\\0)\n");
    EXPECT_EQ(Store->Read(Devices, TDeadline()), -1.0) << "the mouse's first";

    // A session started with another configuration, as lxqt-session exports its name.
    Env.Set("LXQT_SESSION_CONFIG", "work");
    EXPECT_EQ(Store->Read(Devices, TDeadline()), std::nullopt);
    Store->Write(0.5, {Devices[0]}, TDeadline());
    EXPECT_EQ(FileBytes(Config("lxqt/work.conf")),
              "[Touchpad]\nXvfb%2520mouse\\accelSpeed=@Variant(\\0\\0\\0\\x87?\\0\\0\\0)\n");
    EXPECT_EQ(Store->Read(Devices, TDeadline()), 0.5);
    Env.Set("LXQT_SESSION_CONFIG", "");
    EXPECT_EQ(Store->Read(Devices, TDeadline()), -1.0) << "session.conf";

    // Lines that QSettings carries on, by a backslash before the line break or inside a quote: the entry is
    // added where Qt's own reader finds it.
    for (const std::string Before : {"[Touchpad]\nA\\path=C:\\\n[Mouse]\nx=1\n",
                                     "[Touchpad]\nA\\name=\"x\n[Mouse]\ny=1\"\n[Z]\nz=1\n"}) {
        SCOPED_TRACE(Before);
        Put(Config("lxqt/session.conf"), Before);
        Store->Write(0.5, {Devices[0]}, TDeadline());
        // Through the emulator where the writer is built for another architecture.
        std::string Command;
        for (const std::string& Arg :
             testsupport::EmulatedArgv({QSETTINGS_WRITER, "--get", Config("lxqt/session.conf").string(),
                                        LxqtAccelKey(Devices[0].Name)}))
            Command += "'" + Arg + "' ";
        EXPECT_EQ(testsupport::CommandOutput(Command), "0.5\n") << FileBytes(Config("lxqt/session.conf"));
    }

    // A line it would add would become part of a value left open: refused, naming the file.
    const std::string Open = "[Touchpad]\nother\\name=\"open\n";
    Put(Config("lxqt/session.conf"), Open);
    EXPECT_EQ(ErrorOf([&] { Store->Write(0.5, {Devices[0]}, TDeadline()); }),
              u"マウスの速度を変更できませんでした (lxqt/session.conf: " +
                  rtl::Utf8ToString(Config("lxqt/session.conf").string()) +
                  u": does not parse (a quote or a line left open at its end))");
    EXPECT_EQ(FileBytes(Config("lxqt/session.conf")), Open);
}

// A lock file as another program left it: its process id, program, host, machine and boot.
std::string LockText(long long Pid, const std::string& Program, const std::string& Machine = {},
                     const std::string& Boot = {}) {
    std::string Ours = TQtLockFile::Contents();
    std::vector<std::string> Lines;
    for (std::size_t Start = 0; Start < Ours.size();) {
        const auto End = Ours.find('\n', Start);
        Lines.push_back(Ours.substr(Start, End - Start));
        Start = End + 1;
    }
    return std::to_string(Pid) + "\n" + Program + "\n" + Lines[2] + "\n" +
           (Machine.empty() ? Lines[3] : Machine) + "\n" + (Boot.empty() ? Lines[4] : Boot) + "\n";
}

// A process id that no process has: a child's, once it is reaped.
long long GonePid() {
    const pid_t Child = ::fork();
    if (Child == 0)
        ::_exit(0);
    ::waitpid(Child, nullptr, 0);
    return Child;
}

TEST_F(FilePointerStoresTest, TheLockIsTakenAsQLockFileTakesIt) {
    const std::string Ours = TQtLockFile::Contents();
    const std::string Program =
        Ours.substr(Ours.find('\n') + 1, Ours.find('\n', Ours.find('\n') + 1) - Ours.find('\n') - 1);
    ASSERT_FALSE(Program.empty());
    struct TCase {
        const char* Name;
        std::string Lock;
        std::chrono::seconds Age;
        bool Taken;
    } Cases[] = {
        {"held by a running program", LockText(::getpid(), Program), std::chrono::seconds(0), false},
        {"held on another machine", LockText(GonePid(), Program, "0123456789abcdef0123456789abcdef"),
         std::chrono::seconds(0), false},
        {"its process gone", LockText(GonePid(), Program), std::chrono::seconds(0), true},
        {"its process id now another program's", LockText(::getpid(), "kwriteconfig5"),
         std::chrono::seconds(0), true},
        {"from before the last boot",
         LockText(::getpid(), Program, {}, "00000000-0000-0000-0000-000000000000"), std::chrono::seconds(0),
         true},
        {"older than 30 s", LockText(::getpid(), Program), std::chrono::seconds(31), true},
        {"30 s in the future", LockText(::getpid(), Program), std::chrono::seconds(-31), true},
        {"written by an older Qt, without machine and boot",
         std::to_string(GonePid()) + "\n" + Program + "\n\n", std::chrono::seconds(0), true},
    };
    const std::string Before = "[Mouse]\nXLbInptPointerAcceleration=0\n";
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Put(Config("kcminputrc"), Before);
        Put(Config("kcminputrc.lock"), C.Lock);
        const auto Stamp = std::chrono::system_clock::now() - C.Age;
        const timespec Times[2] = {{0, UTIME_OMIT}, {std::chrono::system_clock::to_time_t(Stamp), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Config("kcminputrc.lock").c_str(), Times, 0), 0);

        const auto Start = std::chrono::steady_clock::now();
        const std::u16string Error = ErrorOf(
            [] { CreateKdeX11PointerStore()->Write(0.5, {}, TDeadline(std::chrono::milliseconds(300))); });
        const auto Took = std::chrono::steady_clock::now() - Start;
        if (C.Taken) {
            EXPECT_EQ(Error, u"");
            EXPECT_EQ(FileBytes(Config("kcminputrc")), "[Mouse]\nXLbInptPointerAcceleration=0.5\n");
            EXPECT_FALSE(fs::exists(Config("kcminputrc.lock")));
        } else {
            EXPECT_NE(Error.find(u"held by another program"), std::u16string::npos)
                << rtl::StringToUtf8(Error);
            EXPECT_GE(Took, std::chrono::milliseconds(300));
            EXPECT_LT(Took, std::chrono::milliseconds(1500)) << "bounded by the deadline";
            EXPECT_EQ(FileBytes(Config("kcminputrc")), Before);
            EXPECT_EQ(FileBytes(Config("kcminputrc.lock")), C.Lock);
        }
        EXPECT_FALSE(fs::exists(Config("kcminputrc.lock.rmlock")));
        fs::remove(Config("kcminputrc.lock"));
    }
}

TEST_F(FilePointerStoresTest, OurLockFileReadsAsQLockFileWritesIt) {
    const std::string Ours = TQtLockFile::Contents();
    std::vector<std::string> Lines;
    for (std::size_t Start = 0; Start < Ours.size();) {
        const auto End = Ours.find('\n', Start);
        ASSERT_NE(End, std::string::npos) << "every line ends";
        Lines.push_back(Ours.substr(Start, End - Start));
        Start = End + 1;
    }
    ASSERT_EQ(Lines.size(), 5u);
    EXPECT_EQ(Lines[0], std::to_string(::getpid()));
    EXPECT_EQ(Lines[1], fs::read_symlink("/proc/self/exe").filename().string());
    EXPECT_EQ(Lines[3].size(), 32u) << "the machine id";
    EXPECT_EQ(Lines[4].size(), 36u) << "the boot id";
}

} // namespace
} // namespace os
