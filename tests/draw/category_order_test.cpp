// Categories in the order the options ask, over every plot kind that puts values on a discrete
// axis and in both procedures: DISCRETEORDER= (DATA, FORMATTED, UNFORMATTED, none) over a number
// with a format, a date, a date whose format gives several values one text (a weekday: placed by
// its earliest day) and a text; the missing category; the lines joining the categories and a
// waterfall's running total in the axis's order; the groups in the order GROUPORDER= asks (a
// summary's groups as the data bring them). Each held by the figure as drawn: the category axis's
// tick texts in order, the points of the lines, the ends of the bars, the legend's entries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;
using Texts = std::vector<std::string>;

const fs::path kData = fs::path(DRAW_TEST_DATA) / "category_order";

// One graph as drawn.
struct Graph {
    Texts categories;  // the category axis's ticks from its start (the first cell's)
    bool categoriesAlongX = true;
    Texts legend;      // the entries of the first legend
    std::vector<std::vector<draw::Point>> lines;  // the paths of the line layers
    // The bars of the plot (a waterfall's initial and final bars too) from the category axis's
    // start: (role, from, to).
    struct Bar {
        draw::ShapeRole role = draw::ShapeRole::Bar;
        double from = 0, to = 0;
    };
    std::vector<Bar> bars;
    std::vector<uint32_t> barFills;  // the fills of the bars as drawn
    std::string log;
};

Graph graphOf(const draw::Figure& f) {
    Graph g;
    const draw::FigureAudit& audit = f.audit;
    const draw::FigureAudit::Axis* category = nullptr;
    for (const draw::FigureAudit::Axis& a : audit.axes)
        if (a.used && a.scale.type() == draw::AxisType::Discrete) {
            category = &a;
            break;
        }
    if (category) {
        g.categoriesAlongX = category->name[0] == 'x';
        for (const draw::Tick& t : category->scale.ticks()) g.categories.push_back(t.text);
    }
    if (!audit.legends.empty())
        for (const draw::FigureAudit::Look& l : audit.legends[0].entries)
            if (l.kind != static_cast<int>(draw::LegendEntry::Title)) g.legend.push_back(l.label);
    for (const draw::FigureOp& op : f.ops)
        if (op.kind == draw::FigureOp::Lines)
            draw::forEachLinePath(f.lineLayers[op.layer], [&](std::size_t, const std::vector<draw::Point>& path) {
                g.lines.push_back(path);
            });
    if (category && !audit.plots.empty()) {
        std::vector<std::pair<double, Graph::Bar>> placed;
        for (const draw::FigureAudit::Mark& m : audit.plots[0].marks) {
            if (m.kind != draw::Shape::Rect || m.points.size() < 2) continue;
            if (m.role != draw::ShapeRole::Bar && m.role != draw::ShapeRole::WaterfallInitial &&
                m.role != draw::ShapeRole::WaterfallFinal)
                continue;
            const std::optional<double> at = category->scale.map(m.points[0].first);
            if (!at) continue;
            g.barFills.push_back(m.fill);
            placed.push_back({std::fabs(*at - category->scale.from()), {m.role, m.points[0].second.number, m.points[1].second.number}});
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, bar] : placed) g.bars.push_back(bar);
    }
    return g;
}

