// The date parser on Linux: the settings' own forms first, then the ISO 8601 forms.

#include "os/DateParser.h"

#include "rtl/DateTimeText.h"

namespace os {

namespace {

// Quoted, so that the settings' separators do not replace the ISO ones.
constexpr rtl::StringView IsoDate = u"yyyy\"-\"mm\"-\"dd";
constexpr rtl::StringView IsoTimes[] = {u"hh\":\"nn", u"hh\":\"nn\":\"ss", u"hh\":\"nn\":\"ss\".\"zzz"};

class TPosixDateParser final : public IDateParser {
public:
    TDateParseStatus Parse(rtl::StringView Text, const rtl::TFormatSettings& Settings,
                           rtl::TDateTime& Value) const override {
        bool Overflow = false;
        auto Try = [&](const rtl::String& Pattern) {
            switch (rtl::ScanDateTime(Text, Pattern, Settings, Value)) {
            case rtl::TDateScanResult::Ok:
                return true;
            case rtl::TDateScanResult::OutOfRange:
                Overflow = true;
                return false;
            case rtl::TDateScanResult::NoMatch:
                return false;
            }
            return false;
        };
        if (Try(Settings.ShortDateFormat) || Try(Settings.ShortDateFormat + u" " + Settings.LongTimeFormat) ||
            Try(Settings.LongTimeFormat) || Try(rtl::String(IsoDate)))
            return TDateParseStatus::Ok;
        for (const rtl::StringView Time : IsoTimes) {
            if (Try(rtl::String(Time)) || Try(rtl::String(IsoDate) + u"\"T\"" + rtl::String(Time)) ||
                Try(rtl::String(IsoDate) + u" " + rtl::String(Time)))
                return TDateParseStatus::Ok;
        }
        return Overflow ? TDateParseStatus::Overflow : TDateParseStatus::NotADate;
    }
};

} // namespace

std::unique_ptr<IDateParser> CreateSystemDateParser() {
    return std::make_unique<TPosixDateParser>();
}

} // namespace os
