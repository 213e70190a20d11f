// The summary engine driven exactly as the procedure modules drive it: objects made through the
// root factory, methods found by walking the class record's buckets, cells built by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "minihost/data/data_sets.h"
#include "tests/support/table_columns.h"
#include "minihost/objects/kx_layer.h"
#include "minihost/stats/statistics.h"
#include "minihost/stats/summary_engine.h"
#include "minihost/supervisor/host.h"
#include "zor/kx.h"
#include "zor/status.h"

namespace {

using zor::MethodArg;
namespace data = minihost::data;
namespace ms = minihost::stats;

// Tries the object's own class first and then each parent, so an override in a derived class is
// found before the inherited method. The cells go by reference, so whatever the method writes into
// them is there for the caller to read after the call.
int32_t wobmth(zor::KxObject* object, int32_t methodId, std::vector<MethodArg>& cells) {
    for (zor::KxClass* cls = object->kxClass; cls; cls = cls->parentClass) {
        // The mask picks the bucket from the low bits of the id. With a mask of 7, ids 3 and 11
        // both land in bucket 3, which is why the chain is followed and each entry's full id
        // compared.
        for (zor::KxMethodEntry* e = cls->methodBuckets[methodId & cls->bucketMask]; e; e = e->nextEntry) {
            if (e->methodId != methodId) continue;
            zor::KxMethodDescriptor* d = e->methodDescriptor;
            // The entry's own data and the descriptor's operation code go along with the cells, so
            // one function can serve several methods. An empty cell list is passed as a count of 0
            // and a null pointer.
            return d->methodFunction(object, e->entryData, d->operationCode, static_cast<int32_t>(cells.size()),
                                     cells.empty() ? nullptr : cells.data(), d);
        }
    }
    // Reached only when the whole parent chain holds no entry for the id; a method that was found
    // returns its own status instead.
    return zor::KX_METHOD_NOT_FOUND;
}
// Unlike wobmth this does no search: the class record holds the descriptor and its data directly,
// and only the object's own class is asked.
int32_t setAttributes(zor::KxObject* o, std::vector<MethodArg>& cells) {
    zor::KxClass* c = o->kxClass;
    return c->setAttributesMethod->methodFunction(o, c->setAttributesData, zor::KX_OP_SET_ATTRIBUTES,
                                                  static_cast<int32_t>(cells.size()), cells.data(), c->setAttributesMethod);
}

// Value initialisation zeroes the count, pointer and value that the caller doesn't set. Id 0 marks
// a positional cell, a nonzero id a named one; out() relies on that difference to count positions.
MethodArg cell(uint16_t id, uint8_t type) {
    MethodArg c{};
    c.id = id;
    c.type = type;
    return c;
}
// Also used as i32(0) or i32(-1) to reserve a cell that the method fills with its result.
MethodArg i32(int32_t v, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_INT32);
    c.value.i32 = v;
    return c;
}
MethodArg i64(int64_t v, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_INT64);
    c.value.i64 = v;
    return c;
}
// A flag carries its value in count, not in the value union, so it can't be built with i32 or i64.
MethodArg flag(int64_t v, uint16_t id) {
    MethodArg c = cell(id, zor::MA_FLAG);
    c.count = v;
    return c;
}
MethodArg dbl(double v, uint16_t id = 0) {
    MethodArg c = cell(id, zor::MA_DOUBLE);
    c.value.d = v;
    return c;
}
// Stores the pointer alone, so what it points to must outlive the call. The type can be changed to
// MA_BUFFER for memory that the engine fills.
MethodArg address(const void* p, uint16_t id = 0, uint8_t type = zor::MA_ADDRESS) {
    MethodArg c = cell(id, type);
    c.value.cp = p;
    return c;
}
// The length goes into count without the terminator. The cast only fits the pointer to the field's
// type; the callers pass string literals, which must not be written to.
MethodArg text(const char* s, uint16_t id) {
    MethodArg c = cell(id, zor::MA_TEXT);
    c.count = static_cast<int64_t>(std::strlen(s));
    c.pointer = const_cast<char*>(s);
    return c;
}

using test_support::character;
using test_support::numeric;

const double M = data::missingValue();

// Variables: 1 grp, 2 region ($8), 3 prod, 4 sales, 5 w, 6 f.
std::shared_ptr<data::Table> sampleTable() {
    // Variable numbers in the calls are positions in this column list, starting at 1. The rows are
    // already in order of grp, five rows of 1 and two of 2, so grp can serve as a BY variable.
    // sales is missing in row 4 and prod in row 7, and the expected counts below depend on both.
    auto t = std::make_shared<data::Table>();
    t->columns.push_back(numeric("grp", {1, 1, 1, 1, 1, 2, 2}));
    t->columns.push_back(character("region", 8, {"East", "West", "East", "West", "East", "North", "East"}));
    t->columns.push_back(numeric("prod", {2, 10, 10, 10, 2, 10, M}));
    t->columns.push_back(numeric("sales", {10, 20, 30, M, 50, 5, 7}));
    t->columns.push_back(numeric("w", {1, 2, 1, 1, 1, 1, 1}));
    t->columns.push_back(numeric("f", {1, 1, 2, 1, 1, 1, 1}));
    t->rows = 7;
    return t;
}

