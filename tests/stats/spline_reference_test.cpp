// The penalized B-spline against exact values: tests/stats/spline_reference.py computes each fit
// in rational arithmetic (every input the exact value of its double, the normal equations solved
// exactly), rounding only the final square roots. The fit solves its system by a factorisation
// and must agree to 1e-10, also at the largest smoothing value (10^8), where the normal
// equations' condition number is about 3e8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "minihost/stats/statistics.h"

namespace ms = minihost::stats;

namespace {

struct Point {
    double x, y, se;  // se: sqrt(s^2 sum l_i(x)^2 / v_i), the standard error of the fit at x
};
struct Case {
    std::string what;
    std::vector<ms::FitPoint> data;
    int degree;
    std::optional<double> smooth;  // none: the GCV search (the lambda it finds in the comment)
    double df, s2;                 // residual degrees of freedom and s^2; df 0: no limits
    std::vector<Point> expected;   // at the five grid points of the x range
};

std::vector<ms::FitPoint> noisySine() {
    std::vector<ms::FitPoint> d;
    for (int i = 0; i < 15; ++i) d.push_back({static_cast<double>(i), std::sin(i / 2.0) * 10 + 30 + ((i * 7) % 5 - 2) * 0.3});
    return d;
}

// Weights 1, 2, 3 and frequencies 1, 2 in turn (v = f w, n = sum f).
std::vector<ms::FitPoint> weightedCosine() {
    std::vector<ms::FitPoint> d;
    for (int i = 0; i < 12; ++i) {
        const double w = 1 + i % 3, f = 1 + i % 2;
        d.push_back({i * 1.5, std::cos(i / 3.0) * 5 + 20 + ((i * 3) % 4 - 1.5) * 0.4, w * f, f});
    }
    return d;
}

TEST(SplineReference, FitsAndLimitsAgreeWithExactValues) {
    const Case cases[] = {
        // Two points: every lambda interpolates; the largest (10^8) is kept: the line through
        // them, without limits (the fault: 33.300003 for 33.3).
        {"two points",
         {{60, 33.3}, {70, 40.1}},
         3,
         std::nullopt,
         0,
         0,
         {{60, 33.3, 0}, {62.5, 35, 0}, {65, 36.7, 0}, {67.5, 38.4, 0}, {70, 40.1, 0}}},
        // GCV finds lambda = 0.1.
        {"noisy, GCV",
         noisySine(),
         3,
         std::nullopt,
         7.5595163045366727,
         0.251664332678752,
         {{0, 29.690946087861597, 0.44762545642823076},
          {3.5, 39.70971258787435, 0.29801521698900424},
          {7, 26.701722732124047, 0.29671992204734515},
          {10.5, 21.423285971336103, 0.29801521698900424},
          {14, 36.827368784339392, 0.44762545642823076}}},
        {"noisy, SMOOTH=1e8",
         noisySine(),
         3,
         1e8,
         12.999999440974381,
         42.96650108982704,
         {{0, 35.192285825160802, 3.2223548992483937},
          {3.5, 32.866272830414552, 2.1781225467517857},
          {7, 30.540259741516749, 1.6924637089135584},
          {10.5, 28.214248781652259, 2.1781225467517857},
          {14, 25.888240371378391, 3.2223548992483937}}},
        {"weights and frequencies, SMOOTH=0.5",
         weightedCosine(),
         3,
         0.5,
         11.507789738527778,
         0.24328670264684302,
         {{0, 25.121089422677251, 0.36835430493039284},
          {4.125, 22.997775009315752, 0.19563838565654304},
          {8.25, 19.066905735302829, 0.16684124888165044},
          {12.375, 15.233320759271679, 0.18499341470553116},
          {16.5, 15.473686489658474, 0.19286002358395007}}},
        {"DEGREE=1 SMOOTH=2",
         noisySine(),
         1,
         2,
         10.350382080873732,
         3.2357785878638667,
         {{0, 32.245918525996906, 1.3169056472723477},
          {3.5, 37.78626713686095, 0.79445544615389374},
          {7, 27.224033185432511, 0.77157050778955083},
          {10.5, 22.692012758778063, 0.79445544615389374},
          {14, 35.564912122798262, 1.3169056472723477}}},
        {"DEGREE=0 SMOOTH=2",
         noisySine(),
         0,
         2,
         10.345280692890254,
         6.461456319124583,
         {{0, 33.973795163625716, 1.5696701624744256},
          {3.5, 37.649905274542583, 1.1174886363133234},
          {7, 27.155401611106608, 1.151045443968423},
          {10.5, 23.650531782887562, 1.1174886363133234},
          {14, 33.165014015345257, 1.5696701624744256}}},
        // GCV finds lambda = 0.1.
        {"DEGREE=5, GCV",
         noisySine(),
         5,
         std::nullopt,
         8.060573751574557,
         0.2590978125133121,
         {{0, 29.702226228751865, 0.45056910698189456},
          {3.5, 39.684823324875119, 0.29193443049067019},
          {7, 26.67483721413948, 0.29134090863808026},
          {10.5, 21.46964653485956, 0.29193443049067019},
          {14, 36.858934496412395, 0.45056910698189456}}},
    };
    ms::FitOptions o;
    o.points = 5;
    o.clm = o.cli = true;
    for (const Case& c : cases) {
        const ms::FitCurve fit = ms::penalizedSplineFit(c.data, 10, o, c.degree, c.smooth);
        ASSERT_TRUE(fit.ok) << c.what;
        ASSERT_EQ(fit.x.size(), c.expected.size()) << c.what;
        const double t = c.df > 0 ? ms::tQuantile(0.975, c.df) : 0;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const Point& e = c.expected[i];
            EXPECT_NEAR(fit.x[i], e.x, 1e-12) << c.what;
            EXPECT_NEAR(fit.y[i], e.y, 1e-10) << c.what << " at " << e.x;
            if (c.df == 0) {
                EXPECT_TRUE(ms::isMissing(fit.clmUpper[i]) && ms::isMissing(fit.cliLower[i])) << c.what;
                continue;
            }
            EXPECT_NEAR(fit.clmUpper[i] - fit.y[i], t * e.se, 1e-10 * t * e.se) << c.what << " at " << e.x;
            EXPECT_NEAR(fit.y[i] - fit.clmLower[i], t * e.se, 1e-10 * t * e.se) << c.what << " at " << e.x;
            const double predicted = t * std::sqrt(e.se * e.se + c.s2);
            EXPECT_NEAR(fit.cliUpper[i] - fit.y[i], predicted, 1e-10 * predicted) << c.what << " at " << e.x;
        }
    }
}

