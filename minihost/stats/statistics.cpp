#include "minihost/stats/statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>

#include "host/hist_bins.h"
#include "minihost/support/in_parts.h"
#include "minihost/support/large_buffer.h"
#include "zor/records.h"

namespace minihost::stats {

double missing() {
    double d;
    std::memcpy(&d, &zor::kMissingBits, sizeof d);
    return d;
}

// ---------------------------------------------------------------- distributions

namespace {

double logBeta(double a, double b) { return std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b); }

// Continued fraction of the incomplete beta (modified Lentz).
double betaFraction(double a, double b, double x) {
    constexpr double tiny = 1e-300;
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1, d = 1 - qab * x / qap;
    if (std::fabs(d) < tiny) d = tiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= 20000; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < 1e-16) break;
    }
    return h;
}

// I_x(a, b) and 1 - I_x(a, b), each accurate, with y = 1 - x given separately.
struct BetaPair {
    double lower, upper;
};
BetaPair betaPair(double a, double b, double x, double y) {
    if (x <= 0) return {0, 1};
    if (y <= 0) return {1, 0};
    const double front = std::exp(a * std::log(x) + b * std::log(y) - logBeta(a, b));
    if (x < (a + 1) / (a + b + 2)) {
        const double lower = front * betaFraction(a, b, x) / a;
        return {lower, 1 - lower};
    }
    const double upper = front * betaFraction(b, a, y) / b;
    return {1 - upper, upper};
}

double logistic(double z) { return 1 / (1 + std::exp(-z)); }

}  // namespace

double incompleteBeta(double a, double b, double x) {
    if (!(a > 0) || !(b > 0) || std::isnan(x)) return missing();
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return betaPair(a, b, x, 1 - x).lower;
}

BetaRoot inverseIncompleteBeta(double a, double b, double p) {
    if (p <= 0) return {0, 1};
    if (p >= 1) return {1, 0};
    const double q = 1 - p;
    const bool lowerTail = p <= 0.5;
    const double lb = logBeta(a, b);
    // Solve in z = log(x / (1 - x)): both x and 1 - x then come out with full relative precision.
    double lo = -745, hi = 745, z = 0;
    for (int iteration = 0; iteration < 400; ++iteration) {
        const double x = logistic(z), y = logistic(-z);
        const BetaPair v = betaPair(a, b, x, y);
        const double r = lowerTail ? v.lower - p : q - v.upper;
        if (r == 0) break;
        if (r > 0) hi = z;
        else lo = z;
        // d I / d z = x^a y^b / B(a, b)
        const double slope = std::exp(a * std::log(x) + b * std::log(y) - lb);
        double next = slope > 0 ? z - r / slope : (lo + hi) / 2;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2;
        const double step = std::fabs(next - z);
        z = next;
        if (step <= 1e-15 * std::max(1.0, std::fabs(z)) || hi - lo <= 1e-15 * std::max(1.0, std::fabs(z))) break;
    }
    return {logistic(z), logistic(-z)};
}

double tQuantile(double p, double df) {
    if (!(p > 0 && p < 1) || !(df > 0)) return missing();
    if (p == 0.5) return 0;
    const double tail = p < 0.5 ? p : 1 - p;
    // P(|T| > t) = I_{df/(df+t^2)}(df/2, 1/2)
    const BetaRoot r = inverseIncompleteBeta(df / 2, 0.5, 2 * tail);
    if (r.x <= 0) return p < 0.5 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    const double t = std::sqrt(df * r.y / r.x);
    return p < 0.5 ? -t : t;
}

double fQuantile(double p, double df1, double df2) {
    if (!(p > 0 && p < 1) || !(df1 > 0) || !(df2 > 0)) return missing();
    // P(F <= f) = I_{df1 f / (df1 f + df2)}(df1/2, df2/2)
    const BetaRoot r = inverseIncompleteBeta(df1 / 2, df2 / 2, p);
    if (r.y <= 0) return std::numeric_limits<double>::infinity();
    return df2 * r.x / (df1 * r.y);
}

// ---------------------------------------------------------------- percentiles and moments

double percentileSorted(const std::vector<WeightedValue>& sorted, double p) {
    if (sorted.empty()) return missing();
    double total = 0;
    for (const WeightedValue& v : sorted) total += v.v;
    if (!(total > 0)) return missing();
    const double target = p * total;
    const double fuzz = 1e-12 * total;
    double cumulative = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        cumulative += sorted[i].v;
        if (std::fabs(cumulative - target) <= fuzz) {
            if (i + 1 < sorted.size()) return (sorted[i].x + sorted[i + 1].x) / 2;
            return sorted[i].x;
        }
        if (cumulative > target) return sorted[i].x;
    }
    return sorted.back().x;
}

double percentile(std::vector<WeightedValue>& values, double p) {
    std::stable_sort(values.begin(), values.end(), [](const WeightedValue& a, const WeightedValue& b) { return a.x < b.x; });
    return percentileSorted(values, p);
}

Moments MomentAccumulator::result() const {
    Moments m;
    m.n = n_;
    m.sumWeights = sumWeights_;
    m.sum = sum_;
    if (!(m.sumWeights > 0)) {
        m.mean = missing();
        m.stdDev = missing();
        if (m.n == 0) m.sum = missing();
        return m;
    }
    m.mean = m.sum / m.sumWeights;
    m.stdDev = m.n >= 2 ? std::sqrt(squares_ / (m.n - 1)) : missing();
    return m;
}

Moments moments(const std::vector<Observation>& obs) {
    MomentAccumulator a;
    for (const Observation& o : obs) a.add(o.x, o.f, o.w);
    const double mean = a.mean();
    if (!isMissing(mean))
        for (const Observation& o : obs) a.addSquare(o.x, o.f, o.w, mean);
    return a.result();
}

// ---------------------------------------------------------------- box plots

BoxStatistics boxStatistics(const std::vector<Observation>& obs, const BoxOptions& options) {
    BoxStatistics b;
    const Moments m = moments(obs);
    b.n = m.n;
    b.mean = m.mean;
    b.stdDev = m.stdDev;
    std::vector<WeightedValue> values;
    values.reserve(obs.size());
    for (const Observation& o : obs) values.push_back({o.x, o.f * o.w});
    std::stable_sort(values.begin(), values.end(), [](const WeightedValue& x, const WeightedValue& y) { return x.x < y.x; });
    if (values.empty()) {
        b.q1 = b.median = b.q3 = b.min = b.max = missing();
        return b;
    }
    b.q1 = percentileSorted(values, 0.25);
    b.median = percentileSorted(values, 0.5);
    b.q3 = percentileSorted(values, 0.75);
    const double iqr = b.q3 - b.q1;
    if (options.extreme) {
        b.min = values.front().x;
        b.max = values.back().x;
        return b;
    }
    double lowEnd = b.q1 - 1.5 * iqr, highEnd = b.q3 + 1.5 * iqr;
    if (options.whiskerPercentile) {
        const double p = *options.whiskerPercentile / 100;
        lowEnd = percentileSorted(values, std::min(p, 1 - p));
        highEnd = percentileSorted(values, std::max(p, 1 - p));
    }
    const double farLow = b.q1 - 3 * iqr, farHigh = b.q3 + 3 * iqr;
    b.min = missing();
    b.max = missing();
    for (const WeightedValue& v : values) {
        if (v.x >= lowEnd && v.x <= highEnd) {
            if (isMissing(b.min)) b.min = v.x;
            b.max = v.x;
        } else {
            b.outliers.push_back({v.x, v.x < farLow || v.x > farHigh});
        }
    }
    return b;
}

