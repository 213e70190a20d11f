// Colour gradient helpers over "CX" colour texts (8 characters: CX and rrggbb).
#pragma once
#include <cstdint>

#include "zor/records.h"

namespace zor {

// 1 when the host platform (automatic symbols SYSSCP, SYSSCPL) supports the C rendering path.
int32_t validCRenderPlatform();

// Colour `index` (1-based) of a linear gradient of `steps` colours from start to end, as a
// text handle; NULL when a colour is not a CX text.
TextHandle gradientStepper(const char* start, const char* end, int32_t steps, int32_t index);

// Channel 'r', 'g' or 'b' of a CX colour (0-255), or -1 when the text holds no "CX" or the
// channel letter is another.
int32_t getColorChannel(const char* colour, char channel);

// Value of a hexadecimal digit (either case), or -1.
int32_t hex2int(char c);

}  // namespace zor
