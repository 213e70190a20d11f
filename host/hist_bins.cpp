#include "host/hist_bins.h"

#include <cmath>
#include <limits>

namespace zor {

namespace {
constexpr double kNice[11] = {1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10};
constexpr double kFuzz = 1.053671212772351e-8;          // square root of half the double epsilon
constexpr double kCubeRootCorrection = 8.881784197001256e-16;
constexpr double kCountCap = 214748364;
constexpr double kSnapLimit = 2.3148148148148148e-6;
constexpr double kMantissaSlack = 0.0001;
// Half widths from the first midpoint to the last beyond which no bin count is converted (the
// rule itself never gets near it: its count is capped far below).
constexpr double kStepLimit = 1e15;

int32_t single(double* out, double lo) {
    out[0] = lo;
    out[1] = lo == 0 ? 1 : std::fabs(lo);
    return 1;
}

// Bins for a range whose width, start or end overflows a double: the same rule on half the
// values, with the start and width doubled back (the count stays).
int32_t halvedRange(double* out, double n, double lo, double hi) {
    const int32_t bins = zhist(out, n, lo * 0.5, hi * 0.5);
    out[0] *= 2;
    out[1] *= 2;
    return bins;
}
}  // namespace

int32_t zhist(double* out, double n, double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return single(out, std::isfinite(a) ? a : (std::isfinite(b) ? b : 0));
    const double lo = a < b ? a : b;
    const double hi = a < b ? b : a;
    const double range = hi - lo;
    if (!std::isfinite(range)) return halvedRange(out, n, lo, hi);
    if (!(n > 0) || (std::fabs(lo) + std::fabs(hi)) * 0.5 * kFuzz >= range) return single(out, lo);

    const double c = std::pow(2 * n, 0.3333333333333333);
    const double k = c <= kCountCap ? std::ceil(c - kCubeRootCorrection) : kCountCap;
    // One bin gives no width to divide by: treated like a negligible range.
    if (k < 2) return single(out, lo);

    const double h = range * kFuzz;
    const double t = range / (2 * k) - h;
    const double w0 = (hi - t - (t + lo)) / (k - 1);
    if (w0 == 0 || !std::isfinite(w0)) return single(out, lo);
    const double l = h < kSnapLimit ? h : kSnapLimit;

    double m = w0;
    while (m <= 1) m *= 10;
    while (m > 10) m /= 10;
    const double o = m + kMantissaSlack;
    int i = 10;
    while (i > 0 && kNice[i] > o) --i;
    double r = w0 * kNice[i] / m;

    // Snap the width to a whole number when it lies within the tolerance of one; a width that
    // would snap to 0 (huge counts over a short range) is kept as it is.
    const double u = std::floor(r + l);
    if (u > 0 && u + 2 * l >= r + l) r = u;
    const double w = 0.5 * r;

    double p = std::floor((lo + h + w) / w) * w;
    const double s = std::floor(p + l);
    if (s + 2 * l >= p + l) p = s;
    const double q = std::ceil((hi - w + h) / w) * w;
    // Start or end out of a double's reach (ranges near the largest double): the rule on half
    // the values.
    if (!std::isfinite(p) || !std::isfinite(q)) return halvedRange(out, n, lo, hi);
    const double steps = std::floor((q + (h - p)) / w);
    if (!(std::fabs(steps) < kStepLimit)) return single(out, lo);
    const auto d = static_cast<int64_t>(steps);
    if (d % 2 != 0 && p - lo > (hi - q) + h) p -= w;

    out[0] = p;
    out[1] = r;
    const int64_t bins = (d + 3) / 2;
    return bins < 1 ? 1 : (bins > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                      : static_cast<int32_t>(bins));
}

int32_t zhistCount(double* out, double count, double a, double b) {
    const double k = count >= 1 ? std::floor(count) : 1;
    const auto bins = k < std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(k)
                                                               : std::numeric_limits<int32_t>::max();
    if (!std::isfinite(a) || !std::isfinite(b)) {
        single(out, std::isfinite(a) ? a : (std::isfinite(b) ? b : 0));
        return bins;
    }
    const double lo = a < b ? a : b;
    const double hi = a < b ? b : a;
    // A range whose width overflows has each end divided first.
    const double range = hi - lo;
    const double width = std::isfinite(range) ? range / k : hi / k - lo / k;
    if (!(width > 0)) {
        out[0] = lo + 0.5;
        out[1] = 1;
        return bins;
    }
    out[0] = lo + width / 2;
    out[1] = width;
    return bins;
}

int32_t zhistRequest(double* out, int32_t requested, double n, double a, double b) {
    return requested > 0 ? zhistCount(out, requested, a, b) : zhist(out, n, a, b);
}

}  // namespace zor
