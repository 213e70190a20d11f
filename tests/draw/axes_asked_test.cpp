// Axes drawn as their options ask, in both procedures and on every axis: reversed axes keep
// their tick values, minor grid lines stand at the minor ticks, formats on time axes write
// their own form, broken axes, plots on log axes, tick value fit policies, values and ticks on
// the opposite edge, exponents of log axes, and the backgrounds of titles and footnotes; held as
// properties of the drawn figure and the notes of the log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/layers/marker_label.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;
using Texts = std::vector<std::string>;

const fs::path kData = fs::path(DRAW_TEST_DATA) / "axes_asked";

// One graph as drawn: its ops, and the log of its step.
struct Graph {
    draw::FigureOps ops;
    std::vector<std::pair<std::string, std::vector<draw::Point>>> linePaths;  // part, path of a line layer
    std::string log;
    std::string templateText;
    Texts markerLabels;  // the data labels of markers

    std::vector<const draw::FigureOp*> of(const std::string& part, draw::FigureOp::Kind kind) const {
        std::vector<const draw::FigureOp*> out;
        for (const draw::FigureOp& op : ops)
            if (op.part == part && op.kind == kind) out.push_back(&op);
        return out;
    }
    // The texts of a part in drawing order.
    Texts texts(const std::string& part) const {
        Texts out;
        for (const draw::FigureOp* op : of(part, draw::FigureOp::Text)) out.push_back(op->text);
        return out;
    }
    bool shows(const std::string& part, const std::string& text) const {
        const Texts all = texts(part);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    bool logHas(const std::string& text) const { return log.find(text) != std::string::npos; }
};

// Runs a program on the reproducers' data; one graph per step (the first of a step's graphs),
// every step ending with return code 0.
std::vector<Graph> run(const std::string& program) {
    std::vector<Graph> figures;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Graph g;
        g.ops = f.ops;
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Lines)
                draw::forEachLinePath(f.lineLayers[op.layer], [&](std::size_t, const std::vector<draw::Point>& path) {
                    g.linePaths.emplace_back(op.part, path);
                });
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Markers)
                draw::forEachMarkerLabel(f, op.layer, [&](const draw::Point&, const draw::FigureOp& label) {
                    g.markerLabels.push_back(label.text);
                });
        figures.push_back(std::move(g));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_axes_asked_" + std::to_string(::getpid()));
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
            if (!result.steps[i].templates.empty()) g.templateText = result.steps[i].templates[0];
            EXPECT_EQ(result.steps[i].returnCode, 0) << g.log;
            graphs.push_back(std::move(g));
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    return graphs;
}

Graph runOne(const std::string& program) {
    std::vector<Graph> graphs = run(program);
    EXPECT_EQ(graphs.size(), 1u) << program;
    return graphs.empty() ? Graph{} : graphs[0];
}

// The tick value texts of an axis part (its label left out) from the left (X axes) or the top
// (Y axes) on.
Texts tickTexts(const Graph& g, const std::string& part, const std::string& label) {
    std::vector<std::pair<double, std::string>> placed;
    const bool alongX = part.rfind("axis x", 0) == 0;
    for (const draw::FigureOp* op : g.of(part, draw::FigureOp::Text))
        if (op->text != label) placed.emplace_back(alongX ? op->points[0].x : op->points[0].y, op->text);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Texts out;
    for (const auto& [at, text] : placed) out.push_back(text);
    return out;
}

// ---------------------------------------------------------------- reversed axes

// A reversed linear or log axis shows the values of the same axis unreversed, in the other
// order: on each axis of both procedures.
TEST(AxesAsked, ReversedAxesKeepTheirTickValues) {
    struct Case {
        const char* data;
        const char* plot;   // the plot statement(s)
        const char* axis;   // the axis statement, with REVERSE added
        const char* part;   // the axis part of the figure
        const char* label;  // the axis label
        const char* panel;  // a PANELBY statement (QVPANEL), else none (QVPLOT)
    };
    const Case cases[] = {
        {"yields", "series x=year y=yield / markers;", "colaxis", "axis x", "year", "panelby crop / columns=2;"},
        {"yields", "series x=year y=yield / markers;", "xaxis", "axis x", "year", nullptr},
        {"yields", "series x=year y=yield / markers;", "yaxis", "axis y", "yield", nullptr},
        {"yields", "series x=year y=yield / markers;", "rowaxis", "axis y", "yield", "panelby crop / columns=2;"},
        {"yields", "series x=year y=yield / markers x2axis;", "x2axis", "axis x2", "year", nullptr},
        {"yields", "series x=year y=yield / markers y2axis;", "y2axis", "axis y2", "yield", nullptr},
        {"logr", "scatter x=x y=y;", "colaxis type=log", "axis x", "x", "panelby g / columns=2;"},
        {"logr", "scatter x=x y=y;", "xaxis type=log", "axis x", "x", nullptr},
        {"logr", "scatter x=x y=y;", "rowaxis type=log", "axis y", "y", "panelby g / columns=2;"},
        {"logr", "scatter x=x y=y / x2axis;", "x2axis type=log", "axis x2", "x", nullptr},
    };
    for (const Case& c : cases) {
        const std::string head = std::string(c.panel ? "proc qvpanel" : "proc qvplot") + " data=" + c.data + "; " +
                                 (c.panel ? c.panel : "") + c.plot + " ";
        const std::string plain = head + c.axis + "; run;", reversed = head + c.axis + " reverse; run;";
        SCOPED_TRACE(reversed);
        const std::vector<Graph> g = run(plain + "\n" + reversed);
        ASSERT_EQ(g.size(), 2u);
        Texts forward = tickTexts(g[0], c.part, c.label), backward = tickTexts(g[1], c.part, c.label);
        ASSERT_GE(forward.size(), 3u) << ::testing::PrintToString(forward);
        // A panel page draws each cell's axis: the values as a set, once each cell.
        EXPECT_EQ(std::multiset<std::string>(forward.begin(), forward.end()),
                  std::multiset<std::string>(backward.begin(), backward.end()))
            << ::testing::PrintToString(forward) << " reversed: " << ::testing::PrintToString(backward);
        // Along the axis (of the first cell), the values in the other order.
        const std::size_t values = std::set<std::string>(forward.begin(), forward.end()).size();
        ASSERT_LE(values, backward.size());
        EXPECT_EQ(Texts(backward.begin(), backward.begin() + values), Texts(forward.rbegin() + (forward.size() - values), forward.rend()));
    }
}

