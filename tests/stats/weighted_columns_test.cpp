// Computed columns with FREQ= and WEIGHT= roles, fits that cannot be drawn, bounded point
// counts and the ___NOBS___ of columns holding missing values: a template's plots over a
// small table, checked against the statistics worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "minihost/output/render_record.h"
#include "minihost/output/template/template_compiler.h"
#include "minihost/stats/computed_columns.h"
#include "minihost/stats/statistics.h"
#include "minihost/supervisor/host.h"
#include "zor/output.h"

namespace {

namespace out = minihost::output;
namespace ms = minihost::stats;
namespace tmpl = minihost::tmpl;

const char* kTemplate =
    "define statgraph g;"
    "begingraph; layout overlay;"
    "Histogram x / scale=count binwidth=2 binstart=2;"
    "Histogram x / scale=percent binwidth=2 binstart=2;"
    "DensityPlot x;"
    "DensityPlot x / kernel();"
    "Ellipse x=x y=y / type=mean;"
    "RegressionPlot x=x y=y / degree=4 clm=\"c\";"
    "RegressionPlot x=x y=y / degree=6;"
    "RegressionPlot x=x y=y / maxpoints=99999999999999999999;"
    "BoxPlot category=g y=y;"
    "RegressionPlot x=x y=y / degree=12;"
    "Histogram x / scale=count nbins=1e20;"
    "Histogram x / scale=count binwidth=1e-300;"
    "HeatMap x=x y=y / nxbins=2 nybins=1;"
    "HeatMap x=x y=y / nxbins=2 nybins=1 colorstat=mean;"
    "HeatMap x=x y=y / nxbins=2 nybins=1 colorstat=pct;"
    "HeatMap x=x y=y / xbinsize=2 ybinsize=10 xbinstart=0.5;"
    "HeatMap x=x y=y / xbinsize=2 ybinsize=10;"
    "PBSplinePlot x=x y=y / degree=1 smooth=2 maxpoints=5;"
    "PBSplinePlot x=x y=y / smooth=0;"
    "PBSplinePlot x=x y=y / smooth=-1;"
    "PBSplinePlot x=x y=y / degree=11;"
    "PBSplinePlot x=x y=y / maxpoints=5;"
    "endlayout; endgraph; end;";

// x 1..6, y 1 3 2 4 6 5, weight w, frequency f, group g (A once, then B).
const double kX[] = {1, 2, 3, 4, 5, 6};
const double kY[] = {1, 3, 2, 4, 6, 5};
const double kW[] = {2, 0.5, 1, 3, 1, 1};
const double kF[] = {1, 2, 1, 1, 3, 1};

class WeightedColumnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        minihost::beginProgramRun({}, {});
        auto result = tmpl::compileTemplate(kTemplate);
        ASSERT_TRUE(result) << result.error->reason;
        tree_ = std::move(*result.tree);
        for (const char* name : {"x", "y", "w", "f"}) addColumn(name, 5, 8);
        addColumn("g", 6, 8);
        for (int i = 0; i < 6; ++i) {
            char* r = data_.appendRow();
            const double row[] = {kX[i], kY[i], kW[i], kF[i]};
            for (int k = 0; k < 4; ++k) std::memcpy(r + data_.columns()[static_cast<std::size_t>(k)].offset, &row[k], 8);
            std::memset(r + data_.columns()[4].offset, ' ', 8);
            r[data_.columns()[4].offset] = i == 0 ? 'A' : 'B';
        }
        table_ = data_;
    }
    void TearDown() override { minihost::endProgramRun(); }
    void addColumn(const char* name, int32_t type, int32_t length) {
        out::TableColumn c;
        c.name = name;
        c.type = type;
        c.length = length;
        data_.addColumn(c);
    }
    const tmpl::Statement* plot(tmpl::Keyword keyword, uint32_t ordinal = 1) {
        const tmpl::Statement* found = nullptr;
        tmpl::forEachStatement(tree_.define, [&](const tmpl::Statement& s) {
            if (s.keyword == keyword && s.ordinal == ordinal) found = &s;
        });
        return found;
    }
    std::vector<std::string> compute(const tmpl::Statement* s, std::map<std::string, std::string> roles) {
        firstMessage_ = minihost::messages().size();
        out::PlotContext ctx;
        ctx.statement = s;
        ctx.id = out::plotId(*s);
        ctx.computed = out::computedColumns(*s);
        ctx.dynamics = &dynamics_;
        for (const auto& [role, column] : roles) ctx.roleColumns[role] = data_.findColumn(column);
        const out::OutputTable data = out::TableBuilder(data_).build();
        return ms::computeColumns(ctx, data, table_);
    }
    std::vector<std::string> logged() const {
        std::vector<std::string> ids;
        const auto& all = minihost::messages();
        for (std::size_t i = firstMessage_; i < all.size(); ++i)
            ids.push_back(std::to_string(all[i].set) + "/" + std::to_string(all[i].number));
        return ids;
    }
    std::string lastText() const { return minihost::messages().empty() ? "" : minihost::messages().back().text; }
    double number(const std::string& column, int64_t row) {
        const int k = table_.findColumn(column);
        EXPECT_GE(k, 0) << column;
        double v;
        std::memcpy(&v, table_.row(row) + table_.columns()[static_cast<std::size_t>(k)].offset, 8);
        return v;
    }
    double nobs(const std::string& column) {
        const auto& c = table_.columns()[static_cast<std::size_t>(table_.findColumn(column))];
        for (const auto& a : c.attributes)
            if (a.name == "___NOBS___") return std::get<double>(a.value);
        ADD_FAILURE() << column << " has no ___NOBS___";
        return -1;
    }

    tmpl::TemplateTree tree_;
    // The data rows, and the table the plots compute into (starting as a copy of them).
    out::TableBuilder data_, table_;
    std::vector<out::DynamicValue> dynamics_;
    std::size_t firstMessage_ = 0;
};

