#include "os/EnvironmentExpander.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(Win32EnvironmentExpander, ExpandsDefinedReferencesAndKeepsTheRest) {
    ::SetEnvironmentVariableW(L"TAVELKO_TEST_A", L"alpha");
    ::SetEnvironmentVariableW(L"TAVELKO_TEST_NONE", nullptr);
    // Longer than the text that refers to it, so the result outgrows any buffer sized by the input.
    const std::wstring Long(3000, L'x');
    ::SetEnvironmentVariableW(L"TAVELKO_TEST_LONG", Long.c_str());

    struct Case {
        rtl::String Text;
        rtl::String Expected;
    };
    const Case Cases[] = {
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"%TAVELKO_TEST_A%", u"alpha"},
        {u"x%TAVELKO_TEST_A%y%TAVELKO_TEST_A%", u"xalphayalpha"},
        {u"%tavelko_test_a%", u"alpha"}, // names ignore letter case on Windows
        {u"%TAVELKO_TEST_NONE%", u"%TAVELKO_TEST_NONE%"},
        {u"100%", u"100%"},
        {u"%%", u"%%"},
        {u"\u8a2d\u5b9a\\%TAVELKO_TEST_A%", u"\u8a2d\u5b9a\\alpha"},
        {u"%TAVELKO_TEST_LONG%!", rtl::String(3000, u'x') + u"!"},
    };
    const auto Expander = os::CreateSystemEnvironmentExpander();
    for (const Case& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        EXPECT_EQ(Expander->Expand(C.Text), C.Expected);
    }
}

} // namespace