// ---------------------------------------------------------------- histograms

namespace {

// The bins the shared rule answers: `out` holds the first midpoint and the width.
BinLayout binLayout(int32_t count, const double (&out)[2]) {
    BinLayout l;
    l.count = count;
    l.firstMidpoint = out[0];
    l.width = out[1];
    return l;
}

}  // namespace

BinLayout binRule(double n, double a, double b) {
    double out[2] = {0, 1};
    const int32_t count = zor::zhist(out, n, a, b);
    return binLayout(count, out);
}

BinLayout binsOfCount(double count, double a, double b) {
    double out[2] = {0, 1};
    const int32_t bins = zor::zhistCount(out, count, a, b);
    return binLayout(bins, out);
}

BinFinder::BinFinder(const BinLayout& bins) : count_(std::max(bins.count, 0)), width_(bins.width) {
    for (int step = 0; step < 8; ++step, scale_ *= 0.5) {
        width_ = bins.width * scale_;
        lower_ = bins.firstMidpoint * scale_ - width_ / 2;
        upper_ = lower_ + bins.count * width_;
        if (std::isfinite(upper_ - lower_)) break;
    }
    if (!(width_ > 0) || !std::isfinite(upper_ - lower_)) count_ = 0;
    slack_ = width_ * 1e-6;
}

std::vector<double> binCounts(const std::vector<Observation>& obs, const BinLayout& bins) {
    std::vector<double> counts(static_cast<std::size_t>(std::max(bins.count, 0)), 0.0);
    const BinFinder find(bins);
    for (const Observation& o : obs)
        if (const int64_t k = find(o.x); k >= 0) counts[static_cast<std::size_t>(k)] += o.f * o.w;
    return counts;
}

// ---------------------------------------------------------------- densities

std::vector<double> grid(double lo, double hi, int points) {
    std::vector<double> g;
    if (points < 1) return g;
    if (points == 1) return {lo};
    g.reserve(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) g.push_back(lo + (hi - lo) * i / (points - 1));
    g.back() = hi;
    return g;
}

double normalDensity(double x, double mu, double sigma) {
    if (!(sigma > 0)) return missing();
    const double z = (x - mu) / sigma;
    return std::exp(-0.5 * z * z) / (sigma * std::sqrt(2 * std::numbers::pi));
}

double densitySigma(const std::vector<Observation>& obs) {
    const Moments m = moments(obs);
    if (isMissing(m.mean) || !(m.n >= 2)) return missing();
    double ss = 0;
    for (const Observation& o : obs) ss += o.f * o.w * (o.x - m.mean) * (o.x - m.mean);
    return std::sqrt(ss / m.sumWeights * (m.n / (m.n - 1)));
}

double kernelBandwidth(const std::vector<Observation>& obs, double c) {
    const Moments m = moments(obs);
    const double sigma = densitySigma(obs);
    if (isMissing(sigma) || m.n <= 0) return missing();
    std::vector<WeightedValue> values;
    for (const Observation& o : obs) values.push_back({o.x, o.f * o.w});
    std::stable_sort(values.begin(), values.end(), [](const WeightedValue& a, const WeightedValue& b) { return a.x < b.x; });
    const double iqr = percentileSorted(values, 0.75) - percentileSorted(values, 0.25);
    double spread = sigma;
    if (iqr > 0) spread = std::min(spread, iqr / 1.34);
    if (!(spread > 0)) return missing();
    return c * spread * std::pow(m.n, -0.2);
}

double kernelDensity(const std::vector<Observation>& obs, double h, double x, KernelWeight kind) {
    if (!(h > 0)) return missing();
    // A quadratic or triangular kernel of the normal one's spread reaches sqrt(5) or sqrt(6)
    // bandwidths out (their variances on [-1, 1] are 1/5 and 1/6).
    const double reach = kind == KernelWeight::Quadratic ? std::sqrt(5.0) : kind == KernelWeight::Triangular ? std::sqrt(6.0) : 1.0;
    const double width = h * reach;
    double total = 0, weight = 0;
    for (const Observation& o : obs) {
        const double z = (x - o.x) / width;
        double k = 0;
        switch (kind) {
            case KernelWeight::Normal: k = std::exp(-0.5 * z * z) / std::sqrt(2 * std::numbers::pi); break;
            case KernelWeight::Quadratic: k = std::fabs(z) <= 1 ? 0.75 * (1 - z * z) : 0; break;
            case KernelWeight::Triangular: k = std::fabs(z) <= 1 ? 1 - std::fabs(z) : 0; break;
        }
        total += o.f * o.w * k;
        weight += o.f * o.w;
    }
    if (!(weight > 0)) return missing();
    return total / (weight * width);
}

// ---------------------------------------------------------------- small dense algebra

namespace {

using Matrix = std::vector<std::vector<double>>;

Matrix zeros(std::size_t r, std::size_t c) { return Matrix(r, std::vector<double>(c, 0.0)); }

// Inverse by Gauss-Jordan with partial pivoting; false when singular.
bool invert(Matrix a, Matrix& inv) {
    const std::size_t n = a.size();
    inv = zeros(n, n);
    for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1;
    double scale = 0;
    for (const auto& row : a)
        for (double v : row) scale = std::max(scale, std::fabs(v));
    if (!(scale > 0)) return false;
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) <= 1e-13 * scale) return false;
        std::swap(a[pivot], a[col]);
        std::swap(inv[pivot], inv[col]);
        const double d = a[col][col];
        for (std::size_t k = 0; k < n; ++k) {
            a[col][k] /= d;
            inv[col][k] /= d;
        }
        for (std::size_t r = 0; r < n; ++r) {
            if (r == col || a[r][col] == 0) continue;
            const double f = a[r][col];
            for (std::size_t k = 0; k < n; ++k) {
                a[r][k] -= f * a[col][k];
                inv[r][k] -= f * inv[col][k];
            }
        }
    }
    return true;
}

double quadratic(const Matrix& m, const std::vector<double>& v) {
    double s = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        for (std::size_t j = 0; j < v.size(); ++j) s += v[i] * m[i][j] * v[j];
    return s;
}

std::vector<double> multiply(const Matrix& m, const std::vector<double>& v) {
    std::vector<double> out(m.size(), 0.0);
    for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t j = 0; j < v.size(); ++j) out[i] += m[i][j] * v[j];
    return out;
}

struct Range {
    double lo, hi;
};
Range xRange(std::span<const FitPoint> data) {
    Range r{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const FitPoint& p : data) {
        r.lo = std::min(r.lo, p.x);
        r.hi = std::max(r.hi, p.x);
    }
    return r;
}

// The number of distinct x values, counted up to `limit` (a count of `limit` means at least that
// many): enough to tell whether a fit has the points it needs, without sorting a copy of the data.
int distinctX(std::span<const FitPoint> data, int limit) {
    std::vector<double> seen;
    for (const FitPoint& d : data) {
        if (std::find(seen.begin(), seen.end(), d.x) != seen.end()) continue;
        seen.push_back(d.x);
        if (static_cast<int>(seen.size()) >= limit) break;
    }
    return static_cast<int>(seen.size());
}

