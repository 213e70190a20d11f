// Marks that stand where their values put them, in every plot kind they reach and in both
// procedures: stacked segments of either sign growing away from the base, numbers and dates on
// a discrete axis keeping their own categories, blank texts treated as missing values, groups
// drawn in their own looks with their legend entries, and reference and drop lines in the
// legends that name them. QVPLOT and QVPANEL programs end to end through the runner, held as
// properties of the drawn figures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/figure_check.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;
using Op = draw::FigureOp;

// A drawn figure (its markers each an op of their own) and the log of its step.
struct Drawn {
    draw::FigureOps ops;
    std::string log;

    std::vector<Op> of(const std::string& partPrefix, Op::Kind kind) const {
        std::vector<Op> out;
        for (const Op& op : ops)
            if (op.kind == kind && op.part.rfind(partPrefix, 0) == 0) out.push_back(op);
        return out;
    }
    std::vector<std::string> texts(const std::string& partPrefix) const {
        std::vector<std::string> out;
        for (const Op& op : of(partPrefix, Op::Text)) out.push_back(op.text);
        return out;
    }
};

// Runs a program and gives the first figure of each step with that step's log; every step
// ends with return code 0.
std::vector<Drawn> runSteps(const std::string& program) {
    std::vector<Drawn> drawn;
    std::vector<std::size_t> stepOf;
    int steps = 0;
    draw::setFigureObserver([&](const draw::Figure& f) {
        drawn.push_back({draw_tests::opsWithMarkers(f), {}});
        stepOf.push_back(static_cast<std::size_t>(steps));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("marks_in_place_" + std::to_string(::getpid()));
    fs::remove_all(out);
    std::vector<Drawn> firsts;
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures("png", 96));
        const auto result = runner.run(program);
        // Figures come in step order; each step's first figure stands for it.
        std::size_t at = 0;
        for (const auto& step : result.steps) {
            EXPECT_EQ(step.returnCode, 0) << step.log;
            if (at < drawn.size()) {
                drawn[at].log = step.log;
                firsts.push_back(drawn[at]);
            }
            ++at;
        }
        EXPECT_EQ(drawn.size(), result.steps.size()) << program;
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    return firsts;
}

Drawn runOne(const std::string& program) {
    std::vector<Drawn> steps = runSteps(program);
    EXPECT_EQ(steps.size(), 1u) << program;
    return steps.empty() ? Drawn{} : steps[0];
}

// A rect's extent along one axis, low end first.
std::pair<double, double> along(const Op& r, bool x) {
    const double a = x ? r.points[0].x : r.points[0].y, d = x ? r.points[1].x : r.points[1].y;
    return {std::min(a, a + d), std::max(a, a + d)};
}

// ---------------------------------------------------------------- stacks of mixed signs

// Stacked segments of mixed signs: each category's segments cover one unbroken span without
// covering one another (the positive ones on one side of the base, the negative ones on the
// other), and each segment label stands in a segment of its own. Every bar kind, both procedures.
TEST(MarksInPlace, StackedSegmentsOfEitherSignGrowAwayFromTheBase) {
    struct Case {
        std::string program;
        bool horizontal;
        bool labels;  // segment labels asked
    };
    const std::string plot = "proc qvplot data=diverge; ";
    const std::string panel = "proc qvpanel data=diverge; panelby Question; ";
    const Case cases[] = {
        {plot + "vbar Question / response=Signed group=Answer seglabel;", false, true},
        {plot + "hbar Question / response=Signed group=Answer seglabel;", true, true},
        {plot + "vbarparm category=Question response=Signed / group=Answer seglabel;", false, true},
        {plot + "hbarparm category=Question response=Signed / group=Answer seglabel;", true, true},
        {plot + "vbarbasic Question / response=Signed group=Answer seglabel;", false, true},
        {plot + "hbarbasic Question / response=Signed group=Answer seglabel;", true, true},
        {plot + "vbar Question / response=Signed group=Answer; refline 0;", false, false},
        {panel + "vbar Question / response=Signed group=Answer seglabel;", false, true},
        {panel + "hbar Question / response=Signed group=Answer seglabel;", true, true},
        {panel + "vbarparm category=Question response=Signed / group=Answer seglabel;", false, true},
        {panel + "hbarparm category=Question response=Signed / group=Answer seglabel;", true, true},
        {panel + "vbarbasic Question / response=Signed group=Answer seglabel;", false, true},
        {panel + "hbarbasic Question / response=Signed group=Answer seglabel;", true, true},
        // The reproducer: a diverging chart of agree and disagree shares.
        {"proc qvplot data=diverge; hbarparm category=Question response=Signed / group=Answer seglabel; refline 0 / "
         "axis=x; xaxis values=(-0.6 to 0.6 by 0.2); run; proc qvplot data=diverge; vbar Question / response=Signed "
         "group=Answer; refline 0;",
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<Drawn> steps = runSteps(c.program + " run;");
        ASSERT_FALSE(steps.empty());
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const Drawn& d = steps[k];
            const bool horizontal = k == 0 ? c.horizontal : false;
            std::vector<Op> bars = d.of("plot BARCHART", Op::Rect);
            ASSERT_EQ(bars.size(), 8u) << "two questions of four answers";
            // The segments of a category share its place along the category axis.
            std::map<long, std::vector<std::pair<double, double>>> stacks;
            for (const Op& b : bars) {
                const auto [c0, c1] = along(b, !horizontal);
                stacks[std::lround((c0 + c1) / 2)].push_back(along(b, horizontal));
            }
            ASSERT_EQ(stacks.size(), 2u);
            for (auto& [at, spans] : stacks) {
                std::sort(spans.begin(), spans.end());
                double length = 0;
                for (std::size_t i = 0; i < spans.size(); ++i) {
                    length += spans[i].second - spans[i].first;
                    if (i > 0) {
                        EXPECT_GE(spans[i].first, spans[i - 1].second - 0.5) << "a segment covers another";
                    }
                }
                EXPECT_NEAR(length, spans.back().second - spans.front().first, 1.0) << "the stack is unbroken";
            }
            if (!c.labels || k > 0) continue;
            // Each segment holds exactly one label, its own value.
            std::vector<Op> labels;
            for (const Op& t : d.of("plot BARCHART", Op::Text)) labels.push_back(t);
            ASSERT_EQ(labels.size(), 8u);
            std::vector<int> held(bars.size(), 0);
            for (const Op& t : labels) {
                // Within the segment along the value axis, within its bar across it.
                const double value = horizontal ? t.points[0].x : t.points[0].y;
                const double across = horizontal ? t.points[0].y : t.points[0].x;
                for (std::size_t i = 0; i < bars.size(); ++i) {
                    const auto [v0, v1] = along(bars[i], horizontal);
                    const auto [c0, c1] = along(bars[i], !horizontal);
                    if (value > v0 && value < v1 && across > c0 - 8 && across < c1 + 8) ++held[i];
                }
            }
            for (std::size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i], 1) << "segment " << i;
        }
    }
}

