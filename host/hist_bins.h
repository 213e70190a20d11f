// Histogram bin rule: a bin count, a nice bin width (1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 or 8 times
// a power of ten) and the first bin's midpoint from the number of values and their range.
// Standard library only: built into both modules and into the analysis host, so the bins the
// modules share between panels and BY groups are the bins the host computes.
#pragma once
#include <cstdint>

namespace zor {

// out[0] = midpoint of the first bin, out[1] = bin width; n = number of non-missing values; a
// and b = the ends of the data range in either order. Returns the number of bins (at least 1).
// The start and width are finite and the width positive for any input, values near the
// largest double and values that are not finite included.
int32_t zhist(double* out, double n, double a, double b);

// A given number of equal bins that run from the smaller to the larger end exactly: out[0] = the
// first bin's midpoint, out[1] = the width (1 for an empty range). Returns the count (at least
// 1; a count below 1 or not a number gives 1), finite for ranges whose width overflows.
int32_t zhistCount(double* out, double count, double a, double b);

// The bins a histogram's bin request gives: `requested` above 0 (NBINS=) that many bins over the
// range exactly (zhistCount), otherwise the rule over n values (zhist).
int32_t zhistRequest(double* out, int32_t requested, double n, double a, double b);

}  // namespace zor
