// Options drawn as asked, end to end: the order of panels by the values or by their texts, and
// bands with their outline and fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/draw/step_texts.h"

namespace {

using Texts = std::vector<std::string>;

// The panels of a numeric class whose month format sorts otherwise than its values (1 is
// JAN1970, 32 FEB1970, 60 MAR1970): each order of PANELBY SORT= puts the cells, and so their
// headers, in its own order.
struct SortCase {
    const char* sort;
    Texts headers;
};

TEST(PanelSortOrder, HeadersFollowTheOrderAsked) {
    const SortCase cases[] = {
        {"", {"k = JAN1970", "k = FEB1970", "k = MAR1970"}},
        {"sort=ascending", {"k = JAN1970", "k = FEB1970", "k = MAR1970"}},
        {"sort=ascformat", {"k = FEB1970", "k = JAN1970", "k = MAR1970"}},
        {"sort=descending", {"k = MAR1970", "k = FEB1970", "k = JAN1970"}},
        {"sort=descformat", {"k = MAR1970", "k = JAN1970", "k = FEB1970"}},
        {"sort=(descformat)", {"k = MAR1970", "k = JAN1970", "k = FEB1970"}},
        {"sort=data", {"k = JAN1970", "k = FEB1970", "k = MAR1970"}},
        // Means of y: JAN 5.8, FEB 9.7, MAR 5.0.
        {"sort=ascmean", {"k = MAR1970", "k = JAN1970", "k = FEB1970"}},
        {"sort=descmean", {"k = FEB1970", "k = JAN1970", "k = MAR1970"}},
    };
    std::string program;
    for (const SortCase& c : cases) program += std::string("proc qvpanel data=pairs; panelby k / ") + c.sort + "; scatter x=x y=y; run;\n";
    const auto steps = draw_tests::runSteps(program, "panel_sort_order");
    ASSERT_EQ(steps.size(), std::size(cases));
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].textsOf("header"), cases[i].headers) << cases[i].sort;
}

// Two class variables in a lattice: each takes its own order, the column headers across and
// the row headers down follow it.
TEST(PanelSortOrder, LatticeTakesAnOrderForEachClass) {
    const auto step = draw_tests::runOne(
        "proc qvpanel data=pairs; panelby k g / layout=lattice sort=(ascformat descending); scatter x=x y=y; run;",
        "panel_sort_lattice");
    Texts columns, rows;
    for (const std::string& t : step.textsOf("header")) (t.rfind("k = ", 0) == 0 ? columns : rows).push_back(t);
    EXPECT_EQ(columns, (Texts{"k = FEB1970", "k = JAN1970", "k = MAR1970"}));
    EXPECT_EQ(rows, (Texts{"g = Q", "g = P"}));
}

}  // namespace
