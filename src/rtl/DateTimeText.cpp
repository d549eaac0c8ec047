/*
 * Writes date-time values as text and reads them back, both steered by the same patterns. Tokenize
 * turns a pattern into a list of fields; FormatDateTime walks that list appending to its output,
 * and ScanDateTime walks it consuming the text, so both directions understand a pattern alike. The
 * other writers and TryStrToDate only pick a pattern from the settings. Separators, names and
 * day-half strings are looked up in the settings while walking, and the calendar arithmetic is
 * left to the functions of rtl/DateTime.h.
 */
#include "rtl/DateTimeText.h"

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FloatText.h"
#include "rtl/Translation.h"

#include <chrono>
#include <vector>

namespace rtl {

namespace {

enum class TField {
    Literal,
    DateSep,
    TimeSep,
    Day,
    DayName,
    Month,
    MonthName,
    Year,
    Hour,
    Minute,
    Second,
    MSec,
    AmPm,        // the settings' strings
    AmPmFirst,   // their first characters
    AmPmLiteral, // the strings of the pattern itself: Text and Text2
};

// One field of a pattern. Text is filled for Literal and AmPmLiteral only, Text2 for AmPmLiteral
// only.
struct TToken {
    TField Field;
    int Width = 0; // digits shown (1 is unpadded), or for names 1 short and 2 long
    String Text;
    String Text2;
};

struct TPattern {
    std::vector<TToken> Tokens;
    // Set by a day-half mark anywhere in the pattern. In "h:mm tt" the mark follows the hour it
    // affects, which is why the whole pattern is tokenized before anything is written or read.
    bool TwelveHour = false;
};

// Folds A to Z only; other characters, such as Japanese ones, come back unchanged.
char16_t Lower(char16_t C) {
    return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + 32) : C;
}

// At must not exceed Text.size(), or the unsigned subtraction wraps round and the length check
// passes wrongly.
bool StartsWithText(StringView Text, std::size_t At, StringView Prefix) {
    return Text.size() - At >= Prefix.size() && SameTextAscii(Text.substr(At, Prefix.size()), Prefix);
}

// Letters count without regard to case, and a run of one letter makes one field: "yyyy/mm/dd"
// gives Year 4, DateSep, Month 2, DateSep, Day 2. No pattern is refused; what has no meaning
// becomes literal text.
TPattern Tokenize(StringView P) {
    TPattern Out;
    // Neighbouring literals are merged into one token, whether they were quoted or not.
    auto AddLiteral = [&](StringView Text) {
        if (!Out.Tokens.empty() && Out.Tokens.back().Field == TField::Literal)
            Out.Tokens.back().Text += Text;
        else
            Out.Tokens.push_back({TField::Literal, 0, String(Text), {}});
    };
    // Decides whether m means minutes. Literals and separators are skipped on the way back, so in
    // "h:mm" the m follows an hour, while in "hh:nn mm" the last field is the minute and m is the
    // month.
    auto LastFieldIsHour = [&] {
        for (auto It = Out.Tokens.rbegin(); It != Out.Tokens.rend(); ++It)
            if (It->Field != TField::Literal && It->Field != TField::TimeSep && It->Field != TField::DateSep)
                return It->Field == TField::Hour;
        return false;
    };
    std::size_t I = 0;
    while (I < P.size()) {
        const char16_t C = Lower(P[I]);
        // Only the letter fields consume the whole run; separators, quotes and literals advance by
        // their own length, so "//" gives two separators.
        std::size_t Run = 1;
        while (I + Run < P.size() && Lower(P[I + Run]) == C)
            ++Run;
        const int Short = Run >= 2 ? 2 : 1;
        switch (C) {
        case u'd':
            // One or two letters give the number, three the short name, four or more the long
            // name; m below follows the same steps.
            if (Run <= 2)
                Out.Tokens.push_back({TField::Day, Short, {}, {}});
            else
                Out.Tokens.push_back({TField::DayName, Run == 3 ? 1 : 2, {}, {}});
            I += Run;
            break;
        case u'm':
            if (Run <= 2 && LastFieldIsHour())
                Out.Tokens.push_back({TField::Minute, Short, {}, {}});
            else if (Run <= 2)
                Out.Tokens.push_back({TField::Month, Short, {}, {}});
            else
                Out.Tokens.push_back({TField::MonthName, Run == 3 ? 1 : 2, {}, {}});
            I += Run;
            break;
        case u'y':
            // "y" and "yy" both show two digits, three or more letters show four.
            Out.Tokens.push_back({TField::Year, Run <= 2 ? 2 : 4, {}, {}});
            I += Run;
            break;
        case u'h':
            Out.Tokens.push_back({TField::Hour, Short, {}, {}});
            I += Run;
            break;
        case u'n':
            Out.Tokens.push_back({TField::Minute, Short, {}, {}});
            I += Run;
            break;
        case u's':
            Out.Tokens.push_back({TField::Second, Short, {}, {}});
            I += Run;
            break;
        case u'z':
            Out.Tokens.push_back({TField::MSec, Run >= 3 ? 3 : 1, {}, {}});
            I += Run;
            break;
        case u't':
            Out.Tokens.push_back({Run >= 2 ? TField::AmPm : TField::AmPmFirst, 0, {}, {}});
            Out.TwelveHour = true;
            I += Run;
            break;
        case u'a':
            if (StartsWithText(P, I, u"ampm")) {
                Out.Tokens.push_back({TField::AmPm, 0, {}, {}});
                I += 4;
            } else if (StartsWithText(P, I, u"am/pm")) {
                // The marks are cut from the pattern itself and keep its letter case, so "am/pm"
                // writes "pm" and "AM/PM" writes "PM".
                Out.Tokens.push_back(
                    {TField::AmPmLiteral, 0, String(P.substr(I, 2)), String(P.substr(I + 3, 2))});
                I += 5;
            } else if (StartsWithText(P, I, u"a/p")) {
                Out.Tokens.push_back(
                    {TField::AmPmLiteral, 0, String(P.substr(I, 1)), String(P.substr(I + 2, 1))});
                I += 3;
            } else {
                AddLiteral(P.substr(I, 1));
                ++I;
                // Leaves the switch before TwelveHour is set: a plain a is text and must not
                // change the clock.
                break;
            }
            Out.TwelveHour = true;
            break;
        case u'/':
            Out.Tokens.push_back({TField::DateSep, 0, {}, {}});
            ++I;
            break;
        case u':':
            Out.Tokens.push_back({TField::TimeSep, 0, {}, {}});
            ++I;
            break;
        case u'"':
        case u'\'': {
            // Only the same kind of quote closes, so the other kind can stand inside as text.
            const std::size_t End = P.find(P[I], I + 1);
            const std::size_t Stop = End == StringView::npos ? P.size() : End;
            // An empty pair of quotes adds no token, so the fields on its two sides still count as
            // adjacent when scanning.
            if (Stop > I + 1)
                AddLiteral(P.substr(I + 1, Stop - I - 1));
            I = End == StringView::npos ? P.size() : End + 1;
            break;
        }
        default:
            AddLiteral(P.substr(I, 1));
            ++I;
            break;
        }
    }
    return Out;
}

// Pads with zeros on the left and never cuts: 7 at width 2 gives "07", 11 at width 1 gives "11".
// Value must not be negative, as the zeros would land before the sign.
void AppendNumber(String& Out, int Value, int Width) {
    String Digits = IntToStr(Value);
    if (Digits.size() < static_cast<std::size_t>(Width))
        Out.append(static_cast<std::size_t>(Width) - Digits.size(), u'0');
    Out += Digits;
}

// The number is written with default settings, so the message does not vary with the caller's
// decimal separator.
[[noreturn]] void RaiseNotDate(TDateTime Value) {
    throw EConvertError(
        TrFormat("'%1$s' は正しい日付ではありません", {FloatToStr(Value, TFormatSettings())}));
}

// The fields read as digits. ScanDateTime also uses this to see whether two of them touch.
bool IsNumeric(TField F) {
    return F == TField::Day || F == TField::Month || F == TField::Year || F == TField::Hour ||
           F == TField::Minute || F == TField::Second || F == TField::MSec;
}

// The longest of Candidates that Text holds at At, ignoring ASCII letter case; its index, or -1.
int MatchLongest(StringView Text, std::size_t At, const String* Candidates, int Count, std::size_t& Length) {
    int Best = -1;
    Length = 0;
    for (int K = 0; K < Count; ++K) {
        const String& C = Candidates[K];
        // The strict comparison keeps the first of several equally long matches. Preferring length
        // matters where one candidate begins another, as "P" begins "PM".
        if (!C.empty() && C.size() > Length && StartsWithText(Text, At, C)) {
            Best = K;
            Length = C.size();
        }
    }
    return Best;
}

// The year is reckoned in UTC, as system_clock counts.
int CurrentYear() {
    using namespace std::chrono;
    return static_cast<int>(year_month_day(floor<days>(system_clock::now())).year());
}

} // namespace

