// The renderer's computed columns: a compiled template's plots over a small table, the hook
// adding each plot's columns in its column order with their own ___NOBS___.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "minihost/output/render_record.h"
#include "minihost/output/template/template_compiler.h"
#include "minihost/stats/computed_columns.h"
#include "minihost/stats/statistics.h"

namespace {

namespace out = minihost::output;
namespace ms = minihost::stats;
namespace tmpl = minihost::tmpl;

// Checks computed plot columns against values worked out by hand from seven rows. SetUp() compiles
// the template and fills data_, then table_ starts from the same rows. compute() turns one
// statement and its role-to-column map into a context, reads data_ and extends table_. number(),
// text() and attribute() read table_ alone, so a plot's columns can be checked only after its
// compute() call. Each test gets a fresh fixture, while several compute() calls inside one test
// add to the same table_.
const char* kTemplate =
    "define statgraph g; dynamic _BW_ _NOTGIVEN_;"
    "begingraph; layout overlay;"
    "BoxPlot category=cat y=val / group=grp name=\"Box a\";"
    "Histogram val / scale=count binwidth=_BW_ binstart=_NOTGIVEN_;"
    "RegressionPlot x=x y=y / clm=\"clm\" cli=\"cli\";"
    "HeatMap x=x y=y / nxbins=2 nybins=3;"
    "Histogram x / scale=percent;"
    "DensityPlot x / kernel();"
    "Ellipse x=x y=y / type=mean;"
    "endlayout; endgraph; end;";

class ComputedColumnsTest : public ::testing::Test {
protected:
    // A failed ASSERT here leaves SetUp() at once, and gtest then skips the test body, so no test
    // runs on a half-filled table.
    void SetUp() override {
        auto result = tmpl::compileTemplate(kTemplate);
        ASSERT_TRUE(result) << result.error->reason << " at " << result.error->line << ":" << result.error->column;
        tree_ = std::move(*result.tree);
        // The order matters: the row loop writes cat through column 0 and the four doubles through
        // columns 1 to 4. Type 6 is used for the text column and type 5 for the doubles.
        addColumn("cat", 6, 8);
        addColumn("grp", 5, 8);
        addColumn("val", 5, 8);
        addColumn("x", 5, 8);
        addColumn("y", 5, 8);
        const char* cats[] = {"A", "A", "A", "A", "A", "B", "B"};
        const double vals[] = {1, 2, 3, 4, 100, 5, 6};
        const double ys[] = {1, 3, 2, 4, 5, 7, 6};
        for (int i = 0; i < 7; ++i) {
            char* r = data_.appendRow();
            // Text cells are blank-padded to their width with no terminator, which is why the
            // tests compare with "A" followed by seven blanks.
            std::memset(r + data_.columns()[0].offset, ' ', 8);
            std::memcpy(r + data_.columns()[0].offset, cats[i], 1);
            // In the order of columns 1 to 4: grp is 1 in every row, x runs from 1 to 7.
            const double row[] = {1, vals[i], static_cast<double>(i + 1), ys[i]};
            for (int k = 0; k < 4; ++k) std::memcpy(r + data_.columns()[static_cast<std::size_t>(k + 1)].offset, &row[k], 8);
        }
        // Has to follow the row loop, since the tests expect the data columns beside the computed
        // ones.
        table_ = data_;
        // The entry of type 5 supplies 50 as the bin width; the one of type 0 stands for a dynamic
        // that was never given a value.
        dynamics_.push_back(out::DynamicValue{"_BW_", 5, "", 50});
        dynamics_.push_back(out::DynamicValue{"_NOTGIVEN_", 0, "", 0});
    }
    void addColumn(const char* name, int32_t type, int32_t length) {
        out::TableColumn c;
        c.name = name;
        c.type = type;
        c.length = length;
        data_.addColumn(c);
    }
    // Ordinals count per keyword: the second Histogram has ordinal 2 although other plots stand
    // between the two. Without a match the result is null, which compute() must not be given, as
    // it dereferences the statement.
    const tmpl::Statement* plot(tmpl::Keyword keyword, uint32_t ordinal = 1) {
        const tmpl::Statement* found = nullptr;
        tmpl::forEachStatement(tree_.define, [&](const tmpl::Statement& s) {
            if (s.keyword == keyword && s.ordinal == ordinal) found = &s;
        });
        return found;
    }
    std::vector<std::string> compute(const tmpl::Statement* s, std::map<std::string, std::string> roles) {
        out::PlotContext ctx;
        ctx.statement = s;
        ctx.id = out::plotId(*s);
        ctx.computed = out::computedColumns(*s);
        ctx.dynamics = &dynamics_;
        for (const auto& [role, column] : roles) ctx.roleColumns[role] = data_.findColumn(column);
        // Built from data_, not table_, so padding rows and columns from an earlier compute()
        // never become input to the next plot.
        const out::OutputTable data = out::TableBuilder(data_).build();
        return ms::computeColumns(ctx, data, table_);
    }
    double number(const std::string& column, int64_t row) {
        const int k = table_.findColumn(column);
        EXPECT_GE(k, 0) << column;
        double v;
        std::memcpy(&v, table_.row(row) + table_.columns()[static_cast<std::size_t>(k)].offset, 8);
        return v;
    }
    // Returns the full column width including trailing blanks, so expected texts must be padded
    // too.
    std::string text(const std::string& column, int64_t row) {
        const int k = table_.findColumn(column);
        const auto& c = table_.columns()[static_cast<std::size_t>(k)];
        return std::string(table_.row(row) + c.offset, static_cast<std::size_t>(c.length));
    }
    // The attribute must hold a double: std::get throws for another alternative. A name that is
    // not found fails the test and gives -1.
    double attribute(const std::string& column, const std::string& name) {
        const auto& c = table_.columns()[static_cast<std::size_t>(table_.findColumn(column))];
        for (const auto& a : c.attributes)
            if (a.name == name) return std::get<double>(a.value);
        ADD_FAILURE() << column << " has no " << name;
        return -1;
    }