void setLimits(FitCurve& c, std::size_t i, double yhat, double var, double s2, double t, const FitOptions& o) {
    if (o.clm) {
        const double half = std::isfinite(t) && var >= 0 ? t * std::sqrt(var) : missing();
        c.clmLower[i] = isMissing(half) ? missing() : yhat - half;
        c.clmUpper[i] = isMissing(half) ? missing() : yhat + half;
    }
    if (o.cli) {
        const double half = std::isfinite(t) && var >= 0 && s2 >= 0 ? t * std::sqrt(var + s2) : missing();
        c.cliLower[i] = isMissing(half) ? missing() : yhat - half;
        c.cliUpper[i] = isMissing(half) ? missing() : yhat + half;
    }
}

void prepareCurve(FitCurve& c, const std::vector<double>& xs, const FitOptions& o) {
    c.x = xs;
    c.y.assign(xs.size(), missing());
    if (o.clm) {
        c.clmLower.assign(xs.size(), missing());
        c.clmUpper.assign(xs.size(), missing());
    }
    if (o.cli) {
        c.cliLower.assign(xs.size(), missing());
        c.cliUpper.assign(xs.size(), missing());
    }
}

}  // namespace

// ---------------------------------------------------------------- polynomial regression

FitCurve polynomialFit(std::span<const FitPoint> data, int degree, const FitOptions& options) {
    FitCurve c;
    degree = std::clamp(degree, 1, kMaxPolynomialDegree);
    const std::size_t p = static_cast<std::size_t>(degree) + 1;
    c.distinctX = distinctX(data, static_cast<int>(p));
    if (c.distinctX < static_cast<int>(p)) {
        c.tooFewDistinct = true;
        return c;
    }
    const Range r = xRange(data);
    const double centre = (r.lo + r.hi) / 2, scale = r.hi > r.lo ? (r.hi - r.lo) / 2 : 1;
    // Chebyshev polynomials of x mapped onto [-1, 1]: the same space as the powers of x, far
    // better conditioned at the higher degrees.
    using Terms = std::array<double, kMaxPolynomialDegree + 1>;
    auto row = [&](double x) {
        Terms v{};
        const double t = (x - centre) / scale;
        v[0] = 1;
        if (p > 1) v[1] = t;
        for (std::size_t k = 2; k < p; ++k) v[k] = 2 * t * v[k - 1] - v[k - 2];
        return v;
    };
    // The sums over the data in fixed arrays (the lower triangle, mirrored after).
    std::array<Terms, kMaxPolynomialDegree + 1> sums{};
    Terms xty{};
    double n = 0;
    for (const FitPoint& d : data) {
        const Terms v = row(d.x);
        for (std::size_t i = 0; i < p; ++i) {
            const double wv = d.w * v[i];
            xty[i] += wv * d.y;
            for (std::size_t j = 0; j <= i; ++j) sums[i][j] += wv * v[j];
        }
        n += d.f;
    }
    Matrix xtwx = zeros(p, p);
    std::vector<double> xtwy(xty.begin(), xty.begin() + static_cast<std::ptrdiff_t>(p));
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = 0; j <= i; ++j) xtwx[i][j] = xtwx[j][i] = sums[i][j];
    Matrix inv;
    if (!invert(xtwx, inv)) return c;
    const std::vector<double> beta = multiply(inv, xtwy);
    auto predict = [&](double x) {
        const Terms v = row(x);
        double s = 0;
        for (std::size_t k = 0; k < p; ++k) s += beta[k] * v[k];
        return s;
    };
    double rss = 0;
    for (const FitPoint& d : data) {
        const double e = d.y - predict(d.x);
        rss += d.w * e * e;
    }
    const double df = n - static_cast<double>(p);
    const double s2 = df > kResidualDfTolerance ? rss / df : missing();
    const double t = df > kResidualDfTolerance ? tQuantile(1 - options.alpha / 2, df) : missing();
    prepareCurve(c, grid(r.lo, r.hi, options.points), options);
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        c.y[i] = predict(c.x[i]);
        if (isMissing(s2) || isMissing(t)) continue;
        const Terms v = row(c.x[i]);
        setLimits(c, i, c.y[i], s2 * quadratic(inv, std::vector<double>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(p))), s2, t,
                  options);
    }
    c.ok = true;
    return c;
}

// ---------------------------------------------------------------- loess

