#include "os/posix/LocaleFormats.h"

#include "os/DateParser.h"
#include "os/RegionalSettings.h"
#include "rtl/DateTime.h"
#include "rtl/DateTimeText.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace os::posix {
namespace {

// Items as glibc's locales hold them.
TLangInfo Info(std::string Radix, std::string DateFormat, std::string TimeFormat,
               std::string TimeFormat12 = "", std::string Am = "AM", std::string Pm = "PM") {
    TLangInfo I;
    I.DecimalPoint = std::move(Radix);
    I.DateFormat = std::move(DateFormat);
    I.TimeFormat = std::move(TimeFormat);
    I.TimeFormat12 = std::move(TimeFormat12);
    I.Am = std::move(Am);
    I.Pm = std::move(Pm);
    return I;
}

TEST(LocaleFormats, TranslatedFormatsWriteWhatStrftimeWrites) {
    rtl::TDateTime Date = 0, Time = 0;
    ASSERT_TRUE(rtl::TryEncodeDate(2024, 3, 9, Date));
    ASSERT_TRUE(rtl::TryEncodeTime(21, 5, 7, 0, Time));
    const rtl::TDateTime Value = rtl::ComposeDateTime(Date, Time);
    const struct {
        const char* Name;
        TLangInfo Info;
        char16_t Separator;
        rtl::String Date, Time;
    } Cases[] = {
        {"ja_JP", Info(".", "%Y年%m月%d日", "%H時%M分%S秒", "%p%I時%M分%S秒", "午前", "午後"), u'.',
         u"2024年03月09日", u"21時05分07秒"},
        {"en_US", Info(".", "%m/%d/%Y", "%r", "%I:%M:%S %p"), u'.', u"03/09/2024", u"09:05:07 PM"},
        {"de_DE", Info(",", "%d.%m.%Y", "%T"), u',', u"09.03.2024", u"21:05:07"},
        {"flags", Info(".", "%-d.%-m.%Ey %%", "%k:%M"), u'.', u"9.3.2024 %", u"21:05"}, // four-digit years
        {"quote", Info(".", "%d\"%m'%Y", "%R%n"), u'.', u"09\"03'2024", u"21:05 "},
        {"names", Info(".", "%a %e %b %Y", "%H:%M:%S"), u'.', u"Sat 9 Mar 2024", u"21:05:07"},
        {"unknown", Info(".", "%Y-%j", "%H:%M:%S %Z"), u'.', u"2024-03-09", u"21:05:07"},
        {"empty", Info("", "", ""), u'.', u"2024-03-09", u"21:05:07"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const rtl::TFormatSettings S = TranslateLangInfo(C.Info, false);
        EXPECT_EQ(S.DecimalSeparator, C.Separator);
        EXPECT_EQ(rtl::DateToStr(Value, S), C.Date);
        EXPECT_EQ(rtl::TimeToStr(Value, S), C.Time);
        // What the settings write, they read.
        rtl::TDateTime Back = 0;
        EXPECT_EQ(rtl::ScanDateTime(C.Date, S.ShortDateFormat, S, Back), rtl::TDateScanResult::Ok);
        EXPECT_EQ(Back, Date);
    }
    // The C locale's own American forms give way to ISO 8601.
    const rtl::TFormatSettings C = TranslateLangInfo(Info(".", "%m/%d/%y", "%H:%M:%S"), true);
    EXPECT_EQ(rtl::DateTimeToStr(Value, C), u"2024-03-09 21:05:07");
}

// What WriteDate and WriteDateTime write (rtl's writers under the settings) and ReadDate and ReadDateTime read
// (TextToDateTime with the system's parser) under the short date formats of glibc's locales: every year from
// 1753 to 9999 comes back as it was, also where the locale writes years in two digits.
TEST(LocaleFormats, EveryDateReadsBackUnderTheLocalesShortDateFormat) {
    const struct {
        const char* Locale;
        const char* DateFormat;
    } Cases[] = {
        {"en_GB", "%d/%m/%y"}, {"es_ES", "%d/%m/%y"}, {"nl_NL", "%d-%m-%y"},
        {"de_DE", "%d.%m.%Y"}, {"en_US", "%m/%d/%Y"}, {"C with %D", "%D"},
    };
    rtl::TDateTime Evening = 0;
    ASSERT_TRUE(rtl::TryEncodeTime(21, 5, 7, 0, Evening));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Locale);
        const rtl::TFormatSettings S = TranslateLangInfo(Info(".", C.DateFormat, "%H:%M:%S"), false);
        for (int Year = 1753; Year <= 9999; ++Year) {
            rtl::TDateTime Date = 0;
            ASSERT_TRUE(rtl::TryEncodeDate(Year, Year % 12 + 1, Year % 28 + 1, Date));
            const rtl::String DateText = rtl::DateToStr(Date, S);
            ASSERT_EQ(TextToDateTime(DateText, SystemDateParser(), S), Date) << rtl::StringToUtf8(DateText);
            const rtl::TDateTime Value = rtl::ComposeDateTime(Date, Evening);
            const rtl::String Text = rtl::DateTimeToStr(Value, S);
            ASSERT_EQ(TextToDateTime(Text, SystemDateParser(), S), Value) << rtl::StringToUtf8(Text);
        }
    }
}

TEST(LocaleFormats, SystemSettingsFollowTheEnvironment) {
    const struct {
        const char* Name;
        const char* LcAll;
        const char* LcTime;
        const char* Lang;
    } Cases[] = {
        {"C", "C", nullptr, nullptr},
        {"POSIX by LANG", nullptr, nullptr, "POSIX"},
        {"C.UTF-8 by LC_TIME", nullptr, "C.UTF-8", "C"},
        {"nothing set", nullptr, nullptr, nullptr},
        {"a locale that is not installed", "xx_YY.UTF-8", nullptr, nullptr},
    };
    rtl::TDateTime Value = 0;
    ASSERT_TRUE(rtl::TryEncodeDate(2024, 3, 9, Value));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScopedEnvironment Env;
        Env.Set("LC_ALL", C.LcAll ? std::optional<std::string>(C.LcAll) : std::nullopt);
        Env.Set("LC_TIME", C.LcTime ? std::optional<std::string>(C.LcTime) : std::nullopt);
        Env.Set("LC_NUMERIC", std::nullopt);
        Env.Set("LANG", C.Lang ? std::optional<std::string>(C.Lang) : std::nullopt);
        const rtl::TFormatSettings S = CreateSystemRegionalSettings()->Read();
        EXPECT_EQ(S.DecimalSeparator, u'.');
        EXPECT_EQ(rtl::DateTimeToStr(Value + 0.5, S), u"2024-03-09 12:00:00");
    }
}

class TCommaSettings final : public IRegionalSettings {
public:
    rtl::TFormatSettings Read() const override {
        rtl::TFormatSettings S;
        S.DecimalSeparator = u',';
        return S;
    }
};

TEST(LocaleFormats, LoadingFillsTheProcessSettings) {
    const rtl::TFormatSettings Saved = rtl::FormatSettings();
    LoadFormatSettings(TCommaSettings());
    EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, u',');
    rtl::SetFormatSettings(Saved);
}

} // namespace
} // namespace os::posix
