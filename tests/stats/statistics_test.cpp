// Numeric checks of the statistics against values worked out independently.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "minihost/stats/statistics.h"

namespace ms = minihost::stats;

namespace {

TEST(Quantiles, TMatchesReferenceValues) {
    struct Case {
        double p, df, expected;
    };
    const Case cases[] = {
        {0.975, 10, 2.2281388519862742}, {0.975, 1, 12.706204736174693}, {0.95, 5, 2.0150483733330235},
        {0.995, 30, 2.7499956535672250}, {0.975, 1000, 1.9623390808264081}, {0.9995, 1, 636.61924876878973},
        {0.025, 4, -2.7764451051977943}, {0.6, 2, 0.28867513459481282}, {0.975, 2.5, 3.5746548420036818},
        {0.99995, 3, 28.000130010950006},
    };
    for (const Case& c : cases) EXPECT_NEAR(ms::tQuantile(c.p, c.df), c.expected, 1e-10) << c.p << " " << c.df;
    EXPECT_EQ(ms::tQuantile(0.5, 7), 0);
    EXPECT_TRUE(ms::isMissing(ms::tQuantile(1, 7)));
    EXPECT_TRUE(ms::isMissing(ms::tQuantile(0.9, 0)));
}

TEST(Quantiles, FMatchesReferenceValues) {
    struct Case {
        double p, a, b, expected;
    };
    const Case cases[] = {
        {0.95, 2, 10, 4.1028210151303997}, {0.95, 1, 1, 161.44763879758821}, {0.99, 5, 3, 28.237080837755041},
        {0.5, 2, 2, 1.0}, {0.05, 3, 20, 0.11547091032312717}, {0.95, 2, 1, 199.5},
    };
    for (const Case& c : cases) EXPECT_NEAR(ms::fQuantile(c.p, c.a, c.b), c.expected, 1e-10 * std::max(1.0, c.expected));
}

TEST(Quantiles, IncompleteBetaAndItsInverse) {
    EXPECT_NEAR(ms::incompleteBeta(2, 3, 0.4), 0.5248, 1e-14);
    const ms::BetaRoot r = ms::inverseIncompleteBeta(2, 3, 0.5248);
    EXPECT_NEAR(r.x, 0.4, 1e-14);
    EXPECT_NEAR(r.y, 0.6, 1e-14);
}

TEST(Percentiles, OddEvenAndWeighted) {
    std::vector<ms::WeightedValue> odd{{5, 1}, {1, 1}, {3, 1}, {2, 1}, {4, 1}};
    EXPECT_EQ(ms::percentile(odd, 0.5), 3);
    std::vector<ms::WeightedValue> even{{4, 1}, {1, 1}, {3, 1}, {2, 1}};
    EXPECT_EQ(ms::percentile(even, 0.5), 2.5);  // two middle values
    EXPECT_EQ(ms::percentile(even, 0.25), 1.5);
    EXPECT_EQ(ms::percentile(even, 0.3), 2);
    std::vector<ms::WeightedValue> weighted{{1, 1}, {2, 3}};
    EXPECT_EQ(ms::percentile(weighted, 0.5), 2);  // cumulative 1 < 2 < 4
    std::vector<ms::WeightedValue> tie{{5, 2}, {1, 2}};
    EXPECT_EQ(ms::percentile(tie, 0.5), 3);  // cumulative weight equals pV exactly
    std::vector<ms::WeightedValue> none;
    EXPECT_TRUE(ms::isMissing(ms::percentile(none, 0.5)));
    std::vector<ms::WeightedValue> ends{{1, 1}, {9, 1}};
    EXPECT_EQ(ms::percentile(ends, 0), 1);
    EXPECT_EQ(ms::percentile(ends, 1), 9);
}

TEST(Moments, FrequenciesAndWeights) {
    // x = 10 (f 1), 30 (f 2), 50 (f 1): n 4, mean 30, s^2 = 800 / 3.
    const ms::Moments m = ms::moments({{10, 1, 1}, {30, 2, 1}, {50, 1, 1}});
    EXPECT_EQ(m.n, 4);
    EXPECT_EQ(m.sum, 120);
    EXPECT_EQ(m.mean, 30);
    EXPECT_NEAR(m.stdDev, std::sqrt(800.0 / 3), 1e-12);
    const ms::Moments w = ms::moments({{20, 1, 2}, {40, 1, 1}});
    EXPECT_EQ(w.sumWeights, 3);
    EXPECT_NEAR(w.mean, 80.0 / 3, 1e-12);
    EXPECT_TRUE(ms::isMissing(ms::moments({{1, 1, 1}}).stdDev));
}

TEST(BoxStatistics, FencesOutliersAndFarOut) {
    std::vector<ms::Observation> obs;
    for (double v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25, 60}) obs.push_back({v});
    const ms::BoxStatistics b = ms::boxStatistics(obs);
    EXPECT_EQ(b.q1, 3.5);
    EXPECT_EQ(b.median, 6.5);
    EXPECT_EQ(b.q3, 9.5);
    EXPECT_EQ(b.min, 1);
    EXPECT_EQ(b.max, 10);  // fence 18.5
    ASSERT_EQ(b.outliers.size(), 2u);
    EXPECT_EQ(b.outliers[0].value, 25);
    EXPECT_FALSE(b.outliers[0].farOut);  // inside 27.5
    EXPECT_EQ(b.outliers[1].value, 60);
    EXPECT_TRUE(b.outliers[1].farOut);
    EXPECT_EQ(b.n, 12);