// Each test gets its own run, step, open data set and engine. A test that replaces ds_ must call
// make() again, because an engine is given its input data set when it is made.
class EngineTest : public ::testing::Test {
protected:
    // The order matters: the run comes before the step, the step before its objects, and the
    // classes are registered before make() asks the root factory for one by name.
    void SetUp() override {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's directory.
        outDir_ = std::filesystem::temp_directory_path() /
                  ("stats_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(outDir_);
        minihost::beginProgramRun(outDir_, minihost::RunOptions{});
        minihost::beginStep(1, "TEST");
        minihost::objects::beginStep();
        ms::registerStatsClasses();
        ds_ = data::openTable(sampleTable(), "WORK.SAMPLE");
        engine_ = make();
    }
    void TearDown() override {
        // The object step is ended only if it is still open; the rest is closed in the reverse
        // order of SetUp, data sets before the step and the step before the run.
        if (minihost::objects::stepOpen()) minihost::objects::endStep();
        data::closeStepDataSets();
        minihost::endStep();
        minihost::endProgramRun();
        // With an error code remove_all reports a failure there instead of throwing, so a leftover
        // directory can't fail the test.
        std::error_code ec;
        std::filesystem::remove_all(outDir_, ec);
    }

    // Creates an engine over the current ds_. Package and class name are inputs; the third cell is
    // the output, in which the factory leaves the new object's pointer.
    zor::KxObject* make() {
        std::vector<MethodArg> cells{text("stat", zor::A_packageName), text("summary", zor::A_className),
                                     cell(zor::A_createdObject, zor::MA_OBJECT)};
        EXPECT_EQ(wobmth(minihost::objects::stepRoot(), zor::M_create, cells), 0);
        auto* e = static_cast<zor::KxObject*>(cells[2].value.p);
        // The cast to the interface type has to happen before the pointer becomes a void pointer.
        // After that the compiler can no longer adjust the address for the base class, and the
        // receiver would read it as it stands.
        std::vector<MethodArg> attrs{address(static_cast<zor::DataSet*>(ds_), zor::A_inputData)};
        EXPECT_EQ(setAttributes(e, attrs), 0);
        return e;
    }

    // A table of a BY variable b, a class c and an analysis variable sales, opened with BY b,
    // and a fresh engine over it.
    void openGroups(std::vector<double> by, std::vector<double> cls, std::vector<double> sales, const char* name) {
        auto t = std::make_shared<data::Table>();
        // The size is read before the next line moves the vector away; after the move it could no
        // longer be relied on.
        t->rows = by.size();
        t->columns.push_back(numeric("b", std::move(by)));
        t->columns.push_back(numeric("c", std::move(cls)));
        t->columns.push_back(numeric("sales", std::move(sales)));
        ds_ = data::openTable(t, name);
        // Column 1, b, becomes the BY variable. The callers pass its values in ascending order, so
        // the rows of a group stand together.
        ds_->defineBy({1}, false, true);
        engine_ = make();
    }

    // Takes the cells by value, so outputs are lost and only the status comes back. Use out()
    // where a method returns an id.
    int32_t call(int32_t method, std::vector<MethodArg> cells) { return wobmth(engine_, method, cells); }
    // Checks the status and returns the int32 of the positional cell at the given index, counted
    // from 0. Named cells are skipped: in addClass the cells are variable, id, level order and
    // flag, and position 1 is the id.
    int32_t out(int32_t method, std::vector<MethodArg> cells, int position) {
        EXPECT_EQ(wobmth(engine_, method, cells), 0) << method;
        int k = 0;
        for (MethodArg& c : cells)
            if (c.id == 0 && k++ == position) return c.value.i32;
        // Reached only if there are fewer positional cells than the position asks for.
        return -1;
    }
    int32_t addTable() { return out(zor::M_addTable, {i32(0)}, 0); }
    // Defines a class variable, places its value at a byte offset of the output row and attaches
    // it to the table. Order 1 is by first appearance, 2 by formatted value and 3 by value;
    // missingFlag 1 keeps missing values as a level of their own. Classes added earlier vary more
    // slowly in the output rows.
    int32_t addClass(int32_t table, int64_t variable, int order, int missingFlag, int offset) {
        const int32_t id = out(zor::M_addClassVariable, {i64(variable), i32(0), i64(order, zor::A_levelOrder),
                                                         flag(missingFlag, zor::A_classFlag)}, 1);
        EXPECT_EQ(call(zor::M_setClassOffset, {i32(id), i64(offset)}), 0);
        EXPECT_EQ(call(zor::M_addClassToTable, {i32(table), i32(id)}), 0);
        return id;
    }
    int32_t addSet() { return out(zor::M_addAnalysisSet, {i32(0)}, 0); }
    // Returns the variable's id within the engine, which addStatistic needs, not its column
    // number. Variable 0 stands for no column: its N counts observations, including those whose
    // sales value is missing.
    int32_t addVariable(int32_t set, int64_t variable) { return out(zor::M_addAnalysisVariable, {i32(set), i64(variable), i32(0)}, 2); }
    // The statistic is written as an 8-byte double at this offset, so the offsets of a table must
    // lie 8 bytes apart and inside the length given to readGroup.
    void addStatistic(int32_t set, int code, int32_t id, int offset) {
        EXPECT_EQ(call(zor::M_addStatistic, {i32(set), i32(code), i32(id), i64(offset)}), 0);
    }
    void run() { EXPECT_EQ(call(zor::M_run, {}), 0); }

    // One group's rows of a table as row buffers of `length` bytes (filled with 0x5A first).
    struct Row {
        // The copied row and the row value that the engine reported for it. The row value is the
        // number of observations in the cell, counting frequencies and also rows whose analysis
        // value is missing.
        std::vector<char> bytes;
        double rowValue;
        double number(int offset) const {
            double v;
            // Copying the bytes out avoids reading a double through a char pointer, which would
            // break the aliasing rules and might be misaligned.
            std::memcpy(&v, bytes.data() + offset, 8);
            return v;
        }
        std::string text(int offset, int length) const { return std::string(bytes.data() + offset, static_cast<std::size_t>(length)); }
    };
    // Reads the rows of one table in the current group: select the table, ask for the first row,
    // copy and advance until the end, then end the group. It must follow a successful nextGroup,
    // and length must cover the last slot.
    std::vector<Row> readGroup(int32_t table, int length) {
        std::vector<Row> rows;
        EXPECT_EQ(call(zor::M_selectTable, {i32(table)}), 0);
        double rowValue = -1;
        // The second cell starts at -1 so that a method which leaves it alone can't be taken for
        // success. The engine writes 0 there if a row exists, and puts the row value through the
        // address.
        std::vector<MethodArg> first{i32(table), i32(-1), address(&rowValue, zor::A_rowValue)};
        EXPECT_EQ(wobmth(engine_, zor::M_firstRow, first), 0);
        if (first[1].value.i32 == 0) {
            while (true) {
                // The pattern shows which bytes the engine left alone. rowValue is stored here
                // because the nextRow call further down overwrites it for the following row.
                Row r{std::vector<char>(static_cast<std::size_t>(length), 0x5A), rowValue};
                std::vector<MethodArg> copy{i32(table), address(r.bytes.data(), 0, zor::MA_BUFFER)};
                EXPECT_EQ(wobmth(engine_, zor::M_copyRow, copy), 0);
                rows.push_back(std::move(r));
                std::vector<MethodArg> next{i32(table), i32(-1), address(&rowValue, zor::A_rowValue)};
                EXPECT_EQ(wobmth(engine_, zor::M_nextRow, next), 0);
                // A 1 in the second cell means that there is no further row, and it is the only
                // way out of the loop.
                if (next[1].value.i32 == 1) break;
            }
        }
        // Runs for an empty group too, so each selected group is also ended.
        EXPECT_EQ(call(zor::M_endGroup, {}), 0);
        return rows;
    }

    std::filesystem::path outDir_;
    data::OpenDataSet* ds_ = nullptr;
    zor::KxObject* engine_ = nullptr;
};

TEST_F(EngineTest, LevelOrdersOfANumericClass) {
    // prod: appearance 2, 10; values 2 < 10. Without a format a number's formatted order is
    // its values' order (as its axis takes it), not the order of its texts ("10" < "2").
    struct Case {
        int order;
        std::vector<double> expected;
    };
    const Case cases[] = {{1, {2, 10}}, {2, {2, 10}}, {3, {2, 10}}};
    for (const Case& c : cases) {
        // A fresh engine for each case, so that definitions and results of the previous one can't
        // mix with it.
        engine_ = make();
        const int32_t table = addTable();
        // The flag is 0, so the last observation, whose prod is missing, gives no level and two
        // rows are expected for each order.
        addClass(table, 3, c.order, 0, 0);
        const int32_t set = addSet();
        addStatistic(set, ms::kStatN, addVariable(set, 0), 8);
        EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
        run();
        ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
        const auto rows = readGroup(table, 16);
        ASSERT_EQ(rows.size(), c.expected.size()) << c.order;
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].number(0), c.expected[i]) << c.order;
    }
}