namespace {

// The local fit at one x: its value (sum l_i y_i), the slope of its local polynomial there
// (0 for a local mean), the leverage of a point at that x (its l_i per unit of its weight) and,
// when asked, the sum l_i^2 / v_i of the value's variance. Not ok when the local fit is
// singular at every degree.
struct LocalFit {
    bool ok = false;
    int degree = 0;
    double value = 0, slope = 0, leverage = 0, variance = 0;
};

// The points a loess reads, sorted by x, with the observations (sum f) before each.
// At a million rows these are buffers of tens of MiB: large buffers.
struct LoessPoints {
    support::LargeVector<FitPoint> p;
    support::LargeVector<double> before;  // before[i]: sum f of p[0 .. i); one more entry than p
};

// The window of the local fit at x0: the points [from, to) within delta of x0, delta the least
// distance within which lie q observations (so a frequency f counts as the point written f
// times, and points tied with the window's edge join it). Found by bisection, in time
// logarithmic in the points.
struct LoessWindow {
    std::size_t from = 0, to = 0;
    double delta = 0;
};
LoessWindow loessWindow(const LoessPoints& d, double x0, double q) {
    const support::LargeVector<FitPoint>& p = d.p;
    const std::size_t n = p.size();
    const std::size_t mid = static_cast<std::size_t>(
        std::lower_bound(p.begin(), p.end(), x0, [](const FitPoint& a, double v) { return a.x < v; }) - p.begin());
    // The points within D of x0: [first, past) (distances computed as the weights compute them).
    auto first = [&](double D) {
        return static_cast<std::size_t>(std::partition_point(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(mid),
                                                             [&](const FitPoint& a) { return std::fabs(a.x - x0) > D; }) -
                                        p.begin());
    };
    auto past = [&](double D) {
        return static_cast<std::size_t>(std::partition_point(p.begin() + static_cast<std::ptrdiff_t>(mid), p.end(),
                                                             [&](const FitPoint& a) { return std::fabs(a.x - x0) <= D; }) -
                                        p.begin());
    };
    auto enough = [&](double D) { return d.before[past(D)] - d.before[first(D)] >= q; };
    double delta = std::numeric_limits<double>::infinity();
    // The nearest left point whose distance holds q observations, and the same on the right.
    std::size_t lo = 0, hi = mid;  // left candidates j: enough(x0 - x_j) holds for j < some bound
    while (lo < hi) {
        const std::size_t j = lo + (hi - lo) / 2;
        if (enough(std::fabs(p[j].x - x0))) lo = j + 1;
        else hi = j;
    }
    if (lo > 0) delta = std::fabs(p[lo - 1].x - x0);
    lo = mid, hi = n;
    while (lo < hi) {
        const std::size_t k = lo + (hi - lo) / 2;
        if (enough(std::fabs(p[k].x - x0))) hi = k;
        else lo = k + 1;
    }
    if (lo < n) delta = std::min(delta, std::fabs(p[lo].x - x0));
    if (!std::isfinite(delta)) delta = n > 0 ? std::max(std::fabs(p.front().x - x0), std::fabs(p.back().x - x0)) : 0;
    return {first(delta), past(delta), delta};
}

// The local fit at x0, of the given degree or, where that is singular, the highest lower one.
// Each point of the window weighs tricube(|x - x0| / delta) times its weight (delta times
// smooth when smooth is above 1). The weighted sums of the powers of z = (x - x0) / delta, of
// y and of the weight squared over v are gathered in one pass; the local polynomial's normal
// equations are solved from them.
LocalFit localFit(const LoessPoints& d, double x0, double q, int degree, double smooth, bool variance) {
    const LoessWindow win = loessWindow(d, x0, q);
    const std::size_t left = win.from, right = win.to;
    const support::LargeVector<FitPoint>& sorted = d.p;
    double delta = win.delta;
    if (smooth > 1) delta *= smooth;
    const double scale = delta > 0 ? 1 / delta : 0;

    // Sums of tw z^k (k to 2 degree), of tw z^k y (k to degree) and of tw^2 / w z^k.
    std::array<double, 5> s{}, sv{};
    std::array<double, 3> sy{};
    const bool quadratic = degree >= 2;
    for (std::size_t i = left; i < right; ++i) {
        const FitPoint& p = sorted[i];
        const double d = p.x - x0;
        if (delta > 0 && !(std::fabs(d) < delta)) continue;  // at the window's edge the weight is 0
        const double z = d * scale, a = std::min(std::fabs(z), 1.0);
        const double cube = 1 - a * a * a;
        const double tw = cube * cube * cube * p.w, z2 = z * z;
        s[0] += tw;
        s[1] += tw * z;
        s[2] += tw * z2;
        sy[0] += tw * p.y;
        sy[1] += tw * z * p.y;
        if (quadratic) {
            s[3] += tw * z2 * z;
            s[4] += tw * z2 * z2;
            sy[2] += tw * z2 * p.y;
        }
        if (variance) {
            const double v = tw * tw / p.w;
            sv[0] += v;
            sv[1] += v * z;
            sv[2] += v * z2;
            if (quadratic) {
                sv[3] += v * z2 * z;
                sv[4] += v * z2 * z2;
            }
        }
    }
    LocalFit f;
    for (int deg = degree; deg >= 0; --deg) {
        const std::size_t p = static_cast<std::size_t>(deg) + 1;
        Matrix a = zeros(p, p);
        for (std::size_t r = 0; r < p; ++r)
            for (std::size_t c = 0; c < p; ++c) a[r][c] = s[r + c];
        Matrix inv;
        if (!invert(a, inv)) continue;
        f.ok = true;
        f.degree = deg;
        f.leverage = inv[0][0];
        for (std::size_t k = 0; k < p; ++k) f.value += inv[0][k] * sy[k];
        if (deg >= 1)
            for (std::size_t k = 0; k < p; ++k) f.slope += inv[1][k] * sy[k] * scale;
        // sum l_i^2 / w_i, l_i = e(z_i) tw_i with e(z) = sum_k inv[0][k] z^k.
        for (std::size_t j = 0; variance && j < p; ++j)
            for (std::size_t k = 0; k < p; ++k) f.variance += inv[0][j] * inv[0][k] * sv[j + k];
        return f;
    }
    return f;
}

// Points of one x summed into one: weights and frequencies added, y their weighted mean. Every
// local fit is the same over the summed points (a point enters it through its weight, its
// weight times y and its frequency, at its x), and it reads each x once.
LoessPoints tiesSummed(const support::LargeVector<FitPoint>& sorted) {
    LoessPoints out;
    out.p.reserve(sorted.size());
    out.before.reserve(sorted.size() + 1);
    out.before.push_back(0);
    for (std::size_t i = 0; i < sorted.size();) {
        FitPoint p{sorted[i].x, 0, 0, 0};
        double sumWy = 0;
        for (; i < sorted.size() && sorted[i].x == p.x; ++i) {
            p.w += sorted[i].w;
            p.f += sorted[i].f;
            sumWy += sorted[i].w * sorted[i].y;
        }
        p.y = sumWy / p.w;
        out.p.push_back(p);
        out.before.push_back(out.before.back() + p.f);
    }
    return out;
}

// The local fits at a few x (vertices), interpolated between them. The vertices are the first
// and last x of the data, an x of the data wherever 1/kVertexShare of a window's observations
// has passed since the last such vertex, and a grid of kVertexSpans equal stretches of the range
// (which follows the curve across stretches without data, and puts a vertex at the middle of
// the range, where the curve of a window over all the data turns sharply). Each interpolation is
// cubic Hermite on the vertices' values and slopes estimated from the neighbouring vertices.
class VertexFits {
public:
    static constexpr double kVertexShare = 32;
    static constexpr int kVertexSpans = 256;

    VertexFits(const LoessPoints& d, double q, int degree, double smooth, bool variance) {
        const support::LargeVector<FitPoint>& pts = d.p;
        const double step = std::max(1.0, q / kVertexShare);
        // The x of the data where a share of a window has passed, and the grid of the range.
        const double lo = pts.front().x, hi = pts.back().x;
        double since = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            since += pts[i].f;
            if (i == 0 || i + 1 == pts.size() || since >= step) {
                x_.push_back(pts[i].x);
                since = 0;
            }
        }
        for (int k = 1; k < kVertexSpans; ++k) x_.push_back(lo + (hi - lo) * k / kVertexSpans);
        std::sort(x_.begin(), x_.end());
        x_.erase(std::unique(x_.begin(), x_.end()), x_.end());
        fits_.resize(x_.size());
        const int64_t count = static_cast<int64_t>(x_.size());
        support::inParts(0, count, support::partsFor(count, 16), [&](int, int64_t first, int64_t last) {
            for (int64_t k = first; k < last; ++k)
                fits_[static_cast<std::size_t>(k)] = localFit(d, x_[static_cast<std::size_t>(k)], q, degree, smooth, variance);
        });
        // Slopes of the value, the leverage and the variance from the neighbouring vertices.
        slopes_.resize(x_.size());
        for (std::size_t i = 0; i < x_.size(); ++i) {
            const std::size_t a = i > 0 ? i - 1 : i, b = i + 1 < x_.size() ? i + 1 : i;
            auto slope = [&](double LocalFit::*m) {
                if (a == b || !fits_[a].ok || !fits_[b].ok || !fits_[i].ok) return 0.0;
                if (a == i || b == i) return (fits_[b].*m - fits_[a].*m) / (x_[b] - x_[a]);
                // Three points of unequal spacing: the derivative of the parabola through them.
                const double h0 = x_[i] - x_[a], h1 = x_[b] - x_[i];
                const double d0 = (fits_[i].*m - fits_[a].*m) / h0, d1 = (fits_[b].*m - fits_[i].*m) / h1;
                return (h1 * d0 + h0 * d1) / (h0 + h1);
            };
            slopes_[i] = {slope(&LocalFit::value), slope(&LocalFit::leverage), slope(&LocalFit::variance)};
        }
    }

