// Regional formats on Linux: LC_NUMERIC and LC_TIME of the locale that the environment names.

#include "os/RegionalSettings.h"

#include "os/posix/LocaleFormats.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace os {

namespace {

// The locale name the C library takes for Category: LC_ALL, then the category's variable, then LANG.
std::string LocaleName(const char* Category) {
    for (const char* Name : {"LC_ALL", Category, "LANG"}) {
        const char* Value = std::getenv(Name);
        if (Value && *Value)
            return Value;
    }
    return "C";
}

bool IsCLocale(const std::string& Name) {
    return Name == "C" || Name == "POSIX" || Name.rfind("C.", 0) == 0;
}

// A locale_t that frees itself; null when the environment names a locale that is not installed.
class TLocale {
public:
    explicit TLocale(int Mask) : FLocale(::newlocale(Mask, "", static_cast<locale_t>(nullptr))) {}
    ~TLocale() {
        if (FLocale)
            ::freelocale(FLocale);
    }
    TLocale(const TLocale&) = delete;
    TLocale& operator=(const TLocale&) = delete;
    std::string Item(nl_item Item) const { return FLocale ? ::nl_langinfo_l(Item, FLocale) : ""; }
    explicit operator bool() const { return FLocale != nullptr; }

private:
    locale_t FLocale;
};

class TPosixRegionalSettings final : public IRegionalSettings {
public:
    rtl::TFormatSettings Read() const override {
        posix::TLangInfo Info;
        const TLocale Numeric(LC_NUMERIC_MASK);
        Info.DecimalPoint = Numeric.Item(RADIXCHAR);
        const TLocale Time(LC_TIME_MASK);
        Info.DateFormat = Time.Item(D_FMT);
        Info.TimeFormat = Time.Item(T_FMT);
        Info.TimeFormat12 = Time.Item(T_FMT_AMPM);
        Info.Am = Time.Item(AM_STR);
        Info.Pm = Time.Item(PM_STR);
        for (int I = 0; I < 7; ++I) {
            Info.ShortDays[static_cast<std::size_t>(I)] = Time.Item(ABDAY_1 + I);
            Info.LongDays[static_cast<std::size_t>(I)] = Time.Item(DAY_1 + I);
        }
        for (int I = 0; I < 12; ++I) {
            Info.ShortMonths[static_cast<std::size_t>(I)] = Time.Item(ABMON_1 + I);
            Info.LongMonths[static_cast<std::size_t>(I)] = Time.Item(MON_1 + I);
        }
        // The C locale's own forms are the American ones; ISO 8601 reads better and sorts.
        return posix::TranslateLangInfo(Info, !Time || IsCLocale(LocaleName("LC_TIME")));
    }
};

} // namespace

std::unique_ptr<IRegionalSettings> CreateSystemRegionalSettings() {
    return std::make_unique<TPosixRegionalSettings>();
}

} // namespace os