    ms::BoxOptions extreme;
    extreme.extreme = true;
    const ms::BoxStatistics e = ms::boxStatistics(obs, extreme);
    EXPECT_EQ(e.max, 60);
    EXPECT_TRUE(e.outliers.empty());

    ms::BoxOptions whiskers;
    whiskers.whiskerPercentile = 10;  // 10th percentile: pV = 1.2 -> 2; 90th: 10.8 -> 25
    const ms::BoxStatistics w = ms::boxStatistics(obs, whiskers);
    EXPECT_EQ(w.min, 2);
    EXPECT_EQ(w.max, 25);
    ASSERT_EQ(w.outliers.size(), 2u);
    EXPECT_EQ(w.outliers[0].value, 1);
}

TEST(Histogram, BinRule) {
    struct Case {
        double n, a, b;
        int count;
        double first, width;
    };
    const Case cases[] = {
        {100, 0, 10, 7, 0.75, 1.5}, {10, 0, 1, 4, 0, 0.3},  {50, 3.2, 97.5, 7, 7.5, 15},
        {1000, 0, 10, 17, 0.3, 0.6}, {100, 10, 0, 7, 0.75, 1.5}, {0, 1, 2, 1, 1, 1},
        {5, 5, 5, 1, 5, 5},          {5, 0, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const ms::BinLayout l = ms::binRule(c.n, c.a, c.b);
        EXPECT_EQ(l.count, c.count) << c.n << " " << c.a << " " << c.b;
        EXPECT_NEAR(l.firstMidpoint, c.first, 1e-12) << c.n << " " << c.a << " " << c.b;
        EXPECT_NEAR(l.width, c.width, 1e-12) << c.n << " " << c.a << " " << c.b;
    }
}

TEST(Histogram, CountsHalfOpenBinsWithTheLastClosed) {
    const ms::BinLayout bins{3, 0.5, 1};
    std::vector<ms::Observation> obs;
    for (double v : {0.0, 0.99, 1.0, 2.5, 3.0, 3.01, -0.1}) obs.push_back({v});
    obs.push_back({2.2, 3});  // frequency 3
    const std::vector<double> counts = ms::binCounts(obs, bins);
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 5);
}

