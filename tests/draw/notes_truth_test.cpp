// Notes and warnings that say what happens: each case a program whose log once held a message
// that pointed the wrong way (an option named as not drawn that is drawn, a part drawn as
// another, advice that would break the data, a word called ignored where the step is refused),
// run end to end in both procedures where both can reach it. A case names the texts no message
// may hold, those one must hold, the return code of each step and what its figures show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/figure_check.h"

namespace {

namespace draw = minihost::output::draw;

// What a figure shows, as much as the cases look at: its ops, each marker on its own.
struct Shown {
    struct Op {
        draw::FigureOp::Kind kind;
        std::string part, text;
        bool fill = false, stroke = false;
        double fillAlpha = 1;
    };
    std::vector<Op> ops;

    std::size_t count(const std::function<bool(const Op&)>& t) const {
        return static_cast<std::size_t>(std::count_if(ops.begin(), ops.end(), t));
    }
    bool writes(const std::string& part, const std::string& text) const {
        return count([&](const Op& o) { return o.kind == draw::FigureOp::Text && o.part.rfind(part, 0) == 0 && o.text == text; }) > 0;
    }
};

struct Case {
    const char* name;
    const char* program;
    std::vector<int> returnCodes;        // of each step, in order
    std::vector<const char*> never;      // no message of the run holds these texts
    std::vector<const char*> logged;     // a message of the run holds each of these
    std::function<void(const std::vector<std::vector<Shown>>&)> shows;  // the figures of each step
    // A text and how many messages of each step hold it.
    std::vector<std::pair<const char*, std::vector<std::size_t>>> counted = {};
};

bool isShape(const Shown::Op& o) {
    return o.kind == draw::FigureOp::Polygon || o.kind == draw::FigureOp::Path || o.kind == draw::FigureOp::Line;
}

const Case kCases[] = {
    // A Y axis's DISPLAY= is drawn in the plot cell; the axis table's cell beside it repeats
    // the axis options and is not named for them.
    {"YAxisDisplayBesideAnAxisTable",
     "proc qvplot data=s6terms; scatter x=HR y=Term; yaxistable Events / location=outside position=right;"
     " yaxis display=(nolabel); run;\n"
     "proc qvplot data=s6terms; scatter x=HR y=Term; yaxistable Events / location=outside position=right; run;\n"
     "proc qvplot data=s6terms; scatter x=HR y=Term; yaxistable Events / location=outside position=right;"
     " yaxis discreteorder=formatted display=(noticks); run;\n",
     {0, 0, 0},
     {"DISPLAY=", "DISCRETEORDER="},
     {},
     [](const std::vector<std::vector<Shown>>& steps) {
         ASSERT_EQ(steps.size(), 3u);
         ASSERT_FALSE(steps[0].empty());
         ASSERT_FALSE(steps[1].empty());
         EXPECT_FALSE(steps[0][0].writes("axis y", "Term"));
         EXPECT_TRUE(steps[1][0].writes("axis y", "Term"));
         EXPECT_TRUE(steps[0][0].writes("axis y", "Smoker"));
     }},
    {"RowAxisDisplayBesideAnAxisTable",
     "proc qvpanel data=s6terms; panelby Term; scatter x=HR y=Events; rowaxistable Events / position=right;"
     " rowaxis display=(nolabel); run;\n",
     {0},
     {"DISPLAY="},
     {},
     {}},
    // ELLIPSEPARM draws the parts its display list asks for: FILL and OUTLINE both, none named.
    {"EllipseParmFillAndOutline",
     "proc qvplot data=s6parms; scatter x=cx y=cy; ellipseparm semimajor=smaj semiminor=smin / slope=slope"
     " xorigin=cx yorigin=cy fill outline transparency=0.5; run;\n"
     "proc qvpanel data=s6parms; panelby crop; scatter x=cx y=cy; ellipseparm semimajor=smaj semiminor=smin /"
     " slope=slope xorigin=cx yorigin=cy fill outline transparency=0.5; run;\n"
     "proc qvplot data=s6parms; scatter x=cx y=cy; ellipseparm semimajor=smaj semiminor=smin / slope=slope"
     " xorigin=cx yorigin=cy fill nooutline; run;\n",
     {0, 0, 0},
     {"OUTLINE", "FILL"},
     {},
     [](const std::vector<std::vector<Shown>>& steps) {
         ASSERT_EQ(steps.size(), 3u);
         for (std::size_t k = 0; k < steps.size(); ++k) {
             SCOPED_TRACE(k + 1);
             std::size_t filled = 0, outlined = 0;
             for (const Shown& f : steps[k]) {
                 filled += f.count([](const Shown::Op& o) { return o.part == "plot ELLIPSEPARM" && isShape(o) && o.fill; });
                 outlined += f.count([](const Shown::Op& o) { return o.part == "plot ELLIPSEPARM" && isShape(o) && o.stroke; });
             }
             EXPECT_EQ(filled, 2u);
             EXPECT_EQ(outlined, k == 2 ? 0u : 2u);
         }
     }},
    // A range attribute map writes its open ends as _MIN_ and _MAX_: its own keywords, read as
    // text without a warning whose advice (read the column as numbers) would break the map.
    {"RangeMapOpenEnds",
     "proc qvplot data=s6rgrid rattrmap=s6rmap; scatter x=X y=Y / colorresponse=Z rattrid=r; run;\n"
     "proc qvpanel data=s6occ rattrmap=s6occmap; panelby ward; heatmapparm x=month y=ward colorresponse=occupancy"
     " / rattrid=OCC; run;\n",
     {0, 0},
     {"is read as text only"},
     {},
     {}},
    // A word that is not a number among numbers still gets its warning.
    {"TextAmongNumbersStillWarned", "proc qvplot data=s6badnum; scatter x=X y=Y; run;\n", {0}, {}, {"is read as text only"}, {}},
    // A syntax error refuses the step: its message never says the word is ignored.
    {"SyntaxErrorSaysTheStepIsNotRun",
     "proc qvplot data=pairs; series x=x y=y; refline lo hi / axis=y; run;\n"
     "proc qvpanel data=pairs; panelby g; series x=x y=y; refline lo hi / axis=y; run;\n",
     {112, 112},
     {"ignored"},
     {"'hi' is not expected here; the step is not run"},
     {}},
    // Line-chart groups after stacked bars are drawn overlaid, each its own values, and the
    // note says so.
    {"LineGroupsAfterStackedBars",
     "proc qvplot data=pairs; vbar c / response=y group=g; vline c / response=y group=g; run;\n"
     "proc qvpanel data=pairs; panelby k; vbar c / response=y group=g; vline c / response=y group=g; run;\n",
     {0, 0},
     {"drawn with a stacked display"},
     {"Line-chart groups are drawn overlaid"},
     {}},
    // A note about an option comes from what the whole step drew. A legend below the plots has
    // no border (NOBORDER asks for what is drawn); one inside is opaque with OPAQUE and without
    // a border with NOBORDER.
    {"LegendLooksShownAreNotNoted",
     "proc qvplot data=legendframes; series x=X y=Y / group=G name='s'; keylegend 's' / position=bottom noborder; run;\n"
     "proc qvplot data=legendframes; series x=X y=Y / group=G name='s'; keylegend 's' / location=inside position=topright opaque; run;\n"
     "proc qvplot data=legendframes; series x=X y=Y / group=G name='s'; keylegend 's' / location=inside position=topright noborder; run;\n"
     "proc qvpanel data=legendframes; panelby G; series x=X y=Y / group=G name='s'; keylegend 's' / position=bottom noborder; run;\n",
     {0, 0, 0, 0},
     {"NOBORDER", "OPAQUE"},
     {},
     [](const std::vector<std::vector<Shown>>& steps) {
         ASSERT_EQ(steps.size(), 4u);
         for (const auto& s : steps) ASSERT_EQ(s.size(), 1u);
         const auto legendBoxes = [](const Shown& f, bool stroked, double alpha) {
             return f.count([&](const Shown::Op& o) {
                 return o.kind == draw::FigureOp::Rect && o.part == "legend" && o.fill && o.stroke == stroked && o.fillAlpha == alpha;
             });
         };
         EXPECT_EQ(legendBoxes(steps[1][0], true, 1.0), 1u) << "an opaque legend box";
         EXPECT_EQ(legendBoxes(steps[2][0], false, 0.85), 1u) << "a legend box without a border";
     }},
    // GROUPORDER=DATA drawn in every panel cell is not named as not drawn.
    {"GroupOrderDataIsNotNoted",
     "proc qvpanel data=grouporderdata; panelby p / columns=2 rows=1; vbar c / response=v group=g grouporder=data; run;\n"
     "proc qvplot data=grouporderdata; vbar c / response=v group=g grouporder=data; run;\n",
     {0, 0},
     {"GROUPORDER="},
     {},
     {}},
    // An inset's TEXTATTRS= is drawn on every lattice page with data; a page whose one cell is
    // empty draws no inset, and does not make the option one not drawn.
    {"InsetTextAttrsOverAnEmptyLatticePage",
     "proc qvpanel data=insetfleet; panelby depot vtype / layout=lattice columns=1 rows=1; scatter x=km y=n;"
     " inset depot vtype / position=top textattrs=(size=7pt color=red); run;\n",
     {0},
     {"TEXTATTRS="},
     {},
     [](const std::vector<std::vector<Shown>>& steps) {
         ASSERT_EQ(steps.size(), 1u);
         ASSERT_EQ(steps[0].size(), 4u);
         std::size_t withInset = 0;
         for (const Shown& f : steps[0]) withInset += f.count([](const Shown::Op& o) { return o.part == "inset"; }) > 0 ? 1 : 0;
         EXPECT_EQ(withInset, 3u);
     }},
    // A plot that leaves out marks at 0 or below on a log axis is named once, however many
    // statements it writes (a REG: its scatter, its fit, its bands), in a plot and in panels; two
    // plots are named once each.
    {"LogAxisMarksLeftOutNamedOncePerPlot",
     "proc qvplot data=regzeros; reg x=x y=y / degree=2; yaxis type=log; run;\n"
     "proc qvplot data=regzeros; reg x=y y=x / degree=2 clm cli; xaxis type=log; run;\n"
     "proc qvpanel data=regzeros; panelby g; reg x=x y=y / degree=2 clm; rowaxis type=log; run;\n"
     "proc qvplot data=regzeros; reg x=x y=y / degree=2; scatter x=x y=y; yaxis type=log; run;\n",
     {0, 0, 0, 0},
     {},
     {"statement REG at values of 0 or below", "statement SCATTER at values of 0 or below"},
     {},
     {{"at values of 0 or below are not drawn", {1, 1, 1, 2}}}},
    // A legend inside the plot area is outlined without BORDER: BORDER asks for what is drawn;
    // a legend outside it has no background: NOOPAQUE asks for what is drawn.
    {"LegendBorderInsideAndNoOpaqueOutsideAreNotNoted",
     "proc qvplot data=legendframes; series x=X y=Y / group=G name='s'; keylegend 's' / location=inside position=topright border; run;\n"
     "proc qvplot data=legendframes; series x=X y=Y / group=G name='s'; keylegend 's' / position=bottom noopaque; run;\n",
     {0, 0},
     {"BORDER", "NOOPAQUE"},
     {},
     [](const std::vector<std::vector<Shown>>& steps) {
         ASSERT_EQ(steps.size(), 2u);
         for (const auto& s : steps) ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(steps[0][0].count([](const Shown::Op& o) { return o.kind == draw::FigureOp::Rect && o.part == "legend" && o.stroke; }), 1u)
             << "an outlined legend box";
         EXPECT_EQ(steps[1][0].count([](const Shown::Op& o) { return o.kind == draw::FigureOp::Rect && o.part == "legend" && o.fill && o.fillAlpha > 0.5 && !o.stroke; }), 0u)
             << "no legend background";
     },
     {}},
    // A legend outside the plots with BORDER is framed (below, at the right with a title, below
    // the cells of panels), and the note is gone.
    {"LegendBorderOutsideIsDrawn",
     "proc qvplot data=legendframes; series x=X y=Y / group=G name='s'; keylegend 's' / position=bottom border; run;\n"
     "proc qvplot data=legendframes; series x=X y=Y / group=G name='s'; keylegend 's' / position=right border title='Groups'; run;\n"
     "proc qvpanel data=legendframes; panelby G; series x=X y=Y / group=G name='s'; keylegend 's' / position=bottom border; run;\n",
     {0, 0, 0},
     {"BORDER"},
     {},
     [](const std::vector<std::vector<Shown>>& steps) {
         ASSERT_EQ(steps.size(), 3u);
         for (const auto& s : steps) {
             ASSERT_EQ(s.size(), 1u);
             EXPECT_EQ(s[0].count([](const Shown::Op& o) { return o.kind == draw::FigureOp::Rect && o.part == "legend" && o.stroke; }), 1u)
                 << "a framed legend";
         }
     },
     {}},
    // PANELBY PROPORTIONAL where every cell shows one range: the equal cells are what it asks.
    {"ProportionalCellsOfOneRangeAreNotNoted",
     "proc qvpanel data=legendframes; panelby G / proportional; series x=X y=Y; run;\n"
     "proc qvpanel data=legendframes; panelby G / layout=columnlattice proportional; series x=X y=Y; run;\n",
     {0, 0},
     {"PROPORTIONAL"},
     {},
     {},
     {}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NotesTruth : public ::testing::TestWithParam<Case> {};

TEST_P(NotesTruth, SaysWhatHappens) {
    const Case& c = GetParam();
    minihost::output::registerOutputClasses();
    std::mutex lock;
    std::vector<Shown> drawn;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Shown s;
        for (const draw::FigureOp& op : draw_tests::opsWithMarkers(f))
            s.ops.push_back({op.kind, op.part, op.text, op.paint.fill, op.paint.stroke, op.paint.fillAlpha});
        std::lock_guard<std::mutex> hold(lock);
        drawn.push_back(std::move(s));
    });
    std::vector<std::vector<Shown>> steps;
    std::vector<int> codes;
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> stepTexts;
    std::size_t taken = 0;
    draw_tests::runWithPictures(std::string("notes_truth_") + c.name, c.program, [&](const minihost::StepResult& s) {
        codes.push_back(s.returnCode);
        stepTexts.emplace_back();
        for (const minihost::LoggedMessage& m : s.messages) {
            texts.push_back(m.text);
            stepTexts.back().push_back(m.text);
        }
        // The steps run one after another: each takes the figures of the pictures it wrote.
        std::vector<Shown> own;
        std::lock_guard<std::mutex> hold(lock);
        for (int k = 1; std::filesystem::exists(s.folder / ("graph" + std::to_string(k) + ".svg")) && taken < drawn.size(); ++k)
            own.push_back(drawn[taken++]);
        steps.push_back(std::move(own));
    });
    draw::setFigureObserver({});
    EXPECT_EQ(codes, c.returnCodes);
    for (const char* never : c.never)
        for (const std::string& t : texts) EXPECT_EQ(t.find(never), std::string::npos) << t;
    for (const char* wanted : c.logged)
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(wanted) != std::string::npos; }))
            << "no message holds: " << wanted;
    for (const auto& [text, counts] : c.counted) {
        std::vector<std::size_t> found;
        for (const std::vector<std::string>& step : stepTexts)
            found.push_back(static_cast<std::size_t>(std::count_if(
                step.begin(), step.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; })));
        EXPECT_EQ(found, counts) << "messages holding " << text;
    }
    if (c.shows) c.shows(steps);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotesTruth, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