    // The interpolated fit at x, nullopt when a vertex around x has no local fit. xs must be
    // asked for in ascending order (the interval is looked for from the last one).
    std::optional<LocalFit> at(double x) {
        while (next_ + 1 < x_.size() && x_[next_] < x) ++next_;
        const std::size_t b = next_, a = b > 0 ? b - 1 : b;
        const LocalFit &fa = fits_[a], &fb = fits_[b];
        if (!fa.ok || !fb.ok) return std::nullopt;
        if (a == b || !(x_[b] > x_[a])) return fb;
        const double h = x_[b] - x_[a], t = std::clamp((x - x_[a]) / h, 0.0, 1.0);
        const double t2 = t * t, t3 = t2 * t;
        const double ha = 2 * t3 - 3 * t2 + 1, hb = 3 * t2 - 2 * t3, ma = (t3 - 2 * t2 + t) * h, mb = (t3 - t2) * h;
        LocalFit f;
        f.ok = true;
        f.degree = std::min(fa.degree, fb.degree);
        f.value = ha * fa.value + ma * slopes_[a][0] + hb * fb.value + mb * slopes_[b][0];
        f.leverage = ha * fa.leverage + ma * slopes_[a][1] + hb * fb.leverage + mb * slopes_[b][1];
        f.variance = ha * fa.variance + ma * slopes_[a][2] + hb * fb.variance + mb * slopes_[b][2];
        return f;
    }
    void restart() { next_ = 0; }

private:
    std::vector<double> x_;
    std::vector<LocalFit> fits_;
    std::vector<std::array<double, 3>> slopes_;
    std::size_t next_ = 0;
};

}  // namespace

FitCurve loessFit(std::span<const FitPoint> input, double smooth, int degree, const FitOptions& options) {
    FitCurve c;
    if (input.size() < 2 || !(smooth > 0)) return c;
    support::LargeVector<FitPoint> sorted(input.begin(), input.end());
    auto byX = [](const FitPoint& a, const FitPoint& b) { return a.x < b.x; };
    if (!std::is_sorted(sorted.begin(), sorted.end(), byX)) std::stable_sort(sorted.begin(), sorted.end(), byX);
    degree = std::clamp(degree, 1, 2);
    const std::size_t n = sorted.size();
    double observations = 0;  // sum f
    for (const FitPoint& p : sorted) observations += p.f;
    double q = std::ceil(std::min(smooth, 1.0) * observations);
    q = std::clamp(q, std::min(static_cast<double>(degree) + 1, observations), observations);
    const bool limits = options.clm || options.cli;

    // Local fits at every x of the data and at every curve point while the points they read
    // (those of one x summed) times the window stay within options.loessExactWork; beyond, at
    // vertices, interpolated.
    const LoessPoints summed = tiesSummed(sorted);
    const support::LargeVector<FitPoint>& pts = summed.p;
    const double window = std::min(static_cast<double>(pts.size()), q);
    const bool exactAtData = static_cast<double>(pts.size()) * window <= options.loessExactWork;
    const bool exactCurve = static_cast<double>(options.points) * window <= options.loessExactWork;
    std::optional<VertexFits> vertices;
    if (!exactAtData || !exactCurve) vertices.emplace(summed, q, degree, smooth, limits);

    // The smoother at the data: the fitted value and the diagonal of the smoother at each x.
    support::LargeVector<double> fitted(pts.size()), diagonal(pts.size());
    std::vector<char> singular(pts.size(), 0);
    auto exactAt = [&](std::size_t i) {
        const LocalFit f = localFit(summed, pts[i].x, q, degree, smooth, false);
        singular[i] = !f.ok;
        fitted[i] = f.value;
        diagonal[i] = f.leverage * pts[i].w;
    };
    if (exactAtData) {
        const int64_t count = static_cast<int64_t>(pts.size());
        support::inParts(0, count, support::partsFor(count, 256), [&](int, int64_t first, int64_t last) {
            for (int64_t k = first; k < last; ++k) exactAt(static_cast<std::size_t>(k));
        });
    } else {
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const std::optional<LocalFit> f = vertices->at(pts[i].x);
            if (!f) {
                exactAt(i);
                continue;
            }
            fitted[i] = f->value;
            diagonal[i] = f->leverage * pts[i].w;
        }
    }
    if (std::find(singular.begin(), singular.end(), 1) != singular.end()) {
        c.singular = true;
        return c;
    }
    double rss = 0, trace = 0, count = 0;
    for (double d : diagonal) trace += d;
    for (std::size_t i = 0, j = 0; i < n; ++i) {
        while (j + 1 < pts.size() && pts[j].x != sorted[i].x) ++j;  // the summed point of sorted[i]
        const double e = sorted[i].y - fitted[j];
        rss += sorted[i].w * e * e;
        count += sorted[i].f;
    }
    const double df = count - trace;
    const double s2 = df > kResidualDfTolerance ? rss / df : missing();
    const double t = df > kResidualDfTolerance ? tQuantile(1 - options.alpha / 2, df) : missing();
    c.noLimits = limits && (isMissing(s2) || isMissing(t));
    prepareCurve(c, grid(sorted.front().x, sorted.back().x, options.points), options);

    // The curve: var yhat = s^2 sum l_i^2 / v_i (observation i has variance sigma^2 / v_i).
    std::vector<LocalFit> curve(c.x.size());
    if (exactCurve) {
        const int64_t points = static_cast<int64_t>(c.x.size());
        support::inParts(0, points, support::partsFor(points, 16), [&](int, int64_t first, int64_t last) {
            for (int64_t k = first; k < last; ++k)
                curve[static_cast<std::size_t>(k)] = localFit(summed, c.x[static_cast<std::size_t>(k)], q, degree, smooth, limits);
        });
    } else {
        vertices->restart();
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            const std::optional<LocalFit> f = vertices->at(c.x[i]);
            curve[i] = f ? *f : localFit(summed, c.x[i], q, degree, smooth, limits);
        }
    }
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        if (!curve[i].ok) {
            ++c.unfitted;
            continue;
        }
        if (curve[i].degree < degree) ++c.lowered;
        c.y[i] = curve[i].value;
        if (!isMissing(s2) && !isMissing(t)) setLimits(c, i, c.y[i], s2 * curve[i].variance, s2, t, options);
    }
    c.ok = true;
    return c;
}

// ---------------------------------------------------------------- penalized B-splines

namespace {

// B-splines of one degree on equally spaced knots extended `degree` spacings beyond [lo, hi].
struct SplineBasis {
    double lo, step;
    int interior;
    int degree;
    int size() const { return interior + degree + 1; }
    // The basis functions that are nonzero at x: functions first .. first + degree.
    struct Window {
        int first = 0;
        std::vector<double> values;
    };
    Window at(double x) const {
        auto knot = [&](int j) { return lo + (j - degree) * step; };
        // Degree 0: the interval holding x; the right end of the range belongs to the last one.
        const double cell = std::floor((x - lo) / step);  // not a number only for a value that is not finite
        int span = static_cast<int>(std::isnan(cell) ? 0.0 : std::clamp(cell, 0.0, static_cast<double>(interior))) + degree;
        Window w;
        w.first = span - degree;
        w.values.assign(static_cast<std::size_t>(degree) + 1, 0.0);
        w.values[0] = 1;
        // Level r holds the functions span - r .. span; entry i is function span - r + i.
        for (int r = 1; r <= degree; ++r) {
            std::vector<double> next(static_cast<std::size_t>(r) + 1, 0.0);
            for (int i = 0; i <= r; ++i) {
                const int j = span - r + i;
                const double left = i >= 1 ? w.values[static_cast<std::size_t>(i - 1)] : 0.0;
                const double right = i < r ? w.values[static_cast<std::size_t>(i)] : 0.0;
                next[static_cast<std::size_t>(i)] =
                    (x - knot(j)) / (r * step) * left + (knot(j + r + 1) - x) / (r * step) * right;
            }
            std::copy(next.begin(), next.end(), w.values.begin());
        }
        return w;
    }
    std::vector<double> dense(double x) const {
        const Window w = at(x);
        std::vector<double> b(static_cast<std::size_t>(size()), 0.0);
        for (std::size_t i = 0; i < w.values.size(); ++i) b[static_cast<std::size_t>(w.first) + i] = w.values[i];
        return b;
    }
};

// An upper triangular band matrix R (row k holds columns k .. k + width) with a right-hand side
// c, built by Givens rotations one row at a time: the triangular factor of a least squares
// problem without ever forming its normal equations (whose condition is the square of the
// problem's). Rows rotated out leave their remaining right-hand side in `residual` (its sum of
// squares).
class BandQR {
public:
    BandQR(int size, int width)
        : m_(size), width_(width), r_(static_cast<std::size_t>(size) * (static_cast<std::size_t>(width) + 1), 0.0),
          c_(static_cast<std::size_t>(size), 0.0) {}