    tmpl::TemplateTree tree_;
    // The data rows, and the table the plots compute into (starting as a copy of them).
    out::TableBuilder data_, table_;
    std::vector<out::DynamicValue> dynamics_;
};

TEST_F(ComputedColumnsTest, BoxStatusRowsPerCategoryThenOutliers) {
    const auto names = compute(plot(tmpl::Keyword::BoxPlot), {{"Category", "cat"}, {"Y", "val"}, {"Group", "grp"}});
    // The name "Box a" enters the column names in upper case with its blank as an underscore.
    const std::vector<std::string> expected{"BOX_BOX_A__ST", "BOX_BOX_A__X", "BOX_BOX_A__GP", "BOX_BOX_A__Y"};
    ASSERT_EQ(names, expected);
    // A: 1 2 3 4 100 -> Q1 2, median 3, Q3 4, fences -1 and 7, 100 beyond 10: far out. B: 5 6.
    ASSERT_EQ(table_.rows(), 17);
    // MAX is the largest value inside the fences, 4, while 100 gets a row of its own after the
    // eight statistics.
    const char* status[] = {"MIN     ", "Q1      ", "MEDIAN  ", "MEAN    ", "Q3      ", "MAX     ", "N       ", "STD     ", " FAROUT "};
    // The mean is 110 / 5 = 22; the squared deviations add up to 7610, divided by n - 1 = 4.
    const double values[] = {1, 2, 3, 22, 4, 4, 5, std::sqrt((21 * 21 + 20 * 20 + 19 * 19 + 18 * 18 + 78 * 78) / 4.0), 100};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(text("BOX_BOX_A__ST", i), status[i]);
        EXPECT_NEAR(number("BOX_BOX_A__Y", i), values[i], 1e-12) << status[i];
        EXPECT_EQ(text("BOX_BOX_A__X", i), "A       ");
        EXPECT_EQ(number("BOX_BOX_A__GP", i), 1);
    }
    EXPECT_EQ(text("BOX_BOX_A__X", 9), "B       ");
    // A takes rows 0 to 8, so B starts at row 9 and its third statistic is at row 11: (5 + 6) / 2.
    EXPECT_EQ(number("BOX_BOX_A__Y", 11), 5.5);  // B's median
    // Nine rows for A and eight for B, which has no outlier.
    EXPECT_EQ(attribute("BOX_BOX_A__Y", "___NOBS___"), 17);
    // Data columns are padded with missing values past their own rows.
    EXPECT_TRUE(ms::isMissing(number("val", 10)));
    EXPECT_EQ(text("cat", 10), "        ");
}

