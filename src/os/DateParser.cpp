#include "os/DateParser.h"

#include "rtl/DateTimeText.h"
#include "rtl/Exceptions.h"
#include "rtl/FloatText.h"
#include "rtl/Translation.h"

namespace os {

const IDateParser& SystemDateParser() {
    static const std::unique_ptr<IDateParser> Parser = CreateSystemDateParser();
    return *Parser;
}

rtl::TDateTime TextToDateTime(rtl::StringView Text, const IDateParser& Parser,
                              const rtl::TFormatSettings& Settings) {
    rtl::TDateTime Value = 0;
    switch (Parser.Parse(Text, Settings, Value)) {
    case TDateParseStatus::Ok:
        return Value;
    case TDateParseStatus::Overflow:
        throw rtl::EVariantOverflowError(
            // TRANSLATORS: a settings value whose date is out of range; String and Date are the names of
            // the types.
            rtl::Tr("String 型から Date 型へのバリアント型変換でのオーバーフローエラー"));
    case TDateParseStatus::Failed:
        throw rtl::EVariantError(rtl::Tr("String 型から Date 型へのバリアント型変換でエラーが発生しました"));
    case TDateParseStatus::NotADate:
        break;
    }
    if (rtl::TryStrToDate(Text, Value, Settings))
        return Value;
    if (rtl::TryStrToDecimal(Text, Value, Settings))
        return Value;
    // TRANSLATORS: a settings value that is no date; String and Date are the names of the types.
    throw rtl::EVariantTypeCastError(rtl::Tr("String型から Date 型へのバリアント型変換はできません"));
}

} // namespace os
