// Pure statistics used by the summary engine and by the renderer's computed columns: quantiles
// of the t and F distributions, weighted percentiles, box statistics, histogram bins, density
// curves, polynomial, local and penalized-spline fits with their limits, confidence ellipses
// and two-dimensional bins. No host state is touched here.
//
// Missing values are the host's: any double whose top 16 bits are all ones; results that cannot
// be computed are returned as the ordinary missing value.
//
// Frequencies and weights. An observation with frequency f stands for f identical observations;
// a weight w makes its variance sigma^2 / w. Every statistic below uses v = f * w as the
// observation's weight and n = sum f as its count:
// - fits (polynomial, loess, penalized B-spline) minimise sum v (y - yhat)^2; the error variance
//   is s^2 = sum v e^2 / (n - tr L), L the smoother (hat) matrix, with n - tr L residual degrees
//   of freedom; every fit is linear in y, yhat(x0) = sum l_i(x0) y_i, and its variance is
//       var yhat(x0) = s^2 sum l_i(x0)^2 / v_i,
//   which for the polynomial is REG's s^2 x0' (X'VX)^-1 x0. Prediction limits add s^2 (a new
//   observation of weight 1). A constant weight therefore leaves the confidence limits
//   unchanged, and a frequency f gives the fit and limits of the data with each observation
//   written f times (loess counts its window ceil(smooth n) in observations). Where n - tr L is
//   not above kResidualDfTolerance the limits are missing.
// - histogram heights add v per bin (the COUNT scale shows sum v; the other scales divide by
//   sum v); the bin rule still counts n values.
// - densities: the normal curve takes the weighted mean and sigma^2 = (n / (n - 1)) sum v (x - m)^2
//   / sum v; the kernel curve weighs each point by v, with the bandwidth from that sigma and the
//   weighted quartiles and n points. Both are unchanged by a constant weight.
// - ellipses: means and covariance with frequencies (n = sum f, divisor n - 1).
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "minihost/data/missing_value.h"