// A class in data order takes its order from the rows a table summarises: a row another class
// leaves out (its value missing and its missing level not kept) orders nothing.
TEST_F(EngineTest, DataOrderComesFromTheRowsSummarised) {
    struct Case {
        int panelMissing;  // the classFlag of the first class
        std::vector<std::pair<double, double>> expected;  // (panel, category) per output row
    };
    // p: missing in the first row only; c: 30 there, then 10, 20, 30 and 10.
    const Case cases[] = {{0, {{1, 10}, {1, 20}, {1, 30}, {2, 10}}}, {1, {{M, 30}, {1, 30}, {1, 10}, {1, 20}, {2, 10}}}};
    for (const Case& c : cases) {
        auto t = std::make_shared<data::Table>();
        t->rows = 5;
        t->columns.push_back(numeric("p", {M, 1, 1, 1, 2}));
        t->columns.push_back(numeric("c", {30, 10, 20, 30, 10}));
        ds_ = data::openTable(t, "WORK.ORDERED" + std::to_string(c.panelMissing));
        engine_ = make();
        const int32_t table = addTable();
        addClass(table, 1, 3, c.panelMissing, 0);
        addClass(table, 2, 1, 0, 8);
        run();
        ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
        const auto rows = readGroup(table, 16);
        ASSERT_EQ(rows.size(), c.expected.size()) << c.panelMissing;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double panel = rows[i].number(0);
            // Plain equality is not enough for the expected missing panel, so two missing values
            // also count as equal.
            EXPECT_TRUE(panel == c.expected[i].first || (data::isMissing(panel) && data::isMissing(c.expected[i].first)))
                << c.panelMissing << " row " << i;
            EXPECT_EQ(rows[i].number(8), c.expected[i].second) << c.panelMissing << " row " << i;
        }
    }
}