// ---------------------------------------------------------------- dates on a discrete axis

// The axis labels of the programs below, which are no tick texts.
bool axisLabel(const std::string& text) {
    return text == "Day" || text == "Amt" || text == "Term" || text == "G" || text == "V";
}

// The tick texts of an axis, in order along it.
std::vector<std::string> tickTexts(const Drawn& d, const std::string& axis, bool horizontal) {
    std::vector<std::pair<double, std::string>> ticks;
    for (const Op& t : d.of(axis, Op::Text))
        if (!axisLabel(t.text)) ticks.push_back({horizontal ? t.points[0].x : t.points[0].y, t.text});
    std::sort(ticks.begin(), ticks.end());
    if (!horizontal) std::reverse(ticks.begin(), ticks.end());
    std::vector<std::string> out;
    for (const auto& [at, text] : ticks) out.push_back(text);
    return out;
}

// Dates and formatted numbers on a discrete axis: the axis holds the data's values and no
// other, and each mark spanning a share of its category stands centred on its category's tick.
TEST(MarksInPlace, DatesAndFormattedNumbersOnADiscreteAxisKeepTheirCategories) {
    struct Case {
        std::string program;
        const char* axis;    // the discrete axis
        const char* part;    // the marks centred on its ticks (none: "")
        bool amounts;        // the DOLLAR-formatted amounts instead of the dates
    };
    const std::string plot = "proc qvplot data=dayslots; ";
    const std::string panel = "proc qvpanel data=dayslots; panelby G; ";
    const Case cases[] = {
        {plot + "highlow x=Day high=High low=Low / type=bar; xaxis type=discrete;", "axis x", "plot HIGHLOWPLOT", false},
        {plot + "highlow x=Day high=High low=Low / type=bar open=Open close=Close; xaxis type=discrete;", "axis x",
         "plot HIGHLOWPLOT", false},
        {plot + "highlow x=Day high=High low=Low / open=Open close=Close; xaxis type=discrete;", "axis x", "", false},
        {plot + "highlow y=Day high=High low=Low / type=bar; yaxis type=discrete;", "axis y", "plot HIGHLOWPLOT", false},
        {plot + "heatmapparm x=Day y=G colorresponse=V; xaxis type=discrete;", "axis x", "plot HEATMAPPARM", false},
        {plot + "block x=Day block=G; xaxis type=discrete;", "axis x", "", false},
        {plot + "scatter x=Day y=V / yerrorlower=Low yerrorupper=High; xaxis type=discrete;", "axis x", "", false},
        {plot + "needle x=Day y=V; xaxis type=discrete;", "axis x", "", false},
        {plot + "step x=Day y=V; xaxis type=discrete;", "axis x", "", false},
        {plot + "band x=Day lower=Low upper=High; xaxis type=discrete;", "axis x", "", false},
        {plot + "vbarparm category=Day response=V;", "axis x", "plot BARCHARTPARM", false},
        {plot + "text x=Day y=V text=G; xaxis type=discrete;", "axis x", "", false},
        {plot + "highlow x=Amt high=High low=Low / type=bar; xaxis type=discrete;", "axis x", "plot HIGHLOWPLOT", true},
        {panel + "highlow x=Day high=High low=Low / type=bar; colaxis type=discrete;", "axis x", "plot HIGHLOWPLOT", false},
        {panel + "heatmapparm x=Day y=G colorresponse=V; colaxis type=discrete;", "axis x", "plot HEATMAPPARM", false},
    };
    const std::vector<std::string> days = {"04MAR2024", "05MAR2024", "06MAR2024", "08MAR2024"};
    const std::vector<std::string> amounts = {"$1,200", "$1,500", "$1,700", "$2,100"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Drawn d = runOne(c.program + " run;");
        const bool horizontal = std::string(c.axis) == "axis x";
        std::vector<std::string> ticks = tickTexts(d, c.axis, horizontal);
        // A panel page draws the shared axis under each column: each tick text once.
        std::vector<std::string> once;
        for (const std::string& t : ticks)
            if (std::find(once.begin(), once.end(), t) == once.end()) once.push_back(t);
        std::sort(once.begin(), once.end(), [&](const std::string& a, const std::string& b) {
            const std::vector<std::string>& order = c.amounts ? amounts : days;
            return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
        });
        EXPECT_EQ(once, c.amounts ? amounts : days);
        if (!*c.part) continue;
        // Each mark's middle along the axis stands on a tick of the axis.
        // (A tick text's place across its axis is its baseline, a third of its size below the tick.)
        std::vector<double> tickAt;
        for (const Op& t : d.of(c.axis, Op::Text))
            if (!axisLabel(t.text))
                tickAt.push_back(horizontal ? t.points[0].x : t.points[0].y - t.textStyle.size * 0.35);
        const std::vector<Op> marks = d.of(c.part, Op::Rect);
        ASSERT_FALSE(marks.empty());
        for (const Op& m : marks) {
            const auto [a, z] = along(m, horizontal);
            const double mid = (a + z) / 2;
            const double nearest = *std::min_element(tickAt.begin(), tickAt.end(), [&](double p, double q) {
                return std::fabs(p - mid) < std::fabs(q - mid);
            });
            EXPECT_NEAR(mid, nearest, 1.0) << "a mark between two ticks";
        }
    }
}