// The reproducers: one value only was shown under a reversed linear column axis, and only "1"
// under a reversed log axis.
TEST(AxesAsked, ReversedAxesOfTheReproducers) {
    const std::vector<Graph> g = run(
        "proc qvpanel data=yields; panelby crop / columns=2; series x=year y=yield / markers; colaxis reverse; run;"
        "proc qvplot data=yields; series x=year y=yield / group=crop markers; xaxis reverse; run;"
        "proc qvpanel data=logr; panelby g / columns=2; scatter x=x y=y; colaxis type=log reverse; run;"
        "proc qvplot data=logr; scatter x=x y=y; xaxis type=log reverse; run;");
    ASSERT_EQ(g.size(), 4u);
    for (std::size_t i = 0; i < 2; ++i)
        for (const char* year : {"2014", "2016", "2018", "2020", "2022", "2024"}) EXPECT_TRUE(g[i].shows("axis x", year)) << i << year;
    for (std::size_t i = 2; i < 4; ++i)
        for (const char* power : {"1", "10", "100", "1,000", "10,000"}) EXPECT_TRUE(g[i].shows("axis x", power)) << i << power;
}

// ---------------------------------------------------------------- minor grid

// MINORGRID draws a grid line at each minor tick: MINORCOUNT= of them between two ticks, on the
// row axis of a panel and the Y axis of a plot; without MINORCOUNT= one halfway.
TEST(AxesAsked, MinorGridLinesStandAtTheMinorTicks) {
    struct Case {
        const char* program;
        const char* gridPart;
        const char* axisPart;
        std::size_t perCell;  // minor grid lines between the ticks 0 .. 40 of one cell
    };
    const Case cases[] = {
        {"proc qvpanel data=minor; panelby g / columns=2; vbar c / response=v;"
         " rowaxis grid minor minorgrid minorcount=4 values=(0 to 40 by 10); run;",
         "grid y", "axis y", 16},
        {"proc qvplot data=minor; vbar c / response=v; yaxis grid minor minorgrid minorcount=4 values=(0 to 40 by 10); run;",
         "grid y", "axis y", 16},
        {"proc qvplot data=minor; vbar c / response=v; yaxis grid minor minorgrid minorcount=2 values=(0 to 40 by 10); run;",
         "grid y", "axis y", 8},
        {"proc qvplot data=minor; vbar c / response=v; yaxis grid minor minorgrid values=(0 to 40 by 10); run;",
         "grid y", "axis y", 4},
        {"proc qvplot data=minor; vbar c / response=v; yaxis grid minorgrid values=(0 to 40 by 10); run;",
         "grid y", "axis y", 4},
        {"proc qvplot data=yields; scatter x=year y=yield; xaxis minor minorgrid minorcount=3 values=(2014 to 2024 by 2); run;",
         "grid x", "axis x", 15},
        {"proc qvpanel data=yields; panelby crop / columns=2; scatter x=year y=yield;"
         " colaxis minor minorgrid minorcount=3 values=(2014 to 2024 by 2); run;",
         "grid x", "axis x", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        const std::size_t grid = g.of(c.gridPart, draw::FigureOp::Line).size();
        const bool panel = std::string(c.program).find("qvpanel") != std::string::npos;
        const std::size_t cells = panel ? 2 : 1;
        // Major grid lines (GRID) are lines of the same part: 5 a cell where asked.
        const std::size_t majors = std::string(c.program).find(" grid ") != std::string::npos ? 5 * cells : 0;
        EXPECT_EQ(grid, c.perCell * cells + majors);
        // As many minor tick marks, where minor ticks are asked for.
        if (std::string(c.program).find(" minor ") != std::string::npos) {
            std::size_t shortMarks = 0;
            for (const draw::FigureOp* op : g.of(c.axisPart, draw::FigureOp::Line)) {
                const double length = std::hypot(op->points[1].x - op->points[0].x, op->points[1].y - op->points[0].y);
                if (length > 1 && length < 3) ++shortMarks;
            }
            EXPECT_EQ(shortMarks, c.perCell * cells);  // every cell draws its ticks
        }
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- title backgrounds

// TITLE and FOOTNOTE BCOLOR= fill a band behind their line, in both procedures; a line without
// it has none.
TEST(AxesAsked, TitleAndFootnoteBackgroundsAreDrawnBehindTheirLines) {
    const char* steps[] = {"proc qvplot data=pts; scatter x=X y=Y; run;",
                           "proc qvpanel data=yields; panelby crop; scatter x=year y=yield; run;"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        const Graph g = runOne(std::string("title1 'Quarterly review'; title2 bcolor=yellow color=black 'Draft - figures not final';"
                                           "footnote bcolor=lightgray 'Source: test data';") +
                               step);
        struct Line {
            const char* part;
            const char* text;
            uint32_t colour;
        };
        for (const Line& line : {Line{"titles", "Draft - figures not final", 0xFFFF00}, Line{"footnotes", "Source: test data", 0xABABAB}}) {
            SCOPED_TRACE(line.text);
            const draw::FigureOp* text = nullptr;
            std::size_t textAt = 0;
            for (std::size_t i = 0; i < g.ops.size(); ++i)
                if (g.ops[i].kind == draw::FigureOp::Text && g.ops[i].text == line.text) text = &g.ops[i], textAt = i;
            ASSERT_NE(text, nullptr);
            // A band of the colour drawn before the text, under its baseline point.
            bool behind = false;
            for (std::size_t i = 0; i < textAt; ++i) {
                const draw::FigureOp& op = g.ops[i];
                if (op.kind != draw::FigureOp::Rect || op.part != line.part || !op.paint.fill) continue;
                const double y = text->points[0].y;
                if (y > op.points[0].y && y < op.points[0].y + op.points[1].y && op.points[1].x > 300)
                    behind = op.paint.fillColour == line.colour;
            }
            EXPECT_TRUE(behind);
        }
        // The first title has no background.
        EXPECT_EQ(g.of("titles", draw::FigureOp::Rect).size(), 1u);
        EXPECT_FALSE(g.logHas("990/60")) << g.log;
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- broken axes

// RANGES= (a broken axis) is not drawn: NOTE 990/60 names it on each axis that takes it, the
// axis otherwise drawn whole.
TEST(AxesAsked, BrokenAxisIsNamedAsNotDrawn) {
    struct Case {
        const char* program;
        const char* named;
    };
    const Case cases[] = {
        {"proc qvplot data=rooms; series x=Hour y=Temp / group=Room markers; yaxis ranges=(min-6 20-max); run;", "YAXIS"},
        {"proc qvplot data=rooms; series x=Temp y=Hour / group=Room markers; xaxis ranges=(min-6 20-max); run;", "XAXIS"},
        {"proc qvplot data=rooms; series x=Hour y=Temp / group=Room markers y2axis; y2axis ranges=(min-6 20-max); run;", "Y2AXIS"},
        {"proc qvplot data=rooms; series x=Temp y=Hour / group=Room markers x2axis; x2axis ranges=(min-6 20-max); run;", "X2AXIS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        EXPECT_TRUE(g.logHas(std::string("990/60 at line 1, column ")) && g.logHas(std::string("option RANGES= of statement ") + c.named + " is not drawn"))
            << g.log;
    }
    // Without RANGES= no such note.
    EXPECT_FALSE(runOne("proc qvplot data=rooms; series x=Hour y=Temp / group=Room markers; run;").logHas("990/60"));
}

}  // namespace

namespace {

// ---------------------------------------------------------------- plots on log axes

// Needles on a log axis drop from their base 0 to the axis's low end (grouped ones too, and in a
// panel); a parameter line through y = 0 is drawn where its y is above 0, as the curve it takes
// on a log axis; a box whose statistics hold zeros keeps its body from the axis's low end, with
// a note for the values drawn there.
TEST(AxesAsked, EveryPlotKindOnALogAxis) {
    struct Case {
        const char* program;
        const char* part;
        std::size_t needles;  // line paths of the needles' layer at least
        std::size_t paths;    // paths of the part at least
        std::size_t rects;    // rectangles of the part
        bool noted;           // NOTE 990/151
    };
    const Case cases[] = {
        {"proc qvplot data=parcels; needle x=Weight y=Cost / markers; yaxis type=log; run;", "plot NEEDLEPLOT", 11, 0, 0, false},
        {"proc qvplot data=parcels; needle x=Weight y=Cost / group=Carrier markers; yaxis type=log; run;", "plot NEEDLEPLOT", 11, 0, 0, false},
        {"proc qvpanel data=parcels; panelby Carrier; needle x=Weight y=Cost; rowaxis type=log; run;", "plot NEEDLEPLOT", 11, 0, 0, false},
        {"proc qvplot data=parcels; scatter x=Weight y=Cost; lineparm x=0 y=0 slope=2 / legendlabel='2 per kg'; yaxis type=log; run;",
         "plot LINEPARM", 0, 1, 0, false},
        {"proc qvplot data=parcels; scatter x=Weight y=Cost; lineparm x=0 y=5 slope=1; yaxis type=log; run;", "plot LINEPARM", 0, 1, 0, false},
        {"proc qvpanel data=parcels; panelby Carrier; scatter x=Weight y=Cost; lineparm x=0 y=0 slope=2; rowaxis type=log; run;",
         "plot LINEPARM", 0, 2, 0, false},
        {"proc qvplot data=parcels; hbox Days / category=Carrier; xaxis type=log; run;", "plot BOXPLOT", 0, 0, 2, true},
        {"proc qvplot data=parcels; vbox Days / category=Carrier; yaxis type=log; run;", "plot BOXPLOT", 0, 0, 2, true},
        {"proc qvpanel data=parcels; panelby Carrier; vbox Days; rowaxis type=log; run;", "plot BOXPLOT", 0, 0, 2, true},
        {"proc qvplot data=parcels; vbox Cost / category=Carrier; yaxis type=log; run;", "plot BOXPLOT", 0, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        std::size_t needles = 0;
        for (const auto& [part, path] : g.linePaths)
            if (part == c.part && path.size() >= 2) ++needles;
        EXPECT_GE(needles + g.of(c.part, draw::FigureOp::Line).size(), c.needles);
        // A parameter line on a log axis is a curve: a path of many points.
        std::size_t curves = 0;
        for (const draw::FigureOp* op : g.of(c.part, draw::FigureOp::Path))
            if (op->points.size() > 10) ++curves;
        EXPECT_GE(curves, c.paths);
        EXPECT_EQ(g.of(c.part, draw::FigureOp::Rect).size() + g.of(c.part, draw::FigureOp::Polygon).size(), c.rects);
        EXPECT_EQ(g.logHas("990/151"), c.noted) << g.log;
    }
}

// Markers, lines and texts at 0 or below on a log axis are left out, and a note names their
// statement (parcels' Days holds zeros, its Cost does not).
TEST(AxesAsked, MarksALogAxisCannotShowAreNoted) {
    const struct {
        const char* program;
        bool noted;  // NOTE 990/190
    } cases[] = {
        {"proc qvplot data=parcels; scatter x=Weight y=Days; yaxis type=log; run;", true},
        {"proc qvplot data=parcels; series x=Weight y=Days; yaxis type=log; run;", true},
        {"proc qvplot data=parcels; scatter x=Days y=Cost / group=Carrier; xaxis type=log; run;", true},
        {"proc qvpanel data=parcels; panelby Carrier; scatter x=Weight y=Days; rowaxis type=log; run;", true},
        {"proc qvplot data=parcels; scatter x=Weight y=Cost; yaxis type=log; run;", false},
        {"proc qvplot data=parcels; scatter x=Weight y=Days; run;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        EXPECT_EQ(g.logHas("990/190"), c.noted) << g.log;
    }
}

// ---------------------------------------------------------------- exponents

// LOGVTYPE=EXPONENT writes the ticks of a log axis as powers of its base, on the row and column
// axes of a panel and each axis of a plot; without it the values are written in full.
TEST(AxesAsked, LogAxisTicksWrittenAsPowers) {
    struct Case {
        const char* program;
        const char* part;
        Texts shown, notShown;
    };
    const Case cases[] = {
        {"proc qvpanel data=units; panelby region / columns=2; scatter x=units y=sales; rowaxis type=log logbase=2 logvtype=exponent; run;",
         "axis y", {"2\u00b9\u2078", "2\u00b2\u2070", "2\u00b2\u00b2"}, {"262,144", "1,048,576"}},
        {"proc qvpanel data=units; panelby region / columns=2; scatter x=sales y=units; colaxis type=log logvtype=exponent; run;",
         "axis x", {"10\u2076"}, {"1,000,000"}},
        {"proc qvplot data=units; scatter x=units y=sales; yaxis type=log logbase=2 logvtype=exponent; run;", "axis y",
         {"2\u00b9\u2078", "2\u00b2\u00b2"}, {"262,144"}},
        {"proc qvplot data=units; scatter x=sales y=units; xaxis type=log logvtype=exponent; run;", "axis x", {"10\u2076"}, {"1,000,000"}},
        {"proc qvplot data=units; scatter x=units y=sales / y2axis; y2axis type=log logvtype=exponent; run;", "axis y2", {"10\u2076"},
         {"1,000,000"}},
        {"proc qvplot data=units; scatter x=units y=sales; yaxis type=log logbase=2; run;", "axis y", {"262,144", "1,048,576"},
         {"2\u00b9\u2078"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        for (const std::string& t : c.shown) EXPECT_TRUE(g.shows(c.part, t)) << t << " in " << ::testing::PrintToString(g.texts(c.part));
        for (const std::string& t : c.notShown) EXPECT_FALSE(g.shows(c.part, t)) << t;
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- fit policies

// FITPOLICY=SPLITALWAYS (and SPLIT where the values do not fit) writes each tick value on lines
// split at SPLITCHAR= (a blank by default), in a panel and in a plot; STAGGER and STAGGERTHIN put
// values too wide for their place on two lines by turns.
TEST(AxesAsked, TickValuesSplitAndStaggerAsTheirFitPolicySays) {
    struct Case {
        const char* program;
        Texts shown;     // texts of "axis x"
        bool staggered;  // the values stand on two baselines by turns
    };
    const Texts words = {"Maternity", "and", "Neonatal", "Care", "Cardiology", "East", "Wing"};
    const Case cases[] = {
        {"proc qvpanel data=units; panelby region / columns=2; vbar ward / response=units; colaxis fitpolicy=splitalways splitchar=' '; run;",
         words, false},
        {"proc qvplot data=units; vbar ward / response=units; xaxis fitpolicy=splitalways splitchar=' '; run;", words, false},
        {"proc qvplot data=units; vbar ward / response=units; xaxis fitpolicy=splitalways; run;", words, false},
        {"proc qvpanel data=units; panelby region / columns=2; vbar ward / response=units; colaxis fitpolicy=split splitchar=' '; run;",
         words, false},
        // SPLIT where the values fit: written whole.
        {"proc qvplot data=units; vbar ward / response=units; xaxis fitpolicy=split splitchar=' '; run;",
         {"Maternity and Neonatal Care", "Cardiology East Wing"}, false},
        {"proc qvplot data=units; vbar ward / response=units; xaxis fitpolicy=splitalways splitchar='a'; run;",
         {"M", "ternity ", "nd Neon", "t", "l C", "re"}, false},
        {"proc qvpanel data=units; panelby region / columns=2; vbar ward / response=units; colaxis fitpolicy=stagger; run;",
         {"Orthopaedics"}, true},
        // Values that fit stay on one line.
        {"proc qvplot data=units; vbar ward / response=units; xaxis fitpolicy=staggerthin; run;", {"Orthopaedics"}, false},
        {"proc qvpanel data=units; panelby region / columns=2; vbar ward / response=units; colaxis fitpolicy=staggerthin; run;",
         {"Orthopaedics"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        for (const std::string& t : c.shown) EXPECT_TRUE(g.shows("axis x", t)) << t << " in " << ::testing::PrintToString(g.texts("axis x"));
        std::set<double> baselines;
        for (const draw::FigureOp* op : g.of("axis x", draw::FigureOp::Text))
            if (op->text != "ward") baselines.insert(std::round(op->points[0].y));
        if (c.shown.size() == 1) {
            EXPECT_EQ(baselines.size(), c.staggered ? 2u : 1u);
        }
        EXPECT_FALSE(g.logHas("990/60")) << g.log;
        for (const draw::FigureOp* op : g.of("axis x", draw::FigureOp::Text)) EXPECT_EQ(op->textStyle.rotate, 0) << op->text;
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- formats of time axes

// A date format on date-time values writes the day of each tick and a time-of-day format its
// time of day (every day's again, hours in two digits), with their ticks and grid lines, on the X and Y axes; the
// date-time format itself as before.
TEST(AxesAsked, DateAndTimeOfDayFormatsOnDateTimeAxes) {
    struct Case {
        const char* program;
        const char* part;
        Texts shown;
        std::size_t ticksAtLeast;
    };
    const Case cases[] = {
        {"proc qvplot data=hourly; series x=Time y=Temp; xaxis valuesformat=date7. grid; run;", "axis x",
         {"04MAR24", "05MAR24", "06MAR24"}, 3},
        {"proc qvplot data=hourly; series x=Time y=Temp; xaxis valuesformat=yymmdd10.; run;", "axis x",
         {"2024-03-04", "2024-03-05", "2024-03-06"}, 3},
        {"proc qvplot data=hourly; series x=Time y=Temp; xaxis valuesformat=tod5.; run;", "axis x", {"00:00", "12:00"}, 5},
        {"proc qvplot data=hourly; series x=Temp y=Time; yaxis valuesformat=date9.; run;", "axis y",
         {"04MAR2024", "05MAR2024", "06MAR2024"}, 3},
        {"proc qvplot data=hourly; series x=Time y=Temp; run;", "axis x", {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        for (const std::string& t : c.shown) EXPECT_TRUE(g.shows(c.part, t)) << t << " in " << ::testing::PrintToString(g.texts(c.part));
        EXPECT_GE(g.of(c.part, draw::FigureOp::Line).size(), c.ticksAtLeast + 1);  // the axis line and its ticks
        for (const std::string& t : g.texts(c.part)) EXPECT_EQ(t.find('*'), std::string::npos) << t;
        if (std::string(c.program).find(" grid") != std::string::npos) {
            EXPECT_GE(g.of("grid x", draw::FigureOp::Line).size(), 3u);
        }
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the opposite edge

// The tick values of an axis part (its label left out), sorted as they stand along it.
Texts valuesOf(const Graph& g, const std::string& part, const std::string& label) { return tickTexts(g, part, label); }

// REFTICKS mirrors an axis along the opposite edge (its tick marks, with =(VALUES) its values,
// with =(LABEL) its label); ALTERNATE draws ticks on both edges and the values of every other
// row (column) of a panel's cells on the opposite edge, in both procedures and on every axis.
TEST(AxesAsked, ValuesAndTicksOnTheOppositeEdge) {
    struct Case {
        const char* program;
        const char* primary;   // the axis part mirrored
        const char* opposite;  // the part drawn on the opposite edge
        const char* label;
        bool values;           // the opposite edge writes the values of the primary axis
        bool labelShown;       // and its label
    };
    const Case cases[] = {
        {"proc qvplot data=units; scatter x=units y=sales; xaxis refticks; run;", "axis x", "axis x2", "units", false, false},
        {"proc qvplot data=units; scatter x=units y=sales; xaxis refticks=(values); run;", "axis x", "axis x2", "units", true, false},
        {"proc qvplot data=units; scatter x=units y=sales; yaxis refticks=(values label); run;", "axis y", "axis y2", "sales", true, true},
        {"proc qvplot data=units; vbar ward / response=units; yaxis refticks=(values); run;", "axis y", "axis y2", "units", true, false},
        {"proc qvplot data=units; hbar ward / response=units; xaxis refticks=(values); run;", "axis x", "axis x2", "units", true, false},
        {"proc qvpanel data=units; panelby region / columns=2; scatter x=units y=sales; colaxis refticks=(values); run;", "axis x",
         "axis x2", "units", true, false},
        {"proc qvpanel data=units; panelby region / columns=2; scatter x=units y=sales; rowaxis refticks; run;", "axis y", "axis y2",
         "sales", false, false},
        // ALTERNATE: the second row's values on the right, the first row's on the left.
        {"proc qvpanel data=units; panelby region / columns=1 rows=2; scatter x=units y=sales; rowaxis alternate; run;", "axis y",
         "axis y2", "sales", true, false},
        {"proc qvpanel data=units; panelby region / columns=2 rows=1; scatter x=units y=sales; colaxis alternate; run;", "axis x",
         "axis x2", "units", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        const std::size_t ticks = g.of(c.opposite, draw::FigureOp::Line).size();
        EXPECT_GE(ticks, 3u) << "tick marks on the opposite edge";
        Texts primary = valuesOf(g, c.primary, c.label), opposite = valuesOf(g, c.opposite, c.label);
        if (c.values) {
            ASSERT_FALSE(opposite.empty());
            // Every value written on the opposite edge is one the axis has.
            std::set<std::string> known(primary.begin(), primary.end());
            for (const std::string& t : opposite) EXPECT_TRUE(known.count(t) || std::string(c.program).find("alternate") != std::string::npos) << t;
        } else {
            EXPECT_TRUE(opposite.empty()) << ::testing::PrintToString(opposite);
        }
        EXPECT_EQ(g.shows(c.opposite, c.label), c.labelShown);
        EXPECT_FALSE(g.logHas("990/60")) << g.log;
    }
}

// With ALTERNATE on a panel of two rows the tick values stand on the left of the first row and
// on the right of the second: each row's values once, on one side.
TEST(AxesAsked, AlternateRowsWriteTheirValuesOnAlternateSides) {
    const Graph g = runOne("proc qvpanel data=units; panelby region / columns=1 rows=2; scatter x=units y=sales; "
                           "rowaxis alternate; colaxis alternate; run;");
    const auto rightOf = [&](const std::string& part) {
        std::vector<double> at;
        for (const draw::FigureOp* op : g.of(part, draw::FigureOp::Text))
            if (op->text != "sales") at.push_back(op->points[0].y);
        return at;
    };
    const std::vector<double> left = rightOf("axis y"), right = rightOf("axis y2");
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    // The left values all stand above the right ones (the first row above the second).
    EXPECT_LT(*std::max_element(left.begin(), left.end()), *std::min_element(right.begin(), right.end()));
}

// ---------------------------------------------------------------- tick styles and the top and right axes

// TICKSTYLE=INSIDE draws the tick marks into the plot area, ACROSS across its edge, OUTSIDE (the
// default) out of it; on the X and Y axes.
TEST(AxesAsked, TickStyleDrawsTicksInsideOrAcross) {
    struct Case {
        const char* program;
        const char* part;
        bool in, out;  // the ticks reach into the plot area, out of it
    };
    const Case cases[] = {
        {"proc qvplot data=units; scatter x=units y=sales; xaxis tickstyle=inside; run;", "axis x", true, false},
        {"proc qvplot data=units; scatter x=units y=sales; xaxis tickstyle=across; run;", "axis x", true, true},
        {"proc qvplot data=units; scatter x=units y=sales; xaxis tickstyle=outside; run;", "axis x", false, true},
        {"proc qvplot data=units; scatter x=units y=sales; yaxis tickstyle=inside; run;", "axis y", true, false},
        {"proc qvplot data=units; scatter x=units y=sales; yaxis tickstyle=across; run;", "axis y", true, true},
        {"proc qvplot data=units; scatter x=units y=sales; run;", "axis y", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        const std::vector<const draw::FigureOp*> lines = g.of(c.part, draw::FigureOp::Line);
        ASSERT_GE(lines.size(), 3u);
        const bool alongX = std::string(c.part) == "axis x";
        // The axis line is the longest; ticks cross the coordinate it stands at.
        const draw::FigureOp* axis = *std::max_element(lines.begin(), lines.end(), [&](auto* a, auto* b) {
            const auto length = [&](const draw::FigureOp* o) {
                return std::fabs(alongX ? o->points[1].x - o->points[0].x : o->points[1].y - o->points[0].y);
            };
            return length(a) < length(b);
        });
        const double edge = alongX ? axis->points[0].y : axis->points[0].x;
        bool in = false, out = false;
        for (const draw::FigureOp* op : lines) {
            if (op == axis) continue;
            for (const draw::Point& p : op->points) {
                const double across = alongX ? p.y - edge : edge - p.x;  // > 0: out of the plot area
                if (across > 0.5) out = true;
                if (across < -0.5) in = true;
            }
        }
        EXPECT_EQ(in, c.in);
        EXPECT_EQ(out, c.out);
    }
}

// VALUESROTATE= turns the values of the top axis as it does those of the bottom one;
// VALUESHALIGN= places the values of the right axis in their column as it does on the left.
TEST(AxesAsked, TopAndRightAxesTakeTheirValueOptions) {
    struct Case {
        const char* program;
        const char* part;
        double rotate;      // the turn of the values
        draw::Anchor anchor;  // their anchor
    };
    const Case cases[] = {
        {"proc qvplot data=units; scatter x=units y=sales / x2axis; x2axis valuesrotate=vertical; run;", "axis x2", -90,
         draw::Anchor::Start},
        {"proc qvplot data=units; scatter x=units y=sales / x2axis; x2axis valuesrotate=diagonal; run;", "axis x2", -45,
         draw::Anchor::Start},
        {"proc qvplot data=units; scatter x=units y=sales / y2axis; y2axis valueshalign=right; run;", "axis y2", 0, draw::Anchor::End},
        {"proc qvplot data=units; scatter x=units y=sales / y2axis; y2axis valueshalign=center; run;", "axis y2", 0,
         draw::Anchor::Middle},
        {"proc qvplot data=units; scatter x=units y=sales / y2axis; run;", "axis y2", 0, draw::Anchor::Start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        const std::vector<const draw::FigureOp*> texts = g.of(c.part, draw::FigureOp::Text);
        ASSERT_GE(texts.size(), 2u);
        for (const draw::FigureOp* op : texts) {
            if (op->text == "units" || op->text == "sales") continue;
            EXPECT_EQ(op->textStyle.rotate, c.rotate) << op->text;
            EXPECT_EQ(op->textStyle.anchor, c.anchor) << op->text;
        }
        EXPECT_FALSE(g.logHas("990/60")) << g.log;
    }
}

// ---------------------------------------------------------------- SPLITROTATE

// FITPOLICY=SPLITROTATE splits values too wide for their place at the split characters, and
// turns them where even their lines do not fit; values that fit stay whole and upright.
TEST(AxesAsked, SplitRotateSplitsThenTurns) {
    struct Case {
        const char* program;
        Texts shown;
        bool turned;
    };
    const Case cases[] = {
        {"proc qvpanel data=units; panelby region / columns=2; vbar ward / response=units; colaxis fitpolicy=splitrotate; run;",
         {"Maternity", "and", "Neonatal", "Care"}, false},
        {"proc qvplot data=units; vbar ward / response=units; xaxis fitpolicy=splitrotate; run;",
         {"Maternity and Neonatal Care", "Cardiology East Wing"}, false},
        // No split character in the values: turned.
        {"proc qvpanel data=units; panelby region / columns=2; vbar ward / response=units; colaxis fitpolicy=splitrotate splitchar='#'; "
         "run;",
         {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        for (const std::string& t : c.shown) EXPECT_TRUE(g.shows("axis x", t)) << t << " in " << ::testing::PrintToString(g.texts("axis x"));
        bool anyTurned = false;
        for (const draw::FigureOp* op : g.of("axis x", draw::FigureOp::Text))
            if (op->text != "ward") anyTurned = anyTurned || op->textStyle.rotate != 0;
        EXPECT_EQ(anyTurned, c.turned);
    }
}

// ---------------------------------------------------------------- date formats in their own forms

// Date formats write their own forms on the axis: the variable's own format and one the axis
// gives, on X and Y, in both procedures.
TEST(AxesAsked, DateFormatsWriteTheirOwnForms) {
    struct Case {
        const char* program;
        const char* part;
        Texts shown;
    };
    const Case cases[] = {
        {"proc qvplot data=weekly; scatter x=Week y=Orders; run;", "axis x", {"15/01/2024", "22/01/2024"}},
        {"proc qvplot data=weekly; scatter x=Week y=Orders; xaxis valuesformat=mmddyy10.; run;", "axis x", {"01/15/2024", "01/22/2024"}},
        {"proc qvplot data=weekly; scatter x=Week y=Orders; xaxis valuesformat=ddmmyy5.; run;", "axis x", {"15/01", "22/01"}},
        {"proc qvplot data=weekly; scatter x=Week y=Orders; xaxis valuesformat=weekdate3.; run;", "axis x", {"Thu", "Fri"}},  // the first days of February and March
        {"proc qvplot data=weekly; scatter x=Week y=Orders; xaxis valuesformat=worddate12.; run;", "axis x", {"Jan 22, 2024", "Feb 5, 2024"}},
        {"proc qvplot data=weekly; scatter x=Orders y=Week; run;", "axis y", {"22/01/2024", "05/02/2024"}},
        {"proc qvpanel data=weekly; panelby Orders / columns=4; scatter x=Week y=Orders; colaxis valuesformat=mmddyy8.; run;", "axis x",
         {"01/22/24", "02/19/24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        for (const std::string& t : c.shown) EXPECT_TRUE(g.shows(c.part, t)) << t << " in " << ::testing::PrintToString(g.texts(c.part));
        for (const std::string& t : g.texts(c.part)) EXPECT_EQ(t.find("JAN"), std::string::npos) << t;
    }
}

// The era, European, national-language and date-time-part formats write their own forms, on
// the axis and in the data labels, in both procedures: each variable of the data carries one.
TEST(AxesAsked, NamedDateFormatsWriteTheirOwnForms) {
    struct Case {
        const char* variable;
        const char* label;  // the first row's data label
        const char* tick;   // every tick value of the axis
    };
    const Case cases[] = {
        {"Nengo", "R.06/01/15", R"(R\.06/\d\d/\d\d)"},
        {"Eurdfde", "15JAN2024", R"(\d\d[A-Z]{3}2024)"},
        {"Eurdfmy", "JAN2024", R"([A-Z]{3}2024)"},
        {"Eurfdt", "15JAN2024:08:30:00", R"(\d\d[A-Z]{3}2024:\d\d:\d\d:\d\d)"},
        {"Nldatm", "January 15, 2024 08:30:00", R"([A-Z][a-z]+ \d+, 2024 \d\d:\d\d:\d\d)"},
        {"Nldatmap", "January 15, 2024 8:30:00 AM", R"([A-Z][a-z]+ \d+, 2024 \d+:\d\d:\d\d [AP]M)"},
        {"Dtmonyy", "JAN2024", R"([A-Z]{3}2024)"},
        {"Dtyear", "2024", R"(202\d)"},  // the axis runs whole years
        {"Nltime", "08:30:00", R"(\d\d:\d\d:\d\d)"},
    };
    for (const Case& c : cases)
        for (const std::string procedure : {"proc qvplot data=formats;", "proc qvpanel data=formats; panelby G / columns=2;"}) {
            const std::string program =
                procedure + " scatter x=" + c.variable + " y=Y / datalabel=" + c.variable + "; run;";
            SCOPED_TRACE(program);
            const Graph g = runOne(program);
            // A value written in words may stand in lines at its blanks: the lines of one tick
            // (one place along the axis) are read top down, joined by a blank.
            std::map<long, std::vector<std::pair<double, std::string>>> lines;
            for (const draw::FigureOp* op : g.of("axis x", draw::FigureOp::Text))
                if (op->text != c.variable) lines[std::lround(op->points[0].x)].emplace_back(op->points[0].y, op->text);
            Texts ticks;
            for (auto& [x, parts] : lines) {
                std::sort(parts.begin(), parts.end());
                std::string joined;
                for (const auto& [y, text] : parts) joined += (joined.empty() ? "" : " ") + text;
                ticks.push_back(joined);
            }
            EXPECT_FALSE(ticks.empty());
            const std::regex tick(c.tick);
            for (const std::string& t : ticks) EXPECT_TRUE(std::regex_match(t, tick)) << t;
            EXPECT_NE(std::find(g.markerLabels.begin(), g.markerLabels.end(), c.label), g.markerLabels.end())
                << c.label << " in " << ::testing::PrintToString(g.markerLabels);
        }
}

// REFTICKS on a secondary axis: its opposite edge is the primary axis's, so its values are not
// repeated there and the log says so; on a primary axis they are drawn along the opposite edge
// without a note.
TEST(AxesAsked, SecondaryAxisRefTicksAreNamedAsNotDrawn) {
    struct Case {
        const char* program;
        bool noted;
    };
    const Case cases[] = {
        {"proc qvplot data=yields; series x=year y=yield; series x=year y=yield / x2axis; x2axis refticks; run;", true},
        {"proc qvplot data=yields; series x=year y=yield; series x=year y=yield / y2axis; y2axis refticks=(values); run;", true},
        {"proc qvplot data=yields; series x=year y=yield / x2axis; x2axis refticks; run;", true},
        {"proc qvplot data=yields; series x=year y=yield; xaxis refticks; run;", false},
        {"proc qvpanel data=yields; panelby crop / columns=2; series x=year y=yield; colaxis refticks; run;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        EXPECT_EQ(g.logHas("option REFTICKS"), c.noted) << g.log;
    }
}

// ---------------------------------------------------------------- see-through blocks

// A block's TRANSPARENCY= and FILLATTRS=(TRANSPARENCY=) let what lies under its bands show.
TEST(AxesAsked, BlockBandsSeeThrough) {
    struct Case {
        const char* program;
        double alpha;
    };
    const Case cases[] = {
        {"proc qvplot data=units; block x=units block=region / transparency=0.6; scatter x=units y=sales; run;", 0.4},
        {"proc qvplot data=units; block x=units block=region / fillattrs=(transparency=0.25); scatter x=units y=sales; run;", 0.75},
        {"proc qvplot data=units; block x=units block=region; scatter x=units y=sales; run;", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Graph g = runOne(c.program);
        std::vector<double> alphas;
        for (const draw::FigureOp& op : g.ops)
            if (op.kind == draw::FigureOp::Rect && op.part.find("BLOCK") != std::string::npos) alphas.push_back(op.paint.fillAlpha);
        ASSERT_FALSE(alphas.empty());
        EXPECT_NEAR(alphas.front(), c.alpha, 1e-9);
        EXPECT_FALSE(g.logHas("990/60")) << g.log;
    }
}

}  // namespace

namespace {

// A block's LABELPOSITION= sets its labels at the left or right end of their band's top, or
// centred at its top (the default) or bottom.
TEST(AxesAsked, BlockLabelsStandWhereTheirPositionSays) {
    struct Case {
        const char* position;
        draw::Anchor anchor;
        bool bottom;
    };
    const Case cases[] = {{"left", draw::Anchor::Start, false},
                          {"right", draw::Anchor::End, false},
                          {"top", draw::Anchor::Middle, false},
                          {"bottom", draw::Anchor::Middle, true},
                          {nullptr, draw::Anchor::Middle, false}};
    for (const Case& c : cases) {
        const std::string program = std::string("proc qvplot data=units; block x=units block=region") +
                                    (c.position ? std::string(" / labelposition=") + c.position : std::string()) +
                                    "; scatter x=units y=sales; run;";
        SCOPED_TRACE(program);
        const Graph g = runOne(program);
        std::vector<const draw::FigureOp*> labels, bands;
        for (const draw::FigureOp& op : g.ops)
            if (op.part.find("BLOCK") != std::string::npos) (op.kind == draw::FigureOp::Text ? labels : bands).push_back(&op);
        ASSERT_FALSE(labels.empty());
        ASSERT_FALSE(bands.empty());
        const draw::FigureOp& band = *bands.front();
        const double top = band.points[0].y, height = band.points[1].y;
        for (const draw::FigureOp* l : labels) {
            EXPECT_EQ(l->textStyle.anchor, c.anchor) << l->text;
            EXPECT_EQ(l->points[0].y > top + height / 2, c.bottom) << l->text;
        }
        EXPECT_FALSE(g.logHas("990/60")) << g.log;
    }
}

}  // namespace
