#include "os/posix/pointer/devices/HyprlandMouseSpeed.h"
#include "rtl/Exceptions.h"
#include "support/ScopedEnvironment.h"
#include "support/StandInProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <fstream>

namespace os {
namespace {

// Hyprland's request socket in a test folder (tests/standins/HyprlandStandIn.cpp); its log holds every
// request it received, one a line.
class HyprlandMouseSpeedTest : public testing::Test {
protected:
    void Start(const std::vector<std::string>& Mode = {}) {
        std::vector<std::string> Argv{HYPRLAND_STANDIN, Socket().string(), Log().string()};
        Argv.insert(Argv.end(), Mode.begin(), Mode.end());
        Hyprland.emplace(Argv);
        ASSERT_TRUE(WaitForSocket(Socket()));
    }
    std::filesystem::path Socket() const { return Folder.Path() / ".socket.sock"; }
    std::filesystem::path Log() const { return Folder.Path() / "requests"; }
    std::vector<std::string> Requests() const {
        std::ifstream In(Log());
        std::vector<std::string> Lines;
        for (std::string Line; std::getline(In, Line);)
            Lines.push_back(Line);
        return Lines;
    }

    TTestFolder Folder;
    std::optional<TStandInProcess> Hyprland;
};

// keyword where the configuration is hyprlang's; eval where Hyprland refuses keyword (a Lua configuration)
// or no longer knows it, asked once and then used from the start. The value has '.' under a locale whose
// decimal point is ','.
TEST_F(HyprlandMouseSpeedTest, TheSpeedGoesByKeywordOrByEvalWhereKeywordIsRefusedAndIsReadBack) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Mode;
        std::vector<std::string> Expected;
    } Cases[] = {
        {"hyprlang", {}, {"keyword input:sensitivity 0.7", "keyword input:sensitivity -1"}},
        {"Lua",
         {"--lua"},
         {"keyword input:sensitivity 0.7", "eval hl.config({input={sensitivity=0.7}})",
          "eval hl.config({input={sensitivity=-1}})"}},
        {"without keyword",
         {"--no-keyword"},
         {"keyword input:sensitivity 0.7", "eval hl.config({input={sensitivity=0.7}})",
          "eval hl.config({input={sensitivity=-1}})"}},
    };
    TScopedEnvironment Env;
    Env.Set("LOCPATH", TAVELKO_TEST_LOCPATH);
    const char* Old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string Saved = Old != nullptr ? Old : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::filesystem::remove(Log());
        Start(C.Mode);
        auto Speed = CreateHyprlandMouseSpeed(Socket().string());
        EXPECT_EQ(Speed->GetSpeed(), 10) << "Hyprland's default 0";
        Speed->SetSpeed(17);
        EXPECT_EQ(Speed->GetSpeed(), 17);
        Speed->SetSpeed(1);
        EXPECT_EQ(Speed->GetSpeed(), 1);
        std::vector<std::string> Sets;
        for (const std::string& R : Requests())
            if (!R.empty() && !R.starts_with("j/getoption")) // empty: the test's own probe of the socket
                Sets.push_back(R);
        EXPECT_EQ(Sets, C.Expected);
        Hyprland.reset();
    }
    std::setlocale(LC_NUMERIC, Saved.c_str());
}

TEST_F(HyprlandMouseSpeedTest, AHyprlandThatNeverAnswersHoldsNoCallBeyondTheBound) {
    Start({"--mute"});
    auto Speed = CreateHyprlandMouseSpeed(Socket().string());
    const auto Took = [](auto Call) {
        const auto Begin = std::chrono::steady_clock::now();
        Call();
        return std::chrono::steady_clock::now() - Begin;
    };
    constexpr auto Bound = std::chrono::milliseconds(3000);
    std::optional<std::int32_t> Read = 1;
    EXPECT_LT(Took([&] { Read = Speed->GetSpeed(); }), Bound);
    EXPECT_EQ(Read, std::nullopt);
    EXPECT_LT(Took([&] {
                  try {
                      Speed->SetSpeed(12);
                      ADD_FAILURE() << "an apply without an answer passed as done";
                  } catch (const rtl::EOSError& Error) {
                      EXPECT_EQ(Error.Message(),
                                u"マウスの速度を変更できませんでした (Hyprland: no answer in time)");
                  }
              }),
              Bound);
}

TEST_F(HyprlandMouseSpeedTest, AHyprlandThatIsGoneMakesApplyingRaise) {
    Start();
    Hyprland->Kill();
    Hyprland.reset();
    auto Speed = CreateHyprlandMouseSpeed(Socket().string());
    EXPECT_THROW(Speed->SetSpeed(12), rtl::EOSError) << "its socket left behind";
    EXPECT_EQ(Speed->GetSpeed(), std::nullopt);
}

TEST(HyprlandSocketPathTest, TheRuntimeFolderWhereItHasHyprlandsFolderElseTmp) {
    TTestFolder Folder;
    TScopedEnvironment Env;
    Env.Set("XDG_RUNTIME_DIR", Folder.Path().string());
    EXPECT_EQ(HyprlandSocketPath("abc"), "/tmp/hypr/abc/.socket.sock") << "before 0.40";
    std::filesystem::create_directory(Folder.Path() / "hypr");
    EXPECT_EQ(HyprlandSocketPath("abc"), (Folder.Path() / "hypr/abc/.socket.sock").string());
}

} // namespace
} // namespace os
