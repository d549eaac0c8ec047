// The stores of the Wayland compositors that keep the speed in a file of their own: labwc's rc.xml,
// Wayfire's wayfire.ini, COSMIC's input_* files, each in a scratch configuration folder, as a table of
// (file before, speed, file after). Each written file is read back as its compositor reads it: rc.xml by
// our XML parser, wayfire.ini by Wayfire's own configuration library with Wayfire's option metadata.

#include "os/posix/pointer/formats/CosmicRon.h"
#include "os/posix/pointer/stores/CosmicPointerStore.h"
#include "os/posix/pointer/stores/LabwcPointerStore.h"
#include "os/posix/pointer/stores/WayfirePointerStore.h"
#include "rtl/Exceptions.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"
#include "support/StandInProcess.h"
#include "xml/XMLDocument.h"

#include <wayfire/config/file.hpp>
#include <wayfire/util/log.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// wf-config keeps the parsed metadata documents for as long as the options it made from them live, and
// hands them to nobody to free: that is its design, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libxml2.so\n";
}

namespace os {
namespace {

namespace fs = std::filesystem;
using testsupport::FileBytes;

// One row: the file before (none: missing; Link: the file is a symbolic link to it), the acceleration
// written, and the file after; or, with Error, the part of the error box's text that says why, the file
// then unchanged.
struct TFileCase {
    const char* Name;
    std::optional<std::string> Before;
    double Accel;
    std::optional<std::string> After;
    std::u16string Error = {};
    bool Link = false;
};

class CompositorStoresTest : public testing::Test {
protected:
    void SetUp() override {
        Env.Set("XDG_CONFIG_HOME", (Folder.Path() / "config").string());
        Env.Set("HOME", Folder.Path().string());
        Env.Set("XDG_CONFIG_DIRS", (Folder.Path() / "system").string());
        Env.Set("WAYFIRE_CONFIG_FILE", std::nullopt);
        // Every number is written with '.' whatever the locale says; this one says ','.
        Env.Set("LOCPATH", TAVELKO_TEST_LOCPATH);
        ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
    fs::path Config(const std::string& Leaf) const { return Folder.Path() / "config" / Leaf; }
    static void Put(const fs::path& Path, const std::string& Bytes) {
        fs::create_directories(Path.parent_path());
        std::ofstream(Path, std::ios::binary) << Bytes;
    }
    // Puts the case's file at Path, behind a link where it asks for one; the file that holds the bytes.
    fs::path Arrange(const TFileCase& Case, const fs::path& Path) {
        fs::remove(Path);
        if (!Case.Before)
            return Path;
        if (!Case.Link) {
            Put(Path, *Case.Before);
            return Path;
        }
        const fs::path Target = Folder.Path() / "dotfiles" / Path.filename();
        Put(Target, *Case.Before);
        fs::create_directories(Path.parent_path());
        fs::create_symlink(Target, Path);
        return Target;
    }
    template <typename TCall> static std::u16string ErrorOf(TCall Call) {
        try {
            Call();
        } catch (const rtl::EOSError& Error) {
            return Error.Message();
        }
        return {};
    }
    // Writes Accel by Store into the case's file and checks the bytes after and the link kept.
    void Check(const TFileCase& Case, IPointerStore& Store, const fs::path& Path) {
        const fs::path Holder = Arrange(Case, Path);
        const std::u16string Error = ErrorOf([&] { Store.Write(Case.Accel, {}, TDeadline()); });
        if (!Case.Error.empty()) {
            EXPECT_NE(Error.find(Case.Error), std::u16string::npos) << rtl::StringToUtf8(Error);
            EXPECT_NE(Error.find(rtl::Utf8ToString(Holder.filename().string())), std::u16string::npos)
                << "the box names the file: " << rtl::StringToUtf8(Error);
            if (Case.Before)
                EXPECT_EQ(FileBytes(Holder), *Case.Before) << "a refused file stays as it was";
            else
                EXPECT_FALSE(fs::exists(Holder)) << "a refused file is not made";
            return;
        }
        EXPECT_EQ(rtl::StringToUtf8(Error), "");
        EXPECT_EQ(FileBytes(Holder), Case.After.value_or(""));
        if (Case.Link) {
            EXPECT_TRUE(fs::is_symlink(Path)) << "the link stays a link, its target replaced";
        }
    }

    testsupport::TScratchFolder Folder;
    TScopedEnvironment Env;
};

// --- labwc ---------------------------------------------------------------------------------------------

// labwc's process (tests/standins/LabwcStandIn.cpp), counting the SIGHUPs it gets.
class TLabwcStandIn {
public:
    explicit TLabwcStandIn(const fs::path& Folder)
        : FCount(Folder / "sighups"),
          FProcess(testsupport::NamedArgv({LABWC_STANDIN, FCount.string()}, "labwc", Folder)) {
        for (int I = 0; I < 500 && !fs::exists(FCount); ++I)
            ::usleep(10000);
    }
    int Pid() const { return FProcess.Pid(); }
    // The SIGHUPs counted, after waiting a little for Expected.
    int Count(int Expected) const {
        int N = -1;
        for (int I = 0; I < 100; ++I) {
            N = std::atoi(FileBytes(FCount).c_str());
            if (N == Expected)
                break;
            ::usleep(20000);
        }
        return N;
    }

private:
    fs::path FCount;
    TStandInProcess FProcess;
};

// The pointerSpeed values that our XML parser finds in the <device> blocks of rc.xml, category first.
std::vector<std::string> ParsedSpeeds(const std::string& Bytes) {
    std::vector<std::string> Speeds;
    const auto Document = xml::NewXMLDocument();
    Document->SetActive(true);
    Document->LoadFromBytes(Bytes);
    const auto Libinput = Document->DocumentElement()->ChildNodes().FindNode(u"libinput");
    if (!Libinput)
        return Speeds;
    for (int I = 0; I < Libinput->ChildNodes().Count(); ++I) {
        const auto Device = Libinput->ChildNodes().Get(I);
        if (Device->NodeType() != xml::TNodeType::ntElement)
            continue;
        std::string Speed = rtl::StringToUtf8(Device->GetAttribute(u"pointerSpeed"));
        if (const auto Element = Device->ChildNodes().FindNode(u"pointerSpeed"))
            Speed = rtl::StringToUtf8(Element->Text());
        Speeds.push_back(rtl::StringToUtf8(Device->GetAttribute(u"category")) + "=" + Speed);
    }
    return Speeds;
}

TEST_F(CompositorStoresTest, LabwcSetsPointerSpeedInTheUsersRcXmlAndKeepsEveryOtherByte) {
    const std::string Head = "<?xml version=\"1.0\"?>\n<!-- mine -->\n<labwc_config>\n"
                             "  <keyboard><keybind key=\"W-Return\"><action name=\"Execute\" "
                             "command=\"foot\"/></keybind></keyboard>\n";
    const TFileCase Cases[] = {
        {"element in the default block, comments kept",
         Head + "  <libinput>\n    <!-- speed -->\n    <device category=\"default\">\n"
                "      <pointerSpeed>0.2</pointerSpeed>\n      <accelProfile>flat</accelProfile>\n"
                "    </device>\n  </libinput>\n</labwc_config>\n",
         0.7,
         Head + "  <libinput>\n    <!-- speed -->\n    <device category=\"default\">\n"
                "      <pointerSpeed>0.7</pointerSpeed>\n      <accelProfile>flat</accelProfile>\n"
                "    </device>\n  </libinput>\n</labwc_config>\n"},
        {"attribute form, CRLF, no category",
         "<labwc_config>\r\n  <libinput>\r\n    <device pointerSpeed='-0.5' naturalScroll=\"yes\"/>\r\n"
         "  </libinput>\r\n</labwc_config>\r\n",
         0.7,
         "<labwc_config>\r\n  <libinput>\r\n    <device pointerSpeed='0.7' naturalScroll=\"yes\"/>\r\n"
         "  </libinput>\r\n</labwc_config>\r\n"},
        {"another device's block and a touchpad's set too, the touchscreen's not",
         "<labwc_config>\n  <libinput>\n    <device category=\"touch\"><pointerSpeed>0.1</pointerSpeed>"
         "</device>\n    <device category=\"Logitech G Pro\">\n      <pointerSpeed>-0.3</pointerSpeed>\n"
         "    </device>\n    <device category=\"touchpad\">\n      <tap>yes</tap>\n    </device>\n"
         "  </libinput>\n</labwc_config>",
         -1.0,
         "<labwc_config>\n  <libinput>\n    <device category=\"touch\"><pointerSpeed>0.1</pointerSpeed>"
         "</device>\n    <device category=\"Logitech G Pro\">\n      <pointerSpeed>-1</pointerSpeed>\n"
         "    </device>\n    <device category=\"touchpad\">\n      <tap>yes</tap>\n"
         "      <pointerSpeed>-1</pointerSpeed>\n    </device>\n  </libinput>\n</labwc_config>"},
        {"no <libinput>: added, indented as the lines around", Head + "</labwc_config>\n", 0.7,
         Head + "  <libinput>\n    <device category=\"default\">\n      <pointerSpeed>0.7</pointerSpeed>\n"
                "    </device>\n  </libinput>\n</labwc_config>\n"},
        {"through a link to its target",
         "<labwc_config><libinput><device><pointerSpeed>0</pointerSpeed></device></libinput></labwc_config>",
         0.7,
         "<labwc_config><libinput><device><pointerSpeed>0.7</pointerSpeed></device></libinput></"
         "labwc_config>",
         {},
         true},
        {"does not parse",
         "<labwc_config>\n  <libinput>\n    <device><pointerSpeed>0</device>\n</labwc_config>\n", 0.7,
         std::nullopt, u"line 3"},
        {"missing: never made, since it would hide the system's file", std::nullopt, 0.7, std::nullopt,
         u"がありません"},
    };
    Put(Folder.Path() / "system/labwc/rc.xml", "<labwc_config><keyboard/></labwc_config>");
    const TLabwcStandIn Labwc(Folder.Path());
    auto Store = CreateLabwcPointerStore(Labwc.Pid());
    int Signals = 0;
    for (const TFileCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Check(Case, *Store, Config("labwc/rc.xml"));
        if (Case.Error.empty()) {
            ++Signals;
            ASSERT_NO_THROW(ParsedSpeeds(*Case.After)) << "our XML parser reads it";
            for (const std::string& Speed : ParsedSpeeds(*Case.After))
                if (!Speed.starts_with("touch=")) {
                    EXPECT_TRUE(Speed.ends_with(Case.Accel == 0.7 ? "=0.7" : "=-1")) << Speed;
                }
            EXPECT_EQ(Store->Read({}, TDeadline()), Case.Accel) << "read back";
        } else if (Case.Before) {
            EXPECT_THROW(ParsedSpeeds(*Case.Before), rtl::Exception) << "our XML parser refuses it too";
        }
        EXPECT_EQ(Labwc.Count(Signals), Signals) << "one SIGHUP per write, none for a refusal";
    }
    EXPECT_FALSE(fs::exists(Config("labwc/rc.xml"))) << "the last case's file was not made";
}

TEST_F(CompositorStoresTest, LabwcsFileComesFromItsCommandLineAndOnlyItGetsTheSignal) {
    const std::string Text = "<labwc_config><libinput><device><pointerSpeed>0</pointerSpeed></device>"
                             "</libinput></labwc_config>";
    Put(Config("labwc/rc.xml"), Text);
    {
        // Not labwc (this test itself): its command line is not read and it gets no signal.
        auto Store = CreateLabwcPointerStore(static_cast<int>(::getpid()));
        EXPECT_EQ(LabwcConfigFile(static_cast<int>(::getpid())), Config("labwc/rc.xml").string());
        const std::u16string Error = ErrorOf([&] { Store->Write(0.7, {}, TDeadline()); });
        EXPECT_NE(Error.find(u"labwc"), std::u16string::npos) << "kept, applied at labwc's next reload";
        EXPECT_NE(FileBytes(Config("labwc/rc.xml")).find(">0.7<"), std::string::npos);
    }
    // labwc -C <folder>, a relative folder from labwc's own working folder.
    const fs::path Other = Folder.Path() / "elsewhere";
    Put(Other / "rc.xml", Text);
    const fs::path Count = Folder.Path() / "sighups";
    std::vector<std::string> Argv = testsupport::NamedArgv(
        {LABWC_STANDIN, Count.string(), "--merge-config", "-C", "elsewhere"}, "labwc", Folder.Path());
    const std::string Program = Argv[0];
    Argv[0] = "labwc";
    std::vector<char*> A;
    for (std::string& Argument : Argv)
        A.push_back(Argument.data());
    A.push_back(nullptr);
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        if (::chdir(Folder.Path().c_str()) == 0)
            ::execv(Program.c_str(), A.data());
        ::_exit(127);
    }
    for (int I = 0; I < 500 && !fs::exists(Count); ++I)
        ::usleep(10000);
    EXPECT_EQ(LabwcConfigFile(Pid), (Other / "rc.xml").string());
    auto Store = CreateLabwcPointerStore(Pid);
    EXPECT_EQ(ErrorOf([&] { Store->Write(0.7, {}, TDeadline()); }), u"");
    EXPECT_NE(FileBytes(Other / "rc.xml").find(">0.7<"), std::string::npos);
    for (int I = 0; I < 100 && std::atoi(FileBytes(Count).c_str()) != 1; ++I)
        ::usleep(20000);
    EXPECT_EQ(FileBytes(Count), "1\n") << "it got the signal";
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
}

// --- Wayfire -------------------------------------------------------------------------------------------

// The value Wayfire's own configuration library reads from the file at Path, with Wayfire's metadata, as a
// double; none where it does not take it for one.
std::optional<double> WayfireReads(const std::string& Path, const std::string& Option) {
    // Its warnings (a value it refuses) show; its notes on every metadata file read do not.
    wf::log::initialize_logging(std::cerr, wf::log::LOG_LEVEL_WARN, wf::log::LOG_COLOR_MODE_OFF);
    auto Config = wf::config::build_configuration({"/usr/share/wayfire/metadata"}, "/nonexistent", Path);
    const auto Value = Config.get_option<double>(Option);
    if (!Value)
        return std::nullopt;
    return Value->get_value();
}

TEST_F(CompositorStoresTest, WayfireSetsBothSpeedsInItsIniAndItsOwnLibraryReadsThem) {
    const TFileCase Cases[] = {
        {"values replaced, spacing and comments kept",
         "# mine\n[core]\nplugins = alpha \\\n  cube\n\n[input]\nxkb_layout = us\nmouse_cursor_speed=-0.2 # "
         "slow\n"
         "touchpad_cursor_speed = 0.1\n\n[output]\nmode = auto\n",
         0.7,
         "# mine\n[core]\nplugins = alpha \\\n  cube\n\n[input]\nxkb_layout = us\nmouse_cursor_speed=0.7 # "
         "slow\n"
         "touchpad_cursor_speed = 0.7\n\n[output]\nmode = auto\n"},
        {"a missing key added after the section's last option, CRLF",
         "[input]\r\nmouse_cursor_speed = 0\r\n\r\n[core]\r\nvwidth = 3\r\n", -1.0,
         "[input]\r\nmouse_cursor_speed = -1\r\ntouchpad_cursor_speed = -1\r\n\r\n[core]\r\nvwidth = 3\r\n"},
        {"a missing section added at the end", "[core]\nvwidth = 3", 0.7,
         "[core]\nvwidth = 3\n\n[input]\nmouse_cursor_speed = 0.7\ntouchpad_cursor_speed = 0.7\n"},
        {"another section's keys of the same name stay",
         "[input-device:Logitech G Pro]\nmouse_cursor_speed = -0.3\n[input]\nmouse_cursor_speed = 0\n", 0.7,
         "[input-device:Logitech G Pro]\nmouse_cursor_speed = -0.3\n[input]\nmouse_cursor_speed = 0.7\n"
         "touchpad_cursor_speed = 0.7\n"},
        {"missing: made", std::nullopt, 0.7,
         "[input]\nmouse_cursor_speed = 0.7\ntouchpad_cursor_speed = 0.7\n"},
        {"through a link to its target",
         "[input]\nmouse_cursor_speed = 0.5\n",
         0.7,
         "[input]\nmouse_cursor_speed = 0.7\ntouchpad_cursor_speed = 0.7\n",
         {},
         true},
        {"does not parse", "mouse_cursor_speed = 0.5\n[input]\n", 0.7, std::nullopt, u"line 1"},
    };
    auto Store = CreateWayfirePointerStore(Config("wayfire.ini").string());
    EXPECT_EQ(WayfireConfigFile(), Config("wayfire.ini").string());
    for (const TFileCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Check(Case, *Store, Config("wayfire.ini"));
        if (!Case.Error.empty())
            continue;
        EXPECT_EQ(WayfireReads(Config("wayfire.ini").string(), "input/mouse_cursor_speed"), Case.Accel);
        EXPECT_EQ(WayfireReads(Config("wayfire.ini").string(), "input/touchpad_cursor_speed"), Case.Accel);
        EXPECT_EQ(Store->Read({}, TDeadline()), Case.Accel);
    }
}

TEST_F(CompositorStoresTest, WayfireWritesUnderItsLockAndSaysWhenItWillNotReload) {
    const fs::path Path = Config("wayfire.ini");
    auto Store = CreateWayfirePointerStore(Path.string());
    Put(Path, "[input]\nmouse_cursor_speed = 0\n");
    {
        // Wayfire's library holds LOCK_EX while it rewrites the file: we wait, within the bound, then refuse.
        const int Fd = ::open(Path.c_str(), O_RDONLY);
        ASSERT_EQ(::flock(Fd, LOCK_EX), 0);
        const auto Begin = std::chrono::steady_clock::now();
        EXPECT_NE(ErrorOf([&] { Store->Write(0.7, {}, TDeadline(std::chrono::milliseconds(300))); }), u"");
        EXPECT_LT(std::chrono::steady_clock::now() - Begin, std::chrono::seconds(2));
        EXPECT_EQ(FileBytes(Path), "[input]\nmouse_cursor_speed = 0\n");
        ::close(Fd);
    }
    Put(Path, "[workarounds]\nauto_reload_config = false\n[input]\nmouse_cursor_speed = 0\n");
    const std::u16string Error = ErrorOf([&] { Store->Write(0.7, {}, TDeadline()); });
    EXPECT_NE(Error.find(u"Wayfire"), std::u16string::npos) << rtl::StringToUtf8(Error);
    EXPECT_EQ(WayfireReads(Path.string(), "input/mouse_cursor_speed"), 0.7) << "kept all the same";
}

TEST_F(CompositorStoresTest, WayfiresFileIsTheOneItExportsElseTheVendoredElseTheClassicOne) {
    EXPECT_EQ(WayfireConfigFile(), Config("wayfire.ini").string());
    Put(Config("wayfire/wayfire.ini"), "");
    EXPECT_EQ(WayfireConfigFile(), Config("wayfire/wayfire.ini").string()) << "Wayfire 0.10";
    Env.Set("WAYFIRE_CONFIG_FILE", "/somewhere/w.ini");
    EXPECT_EQ(WayfireConfigFile(), "/somewhere/w.ini");
}

// --- COSMIC --------------------------------------------------------------------------------------------

const std::string kPrinted =
    "(\n    state: Enabled,\n    acceleration: Some((\n        profile: Some(Flat),\n"
    "        speed: -0.3,\n    )),\n    left_handed: Some(false),\n)";

TEST_F(CompositorStoresTest, CosmicSetsTheSpeedInInputDefaultKeepingEveryOtherByte) {
    const TFileCase Cases[] = {
        {"as cosmic-config prints it; the profile stays", kPrinted, 0.7,
         "(\n    state: Enabled,\n    acceleration: Some((\n        profile: Some(Flat),\n"
         "        speed: 0.7,\n    )),\n    left_handed: Some(false),\n)"},
        {"no acceleration: added after state, profile None",
         "// mine\r\n(\r\n    state: Enabled,\r\n    left_handed: Some(true), /* keep */\r\n)\r\n", 0.0,
         "// mine\r\n(\r\n    state: Enabled,\r\n    acceleration: Some((\r\n        profile: None,\r\n"
         "        speed: 0.0,\r\n    )),\r\n    left_handed: Some(true), /* keep */\r\n)\r\n"},
        {"acceleration None, on one line", "(state: Disabled, acceleration: None)", -1.0,
         "(state: Disabled, acceleration: Some((profile: None, speed: -1.0)))"},
        {"missing: cosmic-comp's default, with the speed", std::nullopt, 0.7,
         "(\n    state: Enabled,\n    acceleration: Some((\n        profile: None,\n        speed: 0.7,\n"
         "    )),\n)"},
        {"through a link to its target",
         kPrinted,
         0.7,
         "(\n    state: Enabled,\n    acceleration: Some((\n        profile: Some(Flat),\n"
         "        speed: 0.7,\n    )),\n    left_handed: Some(false),\n)",
         {},
         true},
        {"without state it does not parse", "(\n    left_handed: Some(true),\n)", 0.7, std::nullopt,
         u"without state"},
        {"does not parse", "(\n    state: Enabled,\n    acceleration: Some((\n)", 0.7, std::nullopt, u"line"},
    };
    auto Store = CreateCosmicPointerStore(CosmicCompFolder());
    const fs::path Folder = Config("cosmic/com.system76.CosmicComp/v1");
    EXPECT_EQ(CosmicCompFolder(), Folder.string());
    for (const TFileCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        fs::remove(Folder / "input_touchpad");
        Check(Case, *Store, Folder / "input_default");
        if (!Case.Error.empty()) {
            EXPECT_FALSE(fs::exists(Folder / "input_touchpad")) << "a refusal changes no file";
            continue;
        }
        EXPECT_EQ(Store->Read({}, TDeadline()), Case.Accel);
        for (const auto& Entry : fs::directory_iterator(Folder))
            EXPECT_FALSE(Entry.path().filename().string().starts_with(".atomicwrite"))
                << "no temporary file left";
    }
}

// cosmic-comp's touchpad default comes whole where the file is missing: a partial one would lose tap to
// click. Device entries that set their own acceleration get the speed; the others follow the defaults.
TEST_F(CompositorStoresTest, CosmicWritesTheTouchpadsWholeDefaultAndEachDevicesOwnAcceleration) {
    const fs::path Folder = Config("cosmic/com.system76.CosmicComp/v1");
    Put(Folder / "input_devices",
        "{\n    // my mouse\n    \"Logitech G Pro\": (\n        state: Enabled,\n        acceleration: "
        "Some((\n"
        "            profile: Some(Flat),\n            speed: -0.3,\n        )),\n    ),\n"
        "    \"ELAN Touchscreen\": (\n        state: Disabled,\n    ),\n}");
    auto Store = CreateCosmicPointerStore(Folder.string());
    // cosmic-config's watcher passes over ".atomicwrite*"; every other name it takes for a changed key.
    const int Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(Watch, Folder.c_str(), IN_ALL_EVENTS), 0);
    Store->Write(0.7, {}, TDeadline());
    std::set<std::string> Seen;
    alignas(inotify_event) char Buffer[8192];
    for (ssize_t N; (N = ::read(Watch, Buffer, sizeof Buffer)) > 0;)
        for (char* P = Buffer; P < Buffer + N;) {
            const auto* Event = reinterpret_cast<const inotify_event*>(P);
            if (Event->len > 0 && !std::string(Event->name).starts_with(".atomicwrite")) {
                Seen.insert(Event->name);
            }
            P += sizeof(inotify_event) + Event->len;
        }
    ::close(Watch);
    EXPECT_EQ(Seen, (std::set<std::string>{"input_default", "input_touchpad", "input_devices"}));

