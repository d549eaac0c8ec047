#pragma once
// cosmic-comp's input settings as cosmic-config keeps them: one RON file per key, written by RON's pretty
// printer (four blanks a level, a comma after every field, struct names left out, options as Some(...) and
// None). input_default and input_touchpad hold an InputConfig, a struct whose field state is required and
// whose acceleration is None or Some((profile: ..., speed: <f64>)), both fields then required;
// input_devices holds a map from a device's name to an InputConfig.
//
// The files are the user's and cosmic-settings', so they are edited as text: only the value changes,
// every other byte stays, comments and line ends included. A missing acceleration is added after state, in
// the printer's form.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace os::cosmicron {

// Why the text is no InputConfig (or map of them) as cosmic-comp reads it; the message names the line.
class TParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A speed as RON writes an f64: '.' for the decimal point and always one ("0.0", "-1.0", "0.7").
std::string NumberText(double Value);

// The speed of an InputConfig's acceleration; none where acceleration is None or missing. Raises
// TParseError.
std::optional<double> ReadSpeed(std::string_view Text);

// An InputConfig's text with its acceleration's speed set to Speed (NumberText); acceleration None or
// missing becomes Some((profile: None, speed: <Speed>)), an existing profile stays. Raises TParseError.
std::string WriteSpeed(std::string_view Text, std::string_view Speed);

// A map of InputConfigs with the speed set in every entry whose acceleration is Some; entries without
// one follow input_default or input_touchpad and stay. Raises TParseError.
std::string WriteDeviceSpeeds(std::string_view Text, std::string_view Speed);

// What cosmic-config writes for an InputConfig holding only state: Enabled and acceleration Speed:
// input_default as cosmic-comp starts with it, plus the speed.
std::string DefaultInputConfig(std::string_view Speed);
// cosmic-comp's own default of input_touchpad (tap to click, disable while typing, click with fingers),
// plus the speed, as cosmic-config writes it.
std::string DefaultTouchpadConfig(std::string_view Speed);

} // namespace os::cosmicron