// The reproducer: HIGHLOW TYPE=BAR over dates on a discrete axis draws four bars on the four
// days of the data, as TYPE=LINE does; on the default time axis the bars are as before.
TEST(MarksInPlace, HighLowBarsOverDatesStandOnTheirDays) {
    const std::vector<Drawn> steps = runSteps(
        "proc qvplot data=daily; highlow x=Day high=High low=Low / type=bar; xaxis type=discrete; run;"
        "proc qvplot data=daily; highlow x=Day high=High low=Low / type=line; xaxis type=discrete; run;"
        "proc qvplot data=daily; highlow x=Day high=High low=Low / type=bar; run;");
    ASSERT_EQ(steps.size(), 3u);
    const std::vector<std::string> days = {"04MAR2024", "05MAR2024", "06MAR2024", "07MAR2024"};
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(tickTexts(steps[k], "axis x", true), days) << "step " << k + 1;
    const std::vector<Op> bars = steps[0].of("plot HIGHLOWPLOT", Op::Rect);
    ASSERT_EQ(bars.size(), 4u);
    std::vector<double> ticks;
    for (const Op& t : steps[0].of("axis x", Op::Text))
        if (!axisLabel(t.text)) ticks.push_back(t.points[0].x);
    std::sort(ticks.begin(), ticks.end());
    std::vector<std::pair<double, double>> spans;
    for (const Op& b : bars) spans.push_back(along(b, true));
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR((spans[i].first + spans[i].second) / 2, ticks[i], 1.0);
        if (i > 0) {
            EXPECT_GT(spans[i].first, spans[i - 1].second + 1) << "a gap between bars";
        }
    }
}

