#include "rtl/FloatText.h"

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rtl {

namespace internal {

bool SplitDecimalText(StringView Text, char16_t DecimalSeparator, TDecimalText& Parts) {
    std::size_t B = 0, E = Text.size();
    while (B < E && Text[B] == u' ')
        ++B;
    while (E > B && Text[E - 1] == u' ')
        --E;
    std::size_t I = B;
    TDecimalText Out;
    if (I < E && (Text[I] == u'+' || Text[I] == u'-')) {
        Out.Negative = Text[I] == u'-';
        ++I;
    }
    bool Point = false;
    for (; I < E; ++I) {
        const char16_t C = Text[I];
        if (C >= u'0' && C <= u'9') {
            Out.Digits.push_back(static_cast<char>(C));
            if (!Point)
                ++Out.PointPos;
        } else if (C == DecimalSeparator && !Point) {
            Point = true;
        } else {
            break;
        }
    }
    if (Out.Digits.empty())
        return false;
    if (I < E && (Text[I] == u'e' || Text[I] == u'E')) {
        ++I;
        bool NegativeExponent = false;
        if (I < E && (Text[I] == u'+' || Text[I] == u'-')) {
            NegativeExponent = Text[I] == u'-';
            ++I;
        }
        if (I == E)
            return false;
        int Exponent = 0;
        for (; I < E; ++I) {
            if (Text[I] < u'0' || Text[I] > u'9')
                return false;
            if (Exponent < 100000)
                Exponent = Exponent * 10 + (Text[I] - u'0');
        }
        Out.Exponent = NegativeExponent ? -Exponent : Exponent;
    }
    if (I != E)
        return false;
    Parts = std::move(Out);
    return true;
}

} // namespace internal

namespace {

constexpr int MaxDigits = 15;

String Ascii(const std::string& Text) {
    return String(Text.begin(), Text.end());
}

} // namespace

String FloatToStr(double Value, const TFormatSettings& Settings) {
    if (std::isnan(Value))
        return u"NAN";
    if (std::isinf(Value))
        return Value > 0 ? u"INF" : u"-INF";
    if (Value == 0)
        return u"0";

    // Rounding to 15 significant digits first decides the notation, as 9.999999999999999E-5 becomes 0.0001.
    char Buffer[40];
    const auto Result =
        std::to_chars(Buffer, Buffer + sizeof(Buffer), Value, std::chars_format::scientific, MaxDigits - 1);
    const std::string Scientific(Buffer, Result.ptr);
    const std::size_t EPos = Scientific.find('e');
    const int Exponent = std::atoi(Scientific.c_str() + EPos + 1);
    std::string Digits;
    for (std::size_t I = 0; I < EPos; ++I)
        if (Scientific[I] >= '0' && Scientific[I] <= '9')
            Digits.push_back(Scientific[I]);
    while (Digits.size() > 1 && Digits.back() == '0')
        Digits.pop_back();

    String Out = Value < 0 ? u"-" : u"";
    if (Exponent >= -4 && Exponent < MaxDigits) {
        if (Exponent < 0) {
            Out += u'0';
            Out += Settings.DecimalSeparator;
            Out.append(static_cast<std::size_t>(-Exponent - 1), u'0');
            Out += Ascii(Digits);
        } else {
            const std::size_t IntDigits = static_cast<std::size_t>(Exponent) + 1;
            if (Digits.size() <= IntDigits) {
                Out += Ascii(Digits);
                Out.append(IntDigits - Digits.size(), u'0');
            } else {
                Out += Ascii(Digits.substr(0, IntDigits));
                Out += Settings.DecimalSeparator;
                Out += Ascii(Digits.substr(IntDigits));
            }
        }
    } else {
        Out += static_cast<char16_t>(Digits[0]);
        if (Digits.size() > 1) {
            Out += Settings.DecimalSeparator;
            Out += Ascii(Digits.substr(1));
        }
        Out += u'E';
        Out += IntToStr(Exponent);
    }
    return Out;
}

bool TryStrToFloat(StringView Text, double& Value, const TFormatSettings& Settings) {
    if (TryStrToDecimal(Text, Value, Settings))
        return true;
    std::size_t B = 0, E = Text.size();
    while (B < E && Text[B] == u' ')
        ++B;
    while (E > B && Text[E - 1] == u' ')
        --E;
    const StringView Word = Text.substr(B, E - B);
    if (SameTextAscii(Word, u"NAN")) {
        Value = std::nan("");
        return true;
    }
    if (SameTextAscii(Word, u"INF") || SameTextAscii(Word, u"+INF")) {
        Value = HUGE_VAL;
        return true;
    }
    if (SameTextAscii(Word, u"-INF")) {
        Value = -HUGE_VAL;
        return true;
    }
    return false;
}

bool TryStrToDecimal(StringView Text, double& Value, const TFormatSettings& Settings) {
    internal::TDecimalText Parts;
    if (!internal::SplitDecimalText(Text, Settings.DecimalSeparator, Parts))
        return false;

    // Leading zeros would only make the text longer; the first significant digit sets the magnitude.
    const std::size_t First = Parts.Digits.find_first_not_of('0');
    if (First == std::string::npos) {
        Value = Parts.Negative ? -0.0 : 0.0;
        return true;
    }
    const int Magnitude = Parts.PointPos - static_cast<int>(First) + Parts.Exponent;
    // Beyond these bounds the answer is known without asking the converter, and the exponent stays small.
    if (Magnitude > 400)
        return false;
    if (Magnitude < -400) {
        Value = Parts.Negative ? -0.0 : 0.0;
        return true;
    }
    std::string Canonical = Parts.Negative ? "-" : "";
    Canonical += Parts.Digits.substr(First);
    Canonical += 'e';
    Canonical += std::to_string(Parts.PointPos - static_cast<int>(Parts.Digits.size()) + Parts.Exponent);
    double Result = 0;
    const auto R = std::from_chars(Canonical.data(), Canonical.data() + Canonical.size(), Result);
    if (R.ec == std::errc::result_out_of_range) {
        if (Magnitude > 0)
            return false;
        Result = Parts.Negative ? -0.0 : 0.0;
    } else if (R.ec != std::errc()) {
        return false;
    }
    Value = Result;
    return true;
}

void RaiseNotFloat(StringView Text) {
    throw EConvertError(TrFormat("'%1$s' は浮動小数点数ではありません", {Text}));
}

double StrToFloat(StringView Text, const TFormatSettings& Settings) {
    double Value;
    if (!TryStrToFloat(Text, Value, Settings))
        RaiseNotFloat(Text);
    return Value;
}

} // namespace rtl
