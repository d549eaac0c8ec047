#include "ui/qt/QtActivationToken.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace ui::qt {
namespace {

// Another program on the bus chooses the token, and it goes into the running copy's environment.
TEST(QtActivationTokenTest, OnlyATokenOfTheProtocolsFormGoesIntoTheEnvironmentWhileNoThreadReadsIt) {
    const QString Longest(256, QLatin1Char('k'));
    struct TCase {
        const char* Name;
        QString Token;
        bool Busy;
        bool Taken;
    } Cases[] = {
        {"KWin's form", QStringLiteral("kwin-3f2a9c_TIME1234 x=1"), false, true},
        {"256 characters", Longest, false, true},
        {"257 characters", Longest + QLatin1Char('k'), false, false},
        {"empty", QString(), false, false},
        {"a line break", QStringLiteral("abc\ndef"), false, false},
        {"DEL", QStringLiteral("abc\x7f"), false, false},
        {"not ASCII", QStringLiteral("abc\u00e9"), false, false},
        {"a thread of ours in GLib", QStringLiteral("kwin-3f2a9c"), true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        qunsetenv("XDG_ACTIVATION_TOKEN");
        EXPECT_EQ(PassActivationToken(C.Token, [&] { return C.Busy; }), C.Taken);
        EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), C.Taken ? C.Token : QString());
    }
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace
} // namespace ui::qt
