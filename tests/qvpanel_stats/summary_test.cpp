// QVPANEL's summary statistics driven with a filled procedure state over minihost's objects and
// data: the summary columns and their names, percents at every level, error limits, stacked
// response ranges, panels per graph with a BY statement, category sort values, and the order of
// the summary engine's rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/driver_support.h"
#include "common/kx_calls.h"
#include "common/prepared_data.h"
#include "common/procedure_state.h"
#include "common/summary_stats.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/module_globals.h"
#include "host/services.h"
#include "minihost/data/data_sets.h"
#include "tests/support/hand_statement.h"
#include "tests/support/table_columns.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/output/manager.h"
#include "minihost/stats/summary_engine.h"
#include "minihost/supervisor/host.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_summary.h"
#include "panel/qvpanl_translators.h"

namespace {

namespace data = minihost::data;
namespace kx = zor::kx;
using zor::KxObject;
using zor::MethodArg;

// Numeric missing value for test data. EmptyPanelsKeepTheirPlaceAndTheirDenominator uses it as a
// category value to get a panel without rows.
const double M = data::missingValue();

using test_support::character;
using test_support::numeric;

// One summarised statistic as a plot translator registers it.
struct Statistic {
    int32_t response;  // variable number, 0 for counts
    int32_t code;      // 1 sum .. 5 median; 11 .. 15 not on the response axis
    int32_t kind = 1;  // 1 bar, 2 line, 3 dot
    int32_t axis = 1;  // 2 secondary
    int32_t labelFlag = 0;
    // Null means no error limits are requested. add() copies the target, so the pointer has to
    // stay valid only until that call returns.
    const zor::LimitsSpec* limits = nullptr;
};

// A read-back summary output: column names and rows (numbers, or text for character columns).
struct Output {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // A column without a format has an empty string here, so a lookup by column name with at()
    // still succeeds.
    std::map<std::string, std::string> formats;  // "NAMEw.d"
    std::map<std::string, std::string> labels;
};

// Runs the summary without parsing any statements: a test opens a table, sets fields of st_,
// registers statistics with add(), calls run() and reads the outputs back as text. Everything a
// test sets must be in place before run(), because run() prepares the panels and computes the
// summary in one go.
class PanelSummary : public ::testing::Test {
protected:
    // The directory name joins process id and test name, so tests running in parallel do not share
    // files. A parameterised test's name contains a slash, which adds a directory level;
    // create_directories makes both levels.
    void SetUp() override {
        outDir_ = std::filesystem::temp_directory_path() /
                  ("qvpanel_stats_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(outDir_);
        minihost::beginProgramRun(outDir_, minihost::RunOptions{});
        minihost::beginStep(1, "QVPANEL");
        minihost::objects::beginStep();
        minihost::stats::registerStatsClasses();
        minihost::output::registerOutputClasses();
        v_global_gcb_anchor = minihost::controlBlock();
        // Zeroing gives the default for every field a test does not set: no category, group or
        // weight variable, no order, null handles. It also clears what an earlier pass left when a
        // test calls SetUp() again.
        std::memset(&st_, 0, sizeof st_);
        // Level 1 is the percent of the whole graph, and also the level that the fallback test
        // expects after a level that cannot apply.
        st_.pctLevel = 1;
        root_ = zor::xobgscm();
        manager_ = zor::createOutputManager(root_, &savedState_);
        st_.outputManager = manager_;
        // The first six are parallel lists with one entry per statistic, filled by add().
        // classVars takes the panel variables and cellsPerGraph one entry per BY group.
        for (KxObject** list : {&st_.catResponseVars, &st_.catStatCodes, &st_.catPlotKinds, &st_.catResponseAxis,
                                &st_.catLabelFlags, &st_.catLimits, &st_.classVars, &st_.cellsPerGraph})
            *list = kx::createList(root_);
        outputs_ = kx::createList(root_);
        // Each pair starts in the state that rangeUnseen() recognises, so a test can tell an axis
        // that no statistic touched from one with real bounds.
        zor::startRange(ranges_.xMin, ranges_.xMax);
        zor::startRange(ranges_.yMin, ranges_.yMax);
        zor::startRange(ranges_.x2Min, ranges_.x2Max);
        zor::startRange(ranges_.y2Min, ranges_.y2Max);
    }
    // Undoes SetUp() from the inside out: objects, data sets, step, then program run. The
    // directory goes last, once the run that may write to it has ended, and the error code keeps a
    // failed removal from throwing out of the teardown.
    void TearDown() override {
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        data::closeStepDataSets();
        minihost::endStep();
        minihost::endProgramRun();
        v_global_gcb_anchor = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(outDir_, ec);
    }

    void open(std::vector<data::Column> columns) {
        auto t = std::make_shared<data::Table>();
        // The first column decides the row count. Character values lie in one flat buffer of
        // fixed-length cells, so 8 bytes at length 2 are 4 rows. Columns of other sizes are not
        // checked.
        t->rows = columns.empty() ? 0 : (columns[0].type == data::VarType::Numeric
                                             ? columns[0].numbers.size()
                                             : columns[0].chars.size() / static_cast<size_t>(columns[0].length));
        // The move comes after the row count, which still reads the columns.
        t->columns = std::move(columns);
        st_.inputDataSet = data::openTable(t, "WORK.T");
    }
    void panelBy(std::vector<int32_t> variables) {
        for (int32_t v : variables) kx::listAddInt(st_.classVars, v);
    }
    // Appends one entry to each of the six statistic lists. Entry k of every list describes
    // statistic k, and k is also the number in its column name: the second statistic, a mean of
    // Weight, becomes _Mean2_Weight_. Skipping a list would shift all later entries against each
    // other.
    void add(const Statistic& s) {
        kx::listAddInt(st_.catResponseVars, s.response);
        kx::listAddInt(st_.catStatCodes, s.code);
        kx::listAddInt(st_.catPlotKinds, s.kind);
        kx::listAddInt(st_.catResponseAxis, s.axis);
        kx::listAddInt(st_.catLabelFlags, s.labelFlag);
        zor::LimitsSpec* request = nullptr;
        if (s.limits != nullptr) {
            // The list stores the address of this copy. A deque leaves existing elements in place
            // on push_back; a vector could move them and leave earlier list entries dangling.
            limits_.push_back(*s.limits);
            request = &limits_.back();
        }
        // A statistic without limits still adds a cell, with a null pointer, to keep this list as
        // long as the others.
        MethodArg cell = zor::argData(0, request);
        kx::listAdd(st_.catLimits, cell);
    }

    // The panels as the driver prepares them (the class variables made the BY variables, or the
    // data split per BY group), then the summary.
    int32_t run(std::vector<int32_t> byVariables = {}) {
        // With BY variables the data are split per BY group, and the data object with its bound
        // columns must exist first. Without them the panel setup works on the input data set
        // directly. Both paths use the class variables that panelBy() has stored by then.
        if (!byVariables.empty()) {
            zor::xbydef(st_.inputDataSet, static_cast<int32_t>(byVariables.size()), byVariables.data());
            st_.dataObject = zor::createNamedDataObject(manager_, 860, 64);
            int32_t n = 0;
            zor::xvallvr(st_.inputDataSet, &n);
            // Variables are numbered from 1 to n. Each one is declared as a column before the
            // column list is ended and bound to the data set.
            for (int32_t v = 1; v <= n; ++v) {
                zor::VariableInfo* info = nullptr;
                zor::xvname(st_.inputDataSet, v, &info);
                MethodArg column[] = {zor::argAddress(zor::A_variableInfo, info)};
                zor::kxCall(st_.dataObject, zor::M_addColumn, column);
            }
            zor::kxCall(st_.dataObject, zor::M_endColumns);
            st_.varGetHandle = zor::setupDataIDColumns(st_.inputDataSet, st_.dataObject, &st_, zor::kBindInputVariables);
            qvpanel::byDataSplit(manager_, &st_);
        } else {
            qvpanel::setupPanelVars(st_.inputDataSet, &st_);
        }
        int32_t count = 0;
        // Without a BY statement the count is the number of panels. The BY tests expect 1 here and
        // find the panels of each group in cellsPerGraph instead.
        qvpanel::computeSummary(manager_, nullptr, &st_, &ranges_, outputs_, &count);
        return count;
    }

    // Collects one handle per panel in panel order. List positions start at 1, the returned vector
    // at 0, so panel k is at(k - 1). An empty panel's entry is null and must not be passed to
    // read().
    std::vector<zor::TextHandle> paths() {
        std::vector<zor::TextHandle> result;
        const int32_t n = kx::elementCount(outputs_);
        for (int32_t k = 1; k <= n; ++k) result.push_back(zor::cellHandle(kx::listGet(outputs_, k, zor::argHandleOut(0))));
        return result;
    }

    // Opens an output through the manager and turns every value into text, so that a test can
    // compare whole tables at once. Missing numbers become a period and character values lose
    // their padding.
    Output read(zor::TextHandle path) {
        Output out;
        MethodArg openCells[] = {zor::argHandle(zor::A_outputPath, path), zor::argAddressOut(zor::A_dataSet),
                                 zor::argInt(zor::A_openOption, 1)};
        zor::kxCall(manager_, zor::M_open, openCells);
        // The manager hands back only an opaque data set address; this lookup finds the minihost
        // object behind it, which gives access to columns and rows.
        auto* ds = data::findOpen(static_cast<zor::DataSet*>(zor::cellAddress(openCells[1])));
        // An output that cannot be found yields empty columns and rows, so the caller's comparison
        // fails rather than this helper crashing.
        if (ds == nullptr) return out;
        for (int32_t v = 1; v <= ds->variableCount(); ++v) {
            out.columns.push_back(ds->columnInfo(v).name);
            const data::Column& c = ds->columnInfo(v);
            out.formats[c.name] = c.format.empty() ? std::string()
                                                   : c.format.name + std::to_string(c.format.width) + "." +
                                                         std::to_string(c.format.decimals);
            out.labels[c.name] = c.label;
        }
        ds->rewind();
        while (ds->next()) {
            std::vector<std::string> row;
            for (int32_t v = 1; v <= ds->variableCount(); ++v) {
                if (ds->columnInfo(v).type == data::VarType::Numeric) {
                    const double x = ds->number(v);
                    row.push_back(data::isMissing(x) ? "." : number(x));
                } else {
                    // Character cells are padded with blanks to the variable's length, so "A" in a
                    // two-byte column would otherwise read as "A ".
                    std::string t(ds->text(v));
                    while (!t.empty() && t.back() == ' ') t.pop_back();
                    row.push_back(t);
                }
            }
            out.rows.push_back(row);
        }
        MethodArg closeCells[] = {zor::argData(zor::A_dataSet, static_cast<zor::DataSet*>(ds))};
        zor::kxCall(manager_, zor::M_close, closeCells);
        return out;
    }
    // Six significant digits, which hides rounding noise in the expected rows: 10 - sqrt(2) reads
    // as 8.58579 and a whole number as 15, without decimals.
    static std::string number(double x) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", x);
        return buffer;
    }
    static int logged(int set, int number) {
        int n = 0;
        for (const auto& m : minihost::messages())
            if (m.set == set && m.number == number) ++n;
        return n;
    }