TEST_F(WeightedColumnsTest, HistogramHeightsAddFrequencyTimesWeight) {
    // Bins [1, 3), [3, 5), [5, 7]: f w per row 2 1 1 3 3 1 -> 3, 4, 4 of 11.
    struct Case {
        uint32_t ordinal;
        std::map<std::string, std::string> roles;
        std::vector<double> heights;
    } cases[] = {
        {1, {{"X", "x"}}, {2, 2, 2}},
        {1, {{"X", "x"}, {"Weight", "w"}}, {2.5, 4, 2}},
        {1, {{"X", "x"}, {"Weight", "w"}, {"Freq", "f"}}, {3, 4, 4}},
        {2, {{"X", "x"}, {"Weight", "w"}, {"Freq", "f"}}, {300.0 / 11, 400.0 / 11, 400.0 / 11}},
    };
    for (const Case& c : cases) {
        table_ = data_;
        const auto names = compute(plot(tmpl::Keyword::Histogram, c.ordinal), c.roles);
        ASSERT_EQ(names.size(), 2u);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(number(names[1], static_cast<int64_t>(k)), c.heights[k], 1e-12) << k;
    }
}

TEST_F(WeightedColumnsTest, HistogramBinCountsFromTheTemplateAreBounded) {
    for (uint32_t ordinal : {3u, 4u}) {
        table_ = data_;
        const auto names = compute(plot(tmpl::Keyword::Histogram, ordinal), {{"X", "x"}});
        ASSERT_EQ(names.size(), 2u) << ordinal;
        // NBINS=1e20 and BINWIDTH=1e-300 get the output's bin limit, as the bin rule does.
        EXPECT_EQ(nobs(names[0]), zor::kDefaultHistogramBinLimit) << ordinal;
        EXPECT_EQ(nobs(names[1]), zor::kDefaultHistogramBinLimit) << ordinal;
    }
    // Values near the largest double give a bin layout, never an overflowing count, and its bins
    // hold both ends of the range (the width of 1 to 1e308 overflowed once: one bin at 1 was left).
    for (const auto& [a, b] : {std::pair{0.0, 1e308}, std::pair{-1e308, 1e308}, std::pair{1e308, 1e308},
                               std::pair{1.0, 1e308}, std::pair{-1.7e308, 1.7e308}}) {
        const ms::BinLayout l = ms::binRule(5, a, b);
        EXPECT_GE(l.count, 1) << a << " " << b;
        EXPECT_LE(l.count, 1000) << a << " " << b;
        const ms::BinFinder find(l);
        EXPECT_GE(find(a), 0) << a << " " << b;
        EXPECT_EQ(find(b), l.count - 1) << a << " " << b;
    }
}

