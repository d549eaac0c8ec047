#include "os/posix/pointer/formats/QSettingsIni.h"

#include <gtest/gtest.h>

namespace os::qsettings {
namespace {

// The lines Qt 5.15's QSettings wrote for lxqt-config-input's keys (a float QVariant set under
// "Touchpad/<percent-encoded device name>/accelSpeed"), read from the file it made.
TEST(QSettingsIniTest, WritesAFloatAsQSettingsDoes) {
    struct TCase {
        float Value;
        std::string_view Written;
    } Cases[] = {
        {0.7f, "@Variant(\\0\\0\\0\\x87?333)"},
        {-0.7f, "@Variant(\\0\\0\\0\\x87\\xbf\\x33\\x33\\x33)"}, // hex digits after \xbf are escaped too
        {0.5f, "@Variant(\\0\\0\\0\\x87?\\0\\0\\0)"},
        {1.0f, "@Variant(\\0\\0\\0\\x87?\\x80\\0\\0)"},
        {-1.0f, "@Variant(\\0\\0\\0\\x87\\xbf\\x80\\0\\0)"},
        {0.0f, "@Variant(\\0\\0\\0\\x87\\0\\0\\0\\0)"},
        {0.2f, "@Variant(\\0\\0\\0\\x87>L\\xcc\\xcd)"},
        {0.0105f, "\"@Variant(\\0\\0\\0\\x87<,\\b1)\""}, // a "," among the bytes: quoted
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(FloatValue(C.Value), C.Written);
        EXPECT_EQ(NumberFrom(C.Written), static_cast<double>(C.Value));
    }
}

TEST(QSettingsIniTest, ReadsNumbersQSettingsWouldConvert) {
    struct TCase {
        std::string_view Written;
        std::optional<double> Number;
    } Cases[] = {
        {"0.25", 0.25},
        {" -0.5 ", -0.5},
        {"\"0.75\"", 0.75},
        {"@Variant(\\0\\0\\0\\x6?\\xe0\\0\\0\\0\\0\\0\\0)", 0.5}, // a double
        {"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)", std::nullopt},   // an int as Qt 4 streamed it
        {"0.5, 0.6", std::nullopt},                               // a list
        {"0.5 ; a comment", 0.5},
        {"@ByteArray(0.5)", std::nullopt},
        {"fast", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Written);
        EXPECT_EQ(NumberFrom(C.Written), C.Number);
    }
}

TEST(QSettingsIniTest, EscapesKeysAsQSettingsDoes) {
    EXPECT_EQ(EscapeKey("SynPS%2F2%20Synaptics%20TouchPad/accelSpeed"),
              "SynPS%252F2%2520Synaptics%2520TouchPad\\accelSpeed");
    EXPECT_EQ(EscapeKey("a\\b \xc3\xa9\xe3\x81\x82_-."), "a%5Cb%20%E9%U3042_-.");
}

TEST(QSettingsIniTest, WritesTheValueAndKeepsEveryOtherLine) {
    const std::string_view Key = "Touchpad/Xvfb%20mouse/accelSpeed";
    struct TCase {
        const char* Name;
        std::string_view Before;
        std::string_view After;
    } Cases[] = {
        {"a new file", "", "[Touchpad]\nXvfb%2520mouse\\accelSpeed=V\n"},
        {"a new section, the others kept",
         "[General]\nwindow_manager=openbox\n; mine\n\n[Environment]\nGTK_CSD=0",
         "[General]\nwindow_manager=openbox\n; mine\n\n[Environment]\nGTK_CSD=0\n\n[Touchpad]\n"
         "Xvfb%2520mouse\\accelSpeed=V\n"},
        {"the value replaced, the key as written",
         "[Touchpad]\nXvfb%2520mouse\\tappingEnabled=1\nXvfb%2520mouse\\accelSpeed = 0.1\nz=1\n",
         "[Touchpad]\nXvfb%2520mouse\\tappingEnabled=1\nXvfb%2520mouse\\accelSpeed =V\nz=1\n"},
        {"the same key in another section's spelling", "[Touchpad\\Xvfb%2520mouse]\naccelSpeed=0.1\r\n",
         "[Touchpad\\Xvfb%2520mouse]\naccelSpeed=V\r\n"},
        {"added to the end of the section", "[Touchpad]\nA\\accelSpeed=1\n\n[Mouse]\nleft_handed=false\n",
         "[Touchpad]\nA\\accelSpeed=1\nXvfb%2520mouse\\accelSpeed=V\n\n[Mouse]\nleft_handed=false\n"},
        {"another device left alone", "[Touchpad]\nXvfb%2520mouse2\\accelSpeed=1",
         "[Touchpad]\nXvfb%2520mouse2\\accelSpeed=1\nXvfb%2520mouse\\accelSpeed=V\n"},
        // QSettings carries a line on past a break that a backslash escapes, or inside a quote: a line
        // added there would be read as part of the value before it.
        {"added after a value a backslash carries on", "[Touchpad]\nA\\path=C:\\\n[Mouse]\nx=1\n",
         "[Touchpad]\nA\\path=C:\\\n[Mouse]\nx=1\nXvfb%2520mouse\\accelSpeed=V\n"},
        {"added after a quote that runs on", "[Touchpad]\nA\\name=\"x\n[Mouse]\ny=1\" ; note\r\n[Z]\n",
         "[Touchpad]\nA\\name=\"x\n[Mouse]\ny=1\" ; note\nXvfb%2520mouse\\accelSpeed=V\r\n[Z]\n"},
        {"a value carried on replaced whole", "[Touchpad]\nXvfb%2520mouse\\accelSpeed=0.1\\\r\n2\r\nz=1\n",
         "[Touchpad]\nXvfb%2520mouse\\accelSpeed=V\r\nz=1\n"},
        {"a comment after the value kept", "[Touchpad]\nXvfb%2520mouse\\accelSpeed = 0.1 ; mine\n",
         "[Touchpad]\nXvfb%2520mouse\\accelSpeed =V ; mine\n"},
        {"a key in a quote is no key", "[Touchpad]\nA=\"\nXvfb%2520mouse\\accelSpeed=0.1\"\n",
         "[Touchpad]\nA=\"\nXvfb%2520mouse\\accelSpeed=0.1\"\nXvfb%2520mouse\\accelSpeed=V\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string After = WriteValue(C.Before, Key, "V").value_or("(refused)");
        EXPECT_EQ(After, C.After);
        EXPECT_EQ(ReadValue(After, Key), "V");
    }
}

// A file that ends inside a quote, or with a backslash, would swallow any line added after it.
TEST(QSettingsIniTest, RefusesToAddALineThatWouldBeSwallowed) {
    const std::string_view Key = "Touchpad/Xvfb%20mouse/accelSpeed";
    for (const std::string_view Text : {
             "[Touchpad]\nA=\"x\n\n",
             "[Touchpad]\nA=x\\",
             "[Mouse]\nA=\"x\n[Touchpad]\n",
         }) {
        SCOPED_TRACE(Text);
        EXPECT_EQ(WriteValue(Text, Key, "V"), std::nullopt);
    }
    EXPECT_EQ(WriteValue("[Touchpad]\nXvfb%2520mouse\\accelSpeed=\"0.1", Key, "V"),
              "[Touchpad]\nXvfb%2520mouse\\accelSpeed=V")
        << "its own value is replaced, open quote and all";
}

} // namespace
} // namespace os::qsettings
