// Loess against a plain local regression written out here: every frequency expanded into rows,
// the window's edge found by sorting all distances, and each local fit solved from its own
// design matrix, with the smoother's rows made explicitly. And the interpolated fit of large
// data against the exact one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "minihost/support/executor.h"
#include "minihost/stats/statistics.h"

namespace ms = minihost::stats;

namespace {

struct Row {
    double x, y, w;
};

// Solves the small system a z = b by Gaussian elimination with partial pivoting.
std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[p], a[c]);
        std::swap(b[p], b[c]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> z(n);
    for (std::size_t r = n; r-- > 0;) {
        double s = b[r];
        for (std::size_t k = r + 1; k < n; ++k) s -= a[r][k] * z[k];
        z[r] = s / a[r][r];
    }
    return z;
}

// The row l of the smoother at x0 over the rows: fitted value sum l_i y_i.
std::vector<double> smootherRow(const std::vector<Row>& rows, double x0, double smooth, int degree) {
    const std::size_t n = rows.size();
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = std::fabs(rows[i].x - x0);
    std::vector<double> sortedD = d;
    std::sort(sortedD.begin(), sortedD.end());
    const std::size_t q = static_cast<std::size_t>(std::ceil(std::min(smooth, 1.0) * n));
    double delta = sortedD[std::clamp<std::size_t>(q, 1, n) - 1];
    if (smooth > 1) delta *= smooth;
    const std::size_t p = static_cast<std::size_t>(degree) + 1;
    std::vector<double> tw(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = d[i] / delta;
        tw[i] = u < 1 ? std::pow(1 - u * u * u, 3) * rows[i].w : 0;
    }
    // l = e1' (X'WX)^-1 X'W: solve (X'WX) g = e1, then l_i = tw_i x_i' g.
    std::vector<std::vector<double>> a(p, std::vector<double>(p, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t r = 0; r < p; ++r)
            for (std::size_t c = 0; c < p; ++c)
                a[r][c] += tw[i] * std::pow(rows[i].x - x0, static_cast<double>(r + c));
    std::vector<double> e1(p, 0.0);
    e1[0] = 1;
    const std::vector<double> g = solve(a, e1);
    std::vector<double> l(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t r = 0; r < p; ++r) l[i] += tw[i] * std::pow(rows[i].x - x0, static_cast<double>(r)) * g[r];
    return l;
}

struct Reference {
    std::vector<double> y, clmHalf, cliHalf;
};

Reference reference(const std::vector<ms::FitPoint>& points, double smooth, int degree, const std::vector<double>& xs) {
    std::vector<Row> rows;  // a frequency f is the row written f times; its weight is v / f
    for (const ms::FitPoint& p : points)
        for (int k = 0; k < static_cast<int>(p.f); ++k) rows.push_back({p.x, p.y, p.w / p.f});
    double rss = 0, trace = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<double> l = smootherRow(rows, rows[i].x, smooth, degree);
        double fit = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) fit += l[k] * rows[k].y;
        trace += l[i];
        rss += rows[i].w * (rows[i].y - fit) * (rows[i].y - fit);
    }
    const double df = static_cast<double>(rows.size()) - trace, s2 = rss / df, t = ms::tQuantile(0.975, df);
    Reference r;
    for (double x : xs) {
        const std::vector<double> l = smootherRow(rows, x, smooth, degree);
        double fit = 0, var = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            fit += l[k] * rows[k].y;
            var += l[k] * l[k] / rows[k].w;
        }
        r.y.push_back(fit);
        r.clmHalf.push_back(t * std::sqrt(s2 * var));
        r.cliHalf.push_back(t * std::sqrt(s2 * var + s2));
    }
    return r;
}

