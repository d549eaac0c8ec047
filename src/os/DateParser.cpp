#include "os/DateParser.h"

#include "rtl/DateTimeText.h"
#include "rtl/Exceptions.h"
#include "rtl/FloatText.h"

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
            u"String 型から Date 型へのバリアント型変換でのオーバーフローエラー");
    case TDateParseStatus::Failed:
        throw rtl::EVariantError(u"String 型から Date 型へのバリアント型変換でエラーが発生しました");
    case TDateParseStatus::NotADate:
        break;
    }
    if (rtl::TryStrToDate(Text, Value, Settings))
        return Value;
    if (rtl::TryStrToDecimal(Text, Value, Settings))
        return Value;
    throw rtl::EVariantTypeCastError(u"String型から Date 型へのバリアント型変換はできません");
}

} // namespace os