    std::filesystem::path outDir_;
    zor::ProcedureState st_{};
    zor::AxisRanges ranges_{};
    KxObject* root_ = nullptr;
    KxObject* manager_ = nullptr;
    KxObject* outputs_ = nullptr;
    int32_t savedState_ = 0;
    // Owns the limit requests whose addresses are stored in catLimits, so it has to outlive run().
    std::deque<zor::LimitsSpec> limits_;
};

using Rows = std::vector<std::vector<std::string>>;

// ---- columns ----

TEST_F(PanelSummary, NamesTheStatisticColumnsByWordNumberAndResponse) {
    // 1 Cat ($1), 2 Weight (labelled), 3 Height.
    open({character("Cat", 1, {"A", "A", "B"}), numeric("Weight", {10, 20, 30}, "Body weight"),
          numeric("Height", {1, 2, 3})});
    st_.catVarNum = 1;
    // A count has no response, so its column is plain _FREQUENCY_. It still takes position 1,
    // which is why the mean after it is number 2.
    add({0, 3});
    add({2, 2, 1, 1, 1});
    EXPECT_EQ(run(), 1);
    const Output out = read(paths().at(0));
    EXPECT_EQ(out.columns, (std::vector<std::string>{"Cat", "_FREQUENCY_", "_Mean2_Weight_"}));
    EXPECT_EQ(out.rows, (Rows{{"A", "2", "15"}, {"B", "1", "30"}}));
    EXPECT_EQ(out.labels.at("_Mean2_Weight_"), "Body weight (Mean)");
    EXPECT_EQ(out.labels.at("_FREQUENCY_"), "Frequency");
}

TEST_F(PanelSummary, CountsAndPercentsWithoutResponseShareTheFrequency) {
    open({character("Cat", 1, {"A", "A", "B", "B"})});
    st_.catVarNum = 1;
    add({0, 3});
    add({0, 4});
    EXPECT_EQ(run(), 1);
    const Output out = read(paths().at(0));
    // The percent column comes before the frequency although the count was registered first.
    // Percents are stored as fractions, 2 of 4 rows being 0.5, and scaling to 100 is left to the
    // format.
    EXPECT_EQ(out.columns, (std::vector<std::string>{"Cat", "_PERCENT_", "_FREQUENCY_"}));
    EXPECT_EQ(out.rows, (Rows{{"A", "0.5", "2"}, {"B", "0.5", "2"}}));
    // Shares of a half: one decimal, in a field of 7.
    EXPECT_EQ(st_.pctDecimals, 1);
}

TEST_F(PanelSummary, CutsLongResponseNamesToFitTheWord) {
    const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    // The prefix _Frequency1_ takes 12 characters, 18 of the 32 in the response name are kept, and
    // the closing underscore brings the result to 31.
    EXPECT_EQ(zor::summaryColumnName(3, 1, name32), "_Frequency1_ABCDEFGHIJKLMNOPQR_");
    EXPECT_EQ(zor::summaryColumnName(2, 2, "Weight"), "_Mean2_Weight_");
    // Code 14 gives the same word as code 4; the two differ only in whether the statistic counts
    // for the response axis.
    EXPECT_EQ(zor::summaryColumnName(14, 3, "Amount"), "_Percent3_Amount_");
}

// ---- percent levels ----

TEST_F(PanelSummary, GroupLevelPercentsAddUpPerCategory) {
    // Category A has groups of 30 and 10, B one of 60: A shows 0.75 and 0.25, B 1.
    open({character("Cat", 1, {"A", "A", "B"}), character("G", 2, {"g1", "g2", "g1"}), numeric("Y", {30, 10, 60})});
    st_.catVarNum = 1;
    st_.groupVarNum = 2;
    st_.groupDisplay = 2;
    // Level 4 divides by the total of the category, 40 for A and 60 for B. The whole graph's total
    // of 100 would give 0.3, 0.1 and 0.6 instead.
    st_.pctLevel = 4;
    add({3, 4});
    EXPECT_EQ(run(), 1);
    const Output out = read(paths().at(0));
    EXPECT_EQ(out.columns, (std::vector<std::string>{"Cat", "G", "_GROUP_PLACE_", "_Percent1_Y_"}));
    EXPECT_EQ(out.rows, (Rows{{"A", "g1", "1", "0.75"}, {"A", "g2", "2", "0.25"}, {"B", "g1", "1", "1"}}));
}

TEST_F(PanelSummary, PercentDecimalsFollowEachDenominatorsOwnShares) {
    // Two categories of twenty groups: every share is 0.05 of its own category, so the percent
    // format takes two decimals (a share measured against another category's values would not).
    std::vector<std::string> cats, groups;
    std::vector<double> values;
    for (int c = 0; c < 2; ++c)
        for (int g = 0; g < 20; ++g) {
            cats.push_back(c == 0 ? "A" : "B");
            // Starting at 10 keeps every name at three characters, the declared length of the
            // column.
            groups.push_back("g" + std::to_string(g + 10));
            // 1 of 20 and 100 of 2000 are both 0.05. Measured against the other category, 1 of
            // 2000 would be 0.0005 and need more decimals.
            values.push_back(c == 0 ? 1 : 100);
        }
    open({character("Cat", 1, cats), character("G", 3, groups), numeric("Y", values)});
    st_.catVarNum = 1;
    st_.groupVarNum = 2;
    st_.groupDisplay = 2;
    st_.pctLevel = 4;
    add({3, 4});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(st_.pctDecimals, 2);
    EXPECT_EQ(read(paths().at(0)).formats.at("_Percent1_Y_"), "PERCENTN8.2");
}

TEST_F(PanelSummary, CellLevelPercentsUseEachPanelsDenominator) {
    // Panels P=1 and P=2; negative sums count by their size: -20 and 20 give -0.5 and 0.5.
    open({numeric("P", {1, 1, 2, 2}), character("Cat", 1, {"A", "B", "A", "B"}), numeric("Y", {-20, 20, 1, 3})});
    panelBy({1});
    st_.catVarNum = 2;
    // Level 3 divides by the panel's sum of absolute values: 20 + 20 = 40 for P=1 and 1 + 3 = 4
    // for P=2. A signed sum would be zero in the first panel.
    st_.pctLevel = 3;
    add({3, 4});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(read(paths().at(0)).rows, (Rows{{"1", "A", "-0.5"}, {"1", "B", "0.5"}}));
    EXPECT_EQ(read(paths().at(1)).rows, (Rows{{"2", "A", "0.25"}, {"2", "B", "0.75"}}));
}

TEST_F(PanelSummary, LevelsThatCannotApplyFallBackToTheGraph) {
    // PCTLEVEL=BY without a BY statement (860/82) and PCTLEVEL=GROUP without a group variable
    // (860/83) give the percents of the whole graph.
    for (const auto& [level, message] : {std::pair{2, 82}, std::pair{4, 83}}) {
        SCOPED_TRACE(level);
        // The framework sets the fixture up once per test, so each pass closes the current run and
        // opens a fresh one. The first TearDown() matches the framework's SetUp(), and the last
        // SetUp() is matched by the framework's TearDown().
        TearDown();
        SetUp();
        open({character("Cat", 1, {"A", "B"}), numeric("Y", {1, 3})});
        st_.catVarNum = 1;
        st_.pctLevel = level;
        add({2, 4});
        EXPECT_EQ(run(), 1);
        // The fallback is written back to the state, so code that reads the level after the
        // summary sees the one really used.
        EXPECT_EQ(st_.pctLevel, 1);
        EXPECT_EQ(logged(860, message), 1);
        EXPECT_EQ(read(paths().at(0)).rows, (Rows{{"A", "0.25"}, {"B", "0.75"}}));
    }
}

TEST_F(PanelSummary, EmptyPanelsKeepTheirPlaceAndTheirDenominator) {
    // The second panel's only category value is missing: its table is empty, it still counts,
    // the output list holds a null entry for it, and the third panel takes the third denominator.
    open({numeric("P", {1, 1, 2, 3, 3}), numeric("Cat", {1, 2, M, 1, 2}), numeric("Y", {1, 3, 5, 2, 2})});
    panelBy({1});
    st_.catVarNum = 2;
    st_.pctLevel = 3;
    add({3, 4});
    EXPECT_EQ(run(), 3);
    const std::vector<zor::TextHandle> outputs = paths();
    ASSERT_EQ(outputs.size(), 3u);
    // The null entry keeps list position and panel number equal. Anything that walks this list
    // must test for it before opening an output.
    EXPECT_EQ(outputs[1], nullptr);
    EXPECT_EQ(read(outputs[0]).rows, (Rows{{"1", "1", "0.25"}, {"1", "2", "0.75"}}));
    EXPECT_EQ(read(outputs[2]).rows, (Rows{{"3", "1", "0.5"}, {"3", "2", "0.5"}}));
}

TEST_F(PanelSummary, MedianThroughThePercentileSet) {
    open({character("Cat", 1, {"A", "A", "A", "B"}), numeric("Y", {1, 5, 2, 7})});
    st_.catVarNum = 1;
    // Median and sum of one response end up in the same row, with columns in the order of
    // registration. For A the sorted values 1, 2, 5 give the median 2 and the sum 8.
    add({2, 5, 2});
    add({2, 1, 2});
    EXPECT_EQ(run(), 1);
    const Output out = read(paths().at(0));
    EXPECT_EQ(out.columns, (std::vector<std::string>{"Cat", "_Median1_Y_", "_Sum2_Y_"}));
    EXPECT_EQ(out.rows, (Rows{{"A", "2", "8"}, {"B", "7", "7"}}));
}

TEST_F(PanelSummary, OneAlphaPerStepAndWeightNotes) {
    // Two confidence-limit requests with different alphas: the first stays (860/51). WEIGHT=
    // with two statistics: 860/58, and the weight applies.
    open({character("Cat", 1, {"A", "A"}), numeric("Y", {9, 11}), numeric("W", {1, 3})});
    st_.catVarNum = 1;
    st_.weightVarNum = 3;
    // The first four values are the side, the statistic, the multiple of the error and alpha; the
    // rest stay zero.
    const zor::LimitsSpec first{zor::kLimitsBoth, zor::kLimitStatClm, 1.0, 0.05, 0, 0, 0, 0, 0, 0};
    const zor::LimitsSpec second{zor::kLimitsUpper, zor::kLimitStatClm, 1.0, 0.1, 0, 0, 0, 0, 0, 0};
    add({2, 2, 2, 1, 0, &first});
    add({2, 2, 2, 1, 0, &second});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(logged(860, 51), 1);
    EXPECT_EQ(logged(860, 58), 1);
    const Output out = read(paths().at(0));
    // Limit columns follow their own statistic and share its number. The second request asks for
    // the upper side only, so there is no _ERRORLOWER2_.
    EXPECT_EQ(out.columns, (std::vector<std::string>{"Cat", "_Mean1_Y_", "_ERRORUPPER1_", "_ERRORLOWER1_", "_Mean2_Y_",
                                                     "_ERRORUPPER2_"}));
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0][1], "10.5");  // (9 + 33) / 4
}