TEST(LoessReference, FitsAndLimitsAgreeWithThePlainLocalRegression) {
    std::vector<ms::FitPoint> plain, ties, weighted;
    for (int i = 0; i < 14; ++i) {
        const double x = i * 0.7 + (i % 3) * 0.05, y = std::sin(x) + 0.2 * ((i * 7) % 5 - 2);
        plain.push_back({x, y});
        ties.push_back({std::floor(i / 3.0), y});  // x 0 0 0 1 1 1 ...: ties at the window's edge
        // Frequencies 1 to 3, and weights: v = f w.
        const double f = 1 + i % 3, w = 0.5 + (i % 4) * 0.25;
        weighted.push_back({x, y, f * w, f});
    }
    struct Case {
        const char* what;
        const std::vector<ms::FitPoint>& data;
        double smooth;
        int degree;
    } cases[] = {
        {"plain, half", plain, 0.5, 1},         {"plain, quadratic", plain, 0.6, 2},
        {"plain, narrow", plain, 0.3, 1},       {"plain, every point", plain, 1, 2},
        {"plain, beyond the data", plain, 1.7, 1}, {"ties", ties, 0.7, 1},
        {"ties, quadratic", ties, 0.8, 2},      {"frequencies and weights", weighted, 0.4, 1},
        {"frequencies, quadratic", weighted, 0.7, 2},
    };
    for (const Case& c : cases) {
        ms::FitOptions o;
        o.clm = o.cli = true;
        o.points = 23;
        const ms::FitCurve fit = ms::loessFit(c.data, c.smooth, c.degree, o);
        ASSERT_TRUE(fit.ok) << c.what;
        ASSERT_EQ(fit.lowered + fit.unfitted, 0) << c.what;
        const Reference r = reference(c.data, c.smooth, c.degree, fit.x);
        for (std::size_t i = 0; i < fit.x.size(); ++i) {
            EXPECT_NEAR(fit.y[i], r.y[i], 1e-12) << c.what << " at " << fit.x[i];
            EXPECT_NEAR(fit.clmUpper[i] - fit.y[i], r.clmHalf[i], 1e-12) << c.what << " at " << fit.x[i];
            EXPECT_NEAR(fit.y[i] - fit.clmLower[i], r.clmHalf[i], 1e-12) << c.what << " at " << fit.x[i];
            EXPECT_NEAR(fit.cliUpper[i] - fit.y[i], r.cliHalf[i], 1e-12) << c.what << " at " << fit.x[i];
        }
    }
}

