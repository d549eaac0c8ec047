#include "os/posix/pointer/common/SpeedScale.h"

#include <gtest/gtest.h>

namespace os {
namespace {

struct TScaleCase {
    std::int32_t Speed;
    double Accel;
    TFraction Multiplier;
};

// libinput's range and the Windows multipliers, speed by speed.
constexpr TScaleCase Scale[] = {
    {1, -1.0, {1, 32}},    {2, -8.0 / 9, {1, 16}}, {3, -7.0 / 9, {1, 8}}, {4, -6.0 / 9, {2, 8}},
    {5, -5.0 / 9, {3, 8}}, {6, -4.0 / 9, {4, 8}},  {7, -3.0 / 9, {5, 8}}, {8, -2.0 / 9, {6, 8}},
    {9, -1.0 / 9, {7, 8}}, {10, 0.0, {1, 1}},      {11, 0.1, {5, 4}},     {12, 0.2, {6, 4}},
    {13, 0.3, {7, 4}},     {14, 0.4, {8, 4}},      {15, 0.5, {9, 4}},     {16, 0.6, {10, 4}},
    {17, 0.7, {11, 4}},    {18, 0.8, {12, 4}},     {19, 0.9, {13, 4}},    {20, 1.0, {14, 4}},
};

TEST(SpeedScaleTest, EverySpeedMapsToItsSettingAndBack) {
    for (const TScaleCase& C : Scale) {
        SCOPED_TRACE(C.Speed);
        EXPECT_DOUBLE_EQ(SpeedToAccel(C.Speed), C.Accel);
        EXPECT_EQ(AccelToSpeed(C.Accel), C.Speed);
        // Properties hold floats: the rounded value must still come back as the same speed.
        EXPECT_EQ(AccelToSpeed(static_cast<float>(C.Accel)), C.Speed);
        const TFraction M = SpeedToMultiplier(C.Speed);
        EXPECT_EQ(static_cast<double>(M.Numerator) / M.Denominator,
                  static_cast<double>(C.Multiplier.Numerator) / C.Multiplier.Denominator);
        EXPECT_EQ(MultiplierToSpeed(M.Numerator, M.Denominator), C.Speed);
    }
}

TEST(SpeedScaleTest, ForeignSettingsReadAsTheNearestSpeed) {
    struct TAccelCase {
        double Accel;
        std::int32_t Speed;
    } AccelCases[] = {
        {-5.0, 1}, {-0.95, 1}, {-0.05, 10}, {0.04, 10}, {0.06, 11}, {0.96, 20}, {3.0, 20},
    };
    for (const TAccelCase& C : AccelCases) {
        SCOPED_TRACE(C.Accel);
        EXPECT_EQ(AccelToSpeed(C.Accel), C.Speed);
    }
    struct TMultiplierCase {
        int Numerator, Denominator;
        std::optional<std::int32_t> Speed;
    } MultiplierCases[] = {
        {2, 1, 14}, // the X server's default acceleration
        {0, 1, 1},  {100, 1, 20}, {10, 11, 9}, {1, 0, std::nullopt}, {1, -4, std::nullopt},
    };
    for (const TMultiplierCase& C : MultiplierCases) {
        SCOPED_TRACE(testing::Message() << C.Numerator << "/" << C.Denominator);
        EXPECT_EQ(MultiplierToSpeed(C.Numerator, C.Denominator), C.Speed);
    }
}

TEST(SpeedScaleTest, SpeedsOutsideTheScaleTakeTheNearestEnd) {
    EXPECT_DOUBLE_EQ(SpeedToAccel(0), -1.0);
    EXPECT_DOUBLE_EQ(SpeedToAccel(-7), -1.0);
    EXPECT_DOUBLE_EQ(SpeedToAccel(35), 1.0);
    EXPECT_EQ(SpeedToMultiplier(INT32_MIN).Denominator, 32);
    EXPECT_EQ(SpeedToMultiplier(INT32_MAX).Numerator, 14);
}

} // namespace
} // namespace os
