// Numeric checks of the statistics against values worked out independently.
#include <gtest/gtest.h>

#include <cmath>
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
    EXPECT_FALSE(ms::polynomialFit({{1, 1}, {1, 2}}, 1, o).ok);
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
    const ms::Bin2DResult counts = ms::bins2D(x, y, {}, 2, 2, std::nullopt, std::nullopt);
    EXPECT_EQ(counts.xSize, 1);
    ASSERT_EQ(counts.bins.size(), 2u);
    EXPECT_EQ(counts.bins[0].x, 0.5);
    EXPECT_EQ(counts.bins[0].value, 2);
    EXPECT_EQ(counts.bins[1].y, 1.5);
    EXPECT_EQ(counts.bins[1].value, 2);  // the maximum falls in the last bin
    const ms::Bin2DResult sums = ms::bins2D(x, y, r, 2, 2, 0.5, std::nullopt);
    EXPECT_EQ(sums.xSize, 0.5);
    ASSERT_EQ(sums.bins.size(), 3u);
    EXPECT_EQ(sums.bins[0].value, 3);  // x bin 0 holds 0 and 0.4
    EXPECT_EQ(sums.bins[2].value, 4);  // x = 2.0 opens a fifth x bin
}

}  // namespace
