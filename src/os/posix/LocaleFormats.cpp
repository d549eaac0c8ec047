#include "os/posix/LocaleFormats.h"

#include "rtl/PatternWriter.h"

namespace os::posix {

namespace {

using rtl::TPatternWriter;

// A conversion of strftime and the pattern letters for it. Padded: a number written with leading zeros,
// which the "-" flag writes without them (the pattern's first letter alone).
struct TConversion {
    char16_t Conversion;
    rtl::StringView Pattern;
    bool Padded;
};

constexpr TConversion Conversions[] = {
    {u'Y', u"yyyy", false},
    // Four digits where the locale writes two: a date of 1925 or 2031 written in two would read back in
    // another century. The text still reads under the same settings.
    {u'y', u"yyyy", false},
    {u'm', u"mm", true},
    {u'd', u"dd", true},
    {u'e', u"d", false},
    {u'H', u"hh", true},
    {u'I', u"hh", true},
    {u'k', u"h", false},
    {u'l', u"h", false},
    {u'M', u"nn", true},
    {u'S', u"ss", true},
    {u'p', u"tt", false},
    {u'P', u"tt", false},
    {u'a', u"ddd", false},
    {u'A', u"dddd", false},
    {u'b', u"mmm", false},
    {u'h', u"mmm", false},
    {u'B', u"mmmm", false},
    {u'D', u"mm\"/\"dd\"/\"yyyy", false},
    {u'F', u"yyyy\"-\"mm\"-\"dd", false},
    {u'T', u"hh\":\"nn\":\"ss", false},
    {u'R', u"hh\":\"nn", false},
};

const TConversion* FindConversion(char16_t Conversion) {
    for (const TConversion& C : Conversions)
        if (C.Conversion == Conversion)
            return &C;
    return nullptr;
}

bool Translate(const rtl::String& F, const std::string& TimeFormat12, TPatternWriter& W, int Depth) {
    for (std::size_t I = 0; I < F.size(); ++I) {
        if (F[I] != u'%') {
            W.Literal(F[I]);
            continue;
        }
        ++I;
        // glibc's flags and widths; "-" drops the padding of a number.
        bool Unpadded = false;
        while (I < F.size() && (F[I] == u'-' || F[I] == u'_' || F[I] == u'0' || F[I] == u'^' ||
                                F[I] == u'#' || (F[I] >= u'1' && F[I] <= u'9'))) {
            Unpadded = Unpadded || F[I] == u'-';
            ++I;
        }
        // The alternative era and digit forms are read as the plain ones.
        if (I < F.size() && (F[I] == u'E' || F[I] == u'O'))
            ++I;
        if (I >= F.size())
            return false;
        if (F[I] == u'r') {
            // The locale's 12-hour time, which names no further 12-hour time.
            if (Depth > 0 ||
                !Translate(rtl::Utf8ToString(TimeFormat12.empty() ? "%I:%M:%S %p" : TimeFormat12),
                           TimeFormat12, W, Depth + 1))
                return false;
            continue;
        }
        if (F[I] == u'n' || F[I] == u't') {
            W.Literal(u' ');
            continue;
        }
        if (F[I] == u'%') {
            W.Literal(u'%');
            continue;
        }
        const TConversion* Found = FindConversion(F[I]);
        if (Found == nullptr)
            return false;
        W.Field(Found->Padded && Unpadded ? Found->Pattern.substr(0, 1) : Found->Pattern);
    }
    return true;
}

// The first punctuation between the fields of a strftime format, for the settings' separator fields.
char16_t FirstSeparator(const std::string& Format, char16_t Default) {
    for (std::size_t I = 0; I < Format.size(); ++I) {
        if (Format[I] == '%') {
            ++I;
            continue;
        }
        const char C = Format[I];
        if (C == '/' || C == '-' || C == '.' || C == ':' || C == ',')
            return static_cast<char16_t>(C);
    }
    return Default;
}

} // namespace

bool TranslateStrftime(const std::string& Format, const std::string& TimeFormat12, rtl::String& Pattern) {
    TPatternWriter W;
    if (!Translate(rtl::Utf8ToString(Format), TimeFormat12, W, 0))
        return false;
    Pattern = W.Take();
    return !Pattern.empty();
}

rtl::TFormatSettings TranslateLangInfo(const TLangInfo& Info, bool IsoForms) {
    rtl::TFormatSettings S;
    const rtl::String Radix = rtl::Utf8ToString(Info.DecimalPoint);
    if (Radix.size() == 1)
        S.DecimalSeparator = Radix[0];
    if (!IsoForms) {
        rtl::String Pattern;
        if (TranslateStrftime(Info.DateFormat, Info.TimeFormat12, Pattern)) {
            S.ShortDateFormat = Pattern;
            S.DateSeparator = FirstSeparator(Info.DateFormat, S.DateSeparator);
        }
        if (TranslateStrftime(Info.TimeFormat, Info.TimeFormat12, Pattern)) {
            S.LongTimeFormat = Pattern;
            S.TimeSeparator = FirstSeparator(Info.TimeFormat, S.TimeSeparator);
        }
    }
    auto Take = [](const std::string& From, rtl::String& To) {
        if (!From.empty())
            To = rtl::Utf8ToString(From);
    };
    Take(Info.Am, S.TimeAMString);
    Take(Info.Pm, S.TimePMString);
    for (std::size_t I = 0; I < 7; ++I) {
        Take(Info.ShortDays[I], S.ShortDayNames[I]);
        Take(Info.LongDays[I], S.LongDayNames[I]);
    }
    for (std::size_t I = 0; I < 12; ++I) {
        Take(Info.ShortMonths[I], S.ShortMonthNames[I]);
        Take(Info.LongMonths[I], S.LongMonthNames[I]);
    }
    return S;
}

} // namespace os::posix