TEST(Density, KernelBandwidthAndNormalDensity) {
    std::vector<ms::Observation> obs;
    for (double v : {1, 2, 3, 4, 5}) obs.push_back({v});
    // s = sqrt(2.5) = 1.581; IQR = 4 - 2 = 2, 2 / 1.34 = 1.4925 is smaller.
    EXPECT_NEAR(ms::kernelBandwidth(obs), 2 / 1.34 * std::pow(5.0, -0.2), 1e-12);
    EXPECT_NEAR(ms::kernelBandwidth(obs, 2), 2 * 2 / 1.34 * std::pow(5.0, -0.2), 1e-12);
    EXPECT_NEAR(ms::normalDensity(0, 0, 1), 0.3989422804014327, 1e-15);
    // A single point's kernel density is the normal density with sigma h.
    EXPECT_NEAR(ms::kernelDensity({{3}}, 0.5, 3.5), ms::normalDensity(3.5, 3, 0.5), 1e-15);
    const std::vector<double> g = ms::grid(0, 1, 201);
    ASSERT_EQ(g.size(), 201u);
    EXPECT_EQ(g.back(), 1);
    EXPECT_NEAR(g[100], 0.5, 1e-15);
}

TEST(Regression, LineWithLimitsByHand) {
    // x 1..4, y 1 3 2 4: slope 0.8, intercept 0.5, RSS 1.8, s^2 = 0.9, Sxx = 5.
    std::vector<ms::FitPoint> pts{{1, 1}, {2, 3}, {3, 2}, {4, 4}};
    ms::FitOptions o;
    o.clm = o.cli = true;
    o.points = 4;
    const ms::FitCurve c = ms::polynomialFit(pts, 1, o);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.x.size(), 4u);
    const double t = ms::tQuantile(0.975, 2);
    EXPECT_NEAR(t, 0.95 / std::sqrt(2 * 0.975 * 0.025), 1e-12);  // closed form for 2 df
    for (std::size_t i = 0; i < 4; ++i) {
        const double x = c.x[i];
        EXPECT_NEAR(c.y[i], 0.5 + 0.8 * x, 1e-12);
        const double var = 0.9 * (0.25 + (x - 2.5) * (x - 2.5) / 5);
        EXPECT_NEAR(c.clmUpper[i] - c.y[i], t * std::sqrt(var), 1e-10);
        EXPECT_NEAR(c.y[i] - c.clmLower[i], t * std::sqrt(var), 1e-10);
        EXPECT_NEAR(c.cliUpper[i] - c.y[i], t * std::sqrt(var + 0.9), 1e-10);
    }
    // A weight of 2 on a point is a frequency of 2 for the fit itself.
    std::vector<ms::FitPoint> weighted{{1, 1, 2}, {2, 3}, {3, 2}, {4, 4}};
    std::vector<ms::FitPoint> repeated{{1, 1}, {1, 1}, {2, 3}, {3, 2}, {4, 4}};
    const ms::FitCurve a = ms::polynomialFit(weighted, 1, o), b = ms::polynomialFit(repeated, 1, o);
    EXPECT_NEAR(a.y[0], b.y[0], 1e-12);
    // Quadratic data are reproduced by degree 2; too few distinct x give no fit.
    std::vector<ms::FitPoint> quad;
    for (double x : {0, 1, 2, 3, 4}) quad.push_back({x, x * x - 2 * x + 3});
    const ms::FitCurve q = ms::polynomialFit(quad, 2, o);
    EXPECT_NEAR(q.y[1], (4.0 / 3) * (4.0 / 3) - 8.0 / 3 + 3, 1e-10);
    const std::vector<ms::FitPoint> oneX{{1, 1}, {1, 2}};
    EXPECT_FALSE(ms::polynomialFit(oneX, 1, o).ok);
}