// Runs a program on this folder's data; the first graph of each step, every step ending with
// return code 0.
std::vector<Graph> run(const std::string& program) {
    std::vector<Graph> figures;
    std::size_t step = 0;
    std::vector<std::size_t> stepOf;
    draw::setFigureObserver([&](const draw::Figure& f) {
        figures.push_back(graphOf(f));
        stepOf.push_back(step);
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_category_order_" + std::to_string(::getpid()));
    fs::remove_all(out);
    std::vector<Graph> graphs;
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        runner.setData(kData);
        EXPECT_TRUE(runner.setPictures("svg", 96));
        const auto result = runner.run(program);
        EXPECT_EQ(figures.size(), result.steps.size()) << program;
        for (std::size_t i = 0; i < result.steps.size() && i < figures.size(); ++i) {
            Graph g = std::move(figures[i]);
            g.log = result.steps[i].log;
            EXPECT_EQ(result.steps[i].returnCode, 0) << g.log;
            graphs.push_back(std::move(g));
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    return graphs;
}

std::string joined(const Texts& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " | ") + t;
    return out;
}

// Whether the points of a path run one way across the picture, never back: left to right
// along x, up or down along y (categories from the top or from the bottom).
bool runsAlong(const std::vector<draw::Point>& path, bool alongX) {
    bool up = false, down = false;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const double step = alongX ? path[i].x - path[i - 1].x : path[i].y - path[i - 1].y;
        up = up || step > 0.01;
        down = down || step < -0.01;
    }
    return alongX ? !down : !(up && down);
}

// ---------------------------------------------------------------- every plot kind

// The plot kinds that put values on a discrete axis, each as QVPLOT and QVPANEL write it ({C}
// the category variable), and whether its categories run along Y.
struct Kind {
    const char* name;
    const char* statement;
    bool horizontal;
    bool typeDiscrete;  // the axis is made discrete by TYPE=DISCRETE
    bool plotOnly;      // QVPLOT has it, QVPANEL not
};
const Kind kKinds[] = {
    {"SCATTER", "scatter x={C} y=Y;", false, true, false},
    {"SERIES", "series x={C} y=Y;", false, true, false},
    {"STEP", "step x={C} y=Y;", false, true, false},
    {"NEEDLE", "needle x={C} y=Y;", false, true, false},
    {"BUBBLE", "bubble x={C} y=Y size=S;", false, true, false},
    {"TEXT", "text x={C} y=Y text=L;", false, true, false},
    {"HIGHLOW", "highlow x={C} high=H low=Y;", false, true, false},
    {"BAND", "band x={C} upper=H lower=Y;", false, true, false},
    {"HEATMAPPARM", "heatmapparm x={C} y=S colorresponse=Y;", false, true, false},
    {"BLOCK", "block x={C} block=G;", false, true, false},
    {"VBARPARM", "vbarparm category={C} response=Y;", false, false, false},
    {"HBARPARM", "hbarparm category={C} response=Y;", true, false, false},
    {"VBARBASIC", "vbarbasic {C} / response=Y;", false, false, false},
    {"VBOX", "vbox Y / category={C};", false, false, false},
    {"HBOX", "hbox Y / category={C};", true, false, false},
    {"WATERFALL", "waterfall category={C} response=Y;", false, false, true},
    {"VBAR", "vbar {C} / response=Y;", false, false, false},
    {"HBAR", "hbar {C} / response=Y;", true, false, false},
    {"VLINE", "vline {C} / response=Y;", false, false, false},
    {"HLINE", "hline {C} / response=Y;", true, false, false},
    {"DOT", "dot {C} / response=Y;", true, false, false},
};

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// orders.csv: N 20 5 100 10 (format 5.1), D four dates (DATE9.), W dates of eight days whose
// weekdays come Wednesday, Monday, Tuesday, Thursday while their earliest days are Monday 3 to
// Thursday 6 March (DOWNAME9.), T four texts; each value twice, the panels A (rows 1 to 4) and B.
TEST(CategoryOrder, EveryPlotKindInBothProceduresTakesTheOrderAsked) {
    struct Expected {
        const char* variable;
        const char* order;  // DISCRETEORDER= ("" none)
        Texts categories;
    };
    const Texts numbersUp{"5.0", "10.0", "20.0", "100.0"}, datesUp{"04MAR2024", "10APR2024", "17MAY2024", "03JUN2024"};
    const Texts weekdaysUp{"Monday", "Tuesday", "Wednesday", "Thursday"};
    const Expected expected[] = {
        {"N", "data", {"20.0", "5.0", "100.0", "10.0"}},
        {"N", "formatted", {"10.0", "100.0", "20.0", "5.0"}},
        {"N", "unformatted", numbersUp},
        {"N", "", numbersUp},
        {"D", "data", {"10APR2024", "03JUN2024", "04MAR2024", "17MAY2024"}},
        {"D", "formatted", {"03JUN2024", "04MAR2024", "10APR2024", "17MAY2024"}},
        {"D", "unformatted", datesUp},
        {"D", "", datesUp},
        {"W", "data", {"Wednesday", "Monday", "Tuesday", "Thursday"}},
        {"W", "formatted", {"Monday", "Thursday", "Tuesday", "Wednesday"}},
        {"W", "unformatted", weekdaysUp},
        {"W", "", weekdaysUp},
        {"T", "data", {"pear", "Fig", "apple", "kiwi"}},
        {"T", "formatted", {"Fig", "apple", "kiwi", "pear"}},
        {"T", "unformatted", {"Fig", "apple", "kiwi", "pear"}},
    };
    for (const bool panel : {false, true})
        for (const Expected& e : expected) {
            std::string program;
            std::vector<const Kind*> kinds;
            for (const Kind& k : kKinds) {
                if (panel && k.plotOnly) continue;
                // A block's bands are runs of rows: its axis holds the days its runs start and
                // end at, not every day of a weekday.
                if (std::string(k.name) == "BLOCK" && std::string(e.variable) == "W") continue;
                // UNFORMATTED over a text asks no order of its own where the plot is not the
                // step's primary one (a band, a block): the text's own order then stands.
                if ((std::string(k.name) == "BAND" || std::string(k.name) == "BLOCK") && std::string(e.variable) == "T" &&
                    std::string(e.order) == "unformatted")
                    continue;
                const std::string axis = panel ? (k.horizontal ? "rowaxis" : "colaxis") : (k.horizontal ? "yaxis" : "xaxis");
                std::string options = k.typeDiscrete ? " type=discrete" : "";
                if (*e.order) options += std::string(" discreteorder=") + e.order;
                program += std::string("proc ") + (panel ? "qvpanel" : "qvplot") + " data=orders; " +
                           (panel ? "panelby P / columns=2 rows=1; " : "") + replaced(k.statement, "{C}", e.variable) + " " +
                           (options.empty() ? "" : axis + options + ";") + " run;\n";
                kinds.push_back(&k);
            }
            const std::vector<Graph> graphs = run(program);
            ASSERT_EQ(graphs.size(), kinds.size()) << program;
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                SCOPED_TRACE(std::string(panel ? "QVPANEL " : "QVPLOT ") + kinds[i]->name + " over " + e.variable +
                             ", DISCRETEORDER=" + (*e.order ? e.order : "(none)"));
                EXPECT_EQ(joined(graphs[i].categories), joined(e.categories));
                EXPECT_EQ(graphs[i].categoriesAlongX, !kinds[i]->horizontal);
            }
        }
}