TEST_F(EngineTest, CharacterLevelsByAppearanceAndByValue) {
    struct Case {
        int order;
        std::vector<std::string> expected;
    };
    // Whole data: East, West, North by appearance.
    const Case cases[] = {{1, {"East    ", "West    ", "North   "}}, {3, {"East    ", "North   ", "West    "}}};
    for (const Case& c : cases) {
        engine_ = make();
        const int32_t table = addTable();
        addClass(table, 2, c.order, 0, 0);
        run();
        ASSERT_EQ(call(zor::M_nextGroup, {}), 0);  // no BY: one group of everything
        const auto rows = readGroup(table, 8);
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i].text(0, 8), c.expected[i]);
        EXPECT_EQ(call(zor::M_nextGroup, {}), zor::HOST_END_OF_ITERATION);
    }
}

TEST_F(EngineTest, StatisticsFrequencyWeightAndCopyRowOffsets) {
    ds_->defineBy({1}, false, true);
    engine_ = make();
    // Variable 6 is f, which is 2 in row 3 and 1 elsewhere, so that row counts as two
    // observations.
    std::vector<MethodArg> attrs{i64(6, zor::A_freqVariable)};
    ASSERT_EQ(setAttributes(engine_, attrs), 0);
    const int32_t table = addTable();
    addClass(table, 2, 3, 0, 0);
    const int32_t set = addSet();
    const int32_t sales = addVariable(set, 4);
    const int32_t counts = addVariable(set, 0);
    // Slots: region 0..7, N 8, sum 16, mean 24, std 32, stderr 40, clm upper 48, lower 56,
    // one-sided upper 64, lower 72, median 80, count 96 (88..95 left alone).
    const int codes[] = {ms::kStatN, ms::kStatSum, ms::kStatMean, ms::kStatStdDev, ms::kStatStdErr,
                         ms::kStatClmUpper, ms::kStatClmLower, ms::kStatUpperOneSided, ms::kStatLowerOneSided, ms::kStatMedian};
    // Slot k starts at 8 + 8 * k, so the ten statistics fill bytes 8 to 87 and the bytes 88 to 95
    // belong to nothing.
    for (int k = 0; k < 10; ++k) addStatistic(set, codes[k], sales, 8 + 8 * k);
    addStatistic(set, ms::kStatN, counts, 96);
    // An unknown statistic code is refused when it is added, and the set can still be used: the
    // run below succeeds.
    EXPECT_EQ(call(zor::M_addStatistic, {i32(set), i32(99), i32(sales), i64(0)}), zor::HOST_BAD_ARGUMENT);
    EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
    run();

    ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
    auto rows = readGroup(table, 104);
    ASSERT_EQ(rows.size(), 2u);
    // East: sales 10, 30 (f 2), 50: n 4, sum 120, mean 30, s^2 = 800/3.
    const Row& east = rows[0];
    EXPECT_EQ(east.text(0, 8), "East    ");
    // Frequencies count here: 1 + 2 + 1 = 4, although East has three rows in the group.
    EXPECT_EQ(east.rowValue, 4);
    EXPECT_EQ(east.number(8), 4);
    EXPECT_EQ(east.number(16), 120);
    EXPECT_EQ(east.number(24), 30);
    // The squared deviations from 30 are 400, twice 0, and 400, together 800, over n - 1 = 3. The
    // standard error divides by the root of n = 4, which is 2.
    const double s = std::sqrt(800.0 / 3), se = s / 2;
    EXPECT_NEAR(east.number(32), s, 1e-12);
    EXPECT_NEAR(east.number(40), se, 1e-12);
    // The factor is the 0.975 quantile of t with 3 degrees of freedom, for two-sided 95% limits.
    // The one-sided limits below take the 0.95 quantile instead.
    EXPECT_NEAR(east.number(48), 30 + 3.182446305284263 * se, 1e-9);
    EXPECT_NEAR(east.number(56), 30 - 3.182446305284263 * se, 1e-9);
    EXPECT_NEAR(east.number(64), 30 + ms::tQuantile(0.95, 3) * se, 1e-12);
    EXPECT_NEAR(east.number(72), 30 - ms::tQuantile(0.95, 3) * se, 1e-12);
    EXPECT_EQ(east.number(80), 30);  // weights 1, 2, 1: cumulative 1 < 2 < 3
    EXPECT_EQ(east.bytes[88], 0x5A);  // untouched between slots
    EXPECT_EQ(east.number(96), 4);
    // West: sales 20 and a missing one: N 1, no std, rowValue counts both.
    const Row& west = rows[1];
    EXPECT_EQ(west.rowValue, 2);
    EXPECT_EQ(west.number(8), 1);
    EXPECT_EQ(west.number(24), 20);
    EXPECT_TRUE(ms::isMissing(west.number(32)));
    EXPECT_TRUE(ms::isMissing(west.number(48)));
    // The set's variable 0 counts both West rows, while N of sales above counts only the one with
    // a value.
    EXPECT_EQ(west.number(96), 2);

    ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
    rows = readGroup(table, 104);
    ASSERT_EQ(rows.size(), 2u);  // BY group 2: East (7), North (5)
    EXPECT_EQ(rows[0].text(0, 8), "East    ");
    EXPECT_EQ(rows[0].number(16), 7);
    EXPECT_EQ(rows[1].number(16), 5);
    EXPECT_EQ(call(zor::M_nextGroup, {}), zor::HOST_END_OF_ITERATION);
}