// ---------------------------------------------------------------- blank texts

// The legend's entry texts (its title left out).
std::multiset<std::string> legendTexts(const Drawn& d, const char* title) {
    std::multiset<std::string> out;
    for (const std::string& t : d.texts("legend"))
        if (t != title) out.insert(t);
    return out;
}

// A blank GROUP= text is a missing value: charts by category leave its rows out as they leave
// out a missing category, unless MISSING makes both a slot of their own; plots of the rows as
// they are keep a missing group, unless NOMISSINGGROUP leaves it out. Both procedures.
TEST(MarksInPlace, BlankGroupTextsAreMissingValuesInEveryChart) {
    struct Case {
        std::string statement;
        bool kept;  // the missing group drawn with its entry
    };
    const Case cases[] = {
        {"vbox Score / category=Term group=Gender groupdisplay=cluster;", false},
        {"hbox Score / category=Term group=Gender;", false},
        {"vbar Term / response=Score stat=mean group=Gender groupdisplay=cluster;", false},
        {"hbar Term / response=Score group=Gender;", false},
        {"vbarbasic Term / response=Score group=Gender;", false},
        {"hbarbasic Term / response=Score group=Gender;", false},
        {"vbarparm category=Term response=Score / group=Gender;", false},
        {"hbarparm category=Term response=Score / group=Gender;", false},
        {"vline Term / response=Score group=Gender;", false},
        {"dot Term / response=Score group=Gender;", false},
        {"vbox Score / category=Term group=Gender missing;", true},
        {"vbarparm category=Term response=Score / group=Gender missing;", true},
        {"vbarbasic Term / response=Score group=Gender missing;", true},
        {"scatter x=X y=Score / group=Gender;", true},
        {"scatter x=X y=Score / group=Gender nomissinggroup;", false},
        {"fringe Score / group=Gender;", true},
        {"fringe Score / group=Gender nomissinggroup;", false},
    };
    for (const Case& c : cases)
        for (const char* proc : {"proc qvplot data=blankgroups; ", "proc qvpanel data=blankgroups; panelby Site; "}) {
            SCOPED_TRACE(proc + c.statement);
            const Drawn d = runOne(proc + c.statement + " run;");
            std::multiset<std::string> expected = {"Girl", "Boy"};
            if (c.kept) expected.insert(".");
            EXPECT_EQ(legendTexts(d, "Gender"), expected);
        }
}

