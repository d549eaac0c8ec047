#include "os/RegionalSettings.h"

#include "os/win32/LocalePatterns.h"
#include "rtl/win32/WideString.h"

#include <windows.h>

#include <optional>
#include <string>

namespace os {

namespace {

// One item of the user's default locale; none when the system gives none.
std::optional<std::wstring> LocaleInfo(LCTYPE Item) {
    const int Size = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, Item, nullptr, 0);
    if (Size <= 0)
        return std::nullopt;
    std::wstring Value(static_cast<std::size_t>(Size), L'\0');
    const int Written = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, Item, Value.data(), Size);
    if (Written <= 0)
        return std::nullopt;
    Value.resize(static_cast<std::size_t>(Written - 1));
    return Value;
}

void TakeText(LCTYPE Item, rtl::String& Field) {
    if (const auto Value = LocaleInfo(Item))
        Field = rtl::FromWide(*Value);
}

void TakeChar(LCTYPE Item, char16_t& Field) {
    if (const auto Value = LocaleInfo(Item); Value && !Value->empty())
        Field = static_cast<char16_t>((*Value)[0]);
}

void TakePicture(LCTYPE Item, const std::optional<std::wstring>& Separator, char16_t Letter,
                 rtl::String& Field) {
    if (const auto Picture = LocaleInfo(Item); Picture && !Picture->empty())
        Field = TranslateLocalePicture(*Picture, Separator.value_or(std::wstring()), Letter);
}

class TWin32RegionalSettings final : public IRegionalSettings {
public:
    rtl::TFormatSettings Read() const override {
        rtl::TFormatSettings Settings;
        TakeChar(LOCALE_SDECIMAL, Settings.DecimalSeparator);
        const auto DateSeparator = LocaleInfo(LOCALE_SDATE);
        const auto TimeSeparator = LocaleInfo(LOCALE_STIME);
        if (DateSeparator && !DateSeparator->empty())
            Settings.DateSeparator = static_cast<char16_t>((*DateSeparator)[0]);
        if (TimeSeparator && !TimeSeparator->empty())
            Settings.TimeSeparator = static_cast<char16_t>((*TimeSeparator)[0]);
        TakePicture(LOCALE_SSHORTDATE, DateSeparator, u'/', Settings.ShortDateFormat);
        TakePicture(LOCALE_STIMEFORMAT, TimeSeparator, u':', Settings.LongTimeFormat);
        TakeText(LOCALE_S1159, Settings.TimeAMString);
        TakeText(LOCALE_S2359, Settings.TimePMString);
        for (int Month = 0; Month < 12; ++Month) {
            TakeText(LOCALE_SABBREVMONTHNAME1 + Month, Settings.ShortMonthNames[Month]);
            TakeText(LOCALE_SMONTHNAME1 + Month, Settings.LongMonthNames[Month]);
        }
        // The locale counts the days from Monday (1) to Sunday (7); ours start on Sunday.
        for (int Day = 0; Day < 7; ++Day) {
            const int Item = (Day + 6) % 7;
            TakeText(LOCALE_SABBREVDAYNAME1 + Item, Settings.ShortDayNames[Day]);
            TakeText(LOCALE_SDAYNAME1 + Item, Settings.LongDayNames[Day]);
        }
        return Settings;
    }
};

} // namespace

std::unique_ptr<IRegionalSettings> CreateSystemRegionalSettings() {
    return std::make_unique<TWin32RegionalSettings>();
}

} // namespace os