TEST_F(EngineTest, WeightsEnterSumAndMeanNotN) {
    // No helper builds a cell of type MA_INT64_INT, so it is made empty here and its value is set
    // on the next line.
    std::vector<MethodArg> attrs{i64(5, zor::A_weightVariable), cell(zor::A_weightOption, zor::MA_INT64_INT)};
    attrs[1].value.i64 = 1;
    ASSERT_EQ(setAttributes(engine_, attrs), 0);
    const int32_t table = addTable();
    addClass(table, 2, 1, 0, 0);
    const int32_t set = addSet();
    const int32_t sales = addVariable(set, 4);
    addStatistic(set, ms::kStatN, sales, 8);
    addStatistic(set, ms::kStatSum, sales, 16);
    addStatistic(set, ms::kStatMean, sales, 24);
    EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
    run();
    ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
    const auto rows = readGroup(table, 32);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].text(0, 8), "West    ");
    // West has the sales 20 with weight 2 and a missing one. N stays 1, the sum is 2 * 20 = 40,
    // and the mean divides by the weight: 40 / 2 = 20.
    EXPECT_EQ(rows[1].number(8), 1);
    EXPECT_EQ(rows[1].number(16), 40);  // weight 2
    EXPECT_EQ(rows[1].number(24), 20);
}

TEST_F(EngineTest, MissingClassFlag) {
    // Variable prod is missing in one observation (BY group 2).
    ds_->defineBy({1}, false, true);
    for (int missingFlag : {0, 1}) {
        engine_ = make();
        const int32_t table = addTable();
        addClass(table, 3, 3, missingFlag, 0);
        const int32_t set = addSet();
        addStatistic(set, ms::kStatSum, addVariable(set, 4), 8);
        EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
        run();
        ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
        // Group 1 has no missing prod and isn't checked; it is read and ended so that the next
        // nextGroup moves on to group 2.
        readGroup(table, 16);
        ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
        const auto rows = readGroup(table, 16);
        if (missingFlag == 0) {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].number(0), 10);
            // The row with the missing prod is left out altogether, so only the North row counts.
            // With flag 1 it becomes a cell of its own, with its sales of 7.
            EXPECT_EQ(rows[0].rowValue, 1);
        } else {
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_TRUE(ms::isMissing(rows[0].number(0)));  // missing first
            EXPECT_EQ(rows[0].number(8), 7);
            EXPECT_EQ(rows[1].number(0), 10);
        }
    }
}

TEST_F(EngineTest, EveryCombinationOptionAndCarriedValues) {
    ds_->defineBy({1}, false, true);
    engine_ = make();
    for (int option : {0, 1}) {
        engine_ = make();
        const int32_t table = addTable();
        // The option adds the combinations that no observation has. They are built from the levels
        // seen in the group: East and West by 2 and 10 give four rows, and North, which occurs
        // only in group 2, gives none.
        if (option) {
            EXPECT_EQ(call(zor::M_setTableOption, {i32(table), i32(1)}), 0);
        }
        addClass(table, 2, 3, 0, 0);  // region 0..7
        addClass(table, 3, 3, 0, 8);  // prod 8..15
        const int32_t set = addSet();
        const int32_t sales = addVariable(set, 4);
        addStatistic(set, ms::kStatN, sales, 16);
        addStatistic(set, ms::kStatMean, sales, 24);
        EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
        // The test picks the number 1 for this set and uses it in the calls below, where addSet
        // reads a number back.
        EXPECT_EQ(call(zor::M_addIdSet, {i32(1)}), 0);
        // Variable 5 is w, whose value is carried into the row at offset 32 instead of being
        // summarised.
        const int32_t id = out(zor::M_addIdVariable, {i32(1), i64(5), i32(0)}, 2);
        EXPECT_EQ(call(zor::M_addIdStatistic, {i32(1), i32(id), i32(1), i64(32)}), 0);
        EXPECT_EQ(call(zor::M_addIdSetToTable, {i32(table), i32(1)}), 0);
        run();
        ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
        const auto rows = readGroup(table, 40);
        // Group 1: East-2 (rows 1, 5), East-10 (row 3), West-10 (rows 2, 4); West-2 only with option 1.
        ASSERT_EQ(rows.size(), option ? 4u : 3u);
        EXPECT_EQ(rows[0].text(0, 8), "East    ");
        EXPECT_EQ(rows[0].number(8), 2);
        EXPECT_EQ(rows[0].number(24), 30);
        EXPECT_EQ(rows[1].number(8), 10);
        // The empty West-2 row sorts before West-10, so with the option West-10 moves from index 2
        // to 3.
        const Row& westTen = rows[option ? 3 : 2];
        EXPECT_EQ(westTen.text(0, 8), "West    ");
        EXPECT_EQ(westTen.number(8), 10);
        EXPECT_EQ(westTen.number(32), 2);  // w of its first observation
        // Rows 2 and 4 both count although the sales of row 4 are missing.
        EXPECT_EQ(westTen.rowValue, 2);
        if (option) {
            const Row& empty = rows[2];
            EXPECT_EQ(empty.text(0, 8), "West    ");
            EXPECT_EQ(empty.number(8), 2);
            // A combination without observations has N 0, not a missing N, while its mean and its
            // carried value are missing.
            EXPECT_EQ(empty.rowValue, 0);
            EXPECT_EQ(empty.number(16), 0);
            EXPECT_TRUE(ms::isMissing(empty.number(24)));
            EXPECT_TRUE(ms::isMissing(empty.number(32)));
        }
    }
}

