#include "os/posix/pointer/devices/SwayMouseSpeed.h"
#include "rtl/Exceptions.h"
#include "support/StandInProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace os {
namespace {

const std::string kCommand = "input type:pointer pointer_accel ";
const std::string kTouchpadCommand = "input type:touchpad pointer_accel ";

// A sway-like compositor on a socket in a test folder. It lists a keyboard and a touchpad (0.4) before two
// mice (-0.3), so reading must pick the first mouse; its log holds every command it received.
class SwayMouseSpeedTest : public testing::Test {
protected:
    void Start(const std::vector<std::string>& Mode = {}) {
        std::vector<std::string> Argv{SWAY_STANDIN, Socket().string(), Log().string()};
        Argv.insert(Argv.end(), Mode.begin(), Mode.end());
        Sway.emplace(Argv);
        ASSERT_TRUE(WaitForSocket(Socket()));
    }
    std::filesystem::path Socket() const { return Folder.Path() / "sway-ipc.sock"; }
    std::filesystem::path Log() const { return Folder.Path() / "commands"; }
    std::vector<std::string> Commands() const {
        std::ifstream In(Log());
        std::vector<std::string> Lines;
        for (std::string Line; std::getline(In, Line);)
            Lines.push_back(Line);
        return Lines;
    }

    TTestFolder Folder;
    std::optional<TStandInProcess> Sway;
};

TEST_F(SwayMouseSpeedTest, EachSpeedIsSentToMiceAndTouchpadsAsTheMappedAccelerationAndReadBack) {
    Start();
    auto Speed = CreateSwayMouseSpeed(Socket());
    EXPECT_EQ(Speed->GetSpeed(), 7) << "the first mouse's -0.3, not the touchpad's 0.4";
    for (const std::int32_t S : {1, 10, 20, 16}) {
        SCOPED_TRACE(S);
        const double Expected = S <= 10 ? (S - 10) / 9.0 : (S - 10) / 10.0;
        Speed->SetSpeed(S);
        const std::vector<std::string> Sent = Commands();
        ASSERT_FALSE(Sent.empty());
        const std::string& Message = Sent.back();
        ASSERT_EQ(Message.substr(0, kCommand.size()), kCommand);
        EXPECT_EQ(std::strtod(Message.c_str() + kCommand.size(), nullptr), Expected) << Message;
        const auto Touchpad = Message.find("; " + kTouchpadCommand);
        ASSERT_NE(Touchpad, std::string::npos) << Message;
        EXPECT_EQ(std::strtod(Message.c_str() + Touchpad + 2 + kTouchpadCommand.size(), nullptr), Expected)
            << Message;
        EXPECT_EQ(Speed->GetSpeed(), S);
    }
    EXPECT_EQ(Commands().size(), 4U) << "one message per speed";
}

TEST_F(SwayMouseSpeedTest, WithoutAMouseTheTouchpadIsReadBack) {
    Start({"--no-mice"});
    auto Speed = CreateSwayMouseSpeed(Socket());
    EXPECT_EQ(Speed->GetSpeed(), 14) << "the touchpad's 0.4";
    Speed->SetSpeed(3);
    EXPECT_EQ(Speed->GetSpeed(), 3);
}

// One byte every 100 ms: each chunk arrives well within any per-chunk timeout, the whole never does.
TEST_F(SwayMouseSpeedTest, ACompositorThatAnswersByteByByteHoldsNoCallBeyondTheBound) {
    Start({"--trickle", "100"});
    auto Speed = CreateSwayMouseSpeed(Socket());
    const auto Took = [](auto Call) {
        const auto Start = std::chrono::steady_clock::now();
        Call();
        return std::chrono::steady_clock::now() - Start;
    };
    constexpr auto Bound = std::chrono::milliseconds(3500);
    std::optional<std::int32_t> Read = 1;
    EXPECT_LT(Took([&] { Read = Speed->GetSpeed(); }), Bound);
    EXPECT_EQ(Read, std::nullopt) << "no value, shown as 10";
    EXPECT_LT(Took([&] {
                  try {
                      Speed->SetSpeed(12);
                      ADD_FAILURE() << "an apply without an answer passed as done";
                  } catch (const rtl::EOSError& Error) {
                      EXPECT_EQ(Error.Message(),
                                u"マウスの速度を変更できませんでした (sway IPC: no answer in time)");
                  }
              }),
              Bound);
}

TEST_F(SwayMouseSpeedTest, AFailureAnswerMakesApplyingRaise) {
    Start({"--refuse"});
    auto Speed = CreateSwayMouseSpeed(Socket());
    try {
        Speed->SetSpeed(3);
        ADD_FAILURE() << "a refused command passed as applied";
    } catch (const rtl::EOSError& Error) {
        EXPECT_EQ(Error.Message(), u"マウスの速度を変更できませんでした (sway IPC: Input config refused)");
    }
    EXPECT_EQ(Speed->GetSpeed(), 7);
}

TEST_F(SwayMouseSpeedTest, ACompositorThatIsGoneOrHangsUpMakesApplyingRaise) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Mode;
        bool Killed;
    } Cases[] = {
        {"killed, its socket left behind", {}, true},
        {"hangs up without an answer", {"--hang-up"}, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Start(C.Mode);
        if (C.Killed)
            Sway->Kill();
        auto Speed = CreateSwayMouseSpeed(Socket());
        EXPECT_THROW(Speed->SetSpeed(12), rtl::EOSError);
        EXPECT_EQ(Speed->GetSpeed(), std::nullopt);
        Sway.reset();
    }
    std::filesystem::remove(Socket());
    EXPECT_THROW(CreateSwayMouseSpeed(Socket())->SetSpeed(12), rtl::EOSError) << "no socket at all";
}

} // namespace
} // namespace os