TEST_F(PanelSummary, DistinctCategoryValuesInFirstSeenOrder) {
    open({character("Cat", 2, {"b", "a", "b", "c"}), numeric("Y", {1, 2, 3, 4})});
    st_.catVarNum = 1;
    st_.catOrder = 2;
    add({2, 1});
    EXPECT_EQ(run(), 1);
    std::vector<std::string> values;
    for (int32_t k = 1; k <= kx::elementCount(st_.catValuesChar); ++k) {
        // A text cell carries an address and a length, so the string is built from both. The
        // padding to the variable's length of 2 stays in the value.
        const MethodArg cell = kx::listGet(st_.catValuesChar, k, MethodArg{});
        values.push_back(std::string(static_cast<const char*>(cell.pointer), static_cast<size_t>(cell.count)));
    }
    // Each value is expected once and in ascending order, although the data start with b and
    // repeat it.
    EXPECT_EQ(values, (std::vector<std::string>{"a ", "b ", "c "}));
}

// ---- error limits and response ranges ----

struct LimitCase {
    // Becomes part of the test's name, so it must be unique among the cases and use only letters,
    // digits and underscores.
    const char* name;
    std::vector<double> values;  // one category
    zor::LimitsSpec request;
    std::vector<std::string> columns;
    Rows rows;
    // Covers the mean together with the limits that are present, so an upper limit alone leaves
    // the mean as the lower bound.
    double low, high;  // the response range
};

