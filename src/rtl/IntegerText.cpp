#include "rtl/IntegerText.h"

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"

#include <limits>
#include <type_traits>

namespace rtl {

namespace {

int HexDigit(char16_t C) {
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (C >= u'a' && C <= u'f')
        return C - u'a' + 10;
    if (C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    return -1;
}

template <typename T> bool TryParse(StringView Text, T& Value) {
    using U = std::make_unsigned_t<T>;
    std::size_t I = 0;
    const std::size_t N = Text.size();
    while (I < N && Text[I] == u' ')
        ++I;
    bool Negative = false;
    if (I < N && (Text[I] == u'+' || Text[I] == u'-')) {
        Negative = Text[I] == u'-';
        ++I;
    }
    bool Hex = false;
    if (I < N && (Text[I] == u'$' || Text[I] == u'x' || Text[I] == u'X')) {
        Hex = true;
        ++I;
    } else if (I + 1 < N && Text[I] == u'0' && (Text[I + 1] == u'x' || Text[I + 1] == u'X')) {
        Hex = true;
        I += 2;
    }
    if (I == N)
        return false;

    U Magnitude = 0;
    if (Hex) {
        int Significant = 0;
        for (; I < N; ++I) {
            const int D = HexDigit(Text[I]);
            if (D < 0)
                return false;
            if (Magnitude == 0 && D == 0)
                continue;
            if (++Significant > static_cast<int>(sizeof(T) * 2))
                return false;
            Magnitude = static_cast<U>((Magnitude << 4) | static_cast<U>(D));
        }
    } else {
        // The magnitude of the most negative value is one more than the largest positive one.
        const U Limit = static_cast<U>(std::numeric_limits<T>::max()) + (Negative ? 1u : 0u);
        for (; I < N; ++I) {
            const char16_t C = Text[I];
            if (C < u'0' || C > u'9')
                return false;
            const U D = static_cast<U>(C - u'0');
            if (Magnitude > (Limit - D) / 10)
                return false;
            Magnitude = static_cast<U>(Magnitude * 10 + D);
        }
    }
    // Two's complement through the unsigned type: a hexadecimal bit pattern may be negated as well.
    if (Negative)
        Magnitude = static_cast<U>(U(0) - Magnitude);
    Value = static_cast<T>(Magnitude);
    return true;
}

[[noreturn]] void RaiseNotInteger(StringView Text) {
    throw EConvertError(TrFormat("'%1$s' は整数ではありません", {Text}));
}

} // namespace

bool TryStrToInt(StringView Text, std::int32_t& Value) {
    return TryParse(Text, Value);
}

bool TryStrToInt64(StringView Text, std::int64_t& Value) {
    return TryParse(Text, Value);
}

std::int32_t StrToInt(StringView Text) {
    std::int32_t Value;
    if (!TryStrToInt(Text, Value))
        RaiseNotInteger(Text);
    return Value;
}

std::int64_t StrToInt64(StringView Text) {
    std::int64_t Value;
    if (!TryStrToInt64(Text, Value))
        RaiseNotInteger(Text);
    return Value;
}

} // namespace rtl
