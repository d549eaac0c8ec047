#include "os/EnvironmentExpander.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace os {
namespace {

TEST(PosixEnvironmentExpander, ReferenceRules) {
    TScopedEnvironment Env;
    Env.Set("TVK_A", "alpha");
    Env.Set("TVK_B", "%TVK_A%");
    Env.Set("TVK_EMPTY", "");
    Env.Set("TVK_JA", "設定");
    Env.Set("TVK_UNDEF", std::nullopt);
    Env.Set("tvk_a", std::nullopt);
    const struct {
        rtl::String Text, Expanded;
    } Cases[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"%TVK_A%", u"alpha"},
        {u"x%TVK_A%y%TVK_A%z", u"xalphayalphaz"},
        {u"%TVK_JA%\\Orvin", u"設定\\Orvin"},
        {u"[%TVK_EMPTY%]", u"[]"},
        {u"%TVK_B%", u"%TVK_A%"}, // a value is not expanded again
        {u"%TVK_UNDEF%", u"%TVK_UNDEF%"},
        {u"%tvk_a%", u"%tvk_a%"},                   // names compare exactly
        {u"%TVK_UNDEF%TVK_A%", u"%TVK_UNDEFalpha"}, // the closing "%" of an undefined name opens the next
        {u"100%", u"100%"},
        {u"%%", u"%%"},
        {u"%%TVK_A%", u"%alpha"},
        {u"50% of %TVK_A%", u"50% of alpha"}, // " of " names nothing, so the last "%" opens TVK_A
        {u"%TVK_A", u"%TVK_A"},
        {u"%=X%", u"%=X%"},
    };
    const auto Expander = CreateSystemEnvironmentExpander();
    for (const auto& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        EXPECT_EQ(Expander->Expand(C.Text), C.Expanded);
    }
}

} // namespace
} // namespace os