// A local fit that is singular is counted: at the two x values of the data the local line
// over one x falls back to the mean (lowered); between them the window's points all lie at its
// edge with weight 0 (unfitted, missing). A line's data give neither.
TEST(Smoothers, LoessCountsItsSingularLocalFits) {
    std::vector<ms::FitPoint> ties;
    for (int i = 0; i < 8; ++i) ties.push_back({i < 4 ? 1.0 : 2.0, static_cast<double>(i + 1)});
    const ms::FitCurve t = ms::loessFit(ties, 0.3, 1, ms::FitOptions{});
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.lowered, 2);
    EXPECT_EQ(t.unfitted, 199);
    EXPECT_DOUBLE_EQ(t.y.front(), 2.5);
    EXPECT_DOUBLE_EQ(t.y.back(), 6.5);
    std::vector<ms::FitPoint> line;
    for (int i = 0; i < 20; ++i) line.push_back({static_cast<double>(i), 2.0 * i + 1});
    const ms::FitCurve l = ms::loessFit(line, 0.5, 1, ms::FitOptions{});
    EXPECT_EQ(l.lowered + l.unfitted, 0);
    EXPECT_FALSE(l.singular);
}

TEST(Smoothers, LoessAndSplineReproduceALine) {
    std::vector<ms::FitPoint> pts;
    for (int i = 0; i < 20; ++i) pts.push_back({static_cast<double>(i), 2.0 * i + 1});
    ms::FitOptions o;
    o.clm = true;
    const ms::FitCurve l = ms::loessFit(pts, 0.5, 1, o);
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.x.size(), 201u);
    for (std::size_t i = 0; i < l.x.size(); i += 20) EXPECT_NEAR(l.y[i], 2 * l.x[i] + 1, 1e-9);
    const ms::FitCurve s = ms::penalizedSplineFit(pts, 10, o);
    ASSERT_TRUE(s.ok);
    for (std::size_t i = 0; i < s.x.size(); i += 20) EXPECT_NEAR(s.y[i], 2 * s.x[i] + 1, 1e-6);

    // Noisy data: limits bracket the fit and the spline follows a curve.
    std::vector<ms::FitPoint> noisy;
    for (int i = 0; i < 40; ++i) {
        const double x = i / 4.0;
        noisy.push_back({x, std::sin(x) + ((i % 3) - 1) * 0.05});
    }
    const ms::FitCurve sp = ms::penalizedSplineFit(noisy, 10, o);
    ASSERT_TRUE(sp.ok);
    for (std::size_t i = 0; i < sp.x.size(); i += 10) {
        EXPECT_NEAR(sp.y[i], std::sin(sp.x[i]), 0.1);
        EXPECT_LT(sp.clmLower[i], sp.y[i]);
        EXPECT_GT(sp.clmUpper[i], sp.y[i]);
    }
    const ms::FitCurve lo = ms::loessFit(noisy, 0.3, 2, o);
    ASSERT_TRUE(lo.ok);
    for (std::size_t i = 0; i < lo.x.size(); i += 10) {
        EXPECT_NEAR(lo.y[i], std::sin(lo.x[i]), 0.1);
        EXPECT_LT(lo.clmLower[i], lo.y[i]);
    }
}

TEST(Ellipse, PointsLieOnTheConfidenceContour) {
    const std::vector<double> x{1, 2, 3, 4, 6}, y{2, 1, 4, 3, 7};
    const ms::Curve e = ms::confidenceEllipse(x, y, 0.05, true);
    ASSERT_EQ(e.x.size(), 201u);
    EXPECT_EQ(e.x.front(), e.x.back());
    EXPECT_EQ(e.y.front(), e.y.back());
    // Mean (3.2, 3.4); covariance by hand.
    const double mx = 3.2, my = 3.4;
    double sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < 5; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    sxx /= 4, syy /= 4, sxy /= 4;
    const double det = sxx * syy - sxy * sxy;
    const double c = 2.0 * 4 / 3 * ms::fQuantile(0.95, 2, 3) * 6 / 5;
    for (std::size_t i = 0; i < e.x.size(); i += 25) {
        const double dx = e.x[i] - mx, dy = e.y[i] - my;
        EXPECT_NEAR((syy * dx * dx - 2 * sxy * dx * dy + sxx * dy * dy) / det, c, 1e-9);
    }
    const ms::Curve mean = ms::confidenceEllipse(x, y, 0.05, false);
    EXPECT_LT(std::fabs(mean.x[0] - mx), std::fabs(e.x[0] - mx));
    EXPECT_TRUE(ms::confidenceEllipse({1, 2}, {1, 2}, 0.05, true).x.empty());
}