// One, three and fifteen class variables of 18 levels each: 18, 5832 and 18^15 (beyond 2^62)
// possible combinations, so that the cells are found through a table of codes, a hash of codes
// and a map of the ranks. Row i has level j = i mod 18 in every class, the first class holding
// 17 - j and the others j; rows 18 and 19 repeat rows 0 and 1. sales is i. Cells come in the
// order of the first class's value (j from 17 down to 0): N 1 and mean j, or for j = 0 and 1
// N 2, mean j + 9 and standard deviation 18 / sqrt(2).
TEST_F(EngineTest, ManyClassCombinationsGiveTheSameCells) {
    auto t = std::make_shared<data::Table>();
    for (int k = 0; k < 15; ++k) {
        std::vector<double> values;
        for (int i = 0; i < 20; ++i) values.push_back(k == 0 ? 17 - i % 18 : i % 18);
        t->columns.push_back(numeric("c" + std::to_string(k), values));
    }
    std::vector<double> sales;
    for (int i = 0; i < 20; ++i) sales.push_back(i);
    t->columns.push_back(numeric("sales", sales));
    t->rows = 20;
    ds_ = data::openTable(t, "WORK.MANY");
    for (int classes : {1, 3, 15}) {
        engine_ = make();
        const int32_t table = addTable();
        for (int k = 0; k < classes; ++k) addClass(table, k + 1, 3, 0, 8 * k);
        const int32_t set = addSet();
        // sales follows the fifteen class columns, so it is variable 16 however many classes are
        // in use.
        const int32_t variable = addVariable(set, 16);
        // The class values take 8 bytes each from offset 0, and the statistics start behind them.
        // With 3 classes that is 24, 32 and 40, in a row of 48 bytes.
        const int at = 8 * classes;
        addStatistic(set, ms::kStatN, variable, at);
        addStatistic(set, ms::kStatMean, variable, at + 8);
        addStatistic(set, ms::kStatStdDev, variable, at + 16);
        EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
        run();
        ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
        const auto rows = readGroup(table, at + 24);
        ASSERT_EQ(rows.size(), 18u) << classes;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The rows ascend by the first class, which holds 17 - j, so output row 0 is j = 17
            // and output row 17 is j = 0.
            const int j = 17 - static_cast<int>(r);
            EXPECT_EQ(rows[r].number(0), 17 - j) << classes << " " << r;
            if (classes > 1) {
                // Checks the last class, which runs against the first. With a single class there
                // is only the reversed column, already checked above.
                EXPECT_EQ(rows[r].number(8 * (classes - 1)), j) << classes << " " << r;
            }
            EXPECT_EQ(rows[r].number(at), j < 2 ? 2 : 1) << classes << " " << r;
            EXPECT_EQ(rows[r].rowValue, j < 2 ? 2 : 1) << classes << " " << r;
            // For j = 0 the observations are 0 and 18 with mean 9, for j = 1 they are 1 and 19
            // with mean 10. Two values 18 apart have the standard deviation 18 / sqrt(2).
            EXPECT_EQ(rows[r].number(at + 8), j < 2 ? j + 9 : j) << classes << " " << r;
            if (j < 2) {
                EXPECT_NEAR(rows[r].number(at + 16), 18 / std::sqrt(2.0), 1e-12) << classes << " " << r;
            } else {
                EXPECT_TRUE(ms::isMissing(rows[r].number(at + 16))) << classes << " " << r;
            }
        }
    }
}

