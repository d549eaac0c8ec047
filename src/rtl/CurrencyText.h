#pragma once
// Currency texts under the format settings.

#include "rtl/FormatSettings.h"
#include "rtl/Types.h"

namespace rtl {

// Fixed notation with as many decimals as the amount needs, at most four, the settings' decimal separator and
// no grouping: "12.5", "3", "-0.0001".
String CurrToStr(Currency Value, const TFormatSettings& Settings);

// Reads decimal text by the rule of TryStrToFloat (exponents included) exactly, without passing through a
// double. Digits beyond the fourth decimal are rounded half to even, as the currency type rounds. False when
// the text is no decimal number or the amount lies outside the currency range; Value then untouched.
bool TryStrToCurr(StringView Text, Currency& Value, const TFormatSettings& Settings);
// As TryStrToCurr, raising EConvertError "'<Text>' は浮動小数点数ではありません" on failure.
Currency StrToCurr(StringView Text, const TFormatSettings& Settings);

} // namespace rtl