// Beyond its work limit loess fits at vertices and interpolates; on data of every shape the
// curve, its limits and the error variance stay close to the exact fit's (measured at 20,000
// rows: within 5e-4 of the curve's range on smooth data, 1e-2 on noise under a narrow window).
TEST(LoessInterpolation, CloseToTheExactFit) {
    std::vector<ms::FitPoint> smooth, integers, gap, noise;
    for (int i = 0; i < 3000; ++i) {
        const double u = ((i * 7919) % 3000) / 3000.0;  // x in a scrambled order
        smooth.push_back({10 * u, std::sin(10 * u) + 0.3 * std::sin(i * 12.9898)});
        // Integer x: ties summed; frequencies 1 to 3.
        integers.push_back({std::floor(700 * u), std::cos(7 * u) + 0.3 * std::sin(i * 4.1414), 1.0 + i % 3, 1.0 + i % 3});
        // Two clusters apart (a window wider than either: a gap wider than the window makes the
        // exact curve jump in its middle, where no interpolation follows), then pure noise.
        gap.push_back({i % 2 ? 10 * u : 30 + 10 * u, std::sin(i % 2 ? 10 * u : 10 * u + 1) + 0.3 * std::sin(i * 7.77)});
        noise.push_back({static_cast<double>(i), static_cast<double>((i * 7919) % 1000)});
    }
    struct Case {
        const char* what;
        const std::vector<ms::FitPoint>& data;
        double smooth;
        int degree;
        double curve;  // largest difference of the curve, as a share of its range
    } cases[] = {
        {"smooth", smooth, 0.3, 1, 2e-3},     {"smooth, quadratic", smooth, 0.5, 2, 2e-3},
        {"smooth, every point", smooth, 1, 1, 2e-3}, {"smooth, beyond", smooth, 2, 2, 2e-3},
        {"integers", integers, 0.2, 1, 1e-2}, {"integers, quadratic", integers, 0.5, 2, 1e-2},
        {"clusters", gap, 0.7, 1, 1e-2},      {"clusters, every point", gap, 1, 2, 1e-2},
        {"noise", noise, 0.1, 1, 2e-2},       {"noise, quadratic", noise, 0.5, 2, 2e-2},
    };
    for (const Case& c : cases) {
        ms::FitOptions exact;
        exact.clm = exact.cli = true;
        exact.loessExactWork = 1e30;
        ms::FitOptions interpolated = exact;
        interpolated.loessExactWork = 0;
        const ms::FitCurve e = ms::loessFit(c.data, c.smooth, c.degree, exact);
        const ms::FitCurve a = ms::loessFit(c.data, c.smooth, c.degree, interpolated);
        ASSERT_TRUE(e.ok && a.ok) << c.what;
        ASSERT_EQ(a.x, e.x) << c.what;
        EXPECT_EQ(a.lowered + a.unfitted, e.lowered + e.unfitted) << c.what;
        const auto [lo, hi] = std::minmax_element(e.y.begin(), e.y.end());
        const double range = *hi - *lo;
        double curve = 0, clm = 0;
        for (std::size_t i = 0; i < e.x.size(); ++i) {
            curve = std::max(curve, std::fabs(a.y[i] - e.y[i]) / range);
            clm = std::max(clm, std::fabs((a.clmUpper[i] - a.y[i]) / (e.clmUpper[i] - e.y[i]) - 1));
        }
        EXPECT_LT(curve, c.curve) << c.what;
        EXPECT_LT(clm, 0.05) << c.what;
        // The error variance: the prediction limits' half width, far from the curve's ends.
        const std::size_t m = e.x.size() / 3;
        EXPECT_NEAR((a.cliUpper[m] - a.y[m]) / (e.cliUpper[m] - e.y[m]), 1, 2e-3) << c.what;
    }
}

// Many rows of a few x values cost what those few points cost (the rows of one x are summed
// into one): 200,000 rows at two x values with the narrowest window give the two means.
TEST(LoessInterpolation, RowsOfOneXSummed) {
    std::vector<ms::FitPoint> rows;
    for (int i = 0; i < 200000; ++i) rows.push_back({i % 2 ? 2.0 : 1.0, static_cast<double>(i % 10)});
    const ms::FitCurve c = ms::loessFit(rows, 0.001, 1, ms::FitOptions{});
    ASSERT_TRUE(c.ok);
    EXPECT_NEAR(c.y.front(), 4, 1e-9);  // x 1: the even rows' y 0 2 4 6 8
    EXPECT_NEAR(c.y.back(), 5, 1e-9);
    EXPECT_EQ(c.lowered, 2);    // the two ends: a line through one x is a mean
    EXPECT_EQ(c.unfitted, 199);  // between them every row lies at the window's edge
}

// The fit is the same to the bit on any thread budget, exact or interpolated.
TEST(LoessInterpolation, SameOnAnyThreadBudget) {
    std::vector<ms::FitPoint> data;
    for (int i = 0; i < 5000; ++i) data.push_back({std::fmod(i * 0.618034, 50.0), std::sin(i * 0.1)});
    ms::FitOptions o;
    o.clm = true;
    const int budget = minihost::support::threadBudget();
    for (double work : {1e30, 0.0}) {
        o.loessExactWork = work;
        minihost::support::setThreadBudget(1);
        const ms::FitCurve one = ms::loessFit(data, 0.3, 2, o);
        minihost::support::setThreadBudget(4);
        const ms::FitCurve four = ms::loessFit(data, 0.3, 2, o);
        EXPECT_EQ(one.y, four.y) << work;
        EXPECT_EQ(one.clmUpper, four.clmUpper) << work;
    }
    minihost::support::setThreadBudget(budget);
}

}  // namespace