TEST_F(ComputedColumnsTest, HistogramBinsFromDynamicsAndScale) {
    const auto names = compute(plot(tmpl::Keyword::Histogram), {{"X", "val"}});
    ASSERT_EQ(names, (std::vector<std::string>{"BIN_HISTOGRAM1__X", "BIN_HISTOGRAM1__Y"}));
    // Width 50 from _BW_, the unset _NOTGIVEN_ counts as absent: midpoints 0, 50, 100.
    EXPECT_EQ(number("BIN_HISTOGRAM1__X", 0), 0);
    EXPECT_EQ(number("BIN_HISTOGRAM1__X", 2), 100);
    // The bin around 0 reaches from -25 to 25 and holds 1 to 6; the empty middle bin keeps a
    // height of 0 rather than a missing value.
    EXPECT_EQ(number("BIN_HISTOGRAM1__Y", 0), 6);
    EXPECT_EQ(number("BIN_HISTOGRAM1__Y", 1), 0);
    EXPECT_EQ(number("BIN_HISTOGRAM1__Y", 2), 1);
    EXPECT_EQ(attribute("BIN_HISTOGRAM1__Y", "___NOBS___"), 3);
    // Three bins in a table of at least seven rows leave the rest of the column missing.
    EXPECT_TRUE(ms::isMissing(number("BIN_HISTOGRAM1__Y", 3)));
}

TEST_F(ComputedColumnsTest, DefaultBinRulePercentAndOverlaidKernelDensity) {
    ASSERT_EQ(compute(plot(tmpl::Keyword::Histogram, 2), {{"X", "x"}}).size(), 2u);
    // x = 1..7: the bin rule gives 4 bins of width 2 from midpoint 2.
    const ms::BinLayout l = ms::binRule(7, 1, 7);
    EXPECT_EQ(number("BIN_HISTOGRAM2__X", 0), l.firstMidpoint);
    double total = 0;
    // The percents reach 100 only if every x value falls into one of the bins.
    for (int k = 0; k < l.count; ++k) total += number("BIN_HISTOGRAM2__Y", k);
    EXPECT_NEAR(total, 100, 1e-12);

    const auto names = compute(plot(tmpl::Keyword::DensityPlot), {{"X", "x"}});
    ASSERT_EQ(names, (std::vector<std::string>{"KERNEL_DENSITYPLOT1__X", "KERNEL_DENSITYPLOT1__Y"}));
    EXPECT_NEAR(number("KERNEL_DENSITYPLOT1__X", 0), 1 - 0.3, 1e-12);  // widened 5 % each side
    // 201 points run from 0.7 to 7.3 in steps of 0.033, so row 100 lies at 4, the point where the
    // density is evaluated below.
    EXPECT_NEAR(number("KERNEL_DENSITYPLOT1__X", 200), 7 + 0.3, 1e-12);
    // Scaled like the overlaid percent histogram: 100 x bin width x density.
    std::vector<ms::Observation> obs;
    for (int i = 1; i <= 7; ++i) obs.push_back({static_cast<double>(i)});
    const double h = ms::kernelBandwidth(obs);
    EXPECT_NEAR(number("KERNEL_DENSITYPLOT1__Y", 100), 100 * l.width * ms::kernelDensity(obs, h, 4), 1e-9);
}

