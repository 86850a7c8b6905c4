// Widget geometry is worked out in 64 bits and brought back to the 32-bit fields saturated, so
// no field value, however large, overflows (the results for canvas-sized values are unchanged).
#pragma once

#include <cstdint>
#include <limits>

inline std::int32_t saturateToInt32(std::int64_t value) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(value < lowest ? lowest : value > highest ? highest : value);
}
