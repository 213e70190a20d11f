// The histogram bin rule against worked values: bin count, nice width and first midpoint.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/hist_bins.h"
#include "minihost/stats/statistics.h"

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
    // The host's histograms take their bins from the same rule.
    const minihost::stats::BinLayout host = minihost::stats::binRule(c.n, c.a, c.b);
    EXPECT_EQ(host.count, c.bins);
    EXPECT_EQ(host.firstMidpoint, out[0]);
    EXPECT_EQ(host.width, out[1]);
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

// A bin count asked for (NBINS=): that many equal bins from the smaller end to the larger, on
// the modules' side and the host's alike; the host's bins then hold both ends. The cases' n is
// the count asked for.
using CountCase = BinCase;

class HistogramBinsOfCount : public testing::TestWithParam<CountCase> {};

TEST_P(HistogramBinsOfCount, SpanTheRangeExactly) {
    const CountCase& c = GetParam();
    double out[2] = {-99, -99};
    EXPECT_EQ(zor::zhistCount(out, c.n, c.a, c.b), c.bins);
    EXPECT_DOUBLE_EQ(out[0], c.firstMidpoint);
    EXPECT_DOUBLE_EQ(out[1], c.width);
    double request[2] = {-99, -99};
    EXPECT_EQ(zor::zhistRequest(request, static_cast<int32_t>(c.n), 1000, c.a, c.b), c.bins);
    EXPECT_EQ(request[0], out[0]);
    EXPECT_EQ(request[1], out[1]);
    const minihost::stats::BinLayout host = minihost::stats::binsOfCount(c.n, c.a, c.b);
    EXPECT_EQ(host.count, c.bins);
    EXPECT_EQ(host.firstMidpoint, out[0]);
    EXPECT_EQ(host.width, out[1]);
    const minihost::stats::BinFinder find(host);
    EXPECT_EQ(find(std::min(c.a, c.b)), 0);
    EXPECT_EQ(find(std::max(c.a, c.b)), c.a == c.b ? 0 : c.bins - 1);
}

const CountCase kCountCases[] = {
    {"FourOverCholesterol", 4, 132.7, 288.3, 4, 152.15, 38.9},
    {"EndsInEitherOrder", 4, 10, 2, 4, 3, 2},
    {"OneBin", 1, -3, 5, 1, 1, 8},
    {"FractionalCountIsCut", 3.7, 0, 3, 3, 0.5, 1},
    {"EmptyRangeGetsWidthOne", 5, 7, 7, 5, 7.5, 1},
    {"WidthOverflows", 2, -1.5e308, 1.5e308, 2, -0.75e308, 1.5e308},
};

INSTANTIATE_TEST_SUITE_P(Count, HistogramBinsOfCount, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& info) { return info.param.name; });

// Without a count the request is the rule.
TEST(HistogramBinsOfCountRequest, NoCountIsTheRule) {
    for (const int32_t requested : {0, -1}) {
        double request[2] = {0, 0};
        double rule[2] = {0, 0};
        EXPECT_EQ(zor::zhistRequest(request, requested, 100, 0, 10), zor::zhist(rule, 100, 0, 10));
        EXPECT_EQ(request[0], rule[0]);
        EXPECT_EQ(request[1], rule[1]);
    }
}

}  // namespace