TEST_F(ComputedColumnsTest, RegressionColumnsInOrderWithLimits) {
    const auto names = compute(plot(tmpl::Keyword::RegressionPlot), {{"X", "x"}, {"Y", "y"}});
    const std::vector<std::string> expected{"REGRESSION_REGRESSIONPLOT1__X",     "REGRESSION_REGRESSIONPLOT1__Y",
                                            "REGRESSION_REGRESSIONPLOT1__CLMLL", "REGRESSION_REGRESSIONPLOT1__CLMLU",
                                            "REGRESSION_REGRESSIONPLOT1__CLILL", "REGRESSION_REGRESSIONPLOT1__CLILU"};
    ASSERT_EQ(names, expected);
    ASSERT_EQ(table_.rows(), 201);
    EXPECT_EQ(number("REGRESSION_REGRESSIONPLOT1__X", 0), 1);
    // The curve spans exactly the data, 1 to 7, without the widening of the density.
    EXPECT_EQ(number("REGRESSION_REGRESSIONPLOT1__X", 200), 7);
    // y on x: slope 27/28, intercept 4 - 4 x 27/28.
    EXPECT_NEAR(number("REGRESSION_REGRESSIONPLOT1__Y", 100), 4, 1e-12);
    // Limits for a single observation also carry the residual variance, so they lie outside those
    // for the mean.
    EXPECT_LT(number("REGRESSION_REGRESSIONPLOT1__CLILL", 100), number("REGRESSION_REGRESSIONPLOT1__CLMLL", 100));
    EXPECT_GT(number("REGRESSION_REGRESSIONPLOT1__CLMLU", 100), 4);
    EXPECT_EQ(attribute("REGRESSION_REGRESSIONPLOT1__CLMLU", "___NOBS___"), 201);
}

TEST_F(ComputedColumnsTest, HeatMapBinsCarryTheirIncrements) {
    const auto names = compute(plot(tmpl::Keyword::HeatMap), {{"X", "x"}, {"Y", "y"}});
    ASSERT_EQ(names, (std::vector<std::string>{"BIN2D_HEATMAP1__X", "BIN2D_HEATMAP1__Y", "BIN2D_HEATMAP1__CR"}));
    // Both variables range over 6: two x bins are 3 wide, three y bins 2 wide.
    EXPECT_EQ(attribute("BIN2D_HEATMAP1__CR", "XBIN_INCREMENT"), 3);
    EXPECT_EQ(attribute("BIN2D_HEATMAP1__CR", "YBIN_INCREMENT"), 2);
    double total = 0;
    // The sum has to stop at the column's own count, because later rows are padding.
    const auto n = static_cast<int64_t>(attribute("BIN2D_HEATMAP1__CR", "___NOBS___"));
    for (int64_t i = 0; i < n; ++i) total += number("BIN2D_HEATMAP1__CR", i);
    // Each of the seven points is counted once, including those on the outer edges.
    EXPECT_EQ(total, 7);
}

TEST_F(ComputedColumnsTest, MeanEllipseIsClosed) {
    const auto names = compute(plot(tmpl::Keyword::Ellipse), {{"X", "x"}, {"Y", "y"}});
    ASSERT_EQ(names, (std::vector<std::string>{"ELLIPSE_ELLIPSE1__X", "ELLIPSE_ELLIPSE1__Y"}));
    // The last of the 201 points repeats the first exactly, so the outline closes without a gap.
    EXPECT_EQ(number("ELLIPSE_ELLIPSE1__X", 0), number("ELLIPSE_ELLIPSE1__X", 200));
    EXPECT_EQ(attribute("ELLIPSE_ELLIPSE1__Y", "___NOBS___"), 201);
}

}  // namespace