// Many BY groups of a class of many levels: 600 groups of two rows over a class of 1200
// distinct values (far more levels than a group has rows). Row i is in group i / 2 with class
// value 1199 - i and sales i: each group gives its two rows as cells, the larger i first.
TEST_F(EngineTest, ManyByGroupsOfAClassOfManyLevels) {
    std::vector<double> by, cls, sales;
    for (int i = 0; i < 1200; ++i) {
        by.push_back(i / 2);
        cls.push_back(1199 - i);
        sales.push_back(i);
    }
    openGroups(std::move(by), std::move(cls), std::move(sales), "WORK.GROUPS");
    const int32_t table = addTable();
    addClass(table, 2, 3, 0, 0);
    const int32_t set = addSet();
    addStatistic(set, ms::kStatMean, addVariable(set, 3), 8);
    EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
    run();
    for (int g = 0; g < 600; ++g) {
        ASSERT_EQ(call(zor::M_nextGroup, {}), 0) << g;
        const auto rows = readGroup(table, 16);
        ASSERT_EQ(rows.size(), 2u) << g;
        for (int k = 0; k < 2; ++k) {
            // The class falls as i rises, so ascending class order gives the later row first. In
            // group 0, k = 0 is i = 1 with class 1198, and k = 1 is i = 0 with class 1199.
            const int i = 2 * g + 1 - k;
            EXPECT_EQ(rows[static_cast<std::size_t>(k)].number(0), 1199 - i) << g;
            EXPECT_EQ(rows[static_cast<std::size_t>(k)].number(8), i) << g;
        }
    }
    EXPECT_EQ(call(zor::M_nextGroup, {}), zor::HOST_END_OF_ITERATION);
}

TEST_F(EngineTest, PercentileSetAlphaAndRunsLeaveTheByPositionAlone) {
    ds_->defineBy({1}, false, true);
    ASSERT_TRUE(ds_->nextGroup());  // the module is positioned on BY group 1
    ASSERT_TRUE(ds_->next());
    // The engine reads the same open data set that the caller is walking through. This row number
    // is compared after the run, to show that the run puts the position back.
    const int64_t before = ds_->currentRow();
    engine_ = make();
    const int32_t table = addTable();
    const int32_t pset = out(zor::M_addPercentileSet, {i32(0)}, 0);
    const int32_t pv = out(zor::M_addPercentileVariable, {i32(pset), i64(4), i32(0)}, 2);
    // A percentile set takes only percentile codes: 1 is refused and 35 on the next line is
    // accepted. The result at offset 0 is checked against the median below.
    EXPECT_EQ(call(zor::M_addPercentileStatistic, {i32(pset), i32(1), i32(pv), i64(0)}), zor::HOST_BAD_ARGUMENT);
    EXPECT_EQ(call(zor::M_addPercentileStatistic, {i32(pset), i32(35), i32(pv), i64(0)}), 0);
    EXPECT_EQ(call(zor::M_addPercentileSetToTable, {i32(table), i32(pset)}), 0);
    const int32_t set = addSet();
    // Alpha belongs to the analysis set. With 0.1 the two-sided limit leaves 0.05 on each side,
    // hence the 0.95 quantile at the end of the test.
    EXPECT_EQ(call(zor::M_setAlpha, {i32(set), dbl(0.1)}), 0);
    const int32_t sales = addVariable(set, 4);
    addStatistic(set, ms::kStatClmUpper, sales, 8);
    addStatistic(set, ms::kStatMedian, sales, 16);  // also accepted on an analysis set
    EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
    run();
    EXPECT_EQ(ds_->currentRow(), before);
    ASSERT_TRUE(ds_->next());
    // The caller's own iteration must go on with the very next row, not only report the old row
    // number.
    EXPECT_EQ(ds_->currentRow(), before + 1);

    ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
    const auto rows = readGroup(table, 24);
    // A table without class variables gives one row for the whole group.
    ASSERT_EQ(rows.size(), 1u);
    // Group 1 sales 10, 20, 30, 50: median = (20 + 30) / 2.
    EXPECT_EQ(rows[0].number(0), 25);
    EXPECT_EQ(rows[0].number(16), 25);
    // The mean is 110 / 4 = 27.5. The deviations are -17.5, -7.5, 2.5 and 22.5, the divisor is n -
    // 1 = 3, and the division by 2 below is the root of n = 4.
    const double mean = 27.5, s = std::sqrt((17.5 * 17.5 + 7.5 * 7.5 + 2.5 * 2.5 + 22.5 * 22.5) / 3);
    EXPECT_NEAR(rows[0].number(8), mean + ms::tQuantile(0.95, 3) * s / 2, 1e-12);
}

TEST_F(EngineTest, FormattedValuesShareALevel) {
    auto t = std::make_shared<data::Table>();
    data::Column score = numeric("score", {1.4, 2.2, 1.2, 0.6});
    score.format = data::FormatSpec{"F", 3, 0};  // 1.4 and 1.2 both show as "1"
    t->columns.push_back(std::move(score));
    t->columns.push_back(numeric("y", {1, 2, 3, 4}));
    t->rows = 4;
    ds_ = data::openTable(t, "WORK.SCORES");
    engine_ = make();
    const int32_t table = addTable();
    // Order 2 works on the formatted values, so observations with the same text fall into one
    // cell. 0.6 rounds to "1" as well and joins 1.4 and 1.2.
    addClass(table, 1, 2, 0, 0);
    const int32_t set = addSet();
    addStatistic(set, ms::kStatSum, addVariable(set, 2), 8);
    EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
    run();
    ASSERT_EQ(call(zor::M_nextGroup, {}), 0);
    const auto rows = readGroup(table, 16);
    ASSERT_EQ(rows.size(), 2u);  // "1" (1.4, 1.2, 0.6) and "2"
    EXPECT_EQ(rows[0].number(0), 0.6);  // the smallest value of the level, the one it is ordered by
    // The y values of the three observations in the level: 1 + 3 + 4.
    EXPECT_EQ(rows[0].number(8), 8);
    EXPECT_EQ(rows[1].number(0), 2.2);
}