TEST_F(WeightedColumnsTest, DensitiesTakeTheWeights) {
    std::vector<ms::Observation> obs;
    for (int i = 0; i < 6; ++i) obs.push_back({kX[i], 1, kW[i]});
    // Normal: the weighted mean and the density sigma of the weighted values.
    double sw = 0, swx = 0;
    for (int i = 0; i < 6; ++i) sw += kW[i], swx += kW[i] * kX[i];
    const double mean = swx / sw;
    double ss = 0;
    for (int i = 0; i < 6; ++i) ss += kW[i] * (kX[i] - mean) * (kX[i] - mean);
    const double sigma = std::sqrt(ss / sw * 6 / 5);
    auto names = compute(plot(tmpl::Keyword::DensityPlot, 1), {{"X", "x"}, {"Weight", "w"}});
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NEAR(number(names[1], 100), ms::normalDensity(number(names[0], 100), mean, sigma), 1e-14);
    // Kernel: each point weighs w.
    names = compute(plot(tmpl::Keyword::DensityPlot, 2), {{"X", "x"}, {"Weight", "w"}});
    const double h = ms::kernelBandwidth(obs);
    EXPECT_NEAR(number(names[1], 70), ms::kernelDensity(obs, h, number(names[0], 70)), 1e-14);
    // Over a COUNT histogram with the same weights the normal curve is scaled by sum w times
    // the bin width, as the heights add w.
    table_ = data_;
    compute(plot(tmpl::Keyword::Histogram, 1), {{"X", "x"}, {"Weight", "w"}});
    names = compute(plot(tmpl::Keyword::DensityPlot, 1), {{"X", "x"}, {"Weight", "w"}});
    EXPECT_NEAR(number(names[1], 100), sw * 2 * ms::normalDensity(number(names[0], 100), mean, sigma), 1e-13);
    // The weights matter: the curve without them differs.
    std::vector<ms::Observation> plain;
    for (int i = 0; i < 6; ++i) plain.push_back({kX[i]});
    EXPECT_NE(number(names[1], 70), ms::kernelDensity(plain, ms::kernelBandwidth(plain), number(names[0], 70)));
}

TEST_F(WeightedColumnsTest, EllipseTakesTheFrequencies) {
    const auto names = compute(plot(tmpl::Keyword::Ellipse), {{"X", "x"}, {"Y", "y"}, {"Freq", "f"}});
    ASSERT_EQ(names.size(), 2u);
    std::vector<double> xs, ys;
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < kF[i]; ++k) xs.push_back(kX[i]), ys.push_back(kY[i]);
    const ms::Curve expanded = ms::confidenceEllipse(xs, ys, 0.05, false);
    ASSERT_EQ(expanded.x.size(), 201u);
    for (int64_t i = 0; i < 201; i += 25) {
        EXPECT_NEAR(number(names[0], i), expanded.x[static_cast<std::size_t>(i)], 1e-12);
        EXPECT_NEAR(number(names[1], i), expanded.y[static_cast<std::size_t>(i)], 1e-12);
    }
}

TEST_F(WeightedColumnsTest, RegressionDegreesMessagesAndPointCap) {
    struct Case {
        uint32_t ordinal;
        std::vector<std::string> messages;
        int64_t rows;  // rows of the fitted columns; 0 when nothing is drawn
        const char* text;
    } cases[] = {
        {1, {}, 201, nullptr},
        {2, {"990/41"}, 0, "a polynomial of degree 6 needs 7 distinct X values and the data have 6"},
        {3, {"990/42"}, 10000, "MAXPOINTS=1e+20 of statement RegressionPlot is above the maximum of 10000 points"},
        {4, {"990/41"}, 0, "DEGREE=12 is outside 1 to 10"},
    };
    for (const Case& c : cases) {
        table_ = data_;
        const auto names = compute(plot(tmpl::Keyword::RegressionPlot, c.ordinal), {{"X", "x"}, {"Y", "y"}});
        EXPECT_EQ(logged(), c.messages) << c.ordinal;
        if (c.text) {
            EXPECT_NE(lastText().find(c.text), std::string::npos) << lastText();
        }
        const int k = table_.findColumn("REGRESSION_REGRESSIONPLOT" + std::to_string(c.ordinal) + "__Y");
        if (c.rows == 0) {
            EXPECT_TRUE(k < 0 || nobs(table_.columns()[static_cast<std::size_t>(k)].name) == 0) << c.ordinal;
        } else {
            ASSERT_GE(k, 0) << c.ordinal;
            EXPECT_EQ(nobs(table_.columns()[static_cast<std::size_t>(k)].name), static_cast<double>(c.rows));
        }
    }
    // Per group: A (one x) and B (five x) are both too few for degree 6; one message says so.
    table_ = data_;
    compute(plot(tmpl::Keyword::RegressionPlot, 2), {{"X", "x"}, {"Y", "y"}, {"Group", "g"}});
    EXPECT_EQ(logged(), (std::vector<std::string>{"990/41"}));
    EXPECT_NE(lastText().find("the data of a group have 1"), std::string::npos) << lastText();
    // Degree 4 on six points is the least-squares quartic: it passes no closer than the
    // residuals allow, and differs from the cubic.
    table_ = data_;
    compute(plot(tmpl::Keyword::RegressionPlot, 1), {{"X", "x"}, {"Y", "y"}});
    std::vector<ms::FitPoint> pts;
    for (int i = 0; i < 6; ++i) pts.push_back({kX[i], kY[i]});
    ms::FitOptions o;
    o.clm = true;
    const ms::FitCurve quartic = ms::polynomialFit(pts, 4, o), cubic = ms::polynomialFit(pts, 3, o);
    EXPECT_NEAR(number("REGRESSION_REGRESSIONPLOT1__Y", 40), quartic.y[40], 1e-12);
    EXPECT_NEAR(number("REGRESSION_REGRESSIONPLOT1__CLMLU", 40), quartic.clmUpper[40], 1e-10);
    EXPECT_GT(std::fabs(quartic.y[40] - cubic.y[40]), 1e-3);
}

