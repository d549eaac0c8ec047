#pragma once
// Floating-point texts under the format settings.
//
// Written in the general format: at most 15 significant digits, trailing zeros dropped, the decimal separator
// only when there are decimals, no grouping. Fixed notation when the rounded magnitude is at least 0.0001 and
// the integer part has at most 15 digits, otherwise "1E20", "1.5E-7". Values that are no number are "NAN",
// infinities "INF" and "-INF"; the readers take those back, in any letter case.

#include "rtl/FormatSettings.h"

namespace rtl {

String FloatToStr(double Value, const TFormatSettings& Settings);

// Reads an optionally signed decimal number with the settings' decimal separator, optionally followed by an
// exponent ("E" or "e", optional sign, digits); blanks around it are allowed. Numbers too large for a double
// fail; numbers too small for one read as zero. False on failure, Value then untouched.
bool TryStrToFloat(StringView Text, double& Value, const TFormatSettings& Settings);
// As TryStrToFloat without the words for infinity and not-a-number, which only the floating-point reader
// takes: for the readers of Booleans and dates, which take a number as well.
bool TryStrToDecimal(StringView Text, double& Value, const TFormatSettings& Settings);
// As TryStrToFloat, raising EConvertError "'<Text>' は浮動小数点数ではありません" on failure.
double StrToFloat(StringView Text, const TFormatSettings& Settings);

// The error StrToFloat raises, for the other readers of decimal numbers.
[[noreturn]] void RaiseNotFloat(StringView Text);

namespace internal {

// A decimal number split into its parts, without any conversion: "-12.50E3" gives Negative, the digits
// "1250", PointPos 2 (digits before the decimal separator) and Exponent 3.
struct TDecimalText {
    bool Negative = false;
    std::string Digits;
    int PointPos = 0;
    int Exponent = 0;
};
// False unless Text is a decimal number by the rule of TryStrToFloat (the words for infinity and
// not-a-number excluded). The exponent is kept within +-100000, far beyond any double.
bool SplitDecimalText(StringView Text, char16_t DecimalSeparator, TDecimalText& Parts);

} // namespace internal

} // namespace rtl