class PanelLimits : public PanelSummary, public testing::WithParamInterface<LimitCase> {};

TEST_P(PanelLimits, FillTheirColumnsAndWidenTheRange) {
    const LimitCase& c = GetParam();
    // Every observation falls into the single category A, so each case yields exactly one row.
    open({character("Cat", 1, std::vector<std::string>(c.values.size(), "A")), numeric("Y", c.values)});
    st_.catVarNum = 1;
    add({2, 2, 2, 1, 0, &c.request});
    EXPECT_EQ(run(), 1);
    const Output out = read(paths().at(0));
    EXPECT_EQ(out.columns, c.columns);
    EXPECT_EQ(out.rows, c.rows);
    // The rows are compared as rounded text, but the range holds full doubles computed from roots
    // and quantiles, hence the tolerance.
    EXPECT_NEAR(ranges_.yMin, c.low, 1e-9);
    EXPECT_NEAR(ranges_.yMax, c.high, 1e-9);
}

// Must stand before the case table: objects at namespace scope in one file are initialised in
// order of definition, and the cases copy this vector.
const std::vector<std::string> kBothLimits = {"Cat", "_Mean1_Y_", "_ERRORUPPER1_", "_ERRORLOWER1_"};
const LimitCase kLimitCases[] = {
    // 9 and 11: mean 10, standard error 1; NUMSTD=2 gives 12 and 8.
    {"StandardErrorTwice", {9, 11}, {zor::kLimitsBoth, zor::kLimitStatStdErr, 2.0, 0, 0, 0, 0, 0, 0, 0}, kBothLimits,
     Rows{{"A", "10", "12", "8"}}, 8, 12},
    {"UpperOnlyHasOneColumn", {9, 11}, {zor::kLimitsUpper, zor::kLimitStatStdErr, 1.0, 0, 0, 0, 0, 0, 0, 0},
     {"Cat", "_Mean1_Y_", "_ERRORUPPER1_"}, Rows{{"A", "10", "11"}}, 10, 11},
    {"LowerOnlyHasOneColumn", {9, 11}, {zor::kLimitsLower, zor::kLimitStatStdDev, 1.0, 0, 0, 0, 0, 0, 0, 0},
     {"Cat", "_Mean1_Y_", "_ERRORLOWER1_"}, Rows{{"A", "10", "8.58579"}}, 10 - std::sqrt(2.0), 10},
    // Two-sided confidence limits: t(0.975; 1) = 12.7062 standard errors either side.
    {"ConfidenceLimitsOfTheMean", {9, 11}, {zor::kLimitsBoth, zor::kLimitStatClm, 1.0, 0, 0, 0, 0, 0, 0, 0},
     kBothLimits, Rows{{"A", "10", "22.7062", "-2.7062"}}, 10 - 12.706204736174698, 10 + 12.706204736174698},
    // One observation has no standard error: both limits missing, the range is the mean's.
    {"MissingStandardError", {10}, {zor::kLimitsBoth, zor::kLimitStatStdErr, 1.0, 0, 0, 0, 0, 0, 0, 0}, kBothLimits,
     Rows{{"A", "10", ".", "."}}, 10, 10},
};

