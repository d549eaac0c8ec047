// The compositors' file formats at the edges their own parsers allow: labwc's element-or-attribute rc.xml,
// RON's extensions and nesting, wf-config's escapes and continued lines. Each case is (text before, text
// after) for one speed, or the error where the text does not parse.

#include "os/posix/pointer/formats/CosmicRon.h"
#include "os/posix/pointer/formats/LabwcRcXml.h"
#include "os/posix/pointer/formats/WayfireIni.h"

#include <gtest/gtest.h>

#include <functional>

namespace os {
namespace {

struct TEditCase {
    const char* Name;
    std::string Before;
    std::string After; // empty: the text does not parse
};

void CheckEdits(const std::vector<TEditCase>& Cases,
                const std::function<std::string(const std::string&)>& Edit) {
    for (const TEditCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        if (Case.After.empty()) {
            EXPECT_ANY_THROW(Edit(Case.Before));
            continue;
        }
        std::string After;
        EXPECT_NO_THROW(After = Edit(Case.Before));
        EXPECT_EQ(After, Case.After);
        EXPECT_EQ(Edit(After), After) << "a second edit changes nothing";
    }
}

TEST(LabwcRcXmlTest, PointerSpeedIsSetWhereverLabwcWouldReadIt) {
    CheckEdits(
        {
            {"the category as a child element; names without case",
             "<labwc_config><LIBINPUT><Device><category>non-touch</category><PointerSpeed> -0.2 "
             "</PointerSpeed>"
             "</Device></LIBINPUT></labwc_config>",
             "<labwc_config><LIBINPUT><Device><category>non-touch</category><PointerSpeed>0.5</PointerSpeed>"
             "</Device></LIBINPUT></labwc_config>"},
            {"an empty device block gets the element, inside",
             "<labwc_config>\n\t<libinput>\n\t\t<device/>\n\t</libinput>\n</labwc_config>",
             "<labwc_config>\n\t<libinput>\n\t\t<device>\n\t\t\t<pointerSpeed>0.5</pointerSpeed>\n\t\t</"
             "device>\n"
             "\t</libinput>\n</labwc_config>"},
            {"an empty pointerSpeed element",
             "<labwc_config><libinput><device><pointerSpeed/></device></libinput></labwc_config>",
             "<labwc_config><libinput><device><pointerSpeed>0.5</pointerSpeed></device></libinput></"
             "labwc_config>"},
            {"a device named with an entity, CDATA and a doctype kept",
             "<!DOCTYPE labwc_config [ <!ELEMENT x ANY> ]>\n<labwc_config><libinput>"
             "<device category=\"A &amp; B\"><pointerSpeed><![CDATA[0]]></pointerSpeed></device>"
             "</libinput></labwc_config>",
             "<!DOCTYPE labwc_config [ <!ELEMENT x ANY> ]>\n<labwc_config><libinput>"
             "<device category=\"A &amp; B\"><pointerSpeed>0.5</pointerSpeed></device>"
             "</libinput></labwc_config>"},
            {"only a touchscreen's block: a default one added",
             "<labwc_config><libinput><device category=\"touch\"/></libinput></labwc_config>",
             "<labwc_config><libinput><device category=\"touch\"/><device category=\"default\">"
             "<pointerSpeed>0.5</pointerSpeed></device></libinput></labwc_config>"},
            {"an unclosed comment", "<labwc_config><!-- </labwc_config>", ""},
            {"two document elements", "<labwc_config/><labwc_config/>", ""},
            {"an attribute without quotes",
             "<labwc_config><libinput><device category=x/></libinput></labwc_config>", ""},
            {"an entity of its own", "<labwc_config>&mine;</labwc_config>", ""},
        },
        [](const std::string& Text) { return labwcxml::WritePointerSpeed(Text, "0.5"); });
    EXPECT_EQ(labwcxml::ReadPointerSpeed(
                  "<labwc_config><libinput><device category=\"touchpad\" pointerSpeed=\"0.3\"/>"
                  "<device category=\"default\" pointerSpeed=\"-0.4\"/>"
                  "</libinput></labwc_config>"),
              "-0.4")
        << "the default block's, for mice";
}

TEST(CosmicRonTest, TheSpeedIsSetInRonAsCosmicConfigReadsIt) {
    CheckEdits(
        {
            {"implicit_some: the struct without Some",
             "#![enable(implicit_some)]\n(state: Enabled, acceleration: (profile: Flat, speed: 0.1))",
             "#![enable(implicit_some)]\n(state: Enabled, acceleration: (profile: Flat, speed: 0.5))"},
            {"a named struct, raw strings and nested comments kept",
             "InputConfig( /* a /* nested */ note */ state: DisabledOnExternalMouse, map_to_output: "
             "Some(r#\"eDP-1 \"x\"\"#),\n)",
             "InputConfig( /* a /* nested */ note */ state: DisabledOnExternalMouse, acceleration: "
             "Some((profile: "
             "None, speed: 0.5)), map_to_output: Some(r#\"eDP-1 \"x\"\"#),\n)"},
            {"the last field without a comma", "(\n    state: Enabled\n)",
             "(\n    state: Enabled,\n    acceleration: Some((\n        profile: None,\n        speed: "
             "0.5,\n    ))\n)"},
            {"None before a comment: the comment stays", "(state: Enabled, acceleration: None /* off */)",
             "(state: Enabled, acceleration: Some((profile: None, speed: 0.5)) /* off */)"},
            {"acceleration without speed", "(state: Enabled, acceleration: Some((profile: None)))", ""},
            {"a field given twice", "(state: Enabled, state: Disabled)", ""},
            {"no struct", "[1, 2]", ""},
            {"an unclosed string", "(state: Enabled, map_to_output: Some(\"eDP-1))", ""},
        },
        [](const std::string& Text) { return cosmicron::WriteSpeed(Text, "0.5"); });
}

TEST(WayfireIniTest, ValuesAreSetAsWfConfigReadsThem) {
    const auto Edit = [](const std::string& Text) {
        return wayfireini::WriteValues(Text, "input", {{"mouse_cursor_speed", "0.5"}});
    };
    CheckEdits(
        {
            {"an escaped # is no comment, a later one is",
             "[input]\nxkb_variant = a\\#b\nmouse_cursor_speed = 0 # was \\# slow\n",
             "[input]\nxkb_variant = a\\#b\nmouse_cursor_speed = 0.5 # was \\# slow\n"},
            {"a value continued on the next line becomes one",
             "[input]\nmouse_cursor_speed = 0.\\\n2\n[core]\n",
             "[input]\nmouse_cursor_speed = 0.5\n[core]\n"},
            {"blanks around the section's name and the key's", "  [input]  \n\tmouse_cursor_speed\t=\t0\t\n",
             "  [input]  \n\tmouse_cursor_speed\t=\t0.5\t\n"},
            {"every line of a repeated key", "[input]\nmouse_cursor_speed = 0\nmouse_cursor_speed = 1\n",
             "[input]\nmouse_cursor_speed = 0.5\nmouse_cursor_speed = 0.5\n"},
            {"a line without =", "[input]\nmouse_cursor_speed\n", ""},
        },
        Edit);
    EXPECT_EQ(
        wayfireini::ReadValue("[input]\nmouse_cursor_speed = 0.\\\n25 # c\n", "input", "mouse_cursor_speed"),
        "0.25");
}

} // namespace
} // namespace os