TEST(SplineReference, DegreeAndSmoothChangeTheFit) {
    ms::FitOptions o;
    o.points = 9;
    const std::vector<ms::FitPoint> data = noisySine();
    const ms::FitCurve standard = ms::penalizedSplineFit(data, 10, o);
    struct Variant {
        const char* what;
        int degree;
        std::optional<double> smooth;
    } variants[] = {{"DEGREE=1", 1, std::nullopt}, {"DEGREE=2", 2, std::nullopt}, {"SMOOTH=100", 3, 100.0}};
    for (const Variant& v : variants) {
        const ms::FitCurve other = ms::penalizedSplineFit(data, 10, o, v.degree, v.smooth);
        ASSERT_TRUE(other.ok) << v.what;
        double largest = 0;
        for (std::size_t i = 0; i < other.y.size(); ++i) largest = std::max(largest, std::fabs(other.y[i] - standard.y[i]));
        EXPECT_GT(largest, 1e-3) << v.what;
    }
    // SMOOTH=0 with more B-splines than distinct x values: no unique fit, and it says so.
    const std::vector<ms::FitPoint> four{{1, 1}, {2, 3}, {3, 2}, {4, 5}};
    const ms::FitCurve none = ms::penalizedSplineFit(four, 10, o, 3, 0.0);
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.singular);
    // SMOOTH=0 with enough points: the unpenalised least squares B-spline; DEGREE=1 with one
    // interior knot per point between the ends interpolates.
    std::vector<ms::FitPoint> five{{0, 1}, {1, 4}, {2, 2}, {3, 6}, {4, 3}};
    o.points = 5;
    const ms::FitCurve broken = ms::penalizedSplineFit(five, 10, o, 1, 0.0);
    ASSERT_TRUE(broken.ok);
    for (std::size_t i = 0; i < five.size(); ++i) EXPECT_NEAR(broken.y[i], five[i].y, 1e-12);
}

}  // namespace

namespace {

// Sparse data: points alone in their stretch of the x range. As lambda falls the fit passes
// through them (their leverage nears 1) while GCV's mean denominator stays well above 0, so
// GCV scored the near-interpolating fit best: a curve that swung to -465 between two points of
// yields 3.1 to 10.5 (two harvest years of 15 and 16 points, and a gap in a ramp).
struct SparseCase {
    const char* what;
    std::vector<ms::FitPoint> data;
};

std::vector<ms::FitPoint> points(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<ms::FitPoint> d;
    for (const auto& [x, y] : xy) d.push_back({x, y});
    return d;
}

}  // namespace

TEST(SplineReference, GcvNeverPicksAFitThroughSparsePoints) {
    const SparseCase cases[] = {
        {"harvest 2019",
         points({{635.8, 5.28}, {467.0, 4.197}, {529.2, 8.645}, {424.7, 7.392}, {356.0, 5.105}, {649.1, 3.121},
                 {571.6, 6.25}, {698.3, 6.073}, {663.4, 3.5}, {734.3, 10.508}, {548.0, 6.863}, {583.3, 5.193},
                 {478.9, 4.099}, {525.5, 10.291}, {683.1, 6.921}})},
        {"harvest 2020",
         points({{398.7, 4.966}, {636.4, 4.277}, {440.0, 9.905}, {498.0, 6.748}, {739.2, 6.588}, {697.3, 2.607},
                 {546.6, 9.662}, {790.1, 8.986}, {670.2, 6.114}, {654.9, 3.983}, {750.7, 10.341}, {675.6, 7.562},
                 {721.4, 6.948}, {548.6, 2.331}, {759.5, 10.133}, {673.2, 8.531}})},
        {"a gap in a ramp",
         points({{0, 1.0}, {1, 2.4}, {2, 2.6}, {3, 4.1}, {4, 4.8}, {5, 6.3}, {30, 30.5}, {31, 31.2}, {32, 32.9},
                 {33, 33.1}, {34, 35.0}, {35, 35.4}})},
    };
    ms::FitOptions o;
    o.points = 201;
    for (const SparseCase& c : cases) {
        const ms::FitCurve fit = ms::penalizedSplineFit(c.data, 10, o);
        ASSERT_TRUE(fit.ok) << c.what;
        double lo = c.data[0].y, hi = lo;
        for (const ms::FitPoint& p : c.data) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
        const double span = hi - lo;
        for (std::size_t i = 0; i < fit.y.size(); ++i) {
            EXPECT_GE(fit.y[i], lo - span / 4) << c.what << " at " << fit.x[i];
            EXPECT_LE(fit.y[i], hi + span / 4) << c.what << " at " << fit.x[i];
        }
    }
}