namespace minihost::stats {

double missing();
using data::isMissing;

// ---- distributions ----

// Regularized incomplete beta I_x(a, b), 0 <= x <= 1, a, b > 0.
double incompleteBeta(double a, double b, double x);
// The x with I_x(a, b) = p. Both x and 1 - x are returned, each to full relative precision
// (the one near 1 is derived from the other's complement equation).
struct BetaRoot {
    double x;
    double y;  // 1 - x
};
BetaRoot inverseIncompleteBeta(double a, double b, double p);
// Quantiles; missing for p outside (0, 1) or df <= 0.
double tQuantile(double p, double df);
double fQuantile(double p, double df1, double df2);

// ---- percentiles ----

struct WeightedValue {
    double x;
    double v;  // weight (frequency times weight); > 0
};
// The percentile rule: values sorted, cumulative weights; x_(i) of the smallest i whose
// cumulative weight exceeds pV; exactly pV: the mean of x_(i) and x_(i+1). p in [0, 1].
// Sorts `values`. Missing when there are none.
double percentile(std::vector<WeightedValue>& values, double p);
// Same on values already sorted by x.
double percentileSorted(const std::vector<WeightedValue>& sorted, double p);

// Moments of weighted values with frequencies: n = sum f, W = sum f w.
struct Moments {
    double n = 0;
    double sumWeights = 0;  // W
    double sum = 0;         // sum f w x
    double mean = 0;        // missing when W is 0
    double stdDev = 0;      // missing when n < 2
};
struct Observation {
    double x;
    double f = 1;
    double w = 1;
};
Moments moments(const std::vector<Observation>& obs);
// The same moments gathered value by value, for callers that hold no list of observations:
// add() every value, then, when the standard deviation is wanted, addSquare() every value
// again in the same order, then result(). Sums are taken in the order given, as moments() does.
class MomentAccumulator {
public:
    void add(double x, double f, double w) {
        n_ += f;
        sumWeights_ += f * w;
        sum_ += f * w * x;
    }
    // The mean of the values added so far: missing when their weights do not add up above 0.
    double mean() const { return sumWeights_ > 0 ? sum_ / sumWeights_ : missing(); }
    void addSquare(double x, double f, double w, double mean) { squares_ += f * w * (x - mean) * (x - mean); }
    // The moments; the standard deviation from the squares added (missing when n < 2).
    Moments result() const;

private:
    double n_ = 0, sumWeights_ = 0, sum_ = 0, squares_ = 0;
};

// ---- box plots ----

struct BoxOptions {
    bool extreme = false;                     // whiskers to min and max, no outliers
    std::optional<double> whiskerPercentile;  // whiskers at p and 100 - p (percent)
};
struct BoxOutlier {
    double value;
    bool farOut;  // beyond 3 IQR
};
struct BoxStatistics {
    double n = 0, mean = 0, stdDev = 0, q1 = 0, median = 0, q3 = 0;
    double min = 0, max = 0;  // whisker ends
    std::vector<BoxOutlier> outliers;  // in ascending order
};
BoxStatistics boxStatistics(const std::vector<Observation>& obs, const BoxOptions& options = {});

// ---- histograms ----

struct BinLayout {
    int count = 1;
    double firstMidpoint = 0;
    double width = 1;
};
// The bin rule: from the count of non-missing values and the data range, a nice width and the
// first midpoint (the modules' rule, host/hist_bins.h).
BinLayout binRule(double n, double a, double b);
// A given number of equal bins running from one end of the range to the other.
BinLayout binsOfCount(double count, double a, double b);
// The bin of a value: bin k covers [m - w/2, m + w/2) around its midpoint m, the last one
// closed; -1 for a value outside every bin (and a missing value). Made once, applied per row.
// Bins spanning more than a double can hold are measured in values scaled down by a power of 2.
// The outer edges reach a rounding error further (a millionth of a bin), so that bins made to
// run from the smallest value to the largest hold both.
class BinFinder {
public:
    explicit BinFinder(const BinLayout& bins);
    int64_t operator()(double x) const {
        if (count_ == 0 || isMissing(x)) return -1;
        x *= scale_;
        if (!(x >= lower_ - slack_ && x <= upper_ + slack_)) return -1;
        const auto k = static_cast<int64_t>(std::floor((x - lower_) / width_));
        return k < 0 ? 0 : (k >= count_ ? count_ - 1 : k);
    }

private:
    int64_t count_;
    double width_, lower_ = 0, upper_ = 0, slack_ = 0;
    double scale_ = 1;  // exact: a power of 2
};
// Counts per bin (BinFinder's bins; values outside are not counted). Each value counts its
// frequency times its weight.
std::vector<double> binCounts(const std::vector<Observation>& obs, const BinLayout& bins);

// ---- densities ----

struct Curve {
    std::vector<double> x, y;
};
// Points evenly spread over [lo, hi].
std::vector<double> grid(double lo, double hi, int points);
double normalDensity(double x, double mu, double sigma);
// The spread of weighted values that a constant weight leaves unchanged:
// sqrt((n / (n - 1)) sum v (x - m)^2 / sum v), m the weighted mean; missing for n < 2. Without
// weights it is the standard deviation.
double densitySigma(const std::vector<Observation>& obs);
// Kernel bandwidth h = c * min(s, IQR / 1.34) * n^(-1/5) (s alone when the IQR is 0), s the
// density sigma above, IQR from the weighted quartiles.
double kernelBandwidth(const std::vector<Observation>& obs, double c = 1);
// The weight function of a kernel density: normal, quadratic (1 - z^2 on |z| <= 1) or
// triangular (1 - |z| on |z| <= 1), each scaled to the spread of the normal one, so that one
// bandwidth smooths alike whichever is taken.
enum class KernelWeight { Normal, Quadratic, Triangular };
double kernelDensity(const std::vector<Observation>& obs, double h, double x, KernelWeight weight = KernelWeight::Normal);

// ---- fits ----

struct FitPoint {
    double x, y;
    double w = 1;  // frequency times weight
    double f = 1;  // frequency (counts towards n)
};
struct FitCurve {
    std::vector<double> x, y;
    std::vector<double> clmLower, clmUpper, cliLower, cliUpper;  // filled when asked
    bool ok = false;
    int distinctX = 0;            // distinct x values of the data, counted up to the degree plus 1
    bool tooFewDistinct = false;  // no fit: fewer distinct x values than the model has parameters
    bool singular = false;        // no fit: the spline's system is singular at the smoothing value given
                                  // (loess: a local fit at the data is singular at every degree)
    int lowered = 0;              // loess: curve points whose local fit is singular at the degree asked
                                  // and was made of a lower degree (0: a weighted mean)
    int unfitted = 0;             // loess: curve points without a local fit (missing)
    bool noLimits = false;        // loess: limits asked, but no residual degrees of freedom are left
};
// Residual degrees of freedom at or below this count as none: the limits are missing, and a
// smoothing value that leaves none is not a candidate of the spline's GCV search.
inline constexpr double kResidualDfTolerance = 1e-6;
// A smoothing value at which the spline takes this much or more of an observation's own value
// for its fit there (its leverage h_ii) passes through that observation: it is not a candidate
// of the GCV search unless every smoothing value is such.
inline constexpr double kInterpolatedLeverage = 0.99;
// Highest polynomial degree the regression fits.
inline constexpr int kMaxPolynomialDegree = 10;
// Loess makes its local fits at every x of the data, and at every curve point, while their count
// times the points of a window (the points of one x summed into one) stays within this many;
// beyond, it makes them at vertices (x of the data 1/32 of a window's observations apart, and
// 256 equal stretches of the range) and interpolates between them.
inline constexpr double kLoessExactWork = 1e8;
struct FitOptions {
    int points = 201;
    double alpha = 0.05;
    bool clm = false;
    bool cli = false;
    double loessExactWork = kLoessExactWork;
};
// Weighted least squares polynomial of the given degree (1 to kMaxPolynomialDegree); it needs
// at least degree + 1 distinct x values (else tooFewDistinct).
FitCurve polynomialFit(std::span<const FitPoint> data, int degree, const FitOptions& options);
// Local linear (degree 1) or quadratic (degree 2) fit with tricube weights over the nearest
// ceil(smooth * n) observations (n = sum f).
FitCurve loessFit(std::span<const FitPoint> data, double smooth, int degree, const FitOptions& options);
// Highest degree of the penalized spline's B-splines.
inline constexpr int kMaxSplineDegree = 10;
// Penalized B-spline of the given degree (0 to kMaxSplineDegree, cubic by default) on
// min(knots, distinct x - 2) equally spaced interior knots with a second-difference penalty.
// The smoothing value lambda is `smooth` when given (not negative; a singular system gives no
// fit, `singular`), else the 10^k, k = -8..8 by 0.5, of least GCV n RSS / (n - tr L)^2 among
// those leaving residual degrees of freedom and passing through no observation (leverage below
// kInterpolatedLeverage; all of them when each passes through one); when none leaves residual
// degrees of freedom (two points), the largest lambda, without limits. The penalised least squares problem is solved by a QR factorisation (Givens
// rotations of the weighted basis rows and the penalty rows), never through its normal
// equations' inverse.
FitCurve penalizedSplineFit(std::span<const FitPoint> data, int knots, const FitOptions& options, int degree = 3,
                            std::optional<double> smooth = std::nullopt);

// ---- ellipses ----

// Points of the ellipse (x - m)' S^-1 (x - m) = c, c from the F quantile; closed (the last
// point repeats the first). Empty for fewer than 3 observations or a singular covariance.
// `freq` (empty: all 1) gives each point's frequency: n = sum f, means and covariance weighted
// by f with divisor n - 1.
Curve confidenceEllipse(const std::vector<double>& x, const std::vector<double>& y, double alpha, bool predicted,
                        int points = 201, const std::vector<double>& freq = {});

// ---- two-dimensional bins ----

struct Bin2D {
    double x, y;   // bin centres
    double value;  // the statistic of the bin
};
struct Bin2DResult {
    std::vector<Bin2D> bins;  // non-empty bins, x bins slowest
    double xSize = 0, ySize = 0;
    // The bins the data would span along x and y as asked, where that passed the axis's limit
    // (0 where it did not).
    double xAsked = 0, yAsked = 0;
};
// The bins along one axis: `count` bins over the data range, or bins of `size`; `start` anchors
// the grid (a bin edge). Where the data would span more than `limit` bins (0: no limit), the
// axis has `limit` bins over the data range instead.
struct Bin2DAxis {
    int count = 20;
    std::optional<double> size;
    std::optional<double> start;
    int64_t limit = 0;
};
// The statistic a bin shows: the sum or the mean of the colour response (weighted by v), the
// frequency (sum v) or its percentage of the whole.
enum class Bin2DStat { Sum, Mean, Frequency, Percent };
// Bin edges: a given start is an edge; without one, given sizes put the edges at whole
// multiples of the size (one origin, 0, for every render, so panels binned with one size line
// up), and a count alone divides the data range from its minimum (the maximum in the last bin).
// Each point weighs v (frequency times weight; `v` empty: 1). Without a response every
// statistic but the percentage is the frequency; with one, points whose response is missing are
// left out of its sum and mean. Only the bins that receive a point are stored: no count or size
// sizes an allocation, and every bin index stays within +-1e15.
Bin2DResult bins2D(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& response,
                   const std::vector<double>& v, const Bin2DAxis& xAxis, const Bin2DAxis& yAxis, Bin2DStat stat);

}  // namespace minihost::stats
