#include "rtl/CurrencyText.h"

#include "rtl/FloatText.h"

#include <algorithm>
#include <cstdint>

namespace rtl {

String CurrToStr(Currency Value, const TFormatSettings& Settings) {
    const std::uint64_t Magnitude = Value.Value < 0 ? 0 - static_cast<std::uint64_t>(Value.Value)
                                                    : static_cast<std::uint64_t>(Value.Value);
    String Out = Value.Value < 0 ? u"-" : u"";
    Out += IntToStr(static_cast<std::int64_t>(Magnitude / 10000));
    std::uint64_t Fraction = Magnitude % 10000;
    if (Fraction != 0) {
        char16_t Decimals[4];
        int Count = 4;
        for (int I = 3; I >= 0; --I, Fraction /= 10)
            Decimals[I] = static_cast<char16_t>(u'0' + Fraction % 10);
        while (Decimals[Count - 1] == u'0')
            --Count;
        Out += Settings.DecimalSeparator;
        Out.append(Decimals, static_cast<std::size_t>(Count));
    }
    return Out;
}

bool TryStrToCurr(StringView Text, Currency& Value, const TFormatSettings& Settings) {
    internal::TDecimalText Parts;
    if (!internal::SplitDecimalText(Text, Settings.DecimalSeparator, Parts))
        return false;
    const std::string& D = Parts.Digits;
    const long Len = static_cast<long>(D.size());
    // The digits of the count of ten-thousandths are D[0 .. Point); D[Point] onwards is rounded away.
    const long Point = static_cast<long>(Parts.PointPos) + Parts.Exponent + 4;
    constexpr std::uint64_t Limit = 9223372036854775808u; // the magnitude of the smallest amount
    std::uint64_t Count = 0;
    for (long I = 0; I < Point; ++I) {
        const unsigned Digit = I < Len ? static_cast<unsigned>(D[static_cast<std::size_t>(I)] - '0') : 0u;
        if (Count > (Limit - Digit) / 10)
            return false;
        Count = Count * 10 + Digit;
        // Past the digits only zeros follow; once the count is zero it stays so.
        if (I >= Len && Count == 0)
            break;
    }
    // A rounding position before the first digit stands for a zero digit: such amounts round to zero.
    const unsigned Rounding =
        Point >= 0 && Point < Len ? static_cast<unsigned>(D[static_cast<std::size_t>(Point)] - '0') : 0u;
    bool Sticky = false;
    for (long I = std::max(Point + 1, 0L); I < Len && !Sticky; ++I)
        Sticky = D[static_cast<std::size_t>(I)] != '0';
    if (Rounding > 5 || (Rounding == 5 && (Sticky || (Count & 1) != 0)))
        ++Count;
    if (Count > Limit - (Parts.Negative ? 0 : 1))
        return false;
    Value.Value = Parts.Negative ? static_cast<std::int64_t>(0 - Count) : static_cast<std::int64_t>(Count);
    return true;
}

Currency StrToCurr(StringView Text, const TFormatSettings& Settings) {
    Currency Value;
    if (!TryStrToCurr(Text, Value, Settings))
        RaiseNotFloat(Text);
    return Value;
}

} // namespace rtl