TEST_F(WeightedColumnsTest, NobsCountsTheRowsAColumnHoldsMissingOnesIncluded) {
    // Box A has one value: its STD row (row 7) is missing, and box B's eight rows follow it.
    const auto names = compute(plot(tmpl::Keyword::BoxPlot), {{"Category", "g"}, {"Y", "y"}});
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(ms::isMissing(number("BOX_BOXPLOT1__Y", 7)));
    EXPECT_EQ(number("BOX_BOXPLOT1__Y", 15), std::sqrt(2.5));  // B's STD: 3 2 4 6 5
    EXPECT_EQ(nobs("BOX_BOXPLOT1__Y"), 16);
    EXPECT_EQ(nobs("BOX_BOXPLOT1__ST"), 16);
}

// Heat-map bins weigh each row f w; COLORSTAT= picks the statistic; a start is a bin edge, and
// sizes without one put the edges at whole multiples of the size. By hand: v = f w is 2 1 1 3 3 1,
// two x bins over 1..6 from 1 (size 2.5) hold x 1 2 3 and 4 5 6.
TEST_F(WeightedColumnsTest, HeatMapBinsWeighAndShowTheStatisticAsked) {
    const std::map<std::string, std::string> plain{{"X", "x"}, {"Y", "y"}};
    std::map<std::string, std::string> weighted = plain, coloured;
    weighted["Freq"] = "f";
    weighted["Weight"] = "w";
    coloured = weighted;
    coloured["ColorResponse"] = "y";
    struct Case {
        const char* what;
        uint32_t ordinal;
        std::map<std::string, std::string> roles;
        std::vector<double> x, y, value;
    } cases[] = {
        {"counts", 1, plain, {2.25, 4.75}, {3.5, 3.5}, {3, 3}},
        {"FREQ= and WEIGHT=", 1, weighted, {2.25, 4.75}, {3.5, 3.5}, {4, 7}},
        // sum v y: 2 + 3 + 2 = 7 and 12 + 18 + 5 = 35; their means over sum v 4 and 7.
        {"colour response: the sum", 1, coloured, {2.25, 4.75}, {3.5, 3.5}, {7, 35}},
        {"COLORSTAT=MEAN", 2, coloured, {2.25, 4.75}, {3.5, 3.5}, {1.75, 5}},
        {"COLORSTAT=MEAN without a response: the frequency", 2, weighted, {2.25, 4.75}, {3.5, 3.5}, {4, 7}},
        {"COLORSTAT=PCT", 3, coloured, {2.25, 4.75}, {3.5, 3.5}, {400.0 / 11, 700.0 / 11}},
        {"XBINSTART=0.5: edges 0.5 2.5 4.5 6.5", 4, plain, {1.5, 3.5, 5.5}, {5, 5, 5}, {2, 2, 2}},
        {"sizes alone: edges at multiples of 2", 5, plain, {1, 3, 5, 7}, {5, 5, 5, 5}, {1, 2, 2, 1}},
    };
    for (const Case& c : cases) {
        table_ = data_;
        const auto names = compute(plot(tmpl::Keyword::HeatMap, c.ordinal), c.roles);
        ASSERT_EQ(names.size(), 3u) << c.what;
        ASSERT_EQ(nobs(names[0]), static_cast<double>(c.x.size())) << c.what;
        for (std::size_t k = 0; k < c.x.size(); ++k) {
            const auto row = static_cast<int64_t>(k);
            EXPECT_NEAR(number(names[0], row), c.x[k], 1e-12) << c.what << " " << k;
            EXPECT_NEAR(number(names[1], row), c.y[k], 1e-12) << c.what << " " << k;
            EXPECT_NEAR(number(names[2], row), c.value[k], 1e-12) << c.what << " " << k;
        }
    }
}