String FormatDateTime(StringView Pattern, TDateTime Value, const TFormatSettings& Settings) {
    TDateTimeParts T;
    // Decoding comes first, so a value that holds no date raises even when the pattern shows no
    // date field.
    if (!TryDecodeDateTime(Value, T))
        RaiseNotDate(Value);
    const TPattern P = Tokenize(Pattern);
    const bool Pm = T.Hour >= 12;
    String Out;
    for (const TToken& K : P.Tokens) {
        switch (K.Field) {
        case TField::Literal:
            Out += K.Text;
            break;
        case TField::DateSep:
            Out += Settings.DateSeparator;
            break;
        case TField::TimeSep:
            Out += Settings.TimeSeparator;
            break;
        case TField::Day:
            AppendNumber(Out, T.Day, K.Width);
            break;
        case TField::DayName:
            // DayOfWeek is 0 for Sunday, so the name lists must begin with Sunday; months count
            // from 1 and need the shift below.
            Out += (K.Width == 1 ? Settings.ShortDayNames
                                 : Settings.LongDayNames)[static_cast<std::size_t>(T.DayOfWeek)];
            break;
        case TField::Month:
            AppendNumber(Out, T.Month, K.Width);
            break;
        case TField::MonthName:
            Out += (K.Width == 1 ? Settings.ShortMonthNames
                                 : Settings.LongMonthNames)[static_cast<std::size_t>(T.Month - 1)];
            break;
        case TField::Year:
            // 2007 gives "07" at width 2, and the year 100 gives "0100" at width 4.
            AppendNumber(Out, K.Width == 2 ? T.Year % 100 : T.Year, K.Width);
            break;
        case TField::Hour:
            // The 12-hour clock has no 0: hour 0 and hour 12 both show 12, and 21 shows 9.
            AppendNumber(Out, P.TwelveHour ? (T.Hour % 12 == 0 ? 12 : T.Hour % 12) : T.Hour, K.Width);
            break;
        case TField::Minute:
            AppendNumber(Out, T.Minute, K.Width);
            break;
        case TField::Second:
            AppendNumber(Out, T.Second, K.Width);
            break;
        case TField::MSec:
            AppendNumber(Out, T.MSec, K.Width);
            break;
        case TField::AmPm:
            Out += Pm ? Settings.TimePMString : Settings.TimeAMString;
            break;
        case TField::AmPmFirst: {
            const String& S = Pm ? Settings.TimePMString : Settings.TimeAMString;
            // An empty designator stays empty here, as substr at position 0 is valid on an empty
            // string.
            Out += S.substr(0, 1);
            break;
        }
        case TField::AmPmLiteral:
            Out += Pm ? K.Text2 : K.Text;
            break;
        }
    }
    return Out;
}