// The reproducer: box plots grouped by a variable blank in some rows show the Girl and Boy
// boxes of each term only, as the bars of the same data do.
TEST(MarksInPlace, BoxPlotsLeaveOutBlankGroupsAsBarsDo) {
    const std::vector<Drawn> steps = runSteps(
        "proc qvplot data=pupils; vbox Score / category=Term group=Gender groupdisplay=cluster; run;"
        "proc qvplot data=pupils; vbar Term / response=Score stat=mean group=Gender groupdisplay=cluster; run;");
    ASSERT_EQ(steps.size(), 2u);
    for (const Drawn& d : steps) EXPECT_EQ(legendTexts(d, "Gender"), (std::multiset<std::string>{"Girl", "Boy"}));
    // Two boxes (their bodies) a term, none for the blank rows' scores of 80 and above.
    std::size_t bodies = 0;
    for (const Op& op : steps[0].ops)
        if (op.part.rfind("plot BOXPLOT", 0) == 0 && (op.kind == Op::Rect || op.kind == Op::Polygon)) ++bodies;
    EXPECT_EQ(bodies, 4u);
}

// A blank BLOCK= text is a missing value: its block is labelled with the missing mark, as a
// missing number's is; NOMISSINGCLASS leaves its rows out.
TEST(MarksInPlace, BlankBlockTextsAreMissingValues) {
    struct Case {
        const char* options;
        std::multiset<std::string> labels;
    };
    const Case cases[] = {
        {"", {"Girl", "Boy", ".", "Girl", "Boy", ".", "Girl"}},
        {" / nomissingclass", {"Girl", "Boy", "Girl", "Boy", "Girl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Drawn d = runOne(std::string("proc qvplot data=blankgroups; block x=X block=Gender") + c.options +
                               "; scatter x=X y=Score; run;");
        std::multiset<std::string> labels;
        for (const std::string& t : d.texts("plot BLOCKPLOT")) labels.insert(t);
        EXPECT_EQ(labels, c.labels);
    }
}

// A character X or Y of a text plot puts its texts on a discrete axis, each in its category.
TEST(MarksInPlace, TextsOverCharacterValuesStandInTheirCategories) {
    const Drawn d = runOne("proc qvplot data=blankgroups; text x=Term y=Score text=Gender; run;");
    EXPECT_EQ(tickTexts(d, "axis x", true), (std::vector<std::string>{"Autumn", "Spring"}));
    std::size_t texts = 0;
    for (const Op& t : d.of("plot TEXTPLOT", Op::Text)) texts += t.text == "Girl" || t.text == "Boy";
    EXPECT_EQ(texts, 6u);
}

// ---------------------------------------------------------------- groups drawn

// The distinct stroke colours of a plot's lines and paths.
std::set<uint32_t> strokeColours(const Drawn& d, const std::string& part) {
    std::set<uint32_t> out;
    for (const Op& op : d.ops)
        if (op.part.rfind(part, 0) == 0 && (op.kind == Op::Line || op.kind == Op::Path) && op.paint.stroke)
            out.insert(op.paint.strokeColour);
    return out;
}

// GROUP= on ELLIPSEPARM, FRINGE and BAND: each group in its own look with a legend entry of its
// own, with and without a KEYLEGEND and beside other plots, in both procedures; the log names
// no GROUP= as not drawn.
TEST(MarksInPlace, EveryPlotTakingGroupsDrawsEachInItsLook) {
    struct Case {
        std::string program;
        const char* part;
        std::multiset<std::string> entries;
    };
    const std::multiset<std::string> clusters = {"Cluster 1", "Cluster 2", "Cluster 3"};
    const std::string ellipses = "ellipseparm semimajor=A semiminor=B / slope=Slope xorigin=Cx yorigin=Cy group=Label;";
    const Case cases[] = {
        // The reproducers of both plots, step by step.
        {"proc qvplot data=ellgroups; " + ellipses, "plot ELLIPSEPARM", clusters},
        {"proc qvplot data=ellgroups; " + ellipses + " scatter x=Cx y=Cy;", "plot ELLIPSEPARM", clusters},
        {"proc qvplot data=ellgroups; scatter x=Cx y=Cy / group=Label; " + ellipses, "plot ELLIPSEPARM", clusters},
        {"proc qvplot data=ellgroups; " + ellipses + " keylegend;", "plot ELLIPSEPARM", clusters},
        {"proc qvpanel data=ellgroups; panelby Label; scatter x=Cx y=Cy; " + ellipses, "plot ELLIPSEPARM", clusters},
        {"proc qvplot data=weights; histogram Weight / group=Sex transparency=0.5 binwidth=5; density Weight / "
         "group=Sex type=kernel; fringe Weight / group=Sex; keylegend / location=inside position=topright;",
         "plot FRINGEPLOT", {"F", "M", "F", "M", "F", "M"}},
        {"proc qvplot data=weights; histogram Weight / group=Sex transparency=0.5 binwidth=5; density Weight / "
         "group=Sex type=kernel; fringe Weight / group=Sex;",
         "plot FRINGEPLOT", {"F", "M"}},
        {"proc qvplot data=weights; fringe Weight / group=Sex;", "plot FRINGEPLOT", {"F", "M"}},
        {"proc qvpanel data=weights; panelby Sex; fringe Weight / group=Sex;", "plot FRINGEPLOT", {"F", "M"}},
        {"proc qvplot data=blankgroups; band x=X lower=Score upper=X / group=Term nomissinggroup;", "plot BANDPLOT",
         {"Autumn", "Spring"}},
        {"proc qvplot data=blankgroups; band x=X lower=Score upper=X / group=Term nomissinggroup nofill outline;",
         "plot BANDPLOT", {"Autumn", "Spring"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Drawn d = runOne(c.program + " run;");
        EXPECT_EQ(d.log.find("GROUP="), std::string::npos) << d.log;
        std::multiset<std::string> entries;
        for (const std::string& t : d.texts("legend"))
            if (c.entries.count(t)) entries.insert(t);
        EXPECT_EQ(entries, c.entries);
        std::set<std::string> distinct(c.entries.begin(), c.entries.end());
        if (std::string(c.part) != "plot BANDPLOT" || c.program.find("nofill") != std::string::npos) {
            EXPECT_GE(strokeColours(d, c.part).size(), distinct.size());
        }
    }
}

// ---------------------------------------------------------------- lines in legends

// A KEYLEGEND naming a REFLINE or a DROPLINE shows its entry: a line in its look with its
// legend label; a legend naming only such lines is drawn. Both procedures.
TEST(MarksInPlace, LegendsShowTheReferenceAndDropLinesTheyName) {
    struct Case {
        std::string program;
        std::vector<std::string> entries;  // the legend's texts in order
        uint32_t colour;                   // of the line's swatch
    };
    const std::string refline = "refline 8 / axis=y name='alarm' legendlabel='Alarm level' lineattrs=(color=red pattern=dash);";
    const Case cases[] = {
        // The reproducer, both steps.
        {"proc qvplot data=temps; series x=Day y=Mean / group=Room name='mean'; " + refline +
             " legenditem type=marker name='ok' / markerattrs=(symbol=circlefilled color=green) label='Within limits';"
             " keylegend 'mean' 'alarm' 'ok' / title='Key';",
         {"Key", "Lab A", "Cold room", "Alarm level", "Within limits"}, 0xFF0000},
        {"proc qvplot data=temps; series x=Day y=Mean / group=Room; " + refline + " keylegend 'alarm';", {"Alarm level"},
         0xFF0000},
        {"proc qvplot data=temps; scatter x=Day y=Mean; refline 2 / axis=x name='d2' legendlabel='Day two' "
         "lineattrs=(color=blue); keylegend 'd2';",
         {"Day two"}, 0x0000FF},
        {"proc qvplot data=temps; scatter x=Day y=Mean; dropline x=2 y=6.1 / name='drop' legendlabel='Peak' "
         "lineattrs=(color=red); keylegend 'drop';",
         {"Peak"}, 0xFF0000},
        {"proc qvpanel data=temps; panelby Room; series x=Day y=Mean; " + refline + " keylegend 'alarm';", {"Alarm level"},
         0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Drawn d = runOne(c.program + " run;");
        EXPECT_EQ(d.log.find("990/61"), std::string::npos) << d.log;
        std::vector<std::pair<double, std::string>> placed;
        for (const Op& t : d.of("legend", Op::Text)) placed.push_back({t.points[0].x, t.text});
        std::sort(placed.begin(), placed.end());
        std::vector<std::string> texts;
        for (const auto& [x, t] : placed) texts.push_back(t);
        EXPECT_EQ(texts, c.entries);
        bool swatch = false;
        for (const Op& op : d.of("legend", Op::Line)) swatch = swatch || (op.paint.stroke && op.paint.strokeColour == c.colour);
        EXPECT_TRUE(swatch) << "a line swatch in the line's colour";
    }
}

}  // namespace
