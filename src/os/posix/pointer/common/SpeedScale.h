#pragma once
// The 1..20 pointer-speed scale against the settings of the free desktops. Speeds outside 1..20 are
// taken as the nearest end of the scale.

#include <cstdint>
#include <optional>
#include <string>

namespace os {

// The acceleration setting of libinput and GNOME, -1 (slowest) to 1 (fastest): (s-10)/9 up to 10,
// (s-10)/10 above, so that 10, the default on Windows, is libinput's default 0.
double SpeedToAccel(std::int32_t Speed);
// The speed whose setting lies nearest to Accel; the lower speed on a tie.
std::int32_t AccelToSpeed(double Accel);
// Accel as the desktops' files and commands take it: the shortest text that reads back as the same
// double, with '.' for the decimal point whatever the process's locale says.
std::string AccelText(double Accel);

// A pointer multiplier as the X core pointer control takes it.
struct TFraction {
    int Numerator;
    int Denominator;
};

// The multiplier Windows applies at Speed (1/32 at 1, 1 at 10, 7/2 at 20).
TFraction SpeedToMultiplier(std::int32_t Speed);
// The speed whose multiplier lies nearest to Numerator/Denominator; none for a denominator below 1.
std::optional<std::int32_t> MultiplierToSpeed(int Numerator, int Denominator);

} // namespace os