TEST_F(EngineTest, FailuresAreStatuses) {
    EXPECT_EQ(call(zor::M_nextGroup, {}), zor::HOST_BAD_STATE);  // before run
    // Neither the table nor the class exists yet, so the ids are refused at once.
    EXPECT_EQ(call(zor::M_addClassToTable, {i32(1), i32(1)}), zor::HOST_BAD_ARGUMENT);
    const int32_t table = addTable();
    // The variable number isn't checked when the class is defined: the calls in addClass expect
    // success, and the error shows only in the run. A nextGroup after a failed run has to fail
    // too.
    addClass(table, 99, 1, 0, 0);  // no such variable: the run fails
    EXPECT_LT(call(zor::M_run, {}), 0);
    EXPECT_LT(call(zor::M_nextGroup, {}), 0);

    engine_ = make();
    // A null data set is accepted as an attribute, and only the run reports it. These checks ask
    // for a negative status and not for a particular one.
    std::vector<MethodArg> attrs{address(nullptr, zor::A_inputData)};
    ASSERT_EQ(setAttributes(engine_, attrs), 0);
    EXPECT_LT(call(zor::M_run, {}), 0);
    EXPECT_LT(call(zor::M_nextGroup, {}), 0);
}

}  // namespace

// BY groups of many observations are summarised side by side, a run of whole groups each: every
// group, those at the runs' bounds and those of one row included, gets the counts and means of
// its own rows.
TEST_F(EngineTest, ByGroupsOfManyObservationsAreSummarisedInParts) {
    const int64_t rows = 1'200'000;
    // First row of each group. The sizes are 1, 299999, 300000, 1, 299999, 299999 and 1, so there
    // are single-row groups at the start, in the middle and at the end.
    const std::vector<int64_t> starts = {0, 1, 300'000, 600'000, 600'001, 900'000, 1'199'999};
    std::vector<double> by(static_cast<std::size_t>(rows)), cls(by.size()), sales(by.size());
    for (int64_t r = 0, g = 0; r < rows; ++r) {
        // Moves to the next group when its first row is reached. The first test keeps the index
        // inside starts during the last group; one step per row is enough because the starts are
        // all different.
        if (g + 1 < static_cast<int64_t>(starts.size()) && r == starts[static_cast<std::size_t>(g + 1)]) ++g;
        by[static_cast<std::size_t>(r)] = static_cast<double>(g);
        cls[static_cast<std::size_t>(r)] = static_cast<double>(r % 3);
        sales[static_cast<std::size_t>(r)] = static_cast<double>(r % 1000);
    }
    openGroups(std::move(by), std::move(cls), std::move(sales), "WORK.BIG");
    const int32_t table = addTable();
    addClass(table, 2, 3, 0, 0);
    const int32_t set = addSet();
    const int32_t variable = addVariable(set, 3);
    addStatistic(set, ms::kStatN, variable, 8);
    addStatistic(set, ms::kStatMean, variable, 16);
    EXPECT_EQ(call(zor::M_addAnalysisSetToTable, {i32(table), i32(set)}), 0);
    run();
    for (std::size_t g = 0; g < starts.size(); ++g) {
        ASSERT_EQ(call(zor::M_nextGroup, {}), 0) << g;
        const int64_t from = starts[g], to = g + 1 < starts.size() ? starts[g + 1] : rows;
        std::vector<double> n(3), sum(3);
        // Works out the expected counts and sums by class directly from the formulas that filled
        // the columns, independently of the engine.
        for (int64_t r = from; r < to; ++r) n[static_cast<std::size_t>(r % 3)] += 1, sum[static_cast<std::size_t>(r % 3)] += static_cast<double>(r % 1000);
        const auto got = readGroup(table, 24);
        std::size_t at = 0;
        for (int c = 0; c < 3; ++c) {
            // A class value without rows in the group gives no output row. The single-row groups
            // at 0 and 600000 hold only class 0, and the one at 1199999 only class 2.
            if (n[static_cast<std::size_t>(c)] == 0) continue;
            ASSERT_LT(at, got.size()) << g;
            EXPECT_EQ(got[at].number(0), c) << g;
            EXPECT_EQ(got[at].number(8), n[static_cast<std::size_t>(c)]) << g;
            // Exact comparison is possible because the sums are whole numbers far below 2^53, so
            // they are the same in whatever order or parts they are added.
            EXPECT_EQ(got[at].number(16), sum[static_cast<std::size_t>(c)] / n[static_cast<std::size_t>(c)]) << g;
            ++at;
        }
        // Catches extra rows, which the loop over the expected classes would not look at.
        EXPECT_EQ(at, got.size()) << g;
    }
    EXPECT_EQ(call(zor::M_nextGroup, {}), zor::HOST_END_OF_ITERATION);
}
