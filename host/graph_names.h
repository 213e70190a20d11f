// Unique graph names: eight characters that no earlier call in the host session has made, used
// to name the statements a translator generates (the bands of a fit plot).
#pragma once
#include <cstdint>

namespace zor {

// Length of a graph name (no terminator).
inline constexpr int32_t kGraphNameLength = 8;

// Fills name[0..7] with "G", three characters of the date (year, month, day), the hour and
// three base-36 digits counting tenths of a second within the hour. The hour and the three
// digits together form one four-digit base-36 count within the day, so a name made after more
// than 46655 others in the same hour carries on into the next hour character instead of
// repeating an earlier name. Every character is a digit or an upper-case letter. The last
// name's date characters and count live in the graphics-options block of the session. Returns
// characters 2 to 5 of the name as one 32-bit value.
int32_t ggtd(char* name);

}  // namespace zor
