#include "os/posix/pointer/formats/KConfigText.h"

#include <gtest/gtest.h>

namespace os::kconfig {
namespace {

// The escapes as kwriteconfig5 (KConfig 5.103) writes them.
TEST(KConfigTextTest, EscapesAsKConfigWritesThem) {
    struct TCase {
        TTextKind Kind;
        std::string_view Text;
        std::string_view Written;
    } Cases[] = {
        {TTextKind::Group, "SynPS/2 [Syn] \\ Touch ", "SynPS/2 \\x5bSyn\\x5d \\\\ Touch\\s"},
        {TTextKind::Group, " Elan\t", "\\sElan\\t"},
        {TTextKind::Group, " Elan Touchpad ", " Elan Touchpad "}, // no escape, so KConfig trims nothing
        {TTextKind::Value, " a\tb\\c;d,e=f ", "\\sa\\tb\\\\c;d,e=f\\s"},
        {TTextKind::Key, "k y=", "k y\\x3d"},
        {TTextKind::Value, "[x]\n\r", "[x]\\n\\r"},
        {TTextKind::Key, "[x]", "\\x5bx\\x5d"},
        {TTextKind::Value, "0.7", "0.7"},
        {TTextKind::Group, "Elan \xc3\xa9", "Elan \xc3\xa9"},         // UTF-8 stays
        {TTextKind::Value, "\xc3\xa9\xff\x01", "\xc3\xa9\\xff\\x01"}, // other bytes do not
        {TTextKind::Key, "\xc3(", "\\xc3("},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(Escape(C.Text, C.Kind), C.Written);
        EXPECT_EQ(Unescape(C.Written), C.Text) << "read back as it was";
    }
    EXPECT_EQ(Unescape("a\\;b\\,c"), "a\\;b\\,c") << "kept for .desktop lists";
    EXPECT_EQ(Unescape("\\x4"), "x");
    EXPECT_EQ(Unescape("a\\qbc"), "a\\bc") << "an invalid escape keeps its backslash and reads on";
    EXPECT_EQ(Unescape("\\s\\q\\s"), " \\ ");
}

TEST(KConfigTextTest, ReadsTheEntryKConfigReads) {
    struct TCase {
        const char* Name;
        std::string_view Text;
        std::optional<std::string> Value;
    } Cases[] = {
        {"plain", "[Mouse]\nXLbInptPointerAcceleration=0.7\n", "0.7"},
        {"spaces and escapes", "  [Mouse]  \n  XLbInptPointerAcceleration = \\s0.5\\s \n", " 0.5 "},
        {"the last one wins",
         "[Mouse]\nXLbInptPointerAcceleration=0.1\n[Other]\n[Mouse]\nXLbInptPointerAcceleration=0.2", "0.2"},
        {"localised and nested are others",
         "[Mouse]\nXLbInptPointerAcceleration[de]=0.1\n[Mouse][Sub]\nXLbInptPointerAcceleration=0.2\n",
         std::nullopt},
        {"deleted", "[Mouse]\nXLbInptPointerAcceleration=0.1\nXLbInptPointerAcceleration[$d]\n",
         std::nullopt},
        {"an escaped group name", "[Mo\\x75se]\nXLbInptPointerAcceleration=0.3\n", "0.3"},
        {"a comment", "[Mouse]\n#XLbInptPointerAcceleration=0.3\n", std::nullopt},
        {"an immutable entry still reads", "[Mouse]\nXLbInptPointerAcceleration[$i]=0.4\n", "0.4"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(ReadEntry(C.Text, "Mouse", "XLbInptPointerAcceleration"), C.Value);
    }
}

TEST(KConfigTextTest, WritesTheEntryAndKeepsEveryOtherByte) {
    struct TCase {
        const char* Name;
        std::string_view Before;
        std::string_view After;
    } Cases[] = {
        {"a new file", "", "[Mouse]\nK=0.7\n"},
        {"a new group after the others, comments kept",
         "# mine\n[General]\nX = 1 ; not a comment\n\n[Keyboard]\nRepeat=true",
         "# mine\n[General]\nX = 1 ; not a comment\n\n[Keyboard]\nRepeat=true\n\n[Mouse]\nK=0.7\n"},
        {"the value replaced in place", "[Mouse]\ncursorTheme=breeze\nK=-0.3\n# after\nZ=1\n",
         "[Mouse]\ncursorTheme=breeze\nK=0.7\n# after\nZ=1\n"},
        {"every line of the key", "[Mouse]\nK=0\n[Mouse]\n K = 1 \r\n", "[Mouse]\nK=0.7\n[Mouse]\nK=0.7\r\n"},
        {"a deleted entry set again", "[Mouse]\nK[$d]\n", "[Mouse]\nK=0.7\n"},
        {"added at the end of the group's last part",
         "[Mouse]\nA=1\n\n[Keyboard]\nB=2\n[Mouse]\nC=3\n\n# next\n[Z]\n",
         "[Mouse]\nA=1\n\n[Keyboard]\nB=2\n[Mouse]\nC=3\nK=0.7\n\n# next\n[Z]\n"},
        {"added after the header of an empty group, without a final newline", "[Mouse]", "[Mouse]\nK=0.7\n"},
        {"others' keys, locales and nested groups left alone",
         "[Mouse]\nK[de]=1\nk=2\n[Mouse][K]\nK=3\n[mouse]\nK=4\n",
         "[Mouse]\nK[de]=1\nk=2\nK=0.7\n[Mouse][K]\nK=3\n[mouse]\nK=4\n"},
        {"an escaped group name is the group", "[Mo\\x75se]\nK=1\n", "[Mo\\x75se]\nK=0.7\n"},
        {"another group's immutability is its own", "[Keyboard][$i]\nB=1\n",
         "[Keyboard][$i]\nB=1\n\n[Mouse]\nK=0.7\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(WriteEntry(C.Before, "Mouse", "K", "0.7"), std::string(C.After));
    }
    EXPECT_EQ(WriteEntry("", "Elan [x] ", "pointerAcceleration", " 1"),
              "[Elan \\x5bx\\x5d\\s]\npointerAcceleration=\\s1\n");
    // A touchpad whose name has an outer space and an escape: the next write finds its group again.
    for (const std::string_view Name : {" Elan\\Pad", "Elan [x] ", " Elan "}) {
        SCOPED_TRACE(Name);
        const std::string Once = *WriteEntry("", Name, "pointerAcceleration", "0.5");
        EXPECT_EQ(ReadEntry(Once, Name, "pointerAcceleration"), "0.5");
        EXPECT_EQ(WriteEntry(Once, Name, "pointerAcceleration", "0.25"),
                  Once.substr(0, Once.find("=") + 1) + "0.25\n");
    }
    EXPECT_EQ(WriteEntry("", "$ie", "K", "1"), "[\\x24ie]\nK=1\n") << "not read as flags";
}

TEST(KConfigTextTest, RefusesWhatKConfigKeepsImmutable) {
    for (const std::string_view Text : {
             "[$i]\n[Mouse]\nK=1\n",
             "[General]\n[$i]\n",
             "[Mouse][$i]\nA=1\n",
             "[Mouse]\nA=1\n[Mouse][$i]\n",
             "[Mouse]\nK[$i]=1\n",
             "[Mouse]\nK[$ie]=1\n",
         }) {
        SCOPED_TRACE(Text);
        EXPECT_EQ(WriteEntry(Text, "Mouse", "K", "0.7"), std::nullopt);
    }
}

} // namespace
} // namespace os::kconfig