    int size() const { return m_; }
    int width() const { return width_; }
    double& at(int k, int t) { return r_[static_cast<std::size_t>(k) * (static_cast<std::size_t>(width_) + 1) + static_cast<std::size_t>(t)]; }
    double at(int k, int t) const { return r_[static_cast<std::size_t>(k) * (static_cast<std::size_t>(width_) + 1) + static_cast<std::size_t>(t)]; }
    // R(k, j), zero outside the band.
    double entry(int k, int j) const { return j >= k && j - k <= width_ && j < m_ ? at(k, j - k) : 0.0; }
    double rhs(int k) const { return c_[static_cast<std::size_t>(k)]; }
    double residual = 0;  // sum of squares of what the rotations leave of the right-hand sides

    // Adds the row whose entries at columns first .. first + values.size() - 1 are `values` (at
    // most width + 1 of them), with right-hand side y.
    void addRow(int first, const std::vector<double>& values, double y) {
        std::vector<double> row(static_cast<std::size_t>(width_) + 1, 0.0);
        for (std::size_t i = 0; i < values.size() && i < row.size(); ++i) row[i] = values[i];
        for (int k = first; k < m_; ++k) {
            if (row[0] != 0) {
                double& diagonal = at(k, 0);
                if (diagonal == 0) {  // an empty row of R takes the row as it is
                    for (int t = 0; t <= width_ && k + t < m_; ++t) at(k, t) = row[static_cast<std::size_t>(t)];
                    c_[static_cast<std::size_t>(k)] = y;
                    return;
                }
                const double h = std::hypot(diagonal, row[0]);
                const double cs = diagonal / h, sn = row[0] / h;
                for (int t = 0; t <= width_ && k + t < m_; ++t) {
                    const double a = at(k, t), b = row[static_cast<std::size_t>(t)];
                    at(k, t) = cs * a + sn * b;
                    row[static_cast<std::size_t>(t)] = -sn * a + cs * b;
                }
                const double a = c_[static_cast<std::size_t>(k)];
                c_[static_cast<std::size_t>(k)] = cs * a + sn * y;
                y = -sn * a + cs * y;
            }
            // Column k is now zero in the row: its window moves one column on.
            std::rotate(row.begin(), row.begin() + 1, row.end());
            row.back() = 0;
            bool any = false;
            for (double v : row) any = any || v != 0;
            if (!any) break;
        }
        residual += y * y;
    }

