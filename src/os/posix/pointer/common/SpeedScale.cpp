#include "os/posix/pointer/common/SpeedScale.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace os {

namespace {

constexpr std::int32_t MinSpeed = 1;
constexpr std::int32_t MaxSpeed = 20;

constexpr std::array<TFraction, MaxSpeed> Multipliers{{
    {1, 32}, {1, 16}, {1, 8}, {2, 8}, {3, 8}, {4, 8},  {5, 8},  {6, 8},  {7, 8},  {1, 1},
    {5, 4},  {6, 4},  {7, 4}, {8, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 4}, {13, 4}, {14, 4},
}};

std::int32_t Clamp(std::int32_t Speed) {
    return std::clamp(Speed, MinSpeed, MaxSpeed);
}

// The speed s in 1..20 that makes Value(s) nearest to Target, the lowest on a tie.
template <typename F> std::int32_t Nearest(double Target, F Value) {
    std::int32_t Best = MinSpeed;
    for (std::int32_t S = MinSpeed + 1; S <= MaxSpeed; ++S)
        if (std::fabs(Value(S) - Target) < std::fabs(Value(Best) - Target))
            Best = S;
    return Best;
}

double Ratio(TFraction F) {
    return static_cast<double>(F.Numerator) / F.Denominator;
}

} // namespace

double SpeedToAccel(std::int32_t Speed) {
    const int S = Clamp(Speed);
    return S <= 10 ? (S - 10) / 9.0 : (S - 10) / 10.0;
}

std::int32_t AccelToSpeed(double Accel) {
    return Nearest(Accel, SpeedToAccel);
}

TFraction SpeedToMultiplier(std::int32_t Speed) {
    return Multipliers[Clamp(Speed) - 1];
}

std::optional<std::int32_t> MultiplierToSpeed(int Numerator, int Denominator) {
    if (Denominator <= 0)
        return std::nullopt;
    return Nearest(static_cast<double>(Numerator) / Denominator,
                   [](std::int32_t S) { return Ratio(SpeedToMultiplier(S)); });
}

std::string AccelText(double Accel) {
    char Text[64];
    const auto Result = std::to_chars(Text, Text + sizeof Text, Accel);
    return std::string(Text, Result.ptr);
}

} // namespace os
