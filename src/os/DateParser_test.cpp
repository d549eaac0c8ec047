#include "os/DateParser.h"

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace os {
namespace {

// A parser that answers as told and remembers what it was asked.
class TFakeDateParser final : public IDateParser {
public:
    TFakeDateParser(TDateParseStatus Status, rtl::TDateTime Value = 0) : FStatus(Status), FValue(Value) {}
    TDateParseStatus Parse(rtl::StringView Text, const rtl::TFormatSettings& Settings,
                           rtl::TDateTime& Value) const override {
        LastText = Text;
        LastSeparator = Settings.DecimalSeparator;
        if (FStatus == TDateParseStatus::Ok)
            Value = FValue;
        return FStatus;
    }
    mutable rtl::String LastText;
    mutable char16_t LastSeparator = 0;

private:
    TDateParseStatus FStatus;
    rtl::TDateTime FValue;
};

rtl::TFormatSettings German() {
    rtl::TFormatSettings S;
    S.DecimalSeparator = u',';
    S.DateSeparator = u'.';
    S.ShortDateFormat = u"dd/mm/yyyy";
    return S;
}

TEST(TextToDateTime, TheSystemParserComesFirst) {
    const TFakeDateParser Parser(TDateParseStatus::Ok, 1234.5);
    // Even a text the fallbacks would read differently takes the parser's answer.
    EXPECT_EQ(TextToDateTime(u"09.03.2024", Parser, German()), 1234.5);
    EXPECT_EQ(Parser.LastText, u"09.03.2024");
    EXPECT_EQ(Parser.LastSeparator, u',');
}

TEST(TextToDateTime, FallsBackOnTheShortDateFormatThenOnANumber) {
    const TFakeDateParser Parser(TDateParseStatus::NotADate);
    rtl::TDateTime March9 = 0;
    ASSERT_TRUE(rtl::TryEncodeDate(2024, 3, 9, March9));
    const struct {
        rtl::String Text;
        rtl::TDateTime Value;
    } Cases[] = {
        {u"09.03.2024", March9}, {u" 9.3.2024 ", March9}, {u"45360,25", 45360.25},
        {u"-1,25", -1.25},       {u"1E3", 1000},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        EXPECT_EQ(TextToDateTime(C.Text, Parser, German()), C.Value);
    }
}

TEST(TextToDateTime, Errors) {
    const TFakeDateParser NotADate(TDateParseStatus::NotADate);
    // The words for infinity and not-a-number are numbers to the floating-point reader alone.
    for (const rtl::String Text :
         {u"", u"abc", u"45360.25", u"2024-03-09", u"31.02.2024", u"INF", u"nan", u"-inf"}) {
        SCOPED_TRACE(rtl::StringToUtf8(Text));
        try {
            TextToDateTime(Text, NotADate, German());
            ADD_FAILURE() << "no error";
        } catch (const rtl::EVariantTypeCastError& E) {
            EXPECT_EQ(E.Message(), u"String型から Date 型へのバリアント型変換はできません");
        }
    }
    // An overflow is final: the fallbacks are not asked, though "1,5" would be a number.
    const TFakeDateParser Overflow(TDateParseStatus::Overflow);
    try {
        TextToDateTime(u"1,5", Overflow, German());
        ADD_FAILURE() << "no error";
    } catch (const rtl::EVariantOverflowError& E) {
        EXPECT_EQ(E.Message(), u"String 型から Date 型へのバリアント型変換でのオーバーフローエラー");
    }
    const TFakeDateParser Failed(TDateParseStatus::Failed);
    try {
        TextToDateTime(u"1,5", Failed, German());
        ADD_FAILURE() << "no error";
    } catch (const rtl::EVariantTypeCastError&) {
        ADD_FAILURE() << "a type-cast error";
    } catch (const rtl::EVariantOverflowError&) {
        ADD_FAILURE() << "an overflow error";
    } catch (const rtl::EVariantError&) {
    }
}

} // namespace
} // namespace os