TEST(Bins2D, AnchoredAtTheMinimumEmptyBinsOmitted) {
    const std::vector<double> x{0, 0.4, 1.9, 2.0}, y{0, 0.1, 1.9, 2.0}, r{1, 2, 3, 4};
    const ms::Bin2DResult counts = ms::bins2D(x, y, {}, {}, {2, std::nullopt, std::nullopt}, {2, std::nullopt, std::nullopt}, ms::Bin2DStat::Frequency);
    EXPECT_EQ(counts.xSize, 1);
    ASSERT_EQ(counts.bins.size(), 2u);
    EXPECT_EQ(counts.bins[0].x, 0.5);
    EXPECT_EQ(counts.bins[0].value, 2);
    EXPECT_EQ(counts.bins[1].y, 1.5);
    EXPECT_EQ(counts.bins[1].value, 2);  // the maximum falls in the last bin
    const ms::Bin2DResult sums = ms::bins2D(x, y, r, {}, {2, 0.5, std::nullopt}, {2, std::nullopt, std::nullopt}, ms::Bin2DStat::Sum);
    EXPECT_EQ(sums.xSize, 0.5);
    ASSERT_EQ(sums.bins.size(), 3u);
    EXPECT_EQ(sums.bins[0].value, 3);  // x bin 0 holds 0 and 0.4
    EXPECT_EQ(sums.bins[2].value, 4);  // x = 2.0 opens a fifth x bin
}

}  // namespace

namespace {

bool allMissing(const std::vector<double>& v) {
    for (double x : v)
        if (!ms::isMissing(x)) return false;
    return !v.empty();
}

// Weighted least squares on x 1 2 3, y 1 3 2, weights 1 2 1, by hand: W = 4, weighted means
// (2, 9/4), Sxx = 2, Sxy = 1, slope 1/2, intercept 5/4; residuals -3/4, 3/4, -3/4, weighted
// RSS 9/4 on n - 2 = 1 degree of freedom; var yhat(x0) = s^2 (1/W + (x0 - 2)^2 / Sxx).
struct HandLine {
    double y(double x) const { return 1.25 + 0.5 * x; }
    double clmHalf(double x) const { return ms::tQuantile(0.975, 1) * std::sqrt(2.25 * (0.25 + (x - 2) * (x - 2) / 2)); }
    double cliHalf(double x) const {
        return ms::tQuantile(0.975, 1) * std::sqrt(2.25 * (0.25 + (x - 2) * (x - 2) / 2) + 2.25);
    }
};

void expectHandLine(const ms::FitCurve& c, double tolerance, const char* what) {
    ASSERT_TRUE(c.ok) << what;
    const HandLine h;
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        EXPECT_NEAR(c.y[i], h.y(c.x[i]), tolerance) << what << " x " << c.x[i];
        EXPECT_NEAR(c.clmUpper[i] - c.y[i], h.clmHalf(c.x[i]), tolerance * 100) << what << " x " << c.x[i];
        EXPECT_NEAR(c.y[i] - c.clmLower[i], h.clmHalf(c.x[i]), tolerance * 100) << what << " x " << c.x[i];
        EXPECT_NEAR(c.cliUpper[i] - c.y[i], h.cliHalf(c.x[i]), tolerance * 100) << what << " x " << c.x[i];
    }
}

