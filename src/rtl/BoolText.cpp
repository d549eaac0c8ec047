#include "rtl/BoolText.h"

#include "rtl/Exceptions.h"
#include "rtl/FloatText.h"
#include "rtl/Translation.h"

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
    // TRANSLATORS: a settings value (%1$s) that is no Boolean (True or False).
    throw EConvertError(TrFormat("'%1$s' は正しい論理型ではありません", {Text}));
}

} // namespace rtl
