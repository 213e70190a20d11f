// Histogram bin rule: a bin count, a nice bin width (1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 or 8 times
// a power of ten) and the first bin's midpoint from the number of values and their range.
#pragma once
#include <cstdint>

namespace zor {

// out[0] = midpoint of the first bin, out[1] = bin width; n = number of non-missing values; a
// and b = the ends of the data range in either order. Returns the number of bins (at least 1).
int32_t zhist(double* out, double n, double a, double b);

}  // namespace zor