TEST(FitLimits, WeightsEnterAsOneOverVarianceAlikeInEveryFit) {
    ms::FitOptions o;
    o.clm = o.cli = true;
    o.points = 9;
    const std::vector<ms::FitPoint> weighted{{1, 1, 1}, {2, 3, 2}, {3, 2, 1}};
    // The same line as a frequency of 2: the middle point written twice.
    const std::vector<ms::FitPoint> frequency{{1, 1, 1, 1}, {2, 3, 2, 2}, {3, 2, 1, 1}};
    const std::vector<ms::FitPoint> expanded{{1, 1}, {2, 3}, {2, 3}, {3, 2}};
    expectHandLine(ms::polynomialFit(weighted, 1, o), 1e-12, "regression");
    // Loess over all points with a window so wide that every tricube weight is 1 is the
    // weighted line: var = s^2 sum l^2 / v gives REG's limits.
    expectHandLine(ms::loessFit(weighted, 1e6, 1, o), 1e-9, "loess");
    // Three points: the spline's GCV search keeps the smoothest fit (the line); the
    // interpolating smoothing values leave no degrees of freedom and are not candidates.
    expectHandLine(ms::penalizedSplineFit(weighted, 10, o), 1e-6, "spline");

    // A frequency f is f rows; a constant weight leaves the confidence limits as they are (the
    // prediction limits are those of a new observation of weight 1, as REG's).
    struct Case {
        const char* what;
        std::function<ms::FitCurve(const std::vector<ms::FitPoint>&)> fit;
    } cases[] = {
        {"regression", [&](const std::vector<ms::FitPoint>& d) { return ms::polynomialFit(d, 1, o); }},
        {"quadratic", [&](const std::vector<ms::FitPoint>& d) { return ms::polynomialFit(d, 2, o); }},
        {"loess whole window", [&](const std::vector<ms::FitPoint>& d) { return ms::loessFit(d, 1, 1, o); }},
        {"loess", [&](const std::vector<ms::FitPoint>& d) { return ms::loessFit(d, 0.5, 1, o); }},
        {"local quadratic", [&](const std::vector<ms::FitPoint>& d) { return ms::loessFit(d, 0.6, 2, o); }},
        {"spline", [&](const std::vector<ms::FitPoint>& d) { return ms::penalizedSplineFit(d, 10, o); }},
    };
    std::vector<ms::FitPoint> base, twice, repeated, doubled;
    for (int i = 0; i < 12; ++i) {
        const double x = i, y = std::sin(i / 2.0) + 0.1 * (i % 3);
        base.push_back({x, y});
        doubled.push_back({x, y, 2});
        twice.push_back({x, y, i % 4 == 0 ? 3.0 : 1.0, i % 4 == 0 ? 3.0 : 1.0});
        for (int k = 0; k < (i % 4 == 0 ? 3 : 1); ++k) repeated.push_back({x, y});
    }
    for (const Case& c : cases) {
        const ms::FitCurve a = c.fit(twice), b = c.fit(repeated), plain = c.fit(base), w2 = c.fit(doubled);
        ASSERT_TRUE(a.ok && b.ok && plain.ok && w2.ok) << c.what;
        ASSERT_FALSE(allMissing(a.clmUpper) || allMissing(plain.clmUpper)) << c.what;
        for (std::size_t i = 0; i < a.x.size(); ++i) {
            EXPECT_NEAR(a.y[i], b.y[i], 1e-9) << c.what;
            EXPECT_NEAR(a.clmUpper[i], b.clmUpper[i], 1e-8) << c.what << " frequency";
            EXPECT_NEAR(a.cliLower[i], b.cliLower[i], 1e-8) << c.what << " frequency";
            if (std::string(c.what) != "spline") {  // the spline's lambda grid is not scale-free
                EXPECT_NEAR(w2.clmUpper[i], plain.clmUpper[i], 1e-8) << c.what << " constant weight";
                EXPECT_NEAR(w2.clmLower[i], plain.clmLower[i], 1e-8) << c.what << " constant weight";
            }
        }
    }
}

