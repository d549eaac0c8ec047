#include "rtl/IntegerText.h"

#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace rtl {
namespace {

TEST(IntegerText, AcceptedForms) {
    const struct {
        String Text;
        std::int64_t Value;
    } Cases[] = {
        {u"42", 42},
        {u" 42", 42},
        {u"   +42", 42},
        {u"-42", -42},
        {u"007", 7},
        {u"$2A", 42},
        {u"0x2a", 42},
        {u"0X2A", 42},
        {u"x2a", 42},
        {u"X2A", 42},
        {u"-$10", -16},
        {u"$FFFFFFFF", -1},
        {u"$80000000", INT32_MIN},
        {u"$000000001", 1}, // leading zeros are no digits of the bit pattern
        {u"2147483647", INT32_MAX},
        {u"-2147483648", INT32_MIN},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Text));
        std::int32_t V32 = 0;
        ASSERT_TRUE(TryStrToInt(C.Text, V32));
        EXPECT_EQ(V32, C.Value);
        EXPECT_EQ(StrToInt(C.Text), C.Value);
    }
}

TEST(IntegerText, RefusedFormsRaiseTheConversionError) {
    const String Cases[] = {u"",           u" ",           u"42 ",        u"4 2",
                            u"+",          u"-",           u"$",          u"0x",
                            u"--1",        u"+-1",         u"$-1",        u"1.0",
                            u"1e3",        u"abc",
                            u"２", // a full-width digit is no digit here
                            u"2147483648", u"-2147483649", u"$100000000", u"99999999999999999999999",
                            u"\t1",        u"1\n"};
    for (const auto& Text : Cases) {
        SCOPED_TRACE(StringToUtf8(Text));
        std::int32_t V = 7;
        EXPECT_FALSE(TryStrToInt(Text, V));
        EXPECT_EQ(V, 7);
        try {
            StrToInt(Text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), u"'" + Text + u"' は整数ではありません");
        }
    }
}

TEST(IntegerText, SixtyFourBitRange) {
    EXPECT_EQ(StrToInt64(u"9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64(u"2147483648"), 2147483648LL);
    EXPECT_EQ(StrToInt64(u"$FFFFFFFF"), 0xFFFFFFFFLL);
    EXPECT_EQ(StrToInt64(u"$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64(u"-0x8000000000000000"), INT64_MIN);
    for (const String Text : {u"9223372036854775808", u"-9223372036854775809", u"$10000000000000000"}) {
        SCOPED_TRACE(StringToUtf8(Text));
        EXPECT_THROW(StrToInt64(Text), EConvertError);
    }
}

TEST(IntegerText, WrittenLimitsReadBack) {
    const std::int64_t Values[] = {INT64_MIN, INT64_MIN + 1, -1, 0, INT64_MAX};
    for (const std::int64_t V : Values)
        EXPECT_EQ(StrToInt64(IntToStr(V)), V);
}

} // namespace
} // namespace rtl