// Uses the case name as the suffix in place of a running number, so a failure report shows which
// kind of limit broke.
INSTANTIATE_TEST_SUITE_P(Statistics, PanelLimits, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST_F(PanelSummary, LimitsAreRefusedOnStackedBars) {
    open({character("Cat", 1, {"A", "A"}), character("G", 1, {"x", "y"}), numeric("Y", {9, 11})});
    st_.catVarNum = 1;
    st_.groupVarNum = 2;
    const zor::LimitsSpec request{zor::kLimitsBoth, zor::kLimitStatStdErr, 1.0, 0, 0, 0, 0, 0, 0, 0};
    // A bar with a group variable and the group display left at 0 is stacked. The request is
    // dropped with message 860/26, while the mean itself is still computed.
    add({3, 2, 1, 1, 0, &request});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(logged(860, 26), 1);
    EXPECT_EQ(read(paths().at(0)).columns, (std::vector<std::string>{"Cat", "G", "_GROUP_PLACE_", "_Mean1_Y_"}));
}

TEST_F(PanelSummary, StackedBarsWidenTheRangeBySumsPerCategory) {
    // A: 3, 4 and -2 stack to -2..7; B starts with -5 and does not carry A's 7 into its sum.
    open({character("Cat", 1, {"A", "A", "A", "B", "B"}), character("G", 1, {"x", "y", "z", "x", "y"}),
          numeric("Y", {3, 4, -2, -5, 1})});
    st_.catVarNum = 1;
    st_.groupVarNum = 2;
    add({3, 1});
    EXPECT_EQ(run(), 1);
    // Positive and negative values stack separately, and both sums restart at each category.
    // Carrying A's sums into B would give -7 and 8 here.
    EXPECT_EQ(ranges_.yMin, -5);
    EXPECT_EQ(ranges_.yMax, 7);
}

TEST_F(PanelSummary, ColourAndAxisTableStatisticsLeaveTheRangesAlone) {
    open({character("Cat", 1, {"A", "B"}), numeric("Y", {3, 40})});
    st_.catVarNum = 1;
    add({2, 1});
    // Code 11 is a sum kept off the response axis. It gets a column like any other statistic,
    // numbered by its position.
    add({2, 11});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(read(paths().at(0)).columns, (std::vector<std::string>{"Cat", "_Sum1_Y_", "_Sum2_Y_"}));
    EXPECT_EQ(ranges_.yMin, 3);
    EXPECT_EQ(ranges_.yMax, 40);
}

TEST_F(PanelSummary, SecondaryResponseAxisWidensTheY2Pair) {
    open({character("Cat", 1, {"A", "B"}), numeric("Y", {3, 40})});
    st_.catVarNum = 1;
    add({2, 1, 2, 2});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(ranges_.y2Min, 3);
    EXPECT_EQ(ranges_.y2Max, 40);
    // The primary pair must still be in its starting state, which shows that the values went to
    // the secondary axis only.
    EXPECT_TRUE(zor::rangeUnseen(ranges_.yMin, ranges_.yMax));
}

// ---- panels ----

TEST_F(PanelSummary, OneOutputPerPanelWithThePanelClassesFirst) {
    // Panels by P; the empty-free panels each carry P, the category and the group.
    open({numeric("P", {1, 1, 2}), character("Cat", 1, {"B", "A", "A"}), character("G", 1, {"x", "y", "x"}),
          numeric("Y", {1, 2, 3})});
    panelBy({1});
    st_.catVarNum = 2;
    st_.groupVarNum = 3;
    st_.groupDisplay = 2;
    add({4, 1});
    EXPECT_EQ(run(), 2);
    const Output first = read(paths().at(0));
    EXPECT_EQ(first.columns, (std::vector<std::string>{"P", "Cat", "G", "_GROUP_PLACE_", "_Sum1_Y_"}));
    // _GROUP_PLACE_ is the group's place among all group values, not within its category: y is 2
    // even though category A has no x in this panel. Rows come out by category, although B is
    // first in the data.
    EXPECT_EQ(first.rows, (Rows{{"1", "A", "y", "2", "2"}, {"1", "B", "x", "1", "1"}}));
    EXPECT_EQ(read(paths().at(1)).rows, (Rows{{"2", "A", "x", "3", "3"}}));
}

TEST_F(PanelSummary, ByGroupsCountTheirPanels) {
    // BY B with 4, 2 and 6 panels of P: cellsPerGraph 4, 2, 6; twelve outputs; count 1.
    std::vector<double> by, panel, y;
    std::vector<std::string> cat;
    const int panels[] = {4, 2, 6};
    for (int b = 0; b < 3; ++b)
        for (int p = 0; p < panels[b]; ++p) {
            by.push_back(b + 1);
            panel.push_back(p + 1);
            cat.push_back("A");
            // The sum of each panel equals its number less one, which identifies the panel in the
            // expected rows.
            y.push_back(p);
        }
    open({numeric("B", by), numeric("P", panel), character("Cat", 1, cat), numeric("Y", y)});
    panelBy({2});
    st_.catVarNum = 3;
    // Each BY group needs an entry in the list before the run; the zeros are replaced by the panel
    // counts.
    for (int b = 0; b < 3; ++b) kx::listAddInt(st_.cellsPerGraph, 0);
    add({4, 1});
    EXPECT_EQ(run({1}), 1);
    EXPECT_EQ(kx::listInt(st_.cellsPerGraph, 1), 4);
    EXPECT_EQ(kx::listInt(st_.cellsPerGraph, 2), 2);
    EXPECT_EQ(kx::listInt(st_.cellsPerGraph, 3), 6);
    EXPECT_EQ(paths().size(), 12u);
    // Index 5 skips the four panels of BY group 1 and the first panel of group 2. The BY variable
    // itself is not a column of the output; the leading 2 is P.
    EXPECT_EQ(read(paths().at(5)).rows, (Rows{{"2", "A", "1"}}));  // BY group 2, panel 2
}

TEST_F(PanelSummary, ByLevelPercentsPerByGroup) {
    open({numeric("B", {1, 1, 2, 2}), numeric("P", {1, 2, 1, 1}), character("Cat", 1, {"A", "A", "A", "B"}),
          numeric("Y", {1, 3, 2, 2})});
    panelBy({2});
    st_.catVarNum = 3;
    // Level 2 divides by the total of the BY group across its panels. Both groups total 4, so
    // panel 1 of the first group is 1/4 and panel 2 is 3/4, where a percent per panel would show 1
    // for each.
    st_.pctLevel = 2;
    for (int b = 0; b < 2; ++b) kx::listAddInt(st_.cellsPerGraph, 0);
    add({4, 4});
    EXPECT_EQ(run({1}), 1);
    ASSERT_EQ(paths().size(), 3u);
    EXPECT_EQ(read(paths().at(0)).rows, (Rows{{"1", "A", "0.25"}}));
    EXPECT_EQ(read(paths().at(1)).rows, (Rows{{"2", "A", "0.75"}}));
    EXPECT_EQ(read(paths().at(2)).rows, (Rows{{"1", "A", "0.5"}, {"1", "B", "0.5"}}));
    EXPECT_EQ(logged(860, 82), 0);
}

TEST_F(PanelSummary, CarriedVariablesComeOnceAsClassColumns) {
    open({numeric("P", {1, 1}), character("Cat", 1, {"A", "B"}), numeric("Y", {1, 2}), numeric("T", {5, 6})});
    panelBy({1});
    st_.catVarNum = 2;
    // SetUp() does not create this list, so it is null in tests that carry no variables.
    st_.tipVars = kx::createList(root_);
    kx::listAddInt(st_.tipVars, 1);
    kx::listAddInt(st_.tipVars, 4);
    add({3, 1});
    EXPECT_EQ(run(), 1);
    // P is already a panel class column, so its entry is set to 0 and it is not added a second
    // time. T keeps its entry and follows the statistics.
    EXPECT_EQ(kx::listInt(st_.tipVars, 1), 0);
    const Output out = read(paths().at(0));
    EXPECT_EQ(out.columns, (std::vector<std::string>{"P", "Cat", "_Sum1_Y_", "T"}));
    EXPECT_EQ(out.rows, (Rows{{"1", "A", "1", "5"}, {"1", "B", "2", "6"}}));
}

// ---- category sort values ----

TEST_F(PanelSummary, ResponseOrderSortsByTheCategoryStatisticThenTheStatistic) {
    // RESPDESC on the sum by category over both groups: B (9) before A (5).
    open({character("Cat", 1, {"A", "A", "B", "B"}), character("G", 1, {"x", "y", "x", "y"}),
          numeric("Y", {1, 4, 8, 1})});
    st_.catVarNum = 1;
    st_.groupVarNum = 2;
    st_.groupDisplay = 2;
    // Order 5 sorts descending by response; the tests with order 4 expect ascending rows.
    st_.catOrder = 5;
    st_.sortStatCode = 1;
    st_.sortStatVarName = zor::qmttxt("Y", 1);
    // The column is found by its generated name, so the number must match the position at which
    // add() registers the statistic. The second argument is the length of the text.
    st_.sortStatColumn = zor::qmttxt("_Sum1_Y_", 8);
    add({3, 1});
    EXPECT_EQ(run(), 1);
    const Output out = read(paths().at(0));
    EXPECT_EQ(out.columns, (std::vector<std::string>{"Cat", "G", "_GROUP_PLACE_", "_Sum1_Y_", "_CAT_SORT_"}));
    // _CAT_SORT_ repeats the category's sum on each of its rows, 8 + 1 = 9 for B and 4 + 1 = 5 for
    // A. Within a category the statistic sorts descending too, so y with 4 comes before x with 1
    // in A.
    EXPECT_EQ(out.rows, (Rows{{"B", "x", "1", "8", "9"}, {"B", "y", "2", "1", "9"}, {"A", "y", "2", "4", "5"}, {"A", "x", "1", "1", "5"}}));
}

TEST_F(PanelSummary, ResponseOrderWithoutItsColumnKeepsTheSummaryOutput) {
    // The sort finds no statistic column, so no sorted copy is made: the panel keeps its summary
    // output in the engine's order.
    open({character("Cat", 1, {"A", "B"}), numeric("Y", {5, 1})});
    st_.catVarNum = 1;
    st_.catOrder = 4;
    // Only one statistic is registered, so no column is numbered 9. An ascending sort would have
    // put B with 1 before A with 5.
    st_.sortStatColumn = zor::qmttxt("_Sum9_Y_", 8);
    add({2, 1});
    EXPECT_EQ(run(), 1);
    ASSERT_NE(paths().at(0), nullptr);
    EXPECT_EQ(read(paths().at(0)).rows, (Rows{{"A", "5"}, {"B", "1"}}));
}

TEST_F(PanelSummary, ResponseOrderWithoutGroupsSortsByTheStatistic) {
    open({character("Cat", 1, {"A", "B", "C"}), numeric("Y", {5, 1, 3})});
    st_.catVarNum = 1;
    st_.catOrder = 4;
    st_.sortStatColumn = zor::qmttxt("_Sum1_Y_", 8);
    add({2, 1});
    EXPECT_EQ(run(), 1);
    // Without groups there is one row per category, so the statistic itself is the sort key and no
    // _CAT_SORT_ column is added.
    EXPECT_EQ(read(paths().at(0)).rows, (Rows{{"B", "1"}, {"C", "3"}, {"A", "5"}}));
}

// ---- the axis-table entries of a category chart ----

TEST_F(PanelSummary, CategoryAxisTableEntryKeepsTheListsInStep) {
    // COLAXISTABLE of the category itself with STAT=MEAN: 860/111, the frequency column, and an
    // entry in every summarised list, the plot kinds included.
    open({character("Cat", 1, {"A", "B"}), numeric("Y", {1, 2})});
    st_.catVarNum = 1;
    st_.axisTableColCat = zor::qmttxt("Cat", 3);
    // The statement is handed to parseAxisTable() directly and run() is never called, so the test
    // itself creates the further objects placed in the state.
    st_.columnUsage = kx::create(root_, "collection", "associativearray");
    st_.columnVarNums = kx::createList(root_);
    st_.dataObject = zor::createNamedDataObject(manager_, 860, 64);
    add({2, 1});
    test_support::Statement table("COLAXISTABLE");
    table.var(qvpanel::cells::axistable::cell::VARIABLES, 1).num(qvpanel::cells::axistable::cell::STAT, 12);
    KxObject* stream = kx::create(root_, "qmt", "stream_memory");
    MethodArg openCells[] = {zor::argChar(0, 'O')};
    zor::kxCall(stream, zor::M_open, openCells);
    int32_t left = 0, right = 0;
    qvpanel::parseAxisTable(table.node(), &st_, stream, nullptr, 1, 0, &left, &right);
    EXPECT_EQ(logged(860, 111), 1);
    EXPECT_EQ(kx::elementCount(st_.catResponseVars), 2);
    // The requested 12, a mean off the response axis, has become 13, the matching frequency.
    EXPECT_EQ(kx::listInt(st_.catStatCodes, 2), 13);
    EXPECT_EQ(kx::elementCount(st_.catPlotKinds), 2);
    EXPECT_EQ(kx::listInt(st_.catPlotKinds, 2), zor::kCatPlotOther);
    // The new entry needs its cell here as well, even though no limits were asked for, or the
    // lists would differ in length.
    EXPECT_EQ(kx::elementCount(st_.catLimits), 2);
}

// ---- the engine's row order ----

TEST_F(PanelSummary, EngineRowsRunFirstClassSlowest) {
    open({numeric("P", {2, 1, 2, 1}), character("Cat", 1, {"A", "B", "B", "A"}), numeric("Y", {1, 2, 3, 4})});
    KxObject* engine = zor::kx::create(root_, "stat", "summary");
    MethodArg input[] = {zor::argAddress(zor::A_inputData, st_.inputDataSet)};
    zor::kxSetAttributes(engine, input);
    namespace s = zor::summary;
    const int32_t table = s::engineAddTable(engine);
    // The last argument is the byte offset of the value in a copied row: P at 0, Cat at 8, and the
    // statistic below at 16.
    s::engineAddClass(engine, table, 1, 3, 0, 0);
    s::engineAddClass(engine, table, 2, 3, 0, 8);
    const int32_t set = s::engineNewSet(engine, zor::M_addAnalysisSet);
    const int32_t id = s::engineAddVariable(engine, zor::M_addAnalysisVariable, set, 3);
    s::engineAddStatistic(engine, zor::M_addStatistic, set, 8, id, 16);
    s::engineSetToTable(engine, zor::M_addAnalysisSetToTable, table, set);
    zor::kxCall(engine, zor::M_run);
    // The data set has to enter its first group before the engine does, and this holds without a
    // BY statement too, when all rows form one group.
    ASSERT_NE(zor::xbynext(st_.inputDataSet, 0), 0);
    ASSERT_GE(zor::kxCall(engine, zor::M_nextGroup), 0);
    s::engineSelectTable(engine, table);
    double rowValue = 0;
    std::vector<std::string> order;
    // Two 8-byte slots for the classes and one for the statistic. Cat uses only the first byte of
    // its slot, which leaves the number after it at offset 16.
    char row[24];
    // A row step returns 0 while there is a row. The first step positions on the table's first row
    // and later ones advance, so an empty table never enters the loop.
    for (bool more = s::engineRowStep(engine, zor::M_firstRow, table, &rowValue) == 0; more;
         more = s::engineRowStep(engine, zor::M_nextRow, table, &rowValue) == 0) {
        s::engineCopyRow(engine, table, row);
        order.push_back(number(s::readDouble(row, 0)) + std::string(row + 8, 1) + number(s::readDouble(row, 16)));
    }
    // P changes slowest and each class ascends, although the data begin with P=2. Every pair of P
    // and Cat occurs once, so the last digit is that row's Y: 1A4 is P=1, Cat=A, Y=4.
    EXPECT_EQ(order, (std::vector<std::string>{"1A4", "1B2", "2A1", "2B3"}));
    zor::kx::release(engine);
}

}  // namespace
