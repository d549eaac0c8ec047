#pragma once
// labwc's rc.xml, for its pointer speed: <libinput> below the document element holds <device> blocks, each
// with a category ("default", or none, "non-touch", "touchpad", "touch", or a device's name, compared
// without case) and settings, among them pointerSpeed, libinput's acceleration. labwc reads an element and
// an attribute alike (<device category="default" pointerSpeed="0.5"/> is <device><category>default
// </category><pointerSpeed>0.5</pointerSpeed></device>), and element names without case.
//
// The file is the user's, full of key bindings and comments, so it is edited as text: only the value
// changes, every other byte stays. The text is checked to be well-formed XML first, as far as the edit
// needs (tags, attributes, comments, CDATA, processing instructions, the document type).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace os::labwcxml {

// Why the text is no XML document; the message names the line.
class TParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pointerSpeed that labwc gives a mouse: the last "default" device block's (or one without a
// category), else the last "non-touch" one's; else a touchpad's, else the first device's of its own;
// none when none sets one. Raises TParseError.
std::optional<std::string> ReadPointerSpeed(std::string_view Text);

// Text with pointerSpeed set to Value in every <device> block that applies to pointers (all but
// category "touch"), as an element or as an attribute, wherever it is written; a block without one gets a
// <pointerSpeed> element. Without such a block a <device category="default"> is added to <libinput>, and
// without <libinput> one is added to the document element, indented as the lines around and ending as
// they end. Raises TParseError.
std::string WritePointerSpeed(std::string_view Text, std::string_view Value);

} // namespace os::labwcxml
