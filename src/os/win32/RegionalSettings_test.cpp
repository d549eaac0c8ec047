// The user's locale as Windows gives it. Wine takes the locale from LC_ALL, so CTest runs these tests once
// per locale of the table; under a locale the table does not know they are skipped.

#include "os/DateParser.h"
#include "os/RegionalSettings.h"
#include "rtl/win32/WideString.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

namespace {

struct TLocaleCase {
    std::wstring_view Name;
    char16_t DecimalSeparator;
    char16_t DateSeparator;
    rtl::String ShortDateFormat;
    rtl::String LongTimeFormat;
    rtl::String January;
    rtl::String Sunday;
    // How the locale writes 2 January 2024, 13:30, which the system parser must read back.
    rtl::String DateTimeText;
};

const TLocaleCase LocaleCases[] = {
    {L"en-US", u'.', u'/', u"m/d/yyyy", u"h:nn:ss tt", u"January", u"Sunday", u"1/2/2024 1:30:00 PM"},
    {L"ja-JP", u'.', u'/', u"yyyy/m/d", u"h:nn:ss", u"1\u6708", u"\u65e5\u66dc\u65e5", u"2024/1/2 13:30:00"},
    {L"de-DE", u',', u'.', u"d/m/yyyy", u"hh:nn:ss", u"Januar", u"Sonntag", u"2.1.2024 13:30:00"},
};

// The table's entry for the user's locale. When TAVELKO_TEST_LOCALE names the locale the run was started
// under, finding another one is a failure, not a reason to skip.
const TLocaleCase* CurrentLocale() {
    wchar_t Name[LOCALE_NAME_MAX_LENGTH] = {};
    ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SNAME, Name, LOCALE_NAME_MAX_LENGTH);
    if (const char* Wanted = std::getenv("TAVELKO_TEST_LOCALE")) {
        EXPECT_EQ(rtl::StringToUtf8(rtl::FromWide(Name)), Wanted);
    }
    for (const TLocaleCase& C : LocaleCases)
        if (C.Name == Name)
            return &C;
    return nullptr;
}

TEST(Win32Locale, RegionalSettingsFollowTheUserLocale) {
    const TLocaleCase* Locale = CurrentLocale();
    if (Locale == nullptr)
        GTEST_SKIP() << "no expectations for this locale";
    const rtl::TFormatSettings Settings = os::CreateSystemRegionalSettings()->Read();
    EXPECT_EQ(Settings.DecimalSeparator, Locale->DecimalSeparator);
    EXPECT_EQ(Settings.DateSeparator, Locale->DateSeparator);
    EXPECT_EQ(Settings.TimeSeparator, u':');
    EXPECT_EQ(Settings.ShortDateFormat, Locale->ShortDateFormat);
    EXPECT_EQ(Settings.LongTimeFormat, Locale->LongTimeFormat);
    EXPECT_EQ(Settings.LongMonthNames[0], Locale->January);
    // The locale counts days from Monday; ours start on Sunday.
    EXPECT_EQ(Settings.LongDayNames[0], Locale->Sunday);
}

TEST(Win32Locale, SystemParserReadsTheLocalesOwnDateForm) {
    const TLocaleCase* Locale = CurrentLocale();
    if (Locale == nullptr)
        GTEST_SKIP() << "no expectations for this locale";
    rtl::TDateTime Value = 0;
    ASSERT_EQ(os::CreateSystemDateParser()->Parse(Locale->DateTimeText, rtl::TFormatSettings{}, Value),
              os::TDateParseStatus::Ok);
    EXPECT_NEAR(Value, 45293.0 + 13.5 / 24, 1e-9);
}

} // namespace
