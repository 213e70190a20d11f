// The missing numeric value. One bit pattern is written for it; every double whose top 16 bits
// are all set reads as missing (the special missing values among them).
#pragma once
#include <cstdint>
#include <cstring>

#include "zor/records.h"

namespace minihost {

inline double missingValue() {
    double d;
    std::memcpy(&d, &zor::kMissingBits, sizeof d);
    return d;
}

// Inline: read once for every value of every row read or drawn.
inline bool isMissing(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 48) == 0xFFFFu;
}

}  // namespace minihost
