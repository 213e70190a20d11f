// Graph records stay lean: the data rows only up to the run's limit (RECORDROWS=), the computed
// columns whole, numbers in the shortest text that reads back exactly, and no user number sizes
// a computed column without a bound.
#include <cmath>
#include <limits>

#include "minihost/output/settings.h"
#include "minihost/stats/computed_columns.h"
#include "output_harness.h"

namespace {

using namespace outtest;
using nlohmann::json;

// Renders small graphs from rows of x and y and checks what the written record, graph1.json,
// holds. renderXY compiles a template around the given plot statement, adds the rows through bound
// columns, and returns the record parsed, leaving its raw text in text_. The row limit comes from
// recordRows_ by way of options(), so it must be set before SetUp; a test that changes it later
// has to tear the step down and set it up again. The tests then compare the rows held, the
// computed columns and the written numbers with values worked out from the input.
class LeanRecords : public ComputingOutputTest {
protected:
    minihost::RunOptions options() override {
        minihost::RunOptions o;
        // An empty string leaves the option out entirely, so the default limit applies. "0" is not
        // empty and asks for no rows.
        if (!recordRows_.empty()) o.text["RECORDROWS"] = recordRows_;
        return o;
    }

    // Renders rows (x, y) through a data object as a driver does and returns graph1.json.
    json renderXY(const std::string& plots, const std::vector<std::pair<double, double>>& rows) {
        zor::KxObject* m = manager();
        zor::KxObject* compiled =
            compile("define statgraph t;begingraph;layout overlay;" + plots + "endlayout;endgraph;end;");
        EXPECT_NE(compiled, nullptr);
        zor::KxObject* d = dataObject(m);
        double row[2] = {};
        // x is added before y, so each row in the record reads [x, y]. Both are bound to row[],
        // which is refilled before every addRow.
        for (int k = 0; k < 2; ++k) {
            std::vector<MethodArg> add{handle(h(k ? "y" : "x"), zor::A_nameText), i32(5, zor::A_valueType),
                                       address(row + k, zor::A_valueAddress)};
            EXPECT_EQ(wobmth(d, zor::M_addColumn, add), 0);
        }
        std::vector<MethodArg> none;
        EXPECT_EQ(wobmth(d, zor::M_endColumns, none), 0);
        std::vector<MethodArg> dyn;
        std::vector<MethodArg> begin{object(nullptr), object(d, zor::A_dataItem), object(compiled, zor::A_templateRef),
                                     handle(h("QVPlot"), zor::A_nameText), cellsOf(dyn, zor::A_dynamics)};
        EXPECT_EQ(wobmth(m, zor::M_beginOutput, begin), 0);
        for (const auto& [x, y] : rows) {
            row[0] = x;
            row[1] = y;
            EXPECT_EQ(wobmth(d, zor::M_addRow, none), 0);
        }
        EXPECT_EQ(wobmth(d, zor::M_endRows, none), 0);
        std::vector<MethodArg> end{begin[0]};
        EXPECT_EQ(wobmth(m, zor::M_endOutput, end), 0);
        // Kept as written because parsing loses the spelling and length of the text, which some
        // tests check.
        text_ = readFile(stepDir() / "graph1.json");
        return json::parse(text_);
    }
    // Row i is (i, 2i + i % 3), so row 4 is (4, 9). The remainder keeps the points off an exact
    // straight line.
    static std::vector<std::pair<double, double>> line(int n) {
        std::vector<std::pair<double, double>> rows;
        for (int i = 0; i < n; ++i) rows.emplace_back(i, 2.0 * i + (i % 3));
        return rows;
    }
    // The values of a computed column as the record holds them.
    static json computed(const json& record, const std::string& name) {
        for (const json& c : record["data"]["computed"])
            if (c["name"] == name) return c["values"];
        // An absent column gives a JSON null, which has size 0 and is not an array, so the
        // callers' checks fail on it.
        return nullptr;
    }

    std::string recordRows_;
    std::string text_;
};

struct RowLimitCase {
    const char* option;  // RECORDROWS= ("" not given)
    int rows;            // rows of the graph
    int held;            // rows the record holds
};

class RecordRowLimit : public LeanRecords, public ::testing::WithParamInterface<RowLimitCase> {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, or the step would start without the option.
        recordRows_ = GetParam().option;
        LeanRecords::SetUp();
    }
};

TEST_P(RecordRowLimit, TheRecordHoldsRowsUpToTheLimitAndSaysHowMany) {
    const RowLimitCase& c = GetParam();
    const json g = renderXY("ScatterPlot X=x Y=y;", line(c.rows));
    EXPECT_EQ(g["data"]["rowCount"], c.rows);
    EXPECT_EQ(g["data"]["rowsHeld"], c.held);
    ASSERT_EQ(g["data"]["rows"].size(), static_cast<std::size_t>(c.held));
    // With a limit of 0 there is no last row to compare. With 1000 rows held, the last is row 999,
    // which is [999, 1998].
    if (c.held > 0) {
        EXPECT_EQ(g["data"]["rows"][c.held - 1], json::array({c.held - 1.0, 2.0 * (c.held - 1) + (c.held - 1) % 3}));
    }
    EXPECT_EQ(g["plots"][0]["rowsUsed"], c.rows) << "the plot still uses every row";
    EXPECT_EQ(g["data"]["columns"][0]["nobs"], c.rows);
}

