// The BY-group pre-pass over small CSV data sets with BY groups.
#include <cstring>
#include <string>
#include <vector>

#include "common/bygroup.h"
#include "common/category_sections.h"
#include "host/text.h"
#include "ranges_fixture.h"

namespace zor::rangetest {
namespace {

constexpr uint8_t kX = 0x08;
constexpr uint8_t kY = 0x04;
constexpr uint8_t kX2 = 0x20;
constexpr uint8_t kY2 = 0x10;

class PrePass : public HostStep {
protected:
    // region (1) x (2) y (3) cat (4) grp (5); two BY groups by region.
    ProcedureState* sales() {
        write("sales.csv",
              "region,x,y,cat,grp\n"
              "East,1,10,B,g1\n"
              "East,2,.,A,g2\n"
              "West,5,-3,B,g1\n"
              "West,.,20,C,\n");
        ProcedureState* state = newState();
        state->inputDataSet = open("sales");
        byGroups(state->inputDataSet, {1});
        bindColumns(state, {2, 3, 4, 5});
        return state;
    }
    void categoryOn(ProcedureState* state, int32_t number, std::string_view name) {
        state->catVarNum = number;
        state->catVarName = handle(name);
    }
    void uniformClass(ProcedureState* state, std::string_view name) {
        if (state->uniformClassVars == nullptr) state->uniformClassVars = map();
        MethodArg add[] = {argHandle(0, handle(name)), argHandle(0, handle(name))};
        ASSERT_EQ(kxCall(state->uniformClassVars, M_add, add), 0);
    }
    KxObject* classValues(ProcedureState* state, std::string_view name) {
        MethodArg get[] = {argHandle(0, handle(name)), argObjectOut(0)};
        EXPECT_EQ(kxCall(state->uniformClassValues, M_get, get), 0);
        return cellObject(get[1]);
    }
    static AxisRanges freshRanges() {
        AxisRanges r{};
        r.byGroupCount = 99;
        r.observationCount = 99;
        return r;
    }
};

TEST_F(PrePass, RangesCountsAndCategoriesOverTwoByGroups) {
    ProcedureState* state = sales();
    usage(state, "x", kX);
    usage(state, "y", kY | kY2);
    categoryOn(state, 4, "cat");
    AxisRanges r = freshRanges();
    process_bygroup(root(), state, &r, kPrePassAxisRanges);
    EXPECT_EQ(r.byGroupCount, 2);
    EXPECT_EQ(r.observationCount, 3);  // the values of the bin rule: rows with an X value
    EXPECT_EQ(r.xMin, 1);
    EXPECT_EQ(r.xMax, 5);
    EXPECT_EQ(r.yMin, -3);
    EXPECT_EQ(r.yMax, 20);
    EXPECT_EQ(r.y2Min, -3);  // one value widens every pair its bits name
    EXPECT_EQ(r.y2Max, 20);
    EXPECT_TRUE(rangeUnseen(r.x2Min, r.x2Max));
    ASSERT_NE(state->catValuesChar, nullptr);
    EXPECT_EQ(state->catValuesNum, nullptr);
    EXPECT_EQ(texts(state->catValuesChar), (std::vector<std::string>{"B", "A", "C"}));  // B met in both groups: once
    EXPECT_EQ(state->uniformClassValues, nullptr);  // mode 2 does not collect class values

    // the groups were rewound: the next group is the first one again
    ASSERT_NE(xbynext(state->inputDataSet, 0), 0);
    ReadHolder holder{};
    holder.dataSet = state->inputDataSet;
    int rows = 0;
    while (xybyget(&holder) == 0) ++rows;
    EXPECT_EQ(rows, 2);
}

// The count the histogram bin rule takes: each row with an X value as many times as its FREQ=
// counts it (a row FREQ= leaves out: none); a row whose PANELBY class value is missing, without
// MISSING, is in no panel and neither counts nor widens a range.
TEST_F(PrePass, CountsTheValuesOfTheBinRuleInThePanels) {
    for (const int32_t missingClass : {0, 1}) {
        write("freqs.csv", "cls,x,f\nA,1,2\n,100,1\nB,3,3\nB,.,2\nA,2,0.5\n");
        ProcedureState* state = newState();
        state->inputDataSet = open("freqs");
        byGroups(state->inputDataSet, {});
        bindColumns(state, {1, 2, 3});
        usage(state, "x", kX);
        usage(state, "f", 0, kUsageFreqFilter);
        state->classVars = list();
        addInt(state->classVars, 1);
        state->panelMissingClass = missingClass;
        AxisRanges r = freshRanges();
        process_bygroup(root(), state, &r, kPrePassAxisRanges);
        EXPECT_EQ(r.observationCount, missingClass ? 6 : 5) << missingClass;
        EXPECT_EQ(r.xMin, 1) << missingClass;
        EXPECT_EQ(r.xMax, missingClass ? 100 : 3) << missingClass;
    }
}

TEST_F(PrePass, ClassValuesWithAndWithoutFormats) {
    ProcedureState* state = sales();
    uniformClass(state, "grp");
    AxisRanges r = freshRanges();
    r.xMin = 42;
    process_bygroup(root(), state, &r, kPrePassClassValues);
    EXPECT_EQ(r.xMin, 42);  // mode 1 leaves the pairs alone
    EXPECT_EQ(r.byGroupCount, 2);
    ASSERT_NE(state->uniformClassValues, nullptr);
    // "$" at the column's length; the blank value is a value of its own
    EXPECT_EQ(texts(classValues(state, "grp")), (std::vector<std::string>{"g1", "g2", "  "}));
    EXPECT_EQ(state->missingText, nullptr);  // no format of the column's own
}

TEST_F(PrePass, NumericClassColumnWithoutFormatUsesBestSixAndABlankForMissing) {
    ProcedureState* state = sales();
    uniformClass(state, "x");
    AxisRanges r = freshRanges();
    process_bygroup(root(), state, &r, kPrePassClassValues | kPrePassAxisRanges);
    EXPECT_EQ(texts(classValues(state, "x")), (std::vector<std::string>{"     1", "     2", "     5", " "}));
}

TEST_F(PrePass, FormattedClassColumnGivesTheMissingText) {
    write("scores.csv", "g,s\n1,4\n1,.\n2,7\n");
    write("scores.json", R"({"variables": [{"name": "s", "format": "F4.1"}]})");
    ProcedureState* state = newState();
    state->inputDataSet = open("scores");
    byGroups(state->inputDataSet, {1});
    bindColumns(state, {1, 2});
    uniformClass(state, "s");
    AxisRanges r = freshRanges();
    process_bygroup(root(), state, &r, kPrePassClassValues);
    EXPECT_EQ(texts(classValues(state, "s")), (std::vector<std::string>{" 4.0", " ", " 7.0"}));
    // the host writes "." for a missing value: that text is not taken
    EXPECT_EQ(state->missingText, nullptr);
}

TEST_F(PrePass, CategoryFormatKeepsTheFirstRawValueOfEachFormattedText) {
    write("cats.csv", "g,c\n1,1.2\n1,1.4\n2,2.6\n2,1.2\n");
    write("cats.json", R"({"variables": [{"name": "c", "format": "F3.0"}]})");
    ProcedureState* state = newState();
    state->inputDataSet = open("cats");
    byGroups(state->inputDataSet, {1});
    bindColumns(state, {1, 2});
    categoryOn(state, 2, "c");
    AxisRanges r = freshRanges();
    process_bygroup(root(), state, &r, kPrePassAxisRanges);
    ASSERT_NE(state->catValuesNum, nullptr);
    EXPECT_EQ(doubles(state->catValuesNum), (std::vector<double>{1.2, 2.6}));
    EXPECT_NE(state->catFormat, nullptr);
    EXPECT_EQ(state->catFormatWidth, 3);
}

TEST_F(PrePass, UnformattedNumericCategoriesCollectMissingValuesToo) {
    write("nums.csv", "g,c\n1,3\n1,.\n2,3\n2,.\n2,1\n");
    ProcedureState* state = newState();
    state->inputDataSet = open("nums");
    byGroups(state->inputDataSet, {1});
    bindColumns(state, {1, 2});
    categoryOn(state, 2, "c");
    AxisRanges r = freshRanges();
    process_bygroup(root(), state, &r, kPrePassAxisRanges);
    const std::vector<double> values = doubles(state->catValuesNum);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], 3);
    EXPECT_NE(wzmis(values[1]), 0);
    EXPECT_EQ(values[2], 1);
}

