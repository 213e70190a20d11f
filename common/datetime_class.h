// Date and time classes of format names: a variable whose format shows dates or times is drawn
// on a time axis, and the class tells the smallest unit the format shows.
#pragma once
#include <cstdint>

namespace zor {

inline constexpr int32_t kDateTimeNone = 0;
inline constexpr int32_t kDateTimeDay = 1;      // day, time or datetime
inline constexpr int32_t kDateTimeMonth = 2;
inline constexpr int32_t kDateTimeQuarter = 3;
inline constexpr int32_t kDateTimeYear = 4;

// Class of the format name (as the variable descriptor holds it, without width or decimals);
// the comparison ignores case and needs the exact length. 0 when it is no date/time format.
int32_t isDateTime(const char* name, int32_t length);

}  // namespace zor