    // Nonsingular when every diagonal entry is above `tolerance` in absolute value.
    bool regular(double tolerance) const {
        for (int k = 0; k < m_; ++k)
            if (!(std::fabs(at(k, 0)) > tolerance)) return false;
        return true;
    }
    // Solves R x = v in place.
    void solveUpper(std::vector<double>& v) const {
        for (int k = m_ - 1; k >= 0; --k) {
            double s = v[static_cast<std::size_t>(k)];
            for (int t = 1; t <= width_ && k + t < m_; ++t) s -= at(k, t) * v[static_cast<std::size_t>(k + t)];
            v[static_cast<std::size_t>(k)] = s / at(k, 0);
        }
    }
    // Solves R' x = v in place.
    void solveLower(std::vector<double>& v) const {
        for (int k = 0; k < m_; ++k) {
            double s = v[static_cast<std::size_t>(k)];
            for (int t = 1; t <= width_ && k - t >= 0; ++t) s -= at(k - t, t) * v[static_cast<std::size_t>(k - t)];
            v[static_cast<std::size_t>(k)] = s / at(k, 0);
        }
    }
    // R v.
    std::vector<double> times(const std::vector<double>& v) const {
        std::vector<double> out(static_cast<std::size_t>(m_), 0.0);
        for (int k = 0; k < m_; ++k)
            for (int t = 0; t <= width_ && k + t < m_; ++t) out[static_cast<std::size_t>(k)] += at(k, t) * v[static_cast<std::size_t>(k + t)];
        return out;
    }

private:
    int m_;
    int width_;
    std::vector<double> r_;
    std::vector<double> c_;
};

double sumOfSquares(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x * x;
    return s;
}

// The data part of a penalised spline fit, reduced once: [sqrt(v) B | sqrt(v) y] as its
// triangular factor R0 with the right-hand side c0; rss0 is what no coefficient vector can fit.
// For every smoothing value the penalty rows sqrt(lambda) D are rotated into a copy of it: the
// penalised least squares problem solved by a QR factorisation.
struct SplineData {
    int m = 0;      // coefficients
    int width = 0;  // of the band
    BandQR data0{0, 0};
    std::vector<double> gramDiagonal;     // of B'VB
    std::vector<double> penaltyDiagonal;  // of D'D
    std::vector<double> c0;
    double rss0 = 0;
    double n = 0;  // observations (frequencies summed)
};

SplineData reduceSplineData(std::span<const FitPoint> data, const SplineBasis& basis, int degree) {
    SplineData sd;
    const int m = basis.size();
    sd.m = m;
    // The penalty's rows span three columns: the band holds at least that.
    sd.width = std::max(degree, 2);
    sd.data0 = BandQR(m, sd.width);
    sd.gramDiagonal.assign(static_cast<std::size_t>(m), 0.0);
    for (const FitPoint& d : data) {
        SplineBasis::Window w = basis.at(d.x);
        const double root = std::sqrt(d.w);
        for (std::size_t i = 0; i < w.values.size(); ++i) {
            w.values[i] *= root;
            sd.gramDiagonal[static_cast<std::size_t>(w.first) + i] += w.values[i] * w.values[i];
        }
        sd.data0.addRow(w.first, w.values, root * d.y);
        sd.n += d.f;
    }
    sd.rss0 = sd.data0.residual;
    sd.c0.resize(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) sd.c0[static_cast<std::size_t>(k)] = sd.data0.rhs(k);
    // Second differences; the penalty's diagonal (1, 5, 6, ..., 6, 5, 1) scales the tolerance.
    const std::vector<double> difference{1, -2, 1};
    sd.penaltyDiagonal.assign(static_cast<std::size_t>(m), 0.0);
    for (int k = 0; k + 2 < m; ++k)
        for (int i = 0; i < 3; ++i) sd.penaltyDiagonal[static_cast<std::size_t>(k + i)] += difference[static_cast<std::size_t>(i)] * difference[static_cast<std::size_t>(i)];
    return sd;
}

// The spline fitted at one smoothing value: its factor, coefficients, residual sum of squares
// and the trace of its smoother matrix.
struct SplineFit {
    double lambda = 0;
    BandQR factor{0, 0};
    std::vector<double> beta;
    double rss = 0, trace = 0;
};

// The fit at `lambda`; nullopt when it is singular.
std::optional<SplineFit> splineFitAt(const SplineData& sd, double lambda) {
    const int m = sd.m;
    SplineFit f;
    f.lambda = lambda;
    f.factor = sd.data0;
    const double root = std::sqrt(lambda);
    if (root > 0)
        for (int k = 0; k + 2 < m; ++k) f.factor.addRow(k, {root, -2 * root, root}, 0);
    // Singular when a pivot of the factor is negligible beside the largest diagonal entry of
    // B'VB + lambda D'D (the matrix the factor squares to).
    double scale = 0;
    for (int k = 0; k < m; ++k)
        scale = std::max(scale, sd.gramDiagonal[static_cast<std::size_t>(k)] + lambda * sd.penaltyDiagonal[static_cast<std::size_t>(k)]);
    if (!(scale > 0) || !f.factor.regular(std::sqrt(1e-13 * scale))) return std::nullopt;
    f.beta.resize(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) f.beta[static_cast<std::size_t>(k)] = f.factor.rhs(k);
    f.factor.solveUpper(f.beta);
    // RSS = rss0 + |c0 - R0 beta|^2.
    std::vector<double> fitted = sd.data0.times(f.beta);
    for (int k = 0; k < m; ++k) fitted[static_cast<std::size_t>(k)] = sd.c0[static_cast<std::size_t>(k)] - fitted[static_cast<std::size_t>(k)];
    f.rss = sd.rss0 + sumOfSquares(fitted);
    // tr L = tr((R'R)^-1 R0'R0) = |R0 R^-1|^2 (Frobenius): row i of R0 R^-1 solves R' z = R0(i, .)'.
    for (int i = 0; i < m; ++i) {
        std::vector<double> z(static_cast<std::size_t>(m), 0.0);
        for (int j = i; j < m && j - i <= sd.width; ++j) z[static_cast<std::size_t>(j)] = sd.data0.entry(i, j);
        f.factor.solveLower(z);
        f.trace += sumOfSquares(z);
    }
    return f;
}

// The smoothing value chosen by generalised cross-validation over lambda = 10^(k/2), k from -16
// to 16; nullopt when no lambda gives a fit.
std::optional<SplineFit> splineFitByGcv(std::span<const FitPoint> data, const SplineBasis& basis, const SplineData& sd) {
    const int m = sd.m;
    const double n = sd.n;
    // GCV of every candidate with a bound on its rounding error (n - tr L loses digits as it
    // nears 0). Candidates whose GCV cannot be told from the least are a tie (a flat GCV, as
    // for three points, where every lambda scores alike): the tie goes to the smoothest.
    struct Scored {
        SplineFit fit;
        double gcv, error;
    };
    std::vector<Scored> scored;
    std::optional<SplineFit> smoothest;
    for (int k2 = -16; k2 <= 16; ++k2) {
        std::optional<SplineFit> f = splineFitAt(sd, std::pow(10.0, k2 / 2.0));
        if (!f) continue;
        // A lambda leaving (about) no residual degrees of freedom interpolates: its GCV is 0 / 0.
        const double denominator = n - f->trace;
        if (denominator > kResidualDfTolerance) {
            const double gcv = n * f->rss / (denominator * denominator);
            const double error = gcv * (1e-9 + 1e-13 * n / denominator);
            scored.push_back({*f, gcv, error});
        }
        // The largest lambda that fits is kept for data that leave no residual degrees of
        // freedom at any lambda (two points: every lambda interpolates).
        smoothest = std::move(f);
    }
    // GCV scores every observation by the mean of 1 - h_ii, the part of its own value a fit
    // leaves out. An observation alone in its stretch of the x range keeps a leverage h_ii
    // near 1 as lambda falls, while the mean stays well below: the fit passes through it, its
    // residual says nothing of the fit's error, and GCV cannot see it, so that a curve that
    // swings far outside the data can score best. A lambda at which the fit takes an
    // observation's own value for its fit there (kInterpolatedLeverage of it or more) is no
    // candidate; when every lambda does so, they all are.
    auto interpolates = [&](const SplineFit& f) {
        std::vector<double> z(static_cast<std::size_t>(m));
        for (const FitPoint& d : data) {
            const SplineBasis::Window w = basis.at(d.x);
            std::fill(z.begin(), z.end(), 0.0);
            for (std::size_t i = 0; i < w.values.size(); ++i) z[static_cast<std::size_t>(w.first) + i] = w.values[i];
            f.factor.solveLower(z);
            if (d.w / std::max(d.f, 1.0) * sumOfSquares(z) >= kInterpolatedLeverage) return true;
        }
        return false;
    };
    // The least GCV, ties to the smoothest, among the candidates left.
    auto pick = [&](const std::vector<bool>& left) -> std::ptrdiff_t {
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < scored.size(); ++k)
            if (left[k]) least = std::min(least, scored[k].gcv + scored[k].error);
        std::ptrdiff_t chosen = -1;
        for (std::size_t k = 0; k < scored.size(); ++k)  // ascending lambda: the last tie is the smoothest
            if (left[k] && scored[k].gcv - scored[k].error <= least) chosen = static_cast<std::ptrdiff_t>(k);
        return chosen;
    };
    std::vector<bool> left(scored.size(), true);
    std::ptrdiff_t chosen = pick(left);
    while (chosen >= 0 && interpolates(scored[static_cast<std::size_t>(chosen)].fit)) {
        left[static_cast<std::size_t>(chosen)] = false;
        chosen = pick(left);
    }
    if (chosen < 0) chosen = pick(std::vector<bool>(scored.size(), true));
    std::optional<SplineFit> best;
    if (chosen >= 0) best = std::move(scored[static_cast<std::size_t>(chosen)].fit);
    if (!best) best = std::move(smoothest);
    return best;
}

}  // namespace

FitCurve penalizedSplineFit(std::span<const FitPoint> data, int knots, const FitOptions& options, int degree,
                            std::optional<double> smooth) {
    FitCurve c;
    const int distinct = distinctX(data, std::max(knots, 0) + 2);
    if (distinct < 2) return c;
    if (smooth && !(*smooth >= 0 && std::isfinite(*smooth))) return c;
    degree = std::clamp(degree, 0, kMaxSplineDegree);
    const Range r = xRange(data);
    const int interior = std::max(0, std::min(knots, distinct - 2));
    const SplineBasis basis{r.lo, (r.hi - r.lo) / (interior + 1), interior, degree};
    const SplineData sd = reduceSplineData(data, basis, degree);

    std::optional<SplineFit> best;
    if (smooth) {
        best = splineFitAt(sd, *smooth);
        if (!best) {
            c.singular = true;
            return c;
        }
    } else {
        best = splineFitByGcv(data, basis, sd);
        if (!best) return c;
    }
    const double df = sd.n - best->trace;
    const double s2 = df > kResidualDfTolerance ? best->rss / df : missing();
    const double t = df > kResidualDfTolerance ? tQuantile(1 - options.alpha / 2, df) : missing();
    prepareCurve(c, grid(r.lo, r.hi, options.points), options);
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        const SplineBasis::Window w = basis.at(c.x[i]);
        double fit = 0;
        for (std::size_t k = 0; k < w.values.size(); ++k) fit += w.values[k] * best->beta[static_cast<std::size_t>(w.first) + k];
        c.y[i] = fit;
        if (isMissing(s2) || isMissing(t)) continue;
        // l(x0) = V B A^-1 b0, so sum l_i(x0)^2 / v_i = b0' A^-1 B'VB A^-1 b0 = |R0 A^-1 b0|^2.
        std::vector<double> u = basis.dense(c.x[i]);
        best->factor.solveLower(u);
        best->factor.solveUpper(u);
        setLimits(c, i, fit, s2 * sumOfSquares(sd.data0.times(u)), s2, t, options);
    }
    c.ok = true;
    return c;
}

