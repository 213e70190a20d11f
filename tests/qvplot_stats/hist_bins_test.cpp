// The histogram bin rule against worked values: bin count, nice width and first midpoint.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/hist_bins.h"

namespace {

struct BinCase {
    const char* name;
    double n, a, b;
    int32_t bins;
    double firstMidpoint, width;
};

class HistogramBins : public testing::TestWithParam<BinCase> {};

TEST_P(HistogramBins, MatchTheWorkedValues) {
    const BinCase& c = GetParam();
    double out[2] = {-99, -99};
    EXPECT_EQ(zor::zhist(out, c.n, c.a, c.b), c.bins);
    EXPECT_DOUBLE_EQ(out[0], c.firstMidpoint);
    EXPECT_DOUBLE_EQ(out[1], c.width);
}

const BinCase kBinCases[] = {
    {"HundredOverTen", 100, 0, 10, 7, 0.75, 1.5},
    // k = 3, width 0.3, an odd half-width count moves the first midpoint from 0.15 to 0.
    {"TenOverOne", 10, 0, 1, 4, 0, 0.3},
    {"FiftyOverWideRange", 50, 3.2, 97.5, 7, 7.5, 15},
    {"ThousandOverTen", 1000, 0, 10, 17, 0.3, 0.6},
    {"EndsInEitherOrder", 100, 10, 0, 7, 0.75, 1.5},
    {"NoValues", 0, 1, 2, 1, 1, 1},
    {"OneValueRepeated", 10, 5, 5, 1, 5, 5},
    {"AllZero", 10, 0, 0, 1, 0, 1},
    {"NegativeRange", 8, -4, 10, 4, -2, 4},
    // Fewer than one value gives one bin of no usable width: treated like a negligible range.
    {"FractionalCount", 0.4, 1, 2, 1, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Rule, HistogramBins, testing::ValuesIn(kBinCases),
                         [](const testing::TestParamInfo<BinCase>& info) { return info.param.name; });

// The bin count is capped; the width must stay positive even where the snapping tolerance is
// larger than the width itself.
TEST(HistogramBinsCap, HugeCountsAreCappedAndStillGiveAWidth) {
    double out[2] = {0, 0};
    const int32_t bins = zor::zhist(out, 1e30, 0, 1);
    EXPECT_GT(bins, 1);
    EXPECT_GT(out[1], 0);
    EXPECT_TRUE(std::isfinite(out[0]));
}

// Ranges at the ends of a double (a width that overflows, values near the largest double) and
// values that are not finite still give a finite start, a positive width and at least one bin.
TEST(HistogramBinsExtremes, FiniteBinsForExtremeAndNonFiniteRanges) {
    const double largest = std::numeric_limits<double>::max();
    const double infinity = std::numeric_limits<double>::infinity();
    const double cases[][2] = {{0, 1e308},         {-1e308, 1e308}, {0, largest},  {-largest, largest},
                               {1, 1e308},         {-1e308, 0},     {0, infinity}, {-infinity, infinity},
                               {0, std::nan("")}, {1e-320, 2e-320}};
    for (const auto& c : cases) {
        double out[2] = {-99, -99};
        const int32_t bins = zor::zhist(out, 20, c[0], c[1]);
        EXPECT_GE(bins, 1) << c[0] << " " << c[1];
        EXPECT_TRUE(std::isfinite(out[0])) << c[0] << " " << c[1];
        EXPECT_TRUE(std::isfinite(out[1]) && out[1] > 0) << c[0] << " " << c[1];
    }
    // A range whose width overflows keeps its bins over the values.
    double out[2] = {0, 0};
    const int32_t bins = zor::zhist(out, 20, -1e308, 1e308);
    EXPECT_LE(out[0] - out[1] / 2, -1e308);
    EXPECT_GE(out[0] + (bins - 0.5) * out[1], 1e308);
}

}  // namespace