// The missing category (MISSING on the chart): first where the values are sorted, where it
// first comes in DATA order; a number's and a text's, summarised and not, in both procedures.
TEST(CategoryOrder, TheMissingCategoryFirstUnlessInTheDataOrder) {
    struct Case {
        const char* variable;
        const char* order;
        Texts categories;
    };
    const Case cases[] = {
        {"N", "data", {"20.0", "5.0", ".", "10.0"}},
        {"N", "formatted", {".", "10.0", "20.0", "5.0"}},
        {"N", "unformatted", {".", "5.0", "10.0", "20.0"}},
        {"N", "", {".", "5.0", "10.0", "20.0"}},
        {"T", "data", {"pear", "Fig", ".", "kiwi"}},
        {"T", "formatted", {".", "Fig", "kiwi", "pear"}},
        {"T", "unformatted", {".", "Fig", "kiwi", "pear"}},
    };
    const char* const charts[][2] = {{"vbar {C} / response=Y missing;", "xaxis"}, {"hline {C} / response=Y missing;", "yaxis"},
                                     {"dot {C} / response=Y missing;", "yaxis"}, {"vbox Y / category={C} missing;", "xaxis"},
                                     {"vbarparm category={C} response=Y / missing;", "xaxis"}};
    for (const Case& c : cases) {
        std::string program;
        std::size_t steps = 0;
        for (const bool panel : {false, true})
            for (const auto& chart : charts) {
                std::string axis = chart[1];
                if (panel) axis = axis == "xaxis" ? "colaxis" : "rowaxis";
                program += std::string("proc ") + (panel ? "qvpanel" : "qvplot") + " data=blanks; " +
                           (panel ? "panelby P; " : "") + replaced(chart[0], "{C}", c.variable) +
                           (*c.order ? " " + axis + " discreteorder=" + c.order + ";" : "") + " run;\n";
                ++steps;
            }
        const std::vector<Graph> graphs = run(program);
        ASSERT_EQ(graphs.size(), steps) << program;
        for (std::size_t i = 0; i < steps; ++i) {
            SCOPED_TRACE(std::string(c.variable) + " " + c.order + ", step " + std::to_string(i + 1));
            EXPECT_EQ(joined(graphs[i].categories), joined(c.categories));
        }
    }
}