// ---------------------------------------------------------------- ellipses

Curve confidenceEllipse(const std::vector<double>& x, const std::vector<double>& y, double alpha, bool predicted,
                        int points, const std::vector<double>& freq) {
    Curve out;
    const std::size_t count = std::min(x.size(), y.size());
    auto fr = [&](std::size_t i) { return i < freq.size() ? freq[i] : 1.0; };
    double n = 0;
    for (std::size_t i = 0; i < count; ++i) n += fr(i);
    if (!(n >= 3) || points < 2) return out;
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < count; ++i) {
        mx += fr(i) * x[i];
        my += fr(i) * y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sxx += fr(i) * (x[i] - mx) * (x[i] - mx);
        syy += fr(i) * (y[i] - my) * (y[i] - my);
        sxy += fr(i) * (x[i] - mx) * (y[i] - my);
    }
    sxx /= n - 1;
    syy /= n - 1;
    sxy /= n - 1;
    if (!(sxx > 0)) return out;
    const double l11 = std::sqrt(sxx), l21 = sxy / l11;
    // Points on one line leave no spread across it, up to the rounding of the sums.
    const double rest = syy - l21 * l21;
    if (!(rest > syy * 1e-12)) return out;
    const double l22 = std::sqrt(rest);
    const double f = fQuantile(1 - alpha, 2, n - 2);
    if (isMissing(f)) return out;
    const double c = 2 * (n - 1) / (n - 2) * f * (predicted ? (n + 1) / n : 1 / n);
    const double radius = std::sqrt(c);
    for (int k = 0; k < points; ++k) {
        const double theta = 2 * std::numbers::pi * k / (points - 1);
        const double u = radius * std::cos(theta), v = radius * std::sin(theta);
        out.x.push_back(mx + l11 * u);
        out.y.push_back(my + l21 * u + l22 * v);
    }
    out.x.back() = out.x.front();
    out.y.back() = out.y.front();
    return out;
}

// ---------------------------------------------------------------- two-dimensional bins

Bin2DResult bins2D(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& response,
                   const std::vector<double>& v, const Bin2DAxis& xAxis, const Bin2DAxis& yAxis, Bin2DStat stat) {
    Bin2DResult out;
    const std::size_t count = std::min(x.size(), y.size());
    if (count == 0) return out;
    const bool withResponse = !response.empty() && (stat == Bin2DStat::Sum || stat == Bin2DStat::Mean);
    auto weight = [&](std::size_t i) { return i < v.size() ? v[i] : 1.0; };
    auto used = [&](std::size_t i) { return !withResponse || (i < response.size() && !isMissing(response[i])); };
    static constexpr double kMaxIndex = 1e15;
    struct Grid {
        double origin = 0, step = 1;
        bool lastClosed = false;  // a count over the range: the maximum belongs to the last bin
        int64_t bins = 0;
    };
    // Differences and sums that pass what a double holds (data at both ends of the doubles) are
    // worked out on halves.
    auto spanStep = [](double lo, double hi, int64_t bins) {
        const double d = hi - lo;
        return std::isfinite(d) ? d / static_cast<double>(bins) : (hi / 2 - lo / 2) / static_cast<double>(bins) * 2;
    };
    auto layout = [&](const std::vector<double>& values, const Bin2DAxis& axis, double& asked) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (std::size_t i = 0; i < count; ++i)
            if (used(i)) lo = std::min(lo, values[i]), hi = std::max(hi, values[i]);
        Grid g;
        int64_t bins = std::max(axis.count, 1);
        const bool sized = axis.size && *axis.size > 0;
        if (sized) g.step = *axis.size;
        else g.step = hi > lo ? spanStep(lo, hi, bins) : 1;
        g.origin = axis.start ? *axis.start : 0;
        // The bins the data span: those from the lowest value's to the highest's.
        double spanned = sized ? std::floor((hi - g.origin) / g.step) - std::floor((lo - g.origin) / g.step) + 1
                               : static_cast<double>(bins);
        if (!std::isfinite(spanned)) spanned = std::numeric_limits<double>::infinity();  // beyond counting
        if (axis.limit > 0 && !(spanned <= static_cast<double>(axis.limit)) && lo <= hi) {
            // Beyond the limit (or beyond counting): the limit's bins over the data range.
            asked = spanned;
            bins = axis.limit;
            g.step = hi > lo ? spanStep(lo, hi, bins) : 1;
            g.origin = lo;
            g.lastClosed = true;
            g.bins = bins;
        } else if (!axis.start && !sized) {
            g.origin = lo;
            g.lastClosed = true;
            g.bins = bins;
        }
        return g;
    };
    const Grid gx = layout(x, xAxis, out.xAsked), gy = layout(y, yAxis, out.yAsked);
    out.xSize = gx.step;
    out.ySize = gy.step;
    auto index = [&](double value, const Grid& g) {
        const double d = value - g.origin;
        double k = std::floor(std::isfinite(d) ? d / g.step : (value / 2 - g.origin / 2) / (g.step / 2));
        if (!(k == k)) k = 0;
        k = std::clamp(k, -kMaxIndex, kMaxIndex);
        if (g.lastClosed) k = std::clamp(k, 0.0, static_cast<double>(g.bins - 1));
        return static_cast<int64_t>(k);
    };
    struct Sums {
        double weight = 0, response = 0;
    };
    std::map<std::pair<int64_t, int64_t>, Sums> sums;  // x bins slowest
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!used(i)) continue;
        Sums& s = sums[{index(x[i], gx), index(y[i], gy)}];
        s.weight += weight(i);
        if (withResponse) s.response += weight(i) * response[i];
        total += weight(i);
    }
    for (const auto& [key, s] : sums) {
        double value = s.weight;
        if (stat == Bin2DStat::Percent) value = total > 0 ? 100 * s.weight / total : missing();
        else if (withResponse && stat == Bin2DStat::Sum) value = s.response;
        else if (withResponse) value = s.weight > 0 ? s.response / s.weight : missing();
        auto centre = [](const Grid& g, int64_t k) {
            const double c = g.origin + (static_cast<double>(k) + 0.5) * g.step;
            return std::isfinite(c) ? c : 2 * (g.origin / 2 + (static_cast<double>(k) + 0.5) * (g.step / 2));
        };
        out.bins.push_back({centre(gx, key.first), centre(gy, key.second), value});
    }
    return out;
}

}  // namespace minihost::stats
