#pragma once
// Boolean texts.

#include "rtl/FormatSettings.h"

namespace rtl {

// "-1" for true, "0" for false, whatever the settings.
String BoolToStr(bool Value);

// A number by the rule of TryStrToFloat is true unless zero; otherwise "True" or "False" in any letter case.
// Anything else raises EConvertError "'<Text>' は正しい論理型ではありません".
bool StrToBool(StringView Text, const TFormatSettings& Settings);

} // namespace rtl