// A weekday category of a lattice's boxes and of bars: the weekdays by their earliest days in
// each procedure, whichever day of a weekday the rows bring first.
TEST(CategoryOrder, AWeekdayStandsForItsEarliestDay) {
    const std::vector<Graph> graphs = run(
        "proc qvpanel data=trips; panelby depot vtype / layout=lattice columns=2 rows=2; vbox km / category=day; run;\n"
        "proc qvpanel data=trips; panelby depot vtype / columns=2 rows=2; vbox km / category=day; run;\n"
        "proc qvpanel data=trips; panelby depot / columns=2 rows=1; vbar day / response=km stat=mean; run;\n"
        "proc qvplot data=trips; vbar day / response=km stat=mean; run;\n"
        "proc qvplot data=trips; vbox km / category=day; run;\n");
    ASSERT_EQ(graphs.size(), 5u);
    for (const Graph& g : graphs) EXPECT_EQ(joined(g.categories), "Monday | Tuesday | Wednesday | Thursday");
}

// Groups side by side (GROUPDISPLAY=CLUSTER) or not, where a group lacks a category, and rows
// lack the category or the group: the axis holds the categories in the order asked, not as the
// groups meet them one after another (the first group's categories, then those only a later
// group holds). gaps.csv brings Alpha, Beta, Gamma, (missing), Delta; G1 has no Delta, a Delta
// row has no group; the panels A and B each bring the four in that order.
TEST(CategoryOrder, GroupsLackingACategoryKeepTheAxisOrder) {
    const Texts sorted{"Alpha", "Beta", "Delta", "Gamma"}, data{"Alpha", "Beta", "Gamma", "Delta"};
    const char* const charts[][2] = {{"vline C / response=Y group=G", "x"}, {"hline C / response=Y group=G", "y"},
                                     {"vbar C / response=Y group=G", "x"},  {"hbar C / response=Y group=G", "y"},
                                     {"dot C / response=Y group=G", "y"}};
    struct Case {
        const char* options;  // of the chart
        const char* order;    // DISCRETEORDER=
        Texts categories;
    };
    const Case cases[] = {
        {" groupdisplay=cluster", "", sorted},
        {" groupdisplay=cluster", "data", data},
        {" groupdisplay=cluster", "unformatted", sorted},
        {" groupdisplay=cluster missing", "", {".", "Alpha", "Beta", "Delta", "Gamma"}},
        {"", "", sorted},
        {"", "data", data},
        {" missing", "", {".", "Alpha", "Beta", "Delta", "Gamma"}},
    };
    for (const Case& c : cases) {
        std::string program;
        std::vector<std::string> steps;
        for (const bool panel : {false, true})
            for (const auto& chart : charts) {
                std::string axis = std::string(chart[1]) + "axis";
                if (panel) axis = axis == "xaxis" ? "colaxis" : "rowaxis";
                const std::string step = std::string("proc ") + (panel ? "qvpanel" : "qvplot") + " data=gaps; " +
                                         (panel ? "panelby P / columns=2 rows=1; " : "") + chart[0] + c.options + ";" +
                                         (*c.order ? " " + axis + " discreteorder=" + c.order + ";" : "") + " run;\n";
                program += step;
                steps.push_back(step);
            }
        const std::vector<Graph> graphs = run(program);
        ASSERT_EQ(graphs.size(), steps.size()) << program;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i]);
            EXPECT_EQ(joined(graphs[i].categories), joined(c.categories));
            EXPECT_EQ(graphs[i].categoriesAlongX, charts[i % std::size(charts)][1][0] == 'x');
        }
    }
}

// ---------------------------------------------------------------- lines and running totals

