// Bar parameter ranges: stacked totals per category widen the response axis pair.
#include <string>
#include <vector>

#include "common/barparm.h"
#include "ranges_fixture.h"

namespace zor::rangetest {
namespace {

class BarParm : public HostStep {
protected:
    // g (1) c (2) r (3); BY g when by is set; one chart (c, r) with r on the Y axis.
    // Data sets are read once per program run: every chart gets a file of its own.
    ProcedureState* chart(const std::string& rows, bool by, uint8_t bits = 0x04) {
        const std::string name = "bars" + std::to_string(++files_);
        write(name + ".csv", "g,c,r\n" + rows);
        ProcedureState* state = newState();
        state->inputDataSet = open(name);
        if (by) byGroups(state->inputDataSet, {1});
        state->barParmCatVars = list();
        addInt(state->barParmCatVars, 2);
        addInt(state->barParmCatVars, 3);
        usage(state, "r", bits);
        return state;
    }
    static std::pair<double, double> y(const AxisRanges& r) { return {r.yMin, r.yMax}; }
    int files_ = 0;
};

TEST_F(BarParm, StackTotalsPerCategory) {
    struct Case {
        const char* what;
        std::string rows;
        std::pair<double, double> expected;
    };
    const std::vector<Case> cases = {
        {"positive and negative stacks", "1,A,3\n1,A,4\n1,B,-2\n1,B,5\n", {-2, 7}},
        {"only negative values: the positive total 0 reaches the maximum", "1,A,-1\n1,A,-2\n", {-3, 0}},
        {"only positive values lower the minimum to their total", "1,A,3\n1,A,4\n", {7, 7}},
        {"missing responses contribute nothing", "1,A,3\n1,A,.\n1,B,.\n", {3, 3}},
        {"a missing category forms its own stack", "1,A,3\n1,.,10\n1,.,1\n", {3, 11}},
        {"unsorted input is sorted by category", "1,B,1\n1,A,2\n1,B,1\n", {2, 2}},
    };
    for (const Case& c : cases) {
        ProcedureState* state = chart(c.rows, false);
        AxisRanges r{};
        EXPECT_GE(calcBarParmRange(state, &r, kBarParmByGroups), 0) << c.what;
        EXPECT_EQ(y(r), c.expected) << c.what;
        EXPECT_TRUE(rangeUnseen(r.xMin, r.xMax)) << c.what;
    }
}

TEST_F(BarParm, CharacterCategoriesAndTheResponseAxis) {
    ProcedureState* state = chart("1,A,3\n1,A,4\n1,B,-2\n1,B,5\n", false, 0x10 | 0x08);  // X beats Y2
    AxisRanges r{};
    calcBarParmRange(state, &r, kBarParmByGroups);
    EXPECT_EQ(r.xMin, -2);
    EXPECT_EQ(r.xMax, 7);
    EXPECT_TRUE(rangeUnseen(r.y2Min, r.y2Max));
}

TEST_F(BarParm, AStackNeverRunsFromOneByGroupIntoTheNext) {
    ProcedureState* state = chart("1,A,1\n1,B,2\n2,B,3\n", true);
    AxisRanges r{};
    calcBarParmRange(state, &r, kBarParmByGroups);
    EXPECT_EQ(y(r), (std::pair<double, double>{1, 3}));
    // the input's BY groups are rewound afterwards
    EXPECT_NE(xbynext(state->inputDataSet, 0), 0);
}

TEST_F(BarParm, TwoChartsWidenTheirOwnPairs) {
    write("two.csv", "c,r,s\nA,1,10\nA,2,20\nB,4,-5\n");
    ProcedureState* state = newState();
    state->inputDataSet = open("two");
    state->barParmCatVars = list();
    for (int32_t v : {1, 2, 1, 3}) addInt(state->barParmCatVars, v);
    usage(state, "r", 0x04);
    usage(state, "s", 0x10);
    AxisRanges r{};
    calcBarParmRange(state, &r, kBarParmByGroups);
    EXPECT_EQ(y(r), (std::pair<double, double>{3, 4}));
    EXPECT_EQ(r.y2Min, -5);
    EXPECT_EQ(r.y2Max, 30);
}

// A chart of counts (a basic bar without a response) keeps its pair with a 0 response: it is
// passed over, and the chart after it still widens its own pair.
TEST_F(BarParm, AChartWithoutAResponseIsPassedOver) {
    write("counts.csv", "c,r\nA,1\nA,2\nB,4\n");
    ProcedureState* state = newState();
    state->inputDataSet = open("counts");
    state->barParmCatVars = list();
    for (int32_t v : {1, 0, 1, 2}) addInt(state->barParmCatVars, v);
    usage(state, "r", 0x04);
    AxisRanges r{};
    EXPECT_EQ(calcBarParmRange(state, &r, kBarParmByGroups), 0);
    EXPECT_EQ(y(r), (std::pair<double, double>{3, 4}));
}

TEST_F(BarParm, PanelModeNeedsSortKeys) {
    ProcedureState* state = chart("1,A,3\n", false);
    AxisRanges r{};
    EXPECT_EQ(calcBarParmRange(state, &r, kBarParmPanels), 1);
    EXPECT_TRUE(rangeUnseen(r.yMin, r.yMax));  // the pairs were started all the same
}

TEST_F(BarParm, PanelsFlushTheirStacksSeparately) {
    write("panels.csv", "p,c,r\n1,A,3\n1,A,4\n2,A,5\n");
    write("panels.json", R"({"sortedBy": ["p"]})");
    ProcedureState* state = newState();
    state->inputDataSet = open("panels");
    state->barParmCatVars = list();
    addInt(state->barParmCatVars, 2);
    addInt(state->barParmCatVars, 3);
    usage(state, "r", 0x04);
    AxisRanges r{};
    calcBarParmRange(state, &r, kBarParmPanels);
    EXPECT_EQ(y(r), (std::pair<double, double>{5, 7}));
}

}  // namespace
}  // namespace zor::rangetest
