#include "rtl/FloatText.h"

#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rtl {
namespace {

TFormatSettings Separator(char16_t C) {
    TFormatSettings S;
    S.DecimalSeparator = C;
    return S;
}

TEST(FloatText, GeneralFormat) {
    const struct {
        double Value;
        String Text;
    } Cases[] = {
        {0.0, u"0"},
        {-0.0, u"0"},
        {1, u"1"},
        {-1.5, u"-1.5"},
        {0.1, u"0.1"},
        {1.0 / 3, u"0.333333333333333"},
        {2.0 / 3, u"0.666666666666667"},
        {100, u"100"},
        {0.0001, u"0.0001"},
        {0.00001, u"1E-5"},
        {-0.000015, u"-1.5E-5"},
        {1.5e-7, u"1.5E-7"},
        {9.9999999999999999e-5, u"0.0001"}, // rounding to 15 digits comes first
        {1e20, u"1E20"},
        {123456789012345, u"123456789012345"},
        {999999999999999, u"999999999999999"},
        {999999999999999.9, u"1E15"},
        {1234567890123456, u"1.23456789012346E15"},
        {std::numeric_limits<double>::max(), u"1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), u"4.94065645841247E-324"},
        {std::nan(""), u"NAN"},
        {HUGE_VAL, u"INF"},
        {-HUGE_VAL, u"-INF"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Text));
        EXPECT_EQ(FloatToStr(C.Value, TFormatSettings()), C.Text);
    }
    EXPECT_EQ(FloatToStr(12.5, Separator(u',')), u"12,5");
    EXPECT_EQ(FloatToStr(1.5e-7, Separator(u',')), u"1,5E-7");
}

TEST(FloatText, Reading) {
    const struct {
        String Text;
        double Value;
    } Cases[] = {
        {u"0", 0},
        {u"12.5", 12.5},
        {u" -12.5 ", -12.5},
        {u"+.5", 0.5},
        {u"5.", 5},
        {u"1E20", 1e20},
        {u"1.5e-7", 1.5e-7},
        {u"2E+3", 2000},
        {u"0.000e999999", 0},
        {u"1e-400", 0},
        {u"007.50", 7.5},
        {u"4.94065645841247E-324", std::numeric_limits<double>::denorm_min()},
        {u"inf", HUGE_VAL},
        {u"-INF", -HUGE_VAL},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Text));
        EXPECT_EQ(StrToFloat(C.Text, TFormatSettings()), C.Value);
    }
    EXPECT_TRUE(std::isnan(StrToFloat(u"NaN", TFormatSettings())));
    EXPECT_EQ(StrToFloat(u"12,5", Separator(u',')), 12.5);
}

TEST(FloatText, RefusedTextsRaiseTheConversionError) {
    const String Cases[] = {u"",    u" ",     u".",    u"-",     u"1E",  u"1E+",      u"E5",  u"1.5.2",
                            u"1,5", u"1e400", u"0x10", u"1 000", u"12a", u"INFINITY", u"--1", u"１"};
    for (const auto& Text : Cases) {
        SCOPED_TRACE(StringToUtf8(Text));
        try {
            StrToFloat(Text, TFormatSettings());
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), u"'" + Text + u"' は浮動小数点数ではありません");
        }
    }
    // With a comma as separator the full stop is foreign.
    EXPECT_THROW(StrToFloat(u"12.5", Separator(u',')), EConvertError);
}

TEST(FloatText, WrittenTextReadsBackToFifteenDigits) {
    const double Values[] = {0.1, 1.0 / 3, -2.5e-300, 6.02214076e23, 123456.789, 1e15, 1e-5};
    for (const char16_t Sep : {u'.', u','}) {
        for (const double V : Values) {
            SCOPED_TRACE(V);
            const String Text = FloatToStr(V, Separator(Sep));
            const double Back = StrToFloat(Text, Separator(Sep));
            EXPECT_NEAR(Back, V, std::fabs(V) * 1e-15);
            EXPECT_EQ(FloatToStr(Back, Separator(Sep)), Text);
        }
    }
}

} // namespace
} // namespace rtl