INSTANTIATE_TEST_SUITE_P(Limits, RecordRowLimit,
                         ::testing::Values(RowLimitCase{"", 20, 20},          // small data: every row
                                           RowLimitCase{"", 2500, 1000},      // the default limit
                                           RowLimitCase{"2", 5, 2},           // lowered
                                           RowLimitCase{"0", 5, 0},           // no rows at all
                                           RowLimitCase{"5000", 2500, 2500}));  // raised

TEST_F(LeanRecords, ALargeGraphGivesASmallRecord) {
    const json g = renderXY("ScatterPlot X=x Y=y;", line(200000));
    EXPECT_EQ(g["data"]["rowCount"], 200000);
    // Even at five characters a row, as in "[0,0]", all 200,000 rows would take a million
    // characters.
    EXPECT_LT(text_.size(), 100000u) << "a record of a 200,000-row graph holds 1000 rows";
}

TEST_F(LeanRecords, NumbersAreWrittenInTheShortestTextThatReadsBackExactly) {
    // Covers the ends of the double range, with 5e-324 the smallest positive value. The last
    // number is 2^53 + 1, which a double can't hold, so it is already rounded to 9007199254740992
    // before it is written.
    const std::vector<double> values = {0.1, 1.0 / 3, 2.0 / 3 * 1e-7, 123456789.125, 1e300, 5e-324,
                                        std::numeric_limits<double>::max(), -2.5, 84, 9007199254740993.0};
    std::vector<std::pair<double, double>> rows;
    for (double v : values) rows.emplace_back(v, -v);
    const json g = renderXY("ScatterPlot X=x Y=y;", rows);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(g["data"]["rows"][i][0].get<double>(), values[i]) << i;
        EXPECT_EQ(g["data"]["rows"][i][1].get<double>(), -values[i]) << i;
    }
    EXPECT_NE(text_.find("[0.1,-0.1]"), std::string::npos);
    EXPECT_NE(text_.find("[0.3333333333333333,-0.3333333333333333]"), std::string::npos);
    EXPECT_NE(text_.find("[84,-84]"), std::string::npos);
    // This longer form reads back as the same double, so the value checks above would not notice
    // it; only the raw text shows it.
    EXPECT_EQ(text_.find("0.10000000000000001"), std::string::npos);
}

TEST_F(LeanRecords, ComputedColumnsAreRecordedWholeWhateverTheRowLimit) {
    recordRows_ = "3";
    // SetUp has already run with the default limit, so the step is started afresh for the new one
    // to count.
    TearDown();
    SetUp();
    const json g = renderXY("RegressionPlot X=x Y=y / clm=\"c\" maxpoints=7;", line(50));
    EXPECT_EQ(g["data"]["rowsHeld"], 3);
    const json x = computed(g, "REGRESSION_REGRESSIONPLOT1__X");
    ASSERT_TRUE(x.is_array());
    // The fit has 7 points, more than the row limit of 3, so a limit wrongly applied to computed
    // columns would show. They span the data, from x = 0 to x = 49.
    ASSERT_EQ(x.size(), 7u);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[6], 49.0);
    EXPECT_EQ(computed(g, "REGRESSION_REGRESSIONPLOT1__Y").size(), 7u);
    EXPECT_EQ(computed(g, "REGRESSION_REGRESSIONPLOT1__CLMLL").size(), 7u);
    EXPECT_EQ(computed(g, "REGRESSION_REGRESSIONPLOT1__CLMLU").size(), 7u);
}

// A render reads the rows a driver added without copying them: the rows of a final graph's
// item are the driver's rows, whole, once the graph is written.
TEST_F(LeanRecords, AFinalGraphItemKeepsItsRows) {
    const json g = renderXY("ScatterPlot X=x Y=y;", line(5));
    EXPECT_EQ(g["data"]["rows"][4], json::array({4.0, 9.0}));
    const minihost::output::OutputItem* item = minihost::output::findItem("QVPlot#1");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->table->rows(), 5);
    ASSERT_EQ(item->table->bytes().size(), static_cast<std::size_t>(5 * item->table->rowLength()));
    double y;
    std::memcpy(&y, item->table->row(4) + item->table->columns()[1].offset, 8);
    EXPECT_EQ(y, 9.0);
}

// maxpoints=1000000000 on a 20-row data set once asked for a billion fit points (over 6 GB).
TEST_F(LeanRecords, AHugeMaxpointsIsCappedAtTenThousandFitPoints) {
    // The second number is too large for a 64-bit integer and the third is close to the top of the
    // double range, so the cap has to hold for values an integer conversion could not carry.
    for (const char* maxpoints : {"1000000000", "99999999999999999999", "1e308"}) {
        // Removed first, so that a render which writes nothing can't pass on a record left from
        // before.
        std::filesystem::remove(stepDir() / "graph1.json");
        const json g = renderXY(std::string("RegressionPlot X=x Y=y / maxpoints=") + maxpoints + ";", line(20));
        EXPECT_EQ(computed(g, "REGRESSION_REGRESSIONPLOT1__X").size(), 10000u) << maxpoints;
        // Each value gets a fresh step, so its graph is again the first one and its record is
        // graph1.json.
        TearDown();
        SetUp();
    }
}

}  // namespace