TEST_F(PrePass, StackedBarParameterPairsAreWidenedNotReset) {
    ProcedureState* state = sales();
    usage(state, "y", kY);
    state->stackedBarParm = 1;
    AxisRanges r = freshRanges();
    r.yMin = -50;
    r.yMax = 5;
    startRange(r.xMin, r.xMax);
    process_bygroup(root(), state, &r, kPrePassAxisRanges);
    EXPECT_EQ(r.yMin, -50);
    EXPECT_EQ(r.yMax, 20);
}

TEST_F(PrePass, ADataSetWithoutObservations) {
    write("empty.csv", "g,x\n");
    write("empty.json", R"({"variables": [{"name": "g", "type": "num"}, {"name": "x", "type": "num"}]})");
    ProcedureState* state = newState();
    state->inputDataSet = open("empty");
    byGroups(state->inputDataSet, {1});
    bindColumns(state, {1, 2});
    usage(state, "x", kX);
    categoryOn(state, 2, "x");
    AxisRanges r = freshRanges();
    process_bygroup(root(), state, &r, kPrePassAxisRanges);
    EXPECT_EQ(r.byGroupCount, 0);
    EXPECT_EQ(r.observationCount, 0);
    EXPECT_TRUE(rangeUnseen(r.xMin, r.xMax));
    EXPECT_EQ(count(state->catValuesNum), 0);
}

}  // namespace
}  // namespace zor::rangetest
