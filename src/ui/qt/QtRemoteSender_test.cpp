#include "ui/qt/QtRemoteSender.h"

#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/PrivateBus.h"
#include "support/ScratchFolder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace ui::qt {
namespace {

using namespace std::chrono_literals;
using TClock = TDeliveryWait::TClock;

// A later start's sender against a stand-in for the running copy (tests/standins/RemoteStandIn.cpp) on a
// session bus of the test's own.
class RemoteSenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Bus = new testsupport::TPrivateBus;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", Bus->Address().c_str(), 1);
        static int Argc = 1;
        static char Name[] = "ui_qt_test";
        static char* Argv[] = {Name, nullptr};
        App = new QCoreApplication(Argc, Argv);
    }
    static void TearDownTestSuite() {
        delete App;
        delete Bus;
    }
    void TearDown() override {
        // The next test's stand-in must not find the name still taken.
        StandIn.reset();
        EXPECT_TRUE(NameOwned(false));
    }

    static bool NameOwned(bool Owned) {
        for (auto End = TClock::now() + 10s; TClock::now() < End; std::this_thread::sleep_for(20ms)) {
            if (QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.orvinproject.Tavelko")) == Owned) {
                return true;
            }
        }
        return false;
    }
    void Serve(std::vector<std::string> Options) {
        Options.insert(Options.begin(), {REMOTE_STANDIN, Bus->Address(), "--log", Log.string()});
        StandIn.emplace(Options);
        ASSERT_TRUE(NameOwned(true));
    }
    static TDeliveryResult Send(TRemoteVerb Verb, std::chrono::milliseconds FirstWait,
                                std::chrono::milliseconds AfterNotReady) {
        TDeliveryWait Wait(TClock::now(), FirstWait, AfterNotReady, 500ms);
        return SendOverSessionBus({Verb, {}}, {}, Wait);
    }

    static inline testsupport::TPrivateBus* Bus = nullptr;
    static inline QCoreApplication* App = nullptr;
    testsupport::TScratchFolder Scratch{"tavelko-sender"};
    std::filesystem::path Log = Scratch.Path() / "taken";
    std::optional<testsupport::TChildProcess> StandIn;
};

// The copy took the call and never answered: it may still act on it, so it is no "could not reach".
TEST_F(RemoteSenderTest, ACallTakenButNotAnsweredInTimeIsNoAnswerNotUnreachable) {
    Serve({"--silent"});
    const auto Start = TClock::now();
    const TDeliveryResult Result = Send(TRemoteVerb::rvNext, 1s, 3s);
    EXPECT_EQ(Result.Outcome, TDelivery::dlNoAnswer) << rtl::StringToUtf8(Result.Reason);
    EXPECT_GE(TClock::now() - Start, 900ms);
    EXPECT_LT(TClock::now() - Start, 2500ms) << "no answer does not make the copy look as if starting";
    EXPECT_EQ(testsupport::FileBytes(Log), "Next\n");
}

// A copy that answers that it is still starting (its start waits for a held Config.xml) is waited for
// longer than the first wait: from its first such answer on, the time given after it.
TEST_F(RemoteSenderTest, ACopyStillStartingIsWaitedForPastTheFirstWait) {
    Serve({"--not-ready-for", "2000"});
    const TDeliveryResult Result = Send(TRemoteVerb::rvPreset1, 1s, 3s);
    EXPECT_EQ(Result.Outcome, TDelivery::dlDelivered) << rtl::StringToUtf8(Result.Reason);
    EXPECT_EQ(testsupport::FileBytes(Log), "ApplyPreset\n");
}

TEST_F(RemoteSenderTest, ACopyStartingLongerThanTheWaitAfterItsFirstAnswerIsNotReached) {
    Serve({"--not-ready-for", "5000"});
    const auto Start = TClock::now();
    const TDeliveryResult Result = Send(TRemoteVerb::rvNext, 1s, 2s);
    EXPECT_EQ(Result.Outcome, TDelivery::dlUnreachable);
    EXPECT_LT(TClock::now() - Start, 2500ms);
    EXPECT_FALSE(std::filesystem::exists(Log)) << "nothing was handed over";
}

// The reason is ours, chosen by the error's name, in the session's language; the peer's words and QtDBus's,
// which are English, never reach the user.
TEST_F(RemoteSenderTest, TheReasonIsOurOwnTextForTheErrorsName) {
    struct Case {
        const char* Name;
        std::vector<std::string> Options; // none: nobody owns the name
        TDelivery Outcome;
        rtl::String Reason;
    };
    const Case Cases[] = {
        {"still starting", {"--not-ready-for", "60000"}, TDelivery::dlUnreachable, u"起動中です"},
        {"not on the bus", {}, TDelivery::dlUnreachable, u"起動中です"},
        {"another error",
         {"--error", "org.freedesktop.DBus.Error.AccessDenied"},
         TDelivery::dlUnreachable,
         u"応答がありません"},
        {"an error of a newer version",
         {"--error", "org.orvinproject.Tavelko.Error.Busy"},
         TDelivery::dlUnreachable,
         u"応答がありません"},
        // These the later start words itself.
        {"refused", {"--error", "org.orvinproject.Tavelko.Error.Refused"}, TDelivery::dlRefused, u""},
        {"preset unknown",
         {"--error", "org.orvinproject.Tavelko.Error.PresetUnknown"},
         TDelivery::dlPresetUnknown,
         u""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (!C.Options.empty()) {
            Serve(C.Options);
        }
        const TDeliveryResult Result = Send(TRemoteVerb::rvNext, 1s, 1s);
        EXPECT_EQ(Result.Outcome, C.Outcome);
        EXPECT_EQ(Result.Reason, C.Reason) << rtl::StringToUtf8(Result.Reason);
        StandIn.reset();
        ASSERT_TRUE(NameOwned(false));
    }
}

} // namespace
} // namespace ui::qt