String DateToStr(TDateTime Value, const TFormatSettings& Settings) {
    return FormatDateTime(Settings.ShortDateFormat, Value, Settings);
}

String TimeToStr(TDateTime Value, const TFormatSettings& Settings) {
    return FormatDateTime(Settings.LongTimeFormat, Value, Settings);
}

String DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) {
    TDateTimeParts T;
    if (!TryDecodeDateTime(Value, T))
        RaiseNotDate(Value);
    String Out = DateToStr(Value, Settings);
    // Tests the rounded parts, not the raw fraction. A value a hair before midnight decodes to the
    // next day at 0:00, and DateToStr rounds the same way, so the new date appears without a time.
    if (T.Hour != 0 || T.Minute != 0 || T.Second != 0 || T.MSec != 0)
        Out += u' ' + TimeToStr(Value, Settings);
    return Out;
}

// Works in two stages: the walk over the tokens only collects numbers and marks, then the date and
// time are checked and encoded. Value is assigned at the very end, which keeps it untouched on
// every failure.
TDateScanResult ScanDateTime(StringView Text, StringView Pattern, const TFormatSettings& Settings,
                             TDateTime& Value) {
    const TPattern P = Tokenize(Pattern);
    // The -1 marks a date field that was not read: a missing month or day fails the check below, a
    // missing year is replaced. Missing time fields simply count as 0.
    int Year = -1, Month = -1, Day = -1, Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int YearDigits = 0;
    bool HasDate = false, HasTime = false, Pm = false;

    std::size_t I = 0;
    const std::size_t N = Text.size();
    while (I < N && Text[I] == u' ')
        ++I;
    for (std::size_t K = 0; K < P.Tokens.size(); ++K) {
        const TToken& T = P.Tokens[K];
        if (IsNumeric(T.Field)) {
            // Fields written side by side without a separator can only be told apart by their widths.
            const bool Bounded = K + 1 < P.Tokens.size() && IsNumeric(P.Tokens[K + 1].Field);
            const int MaxDigits = T.Field == TField::Year ? 4 : T.Field == TField::MSec ? 3 : 2;
            int Digits = 0;
            long long Number = 0;
            // In "20240309" under "yyyymmdd" the year stops after four digits and the month after
            // two. The day has no numeric neighbour after it and takes all digits that remain.
            while (I < N && Text[I] >= u'0' && Text[I] <= u'9' && (!Bounded || Digits < MaxDigits)) {
                if (Number < 100000000) // stays within int; a longer number is out of every range anyway
                    Number = Number * 10 + (Text[I] - u'0');
                // Digits too many for Number are still consumed, so an overlong year reaches the
                // range check instead of failing at the next separator.
                ++Digits;
                ++I;
            }
            if (Digits == 0)
                return TDateScanResult::NoMatch;
            const int V = static_cast<int>(Number);
            switch (T.Field) {
            case TField::Day:
                Day = V, HasDate = true;
                break;
            case TField::Month:
                Month = V, HasDate = true;
                break;
            case TField::Year:
                // The digit count tells "99", which means 1999, from "0099", which is the year 99
                // and out of range.
                Year = V, YearDigits = Digits, HasDate = true;
                break;
            case TField::Hour:
                Hour = V, HasTime = true;
                break;
            case TField::Minute:
                Minute = V, HasTime = true;
                break;
            case TField::Second:
                Second = V, HasTime = true;
                break;
            // Under "zzz" the text "5" gives 500 and "05" gives 50; under "z" the number is taken
            // as it stands, matching how the writer shows it.
            default:
                // Fewer digits than the field's width are leading digits of the fraction.
                MSec = Digits == 1 && T.Width == 3 ? V * 100 : Digits == 2 && T.Width == 3 ? V * 10 : V;
                HasTime = true;
                break;
            }
            continue;
        }
        std::size_t Length = 0;
        switch (T.Field) {
        case TField::Literal:
            for (const char16_t C : T.Text) {
                // A blank in the pattern needs at least one blank in the text and takes all that
                // follow.
                if (C == u' ') {
                    if (I >= N || Text[I] != u' ')
                        return TDateScanResult::NoMatch;
                    while (I < N && Text[I] == u' ')
                        ++I;
                } else if (I < N && Lower(Text[I]) == Lower(C)) {
                    ++I;
                } else {
                    return TDateScanResult::NoMatch;
                }
            }
            break;
        case TField::DateSep:
        case TField::TimeSep:
            if (I >= N ||
                Text[I] != (T.Field == TField::DateSep ? Settings.DateSeparator : Settings.TimeSeparator))
                return TDateScanResult::NoMatch;
            ++I;
            break;
        // The name only has to be one of the seven. It is not compared with the date, nor does it
        // count as a date field.
        case TField::DayName: {
            const auto& Names = T.Width == 1 ? Settings.ShortDayNames : Settings.LongDayNames;
            if (MatchLongest(Text, I, Names.data(), 7, Length) < 0)
                return TDateScanResult::NoMatch;
            I += Length;
            break;
        }
        case TField::MonthName: {
            const auto& Names = T.Width == 1 ? Settings.ShortMonthNames : Settings.LongMonthNames;
            const int Found = MatchLongest(Text, I, Names.data(), 12, Length);
            if (Found < 0)
                return TDateScanResult::NoMatch;
            Month = Found + 1, HasDate = true;
            I += Length;
            break;
        }
        case TField::AmPm:
        case TField::AmPmFirst:
        case TField::AmPmLiteral: {
            String Marks[2];
            if (T.Field == TField::AmPmLiteral) {
                Marks[0] = T.Text, Marks[1] = T.Text2;
            } else {
                Marks[0] = Settings.TimeAMString, Marks[1] = Settings.TimePMString;
                if (T.Field == TField::AmPmFirst) {
                    Marks[0] = Marks[0].substr(0, 1);
                    Marks[1] = Marks[1].substr(0, 1);
                }
            }
            int Found = MatchLongest(Text, I, Marks, 2, Length);
            // An empty designator, as some locales have for one half of the day, matches nothing at all.
            if (Found < 0 && (Marks[0].empty() || Marks[1].empty()))
                Found = Marks[0].empty() ? 0 : 1;
            if (Found < 0)
                return TDateScanResult::NoMatch;
            Pm = Found == 1;
            I += Length;
            break;
        }
        default:
            break;
        }
    }
    while (I < N && Text[I] == u' ')
        ++I;
    // Text left over is a mismatch, and so is a pattern of literals alone, which yields no value
    // even when it fits.
    if (I != N || (!HasDate && !HasTime))
        return TDateScanResult::NoMatch;

    TDateTime Date = 0, Time = 0;
    if (HasDate) {
        // Comes before the year check, so "10000-13-01" is NoMatch. A day too large only for its
        // month is found later, so "10000-02-30" is OutOfRange.
        if (Month < 1 || Month > 12 || Day < 1 || Day > 31)
            return TDateScanResult::NoMatch;
        if (Year < 0)
            Year = CurrentYear();
        else if (YearDigits <= 2)
            // The window Windows reads two-digit years in by default (1930 to 2029), so that a short year
            // means the same on both systems.
            Year += Year < 30 ? 2000 : 1900;
        // Must precede TryEncodeDate, which also refuses such years but would have them reported
        // as NoMatch.
        if (Year < MinYear || Year > MaxYear)
            return TDateScanResult::OutOfRange;
        if (!TryEncodeDate(Year, Month, Day, Date))
            return TDateScanResult::NoMatch;
    }
    if (HasTime) {
        if (P.TwelveHour) {
            // Without this test 13 PM would pass as 1 PM through the modulo. 12 AM becomes 0, 12
            // PM stays 12 and 1 PM becomes 13.
            if (Hour > 12)
                return TDateScanResult::NoMatch;
            Hour = Hour % 12 + (Pm ? 12 : 0);
        }
        if (!TryEncodeTime(Hour, Minute, Second, MSec, Time))
            return TDateScanResult::NoMatch;
    }
    // Plain addition would be wrong before the epoch: day -1 with the time 0.25 must give -1.25.
    // Without a date, Date is 0 and only the time remains.
    Value = ComposeDateTime(Date, Time);
    return TDateScanResult::Ok;
}

// Folds NoMatch and OutOfRange into one false.
bool TryStrToDate(StringView Text, TDateTime& Value, const TFormatSettings& Settings) {
    return ScanDateTime(Text, Settings.ShortDateFormat, Settings, Value) == TDateScanResult::Ok;
}

} // namespace rtl