// Lines over a discrete axis join their points in the axis's order (VALUES=, DISCRETEORDER=),
// not in the order of the rows or of a summary's categories.
TEST(CategoryOrder, LinesJoinTheCategoriesInTheAxisOrder) {
    const Texts week{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    struct Case {
        const char* program;
        bool alongX;
        Texts categories;
    };
    const Case cases[] = {
        {"proc qvplot data=week; vline Day / response=V stat=mean markers; xaxis values=('Mon' 'Tue' 'Wed' 'Thu' 'Fri' 'Sat' 'Sun'); run;",
         true, week},
        {"proc qvplot data=week; hline Day / response=V stat=mean markers; yaxis values=('Mon' 'Tue' 'Wed' 'Thu' 'Fri' 'Sat' 'Sun'); run;",
         false, week},
        {"proc qvplot data=orders; vline N / response=Y; xaxis discreteorder=formatted; run;", true,
         {"10.0", "100.0", "20.0", "5.0"}},
        {"proc qvplot data=orders; hline N / response=Y stat=mean markers; yaxis discreteorder=formatted; run;", false,
         {"10.0", "100.0", "20.0", "5.0"}},
        {"proc qvpanel data=orders; panelby P / columns=2 rows=1; vline W / response=Y; colaxis discreteorder=formatted; run;",
         true, {"Monday", "Thursday", "Tuesday", "Wednesday"}},
        {"proc qvplot data=orders; series x=W y=Y; xaxis type=discrete; run;", true, {"Monday", "Tuesday", "Wednesday", "Thursday"}},
        {"proc qvplot data=orders; step x=T y=Y; xaxis type=discrete discreteorder=formatted; run;", true,
         {"Fig", "apple", "kiwi", "pear"}},
        {"proc qvpanel data=orders; panelby P / columns=2 rows=1; series x=N y=Y; colaxis type=discrete discreteorder=formatted; run;",
         true, {"10.0", "100.0", "20.0", "5.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<Graph> graphs = run(c.program);
        ASSERT_EQ(graphs.size(), 1u);
        const Graph& g = graphs[0];
        if (!c.categories.empty()) {
            EXPECT_EQ(joined(g.categories), joined(c.categories));
        }
        ASSERT_FALSE(g.lines.empty());
        for (const std::vector<draw::Point>& path : g.lines) EXPECT_TRUE(runsAlong(path, c.alongX));
    }
}

// A waterfall adds its running total along its categories in the axis's order: each bar starts
// where the one before it on the axis ends, the first at 0 (or at the initial bar's value, which
// stands first, the final bar last and from 0), whatever order the rows or the axis take.
TEST(CategoryOrder, AWaterfallRunsItsTotalAlongTheAxis) {
    struct Case {
        const char* options;
        const char* axis;
        Texts categories;
    };
    // Sums of Y: N 20: 9, 5: 13, 100: 5, 10: 17.
    const Case cases[] = {
        {"", "", {"5.0", "10.0", "20.0", "100.0"}},
        {"", "xaxis discreteorder=data;", {"20.0", "5.0", "100.0", "10.0"}},
        {"", "xaxis discreteorder=formatted;", {"10.0", "100.0", "20.0", "5.0"}},
        {" / initialbarvalue=10 finalbartickvalue='End'", "", {"Initial", "5.0", "10.0", "20.0", "100.0", "End"}},
        {" / initialbarvalue=10 finalbartickvalue='Final'", "xaxis discreteorder=formatted;",
         {"Initial", "10.0", "100.0", "20.0", "5.0", "Final"}},
        {" / initialbarvalue=-4", "xaxis discreteorder=data;", {"Initial", "20.0", "5.0", "100.0", "10.0"}},
    };
    for (const Case& c : cases) {
        const std::string program =
            std::string("proc qvplot data=orders; waterfall category=N response=Y") + c.options + "; " + c.axis + " run;";
        SCOPED_TRACE(program);
        const std::vector<Graph> graphs = run(program);
        ASSERT_EQ(graphs.size(), 1u);
        const Graph& g = graphs[0];
        EXPECT_EQ(joined(g.categories), joined(c.categories));
        ASSERT_EQ(g.bars.size(), c.categories.size());
        double total = 0;
        for (std::size_t i = 0; i < g.bars.size(); ++i) {
            const Graph::Bar& b = g.bars[i];
            if (b.role == draw::ShapeRole::WaterfallFinal) {
                EXPECT_EQ(i + 1, g.bars.size());
                EXPECT_DOUBLE_EQ(b.from, 0);
                EXPECT_DOUBLE_EQ(b.to, total);
                continue;
            }
            if (b.role == draw::ShapeRole::WaterfallInitial) {
                EXPECT_EQ(i, 0u);
            }
            EXPECT_DOUBLE_EQ(b.from, total) << "bar " << i;
            total = b.to;
        }
        EXPECT_DOUBLE_EQ(total, std::string(c.options).find("=10") != std::string::npos ? 54
                                : std::string(c.options).find("=-4") != std::string::npos ? 40
                                                                                        : 44);
    }
}

// ---------------------------------------------------------------- groups

// Groups in the order GROUPORDER= asks, by default as the data bring them: in QVPANEL's grouped
// and clustered bars and lines the summary's groups come as the data bring them, not as the
// summary's first category holds them; DATACOLORS= gives the groups their colours in that order,
// as an attribute map naming the same colours does.
TEST(CategoryOrder, GroupsComeInTheOrderAsked) {
    struct Case {
        const char* program;
        Texts legend;
    };
    // groups.csv: panel P1 brings Zeta, Alpha, Mid, panel P2 Alpha, Zeta, Beta; rows.csv brings
    // Alpha, Beta, Gamma in each panel (Left: West Alpha, West Beta, East Gamma).
    const Texts dataOrder{"Zeta", "Alpha", "Mid", "Beta"};
    const Case cases[] = {
        {"proc qvpanel data=groups; panelby p / columns=2 rows=1; vbar c / response=v group=g; run;", dataOrder},
        {"proc qvpanel data=groups; panelby p / columns=2 rows=1; vbar c / response=v group=g grouporder=data; run;", dataOrder},
        {"proc qvpanel data=groups; panelby p / columns=2 rows=1; vbar c / response=v group=g grouporder=descending; run;",
         {"Zeta", "Mid", "Beta", "Alpha"}},
        {"proc qvpanel data=groups; panelby p / columns=2 rows=1; vbar c / response=v group=g grouporder=ascending; run;",
         {"Alpha", "Beta", "Mid", "Zeta"}},
        {"proc qvpanel data=groups; panelby p / columns=2 rows=1; vbar c / response=v group=g grouporder=reversedata; run;",
         {"Beta", "Mid", "Alpha", "Zeta"}},
        {"proc qvplot data=groups; vbar c / response=v group=g; run;", dataOrder},
        {"proc qvplot data=groups; hbar c / response=v group=g groupdisplay=cluster; run;", dataOrder},
        {"proc qvplot data=groups; vline c / response=v group=g markers; run;", dataOrder},
        {"proc qvplot data=groups; scatter x=c y=v / group=g grouporder=descending; run;", {"Zeta", "Mid", "Beta", "Alpha"}},
        {"proc qvpanel data=rows; panelby P / columns=2 rows=1; vbar C / response=Y group=G; run;", {"Alpha", "Beta", "Gamma"}},
        {"proc qvpanel data=rows; panelby P / columns=2 rows=1; vbar C / response=Y group=G groupdisplay=cluster; run;",
         {"Alpha", "Beta", "Gamma"}},
        {"proc qvpanel data=rows; panelby P / columns=2 rows=1; vline C / response=Y group=G markers; run;",
         {"Alpha", "Beta", "Gamma"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<Graph> graphs = run(c.program);
        ASSERT_FALSE(graphs.empty());
        EXPECT_EQ(joined(graphs[0].legend), joined(c.legend));
        EXPECT_EQ(graphs[0].log.find("GROUPORDER="), std::string::npos) << graphs[0].log;
    }
    const std::vector<Graph> looks = run(
        "proc qvpanel data=rows; panelby P / columns=2 rows=1; vbar C / response=Y group=G;\n"
        "  styleattrs datacolors=(CXE08000 CX8000E0 CX00A0A0); run;\n"
        "proc qvpanel data=rows dattrmap=amap; panelby P / columns=2 rows=1; vbar C / response=Y group=G attrid=gm; run;\n");
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_FALSE(looks[0].barFills.empty());
    EXPECT_EQ(looks[0].barFills, looks[1].barFills);
}

// A data panel's groups come as its panels bring them, panel by panel in the order the panels
// are drawn, for every plot drawn over rows: with SORT=DESCFORMAT the procedure hands the rows
// sorted up by their class values while the panels are drawn down, and a row in no panel (its
// class blank) brings no group. pgroups.csv: the rows in a panel bring G2, G1, G3; panel Bee
// brings G2, G1, G3 and panel Ant G1, G3, G2; the row of no panel is a G3.
TEST(CategoryOrder, PanelGroupsComeAsThePanelsBringThem) {
    const char* const plots[] = {
        "scatter x=x y=y / group=g;",
        "series x=x y=y / group=g;",
        "step x=x y=y / group=g;",
        "needle x=x y=y / group=g;",
        "bubble x=x y=y size=sz / group=g;",
        "band x=x upper=hi lower=lo / group=g;",
        "highlow x=x high=hi low=lo / group=g;",
        "vector x=x y=y / group=g;",
        "fringe x / group=g;",
        "lineparm x=x y=y slope=n / group=g;",
        "scatter x=x y=y; ellipseparm semimajor=sz semiminor=sz / xorigin=6 yorigin=4 group=g name='e'; keylegend 'e';",
        "vbarparm category=c response=y / group=g;",
        "hbarparm category=c response=y / group=g;",
        "vbarbasic c / response=y group=g;",
        "hbarbasic c / response=y group=g;",
        "vbox y / category=c group=g;",
        "hbox y / category=c group=g;",
        "histogram x / group=g;",
    };
    struct Sort {
        const char* options;
        Texts legend;
    };
    const Sort sorts[] = {
        {"sort=descformat", {"G2", "G1", "G3"}},
        {"sort=descending", {"G2", "G1", "G3"}},
        {"", {"G1", "G3", "G2"}},
    };
    for (const char* plot : plots) {
        for (const Sort& sort : sorts) {
            const std::string program = std::string("proc qvpanel data=pgroups; panelby p / ") + sort.options +
                                        " columns=2 rows=1; " + plot + " run;";
            SCOPED_TRACE(program);
            const std::vector<Graph> graphs = run(program);
            ASSERT_EQ(graphs.size(), 1u);
            EXPECT_EQ(joined(graphs[0].legend), joined(sort.legend)) << graphs[0].log;
        }
        // The same rows in one graph: as the data bring them, the row of no panel among them.
        const std::string program = std::string("proc qvplot data=pgroups; ") + plot + " run;";
        SCOPED_TRACE(program);
        const std::vector<Graph> graphs = run(program);
        ASSERT_EQ(graphs.size(), 1u);
        EXPECT_EQ(joined(graphs[0].legend), joined({"G2", "G1", "G3"})) << graphs[0].log;
    }
}

// CATEGORYORDER=RESPDESC with groups places each category by what the chart shows of it:
// stacked bars by the stack's height (the total of the group bars), every other chart by the
// statistic over all of the category's rows. resporder: Qa has means 2 and 9 (mean of its rows
// 5.5), Qb 5 and 5 (5), Qc 1 and 10.5 (3.375); the stacks are 11, 10 and 11.5.
TEST(CategoryOrder, ResponseOrderPlacesACategoryByWhatTheChartShows) {
    const Texts byStack = {"Qc", "Qa", "Qb"}, byRows = {"Qa", "Qb", "Qc"};
    struct Case {
        const char* chart;
        Texts order;  // from the left, or down from the top
    } cases[] = {
        {"vbar Q / response=Y stat=mean group=G", byStack},
        {"vbar Q / response=Y stat=mean group=G groupdisplay=stack", byStack},
        {"hbar Q / response=Y stat=mean group=G", byStack},
        {"vbar Q / response=Y stat=mean group=G groupdisplay=cluster", byRows},
        {"hbar Q / response=Y stat=mean group=G groupdisplay=cluster", byRows},
        {"vline Q / response=Y stat=mean group=G", byRows},
        {"hline Q / response=Y stat=mean group=G", byRows},
        {"dot Q / response=Y stat=mean group=G", byRows},
    };
    for (const char* proc : {"proc qvplot data=resporder; ", "proc qvpanel data=resporder; panelby P; "})
        for (const Case& c : cases) {
            const std::string program = std::string(proc) + c.chart + " categoryorder=respdesc; run;";
            const std::vector<Graph> graphs = run(program);
            ASSERT_EQ(graphs.size(), 1u) << program;
            // A horizontal chart's response order runs down from the top, where its axis starts.
            EXPECT_EQ(joined(graphs[0].categories), joined(c.order)) << program << "\n" << graphs[0].log;
        }
}

}  // namespace
