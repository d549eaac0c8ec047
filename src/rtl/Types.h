#pragma once
// Value types shared by the layers.

#include <cstdint>
#include <vector>

namespace rtl {

// Days since midnight of 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// A signed fixed-point amount with four decimals, held as the amount times ten thousand.
struct Currency {
    std::int64_t Value = 0; // ten-thousandths
    friend bool operator==(Currency, Currency) = default;
};

// A growable byte array owned by the caller.
using TBytes = std::vector<std::uint8_t>;

} // namespace rtl
