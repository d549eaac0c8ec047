#include "rtl/BoolText.h"

#include "rtl/Exceptions.h"
#include "rtl/FloatText.h"

namespace rtl {

String BoolToStr(bool Value) {
    return Value ? u"-1" : u"0";
}

bool StrToBool(StringView Text, const TFormatSettings& Settings) {
    double Number;
    if (TryStrToDecimal(Text, Number, Settings))
        return Number != 0;
    if (SameTextAscii(Text, u"True"))
        return true;
    if (SameTextAscii(Text, u"False"))
        return false;
    throw EConvertError(u"'" + String(Text) + u"' は正しい論理型ではありません");
}

} // namespace rtl