    EXPECT_EQ(
        FileBytes(Folder / "input_touchpad"),
        "(\n    state: Enabled,\n    acceleration: Some((\n        profile: None,\n        speed: 0.7,\n"
        "    )),\n    click_method: Some(Clickfinger),\n    disable_while_typing: Some(true),\n"
        "    tap_config: Some((\n        enabled: true,\n        button_map: Some(LeftRightMiddle),\n"
        "        drag: true,\n        drag_lock: false,\n    )),\n)");
    EXPECT_EQ(FileBytes(Folder / "input_devices"),
              "{\n    // my mouse\n    \"Logitech G Pro\": (\n        state: Enabled,\n        acceleration: "
              "Some((\n"
              "            profile: Some(Flat),\n            speed: 0.7,\n        )),\n    ),\n"
              "    \"ELAN Touchscreen\": (\n        state: Disabled,\n    ),\n}");

    // One file that does not parse: refused, naming it, and no file changes.
    const std::string Default = FileBytes(Folder / "input_default");
    Put(Folder / "input_devices", "{ \"x\": (state: Enabled, acceleration: Some((speed: 0.1))) }");
    const std::u16string Error = ErrorOf([&] { Store->Write(-1.0, {}, TDeadline()); });
    EXPECT_NE(Error.find(u"input_devices"), std::u16string::npos) << rtl::StringToUtf8(Error);
    EXPECT_EQ(FileBytes(Folder / "input_default"), Default);
}

TEST(CosmicRonTest, SpeedsAreWrittenAsRonWritesAnF64UnderEveryLocale) {
    EXPECT_EQ(cosmicron::NumberText(0.0), "0.0");
    EXPECT_EQ(cosmicron::NumberText(-1.0), "-1.0");
    EXPECT_EQ(cosmicron::NumberText(0.7), "0.7");
    EXPECT_EQ(cosmicron::NumberText(-1.0 / 3), "-0.3333333333333333");
}

} // namespace
} // namespace os
