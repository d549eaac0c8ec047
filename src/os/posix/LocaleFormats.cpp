#include "os/posix/LocaleFormats.h"

#include "rtl/PatternWriter.h"

namespace os::posix {

namespace {

using rtl::TPatternWriter;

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
        auto Number = [&](rtl::StringView Padded) {
            W.Field(Unpadded ? Padded.substr(0, 1) : Padded);
        };
        switch (F[I]) {
        case u'Y':
            W.Field(u"yyyy");
            break;
        case u'y':
            // Four digits where the locale writes two: a date of 1925 or 2031 written in two would read
            // back in another century. The text still reads under the same settings.
            W.Field(u"yyyy");
            break;
        case u'm':
            Number(u"mm");
            break;
        case u'd':
            Number(u"dd");
            break;
        case u'e':
            W.Field(u"d");
            break;
        case u'H':
        case u'I':
            Number(u"hh");
            break;
        case u'k':
        case u'l':
            W.Field(u"h");
            break;
        case u'M':
            Number(u"nn");
            break;
        case u'S':
            Number(u"ss");
            break;
        case u'p':
        case u'P':
            W.Field(u"tt");
            break;
        case u'a':
            W.Field(u"ddd");
            break;
        case u'A':
            W.Field(u"dddd");
            break;
        case u'b':
        case u'h':
            W.Field(u"mmm");
            break;
        case u'B':
            W.Field(u"mmmm");
            break;
        case u'D':
            W.Field(u"mm\"/\"dd\"/\"yyyy");
            break;
        case u'F':
            W.Field(u"yyyy\"-\"mm\"-\"dd");
            break;
        case u'T':
            W.Field(u"hh\":\"nn\":\"ss");
            break;
        case u'R':
            W.Field(u"hh\":\"nn");
            break;
        case u'r':
            if (Depth > 0)
                return false;
            if (!Translate(rtl::Utf8ToString(TimeFormat12.empty() ? "%I:%M:%S %p" : TimeFormat12),
                           TimeFormat12, W, Depth + 1))
                return false;
            break;
        case u'n':
        case u't':
            W.Literal(u' ');
            break;
        case u'%':
            W.Literal(u'%');
            break;
        default:
            return false;
        }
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
