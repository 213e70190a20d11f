// A plot whose every response value is missing draws nothing, and says so: NOTE 990/70 at its
// statement, once in the step, for every kind of plot in both procedures; the same plots over
// values give no such note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

struct PlotCase {
    const char* name;
    const char* statement;  // the plot statement, over variables x (numbers), c (categories) and y
    const char* shown;      // the statement as the note names it
};

const PlotCase kPlots[] = {
    {"Series", "series x=x y=y", "SERIES"},
    {"SeriesBreak", "series x=x y=y / break", "SERIES"},
    {"Scatter", "scatter x=x y=y", "SCATTER"},
    {"Step", "step x=x y=y / break", "STEP"},
    {"Needle", "needle x=x y=y", "NEEDLE"},
    {"Spline", "spline x=x y=y / break", "SPLINE"},
    {"VlineResponse", "vline c / response=y break", "VLINE"},
    {"HlineResponse", "hline c / response=y", "HLINE"},
    {"VbarResponse", "vbar c / response=y", "VBAR"},
    {"HbarResponse", "hbar c / response=y", "HBAR"},
    {"Bubble", "bubble x=x y=y size=x", "BUBBLE"},
    {"Band", "band x=x upper=y lower=y", "BAND"},
    {"HighLow", "highlow x=x high=y low=y", "HIGHLOW"},
    {"Text", "text x=x y=y text=t", "TEXT"},
    {"Vbox", "vbox y", "VBOX"},
};

// The notes 990/70 of a program, as "line:column text".
std::vector<std::string> noValueNotes(const std::string& program) {
    minihost::output::registerOutputClasses();
    std::vector<std::string> notes;
    draw_tests::runWithPictures("plots_without_values", program, [&](const auto& s) {
        EXPECT_EQ(s.returnCode, 0) << s.log;
        for (const auto& m : s.messages)
            if (m.set == 990 && m.number == 70)
                notes.push_back(std::to_string(m.line) + ":" + std::to_string(m.column) + " " + m.text);
    });
    return notes;
}

class PlotWithoutValues : public testing::TestWithParam<PlotCase> {};

TEST_P(PlotWithoutValues, IsNamedOnceAtItsStatementInBothProcedures) {
    const PlotCase& c = GetParam();
    const std::string why = "no observation has a value of y";
    for (const bool panel : {false, true}) {
        const std::string program = panel ? std::string("proc qvpanel data=novalues;\n  panelby g;\n  ") + c.statement + ";\nrun;"
                                          : std::string("proc qvplot data=novalues;\n  ") + c.statement + ";\nrun;";
        SCOPED_TRACE(program);
        const std::vector<std::string> notes = noValueNotes(program);
        ASSERT_EQ(notes.size(), 1u);
        const std::string at = panel ? "3:3 " : "2:3 ";
        EXPECT_EQ(notes[0].rfind(at + "Render: statement " + c.shown + " computes no values: " + why, 0), 0u) << notes[0];
        // Over values the same plot draws and gives no such note.
        std::string withValues = program;
        withValues.replace(withValues.find("novalues"), 8, "pairs");
        EXPECT_TRUE(noValueNotes(withValues).empty()) << withValues;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlotWithoutValues, testing::ValuesIn(kPlots),
                         [](const testing::TestParamInfo<PlotCase>& i) { return std::string(i.param.name); });

// A plot over values beside one without them: only the one without is named, once for all BY
// groups of the step.
TEST(PlotWithoutValues, OnlyThePlotWithoutValuesOnceForAllByGroups) {
    const std::vector<std::string> notes =
        noValueNotes("proc qvplot data=novalues;\n  by g;\n  scatter x=x y=x;\n  series x=x y=y;\nrun;");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "4:3 Render: statement SERIES computes no values: no observation has a value of y.");
}

}  // namespace