TEST(FitLimits, NoResidualDegreesOfFreedomMeansNoLimits) {
    ms::FitOptions o;
    o.clm = o.cli = true;
    o.points = 5;
    const double t1 = ms::tQuantile(0.975, 1);
    struct Case {
        const char* what;
        std::vector<ms::FitPoint> data;
        bool limits;
        double slope, intercept, clmHalfAtFirst;  // the straight line fitted through the data
    } cases[] = {
        // Two points: every smoothing value interpolates; the line, no limits.
        {"two points", {{1, 1}, {2, 3}}, false, 2, -1, 0},
        {"two points weighted", {{1, 1, 5}, {2, 3, 0.5}}, false, 2, -1, 0},
        // Three points: the line, with REG's limits on one degree of freedom:
        // s^2 = 1.5, var at x = 1: 1.5 (1/3 + 1/2).
        {"three points", {{1, 1}, {2, 3}, {3, 2}}, true, 0.5, 1, t1 * std::sqrt(1.5 * (1.0 / 3 + 0.5))},
        // Two distinct x, three points: s^2 = 0.5, x mean 4/3, Sxx 2/3: var at 1 = 0.5 (1/3 + 1/6).
        {"repeated x", {{1, 1}, {1, 2}, {2, 3}}, true, 1.5, 0, t1 * std::sqrt(0.25)},
    };
    for (const Case& c : cases) {
        const ms::FitCurve s = ms::penalizedSplineFit(c.data, 10, o);
        ASSERT_TRUE(s.ok) << c.what;
        for (std::size_t i = 0; i < s.x.size(); ++i) EXPECT_NEAR(s.y[i], c.intercept + c.slope * s.x[i], 1e-6) << c.what;
        if (!c.limits) {
            EXPECT_TRUE(allMissing(s.clmLower) && allMissing(s.clmUpper)) << c.what << " " << s.clmUpper[0];
            EXPECT_TRUE(allMissing(s.cliLower) && allMissing(s.cliUpper)) << c.what;
        } else {
            EXPECT_NEAR(s.clmUpper[0] - s.y[0], c.clmHalfAtFirst, 1e-5) << c.what;
        }
        // Regression of degree 1 on two points and loess on two points: no limits either.
        if (c.data.size() == 2) {
            EXPECT_TRUE(allMissing(ms::polynomialFit(c.data, 1, o).clmUpper)) << c.what;
            EXPECT_TRUE(allMissing(ms::loessFit(c.data, 1, 1, o).clmUpper)) << c.what;
        }
    }
}

