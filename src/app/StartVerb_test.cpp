#include "app/StartVerb.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(StartVerbTest, SlashTIsExactTheVerbsIgnoreCaseAndAnythingElseIsNoVerb) {
    struct Case {
        const char16_t* Argument;
        TStartVerb Verb;
    };
    const Case Cases[] = {
        {u"/T", TStartVerb::svTray},          {u"/t", TStartVerb::svNone},
        {u"/T ", TStartVerb::svNone},         {u"", TStartVerb::svNone},
        {u"/Next", TStartVerb::svNext},       {u"/next", TStartVerb::svNext},
        {u"/NEXT", TStartVerb::svNext},       {u"/Nextt", TStartVerb::svNone},
        {u"Next", TStartVerb::svNone},        {u"--next", TStartVerb::svNone},
        {u"/Preset1", TStartVerb::svPreset1}, {u"/pReSeT2", TStartVerb::svPreset2},
        {u"/Preset3", TStartVerb::svNone},    {u"/SHOW", TStartVerb::svShow},
        {u"／Ｎｅｘｔ", TStartVerb::svNone},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Argument));
        EXPECT_EQ(ParseStartVerb(C.Argument), C.Verb);
    }
}

TEST(StartVerbTest, ALaterStartWithoutAVerbAsksToShowAndSlashTAsksNothing) {
    EXPECT_EQ(RemoteVerbOf(TStartVerb::svNone), ui::TRemoteVerb::rvShow);
    EXPECT_EQ(RemoteVerbOf(TStartVerb::svShow), ui::TRemoteVerb::rvShow);
    EXPECT_EQ(RemoteVerbOf(TStartVerb::svTray), std::nullopt);
    EXPECT_EQ(RemoteVerbOf(TStartVerb::svPreset2), ui::TRemoteVerb::rvPreset2);
}

} // namespace
} // namespace app
