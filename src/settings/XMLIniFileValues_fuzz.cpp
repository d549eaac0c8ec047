// libFuzzer target: arbitrary text through every value parser, under a few format settings. Besides crashes
// and sanitizer reports it checks that what a parser accepts, its writer writes back readably.

#include "settings/XMLIniFiles.h"

#include "os/DateParser.h"
#include "os/EnvironmentExpander.h"
#include "rtl/BoolText.h"
#include "rtl/CurrencyText.h"
#include "rtl/DateTime.h"
#include "rtl/DateTimeText.h"
#include "rtl/Exceptions.h"
#include "rtl/FloatText.h"
#include "rtl/IntegerText.h"

#include <cmath>
#include <cstdlib>

namespace {

rtl::TFormatSettings Settings(unsigned Choice) {
    rtl::TFormatSettings S;
    switch (Choice % 3) {
    case 1:
        S.DecimalSeparator = u',';
        S.DateSeparator = u'.';
        S.ShortDateFormat = u"dd/mm/yyyy";
        break;
    case 2:
        S.ShortDateFormat = u"yyyy\"年\"m\"月\"d\"日\" dddd";
        S.LongTimeFormat = u"tth:nn:ss";
        S.TimeAMString = u"午前";
        S.TimePMString = u"午後";
        break;
    default:
        break;
    }
    return S;
}

void Check(bool Condition) {
    if (!Condition)
        std::abort();
}

template <typename F> void Guarded(F&& Call) {
    try {
        Call();
    } catch (const rtl::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    const rtl::TFormatSettings S = Settings(Data[0]);
    rtl::SetFormatSettings(S);
    const rtl::String Input =
        rtl::Utf8ToString(std::string_view(reinterpret_cast<const char*>(Data + 1), Size - 1));
    // Text, and after the first line feed a date pattern of its own.
    const std::size_t Cut = Input.find(u'\n');
    const rtl::String Text = Input.substr(0, Cut);
    const rtl::String Pattern = Cut == rtl::String::npos ? S.ShortDateFormat : Input.substr(Cut + 1);

    std::int32_t I32;
    if (rtl::TryStrToInt(Text, I32))
        Check(rtl::StrToInt(rtl::IntToStr(I32)) == I32);
    std::int64_t I64;
    if (rtl::TryStrToInt64(Text, I64))
        Check(rtl::StrToInt64(rtl::IntToStr(I64)) == I64);
    double F;
    if (rtl::TryStrToFloat(Text, F, S)) {
        double Back;
        Check(rtl::TryStrToFloat(rtl::FloatToStr(F, S), Back, S));
        Check(std::isnan(F) ? std::isnan(Back) : rtl::FloatToStr(Back, S) == rtl::FloatToStr(F, S));
    }
    rtl::Currency C;
    if (rtl::TryStrToCurr(Text, C, S))
        Check(rtl::StrToCurr(rtl::CurrToStr(C, S), S) == C);
    Guarded([&] { rtl::StrToBool(Text, S); });

    rtl::TDateTime D;
    if (os::SystemDateParser().Parse(Text, S, D) == os::TDateParseStatus::Ok) {
        // A date the parser reads, the writers write, and the parser reads that again.
        rtl::TDateTime Again;
        Check(os::SystemDateParser().Parse(rtl::DateTimeToStr(D, S), S, Again) == os::TDateParseStatus::Ok);
    }
    Guarded([&] { os::TextToDateTime(Text, os::SystemDateParser(), S); });
    if (rtl::ScanDateTime(Text, Pattern, S, D) == rtl::TDateScanResult::Ok)
        rtl::FormatDateTime(Pattern, D, S);
    Guarded([&] { rtl::FormatDateTime(Pattern, 45360.878553, S); });
    os::SystemEnvironmentExpander().Expand(Text);

    // Through the store: the binary pieces and the string unescaping.
    settings::TXMLIniFile Store(u"");
    Guarded([&] {
        Store.RootNode()->AddChild(u"V")->SetText(Text);
        rtl::TBytes Bytes{1, 2, 3};
        Guarded([&] { Store.ReadBinaryData(u"V", Bytes); });
        Check(Bytes.size() <= Text.size() + 1);
        Store.ReadString(u"V", u"");
        Store.WriteString(u"W", Text);
        Check(Store.ReadString(u"W", u"") == Text);
    });
    return 0;
}