TEST(Regression, DegreesAboveThreeAreFitted) {
    ms::FitOptions o;
    o.points = 7;
    for (int degree = 1; degree <= ms::kMaxPolynomialDegree; ++degree) {
        // A polynomial of that degree is reproduced exactly from degree + 3 points.
        auto poly = [degree](double x) {
            double v = 0, p = 1;
            for (int k = 0; k <= degree; ++k, p *= x) v += (k % 2 ? -1.0 : 1.0) * (k + 1) * p / 4;
            return v;
        };
        std::vector<ms::FitPoint> data;
        for (int i = 0; i < degree + 3; ++i) data.push_back({i * 0.5 - 1, poly(i * 0.5 - 1)});
        const ms::FitCurve c = ms::polynomialFit(data, degree, o);
        ASSERT_TRUE(c.ok) << degree;
        for (std::size_t i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR(c.y[i], poly(c.x[i]), 1e-7 * std::max(1.0, std::fabs(poly(c.x[i])))) << degree;
        // With only degree distinct x values there is no fit, and the count is reported.
        data.resize(static_cast<std::size_t>(degree));
        data.push_back(data.front());
        const ms::FitCurve few = ms::polynomialFit(data, degree, o);
        EXPECT_FALSE(few.ok) << degree;
        EXPECT_TRUE(few.tooFewDistinct) << degree;
        EXPECT_EQ(few.distinctX, degree);
    }
    // A degree-4 fit differs from a cubic one on quartic data.
    std::vector<ms::FitPoint> quartic;
    for (double x : {-2, -1, 0, 1, 2, 3}) quartic.push_back({x, x * x * x * x});
    EXPECT_NEAR(ms::polynomialFit(quartic, 4, o).y[3], 0.5 * 0.5 * 0.5 * 0.5, 1e-10);
    EXPECT_GT(std::fabs(ms::polynomialFit(quartic, 3, o).y[3] - 0.0625), 0.1);
}

TEST(WeightsAndFrequencies, HistogramDensityAndEllipse) {
    // Histogram: each value adds f w to its bin.
    ms::BinLayout bins;
    bins.count = 2;
    bins.firstMidpoint = 0.5;
    bins.width = 1;
    const std::vector<double> counts = ms::binCounts({{0.2, 2, 1.5}, {0.7, 1, 0.25}, {1.5, 3, 1}}, bins);
    EXPECT_EQ(counts, (std::vector<double>{3.25, 3}));

    // Density sigma: values 1 2 3 with weights 1 1 2: m = 9/4, sum v (x - m)^2 = 11/4, over
    // sum v = 4, times n / (n - 1) = 3/2.
    EXPECT_NEAR(ms::densitySigma({{1}, {2}, {3, 1, 2}}), std::sqrt(11.0 / 16 * 1.5), 1e-15);
    EXPECT_NEAR(ms::densitySigma({{1}, {2}, {3}}), 1, 1e-15);  // no weights: the standard deviation
    EXPECT_NEAR(ms::densitySigma({{1, 1, 7}, {2, 1, 7}, {3, 1, 7}}), 1, 1e-15);  // a constant weight
    EXPECT_TRUE(ms::isMissing(ms::densitySigma({{1, 1, 3}})));
    // The kernel weighs each point by v: a weight of 2 is the point twice.
    const std::vector<ms::Observation> weighted{{1}, {2, 1, 2}, {4}}, twice{{1}, {2}, {2}, {4}};
    EXPECT_NEAR(ms::kernelDensity(weighted, 0.7, 2.5), ms::kernelDensity(twice, 0.7, 2.5), 1e-15);
    const std::vector<ms::Observation> scaled{{1, 1, 3}, {2, 1, 6}, {4, 1, 3}};
    EXPECT_NEAR(ms::kernelBandwidth(scaled), ms::kernelBandwidth({{1}, {2, 1, 2}, {4}}), 1e-15);

    // Ellipse: a frequency of 2 is the point twice.
    const std::vector<double> x{1, 2, 3, 4, 6}, y{2, 1, 4, 3, 7};
    const ms::Curve withFreq = ms::confidenceEllipse(x, y, 0.05, true, 201, {1, 2, 1, 1, 3});
    const ms::Curve repeated =
        ms::confidenceEllipse({1, 2, 2, 3, 4, 6, 6, 6}, {2, 1, 1, 4, 3, 7, 7, 7}, 0.05, true, 201);
    ASSERT_EQ(withFreq.x.size(), 201u);
    for (std::size_t i = 0; i < 201; i += 20) {
        EXPECT_NEAR(withFreq.x[i], repeated.x[i], 1e-12);
        EXPECT_NEAR(withFreq.y[i], repeated.y[i], 1e-12);
    }
    // Two points, one written three times, make three observations.
    EXPECT_TRUE(ms::confidenceEllipse({1, 2}, {1, 3}, 0.05, true, 201, {1, 1}).x.empty());
    EXPECT_TRUE(ms::confidenceEllipse({1, 2}, {1, 3}, 0.05, true, 201, {1, 2}).x.empty());  // on a line
    EXPECT_EQ(ms::confidenceEllipse({1, 2, 3}, {1, 3, 2}, 0.05, true, 201, {1, 2, 1}).x.size(), 201u);
}

TEST(Bins2D, HugeCountsAllocateOnlyTheBinsUsed) {
    const std::vector<double> x{0, 1, 2}, y{0, 1, 2};
    const ms::Bin2DResult b = ms::bins2D(x, y, {}, {}, {2000000000, std::nullopt, std::nullopt}, {2000000000, std::nullopt, std::nullopt}, ms::Bin2DStat::Frequency);
    ASSERT_EQ(b.bins.size(), 3u);
    EXPECT_EQ(b.bins[2].value, 1);
    // Sizes too small for a bin index: the points past the last index share its bin.
    const ms::Bin2DResult tiny = ms::bins2D(x, y, {}, {}, {1, 1e-300, std::nullopt}, {1, 1e-300, std::nullopt}, ms::Bin2DStat::Frequency);
    double total = 0;
    for (const ms::Bin2D& bin : tiny.bins) total += bin.value;
    EXPECT_EQ(total, 3);
}

}  // namespace