// Two panels binned with one size line up: their edges are the same multiples of the size,
// whatever each panel's own minimum.
TEST(Bins2DPanels, OneSizeGivesOneGridInEveryPanel) {
    const ms::Bin2DAxis axis{20, 0.45, std::nullopt};
    const ms::Bin2DResult near = ms::bins2D({0.1, 3.3}, {0.2, 1.0}, {}, {}, axis, axis, ms::Bin2DStat::Frequency);
    const ms::Bin2DResult far = ms::bins2D({7.7, 9.95}, {5.05, 8.8}, {}, {}, axis, axis, ms::Bin2DStat::Frequency);
    for (const ms::Bin2DResult* r : {&near, &far})
        for (const ms::Bin2D& b : r->bins) {
            EXPECT_NEAR(std::remainder(b.x - 0.225, 0.45), 0, 1e-12) << b.x;
            EXPECT_NEAR(std::remainder(b.y - 0.225, 0.45), 0, 1e-12) << b.y;
        }
    // A response missing in a row leaves the row out of the mean (and of the bin when alone).
    const ms::Bin2DResult mean = ms::bins2D({1, 1.1, 5}, {1, 1, 1}, {4, 6, ms::missing()}, {1, 3, 1}, {1, 10.0, std::nullopt}, {1, 10.0, std::nullopt},
                                            ms::Bin2DStat::Mean);
    ASSERT_EQ(mean.bins.size(), 1u);
    EXPECT_DOUBLE_EQ(mean.bins[0].value, (4 + 18) / 4.0);
}

// PBSplinePlot honours DEGREE= and SMOOTH=; a smoothing value that leaves the spline
// undetermined, or one below 0, and a degree outside 0 to 10 are reported and not drawn.
TEST_F(WeightedColumnsTest, SplineDegreeAndSmoothingFromTheTemplate) {
    std::vector<ms::FitPoint> pts;
    for (int i = 0; i < 6; ++i) pts.push_back({kX[i], kY[i]});
    ms::FitOptions o;
    o.points = 5;
    const ms::FitCurve asked = ms::penalizedSplineFit(pts, 10, o, 1, 2.0), standard = ms::penalizedSplineFit(pts, 10, o);
    auto names = compute(plot(tmpl::Keyword::PBSplinePlot, 1), {{"X", "x"}, {"Y", "y"}});
    EXPECT_TRUE(logged().empty());
    ASSERT_EQ(names.size(), 2u);
    double difference = 0;
    for (int64_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(number(names[1], i), asked.y[static_cast<std::size_t>(i)]) << i;
        difference = std::max(difference, std::fabs(asked.y[static_cast<std::size_t>(i)] - standard.y[static_cast<std::size_t>(i)]));
    }
    EXPECT_GT(difference, 1e-3);
    table_ = data_;
    names = compute(plot(tmpl::Keyword::PBSplinePlot, 5), {{"X", "x"}, {"Y", "y"}});
    ASSERT_EQ(names.size(), 2u);
    for (int64_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(number(names[1], i), standard.y[static_cast<std::size_t>(i)]) << i;

    struct Refused {
        uint32_t ordinal;
        const char* text;
    } refused[] = {
        {2, "SMOOTH=0 leaves the spline's coefficients undetermined"},
        {3, "SMOOTH=-1 is negative"},
        {4, "DEGREE=11 is outside 0 to 10"},
    };
    for (const Refused& r : refused) {
        table_ = data_;
        names = compute(plot(tmpl::Keyword::PBSplinePlot, r.ordinal), {{"X", "x"}, {"Y", "y"}});
        EXPECT_EQ(logged(), (std::vector<std::string>{"990/41"})) << r.ordinal;
        EXPECT_NE(lastText().find(r.text), std::string::npos) << lastText();
        const int k = table_.findColumn("PBSPLINE_PBSPLINEPLOT" + std::to_string(r.ordinal) + "__Y");
        EXPECT_TRUE(k < 0 || nobs(table_.columns()[static_cast<std::size_t>(k)].name) == 0) << r.ordinal;
    }
}

}  // namespace
