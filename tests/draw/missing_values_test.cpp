// Missing values and group looks end to end through the runner, both procedures: a missing
// category left out without MISSING and drawn in a slot of its own labelled with the missing
// mark with it, for every chart by category; box categories in the order the template asks;
// a missing group value explained by a legend entry (left out by NOMISSINGGROUP, given its look
// by an attribute map's _MISSING_ entry); one look per group value across the BY graphs of a
// step under UNIFORM=; the missing mark in panel headers. Held as properties of the drawn
// figures, and the statistics of the missing category or group against numbers worked out by
// hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/figure_check.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;
using Op = draw::FigureOp;
using nlohmann::json;

// A drawn graph: its ops, each marker of a layer as a marker op of its own (in its style), the
// points of its line layers by part, and its graph record.
struct Graph {
    draw::FigureOps ops;
    std::vector<std::pair<std::string, draw::Point>> linePoints;  // part, point
    json record;

    std::vector<const Op*> of(const std::string& part, Op::Kind kind) const {
        std::vector<const Op*> out;
        for (const Op& op : ops)
            if (op.part == part && op.kind == kind) out.push_back(&op);
        return out;
    }
    // The distinct texts of a part in the order they are drawn, leaving out `except`.
    std::vector<std::string> texts(const std::string& part, const std::string& except = "") const {
        std::vector<std::string> out;
        for (const Op* op : of(part, Op::Text))
            if (op->text != except && std::find(out.begin(), out.end(), op->text) == out.end()) out.push_back(op->text);
        return out;
    }
    // Where the plots put their marks: centres of rectangles, markers, points of lines.
    std::vector<draw::Point> marks() const {
        std::vector<draw::Point> out;
        for (const Op& op : ops) {
            if (op.part.rfind("plot ", 0) != 0) continue;
            if (op.kind == Op::Rect) out.push_back({op.points[0].x + op.points[1].x / 2, op.points[0].y + op.points[1].y / 2});
            if (op.kind == Op::Marker) out.push_back(op.points[0]);
        }
        for (const auto& [part, p] : linePoints) out.push_back(p);
        return out;
    }
    // The computed column or data column of the record named `name`, as values.
    std::vector<json> column(const std::string& name) const {
        for (const json& c : record["data"]["computed"])
            if (c["name"] == name) return c["values"].get<std::vector<json>>();
        const json& columns = record["data"]["columns"];
        for (std::size_t k = 0; k < columns.size(); ++k)
            if (columns[k]["name"] == name) {
                std::vector<json> out;
                for (const json& row : record["data"]["rows"]) out.push_back(row[k]);
                return out;
            }
        return {};
    }
};

struct Drawn {
    std::vector<Graph> graphs;  // in the order drawn, over every step
    std::string log;
    std::vector<int> returnCodes;
};

Drawn runProgram(const std::string& program) {
    Drawn run;
    draw::setFigureObserver([&](const draw::Figure& f) {
        Graph g;
        g.ops = draw_tests::opsWithMarkers(f);
        for (const Op& op : f.ops)
            if (op.kind == Op::Lines)
                draw::forEachLinePath(f.lineLayers[op.layer], [&](std::size_t, const std::vector<draw::Point>& pts) {
                    for (const draw::Point& p : pts) g.linePoints.emplace_back(op.part, p);
                });
        run.graphs.push_back(std::move(g));
    });
    minihost::output::registerOutputClasses();
    const fs::path out = fs::temp_directory_path() / ("draw_missing_" + std::to_string(::getpid()));
    fs::remove_all(out);
    {
        minihost::Runner runner;
        draw_tests::prepareRunner(runner, out);
        EXPECT_TRUE(runner.setPictures("png", 96));
        const auto result = runner.run(program);
        run.log = result.log;
        std::size_t k = 0;
        for (const auto& step : result.steps) {
            run.returnCodes.push_back(step.returnCode);
            for (const std::string& r : step.renders)
                if (k < run.graphs.size()) run.graphs[k++].record = json::parse(r);
        }
    }
    draw::setFigureObserver({});
    std::error_code ec;
    fs::remove_all(out, ec);
    for (int rc : run.returnCodes) EXPECT_EQ(rc, 0) << program << run.log;
    return run;
}

Graph runOne(const std::string& program) {
    Drawn run = runProgram(program);
    EXPECT_EQ(run.graphs.size(), 1u) << program << run.log;
    return run.graphs.empty() ? Graph{} : std::move(run.graphs[0]);
}

// The statement of a chart by category over miss.csv: a category statement of `kind` over the
// category variable `category`, with MISSING when asked; QVPANEL in a panel per P.
std::string chart(bool panel, const std::string& kind, const std::string& category, bool missing,
                  const std::string& more = "") {
    const bool box = kind == "vbox" || kind == "hbox";
    std::string statement = box                   ? kind + " V / category=" + category
                            : kind == "waterfall" ? kind + " category=" + category + " response=V /"
                                                  : kind + " " + category + " / response=V";
    if (missing) statement += " missing";
    statement += more;
    return panel ? "proc qvpanel data=miss; panelby P / columns=2; " + statement + "; run;"
                 : "proc qvplot data=miss; " + statement + "; run;";
}

// ---------------------------------------------------------------- missing categories

struct CategoryCase {
    bool panel;
    const char* kind;
    const char* category;
    bool missing;
    std::vector<std::string> slots;  // the category axis's tick texts, in order
};

class MissingCategories : public testing::TestWithParam<CategoryCase> {};

// Without MISSING the rows of a blank or missing category are left out; with it their category
// has a slot of its own labelled "." and holds its mark (bar, box, point of the line or dot).
TEST_P(MissingCategories, SlotsAndTheirMarks) {
    const CategoryCase& c = GetParam();
    const std::string program = chart(c.panel, c.kind, c.category, c.missing);
    const Graph g = runOne(program);
    const std::string kind = c.kind;
    const bool across = kind == "hbar" || kind == "hline" || kind == "hbox" || kind == "dot";
    const std::string axis = across ? "axis y" : "axis x";
    EXPECT_EQ(g.texts(axis, c.category), c.slots) << program;
    // Every slot holds a mark: something drawn within half a slot of its tick.
    const std::vector<const Op*> ticks = g.of(axis, Op::Text);
    std::vector<double> at;
    for (const Op* t : ticks)
        if (t->text != c.category) at.push_back(across ? t->points[0].y : t->points[0].x);
    ASSERT_GE(at.size(), 2u) << program;
    std::vector<double> sorted = at;
    std::sort(sorted.begin(), sorted.end());
    double band = 1e9;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] - sorted[i - 1] > 1) band = std::min(band, sorted[i] - sorted[i - 1]);
    const std::vector<draw::Point> marks = g.marks();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i]->text == c.category) continue;
        const double t = across ? ticks[i]->points[0].y : ticks[i]->points[0].x;
        const bool held = std::any_of(marks.begin(), marks.end(), [&](const draw::Point& p) {
            return std::fabs((across ? p.y : p.x) - t) < band / 2;
        });
        EXPECT_TRUE(held) << program << " slot " << ticks[i]->text;
    }
}

const std::vector<std::string> kCharSlots = {"Alpha", "Bravo", "Delta"};
const std::vector<std::string> kCharSlotsMissing = {".", "Alpha", "Bravo", "Delta"};
const std::vector<std::string> kNumSlots = {"1", "2"};
const std::vector<std::string> kNumSlotsMissing = {".", "1", "2"};

std::vector<CategoryCase> categoryCases() {
    std::vector<CategoryCase> out;
    for (bool panel : {false, true})
        for (const char* kind : {"vbar", "hbar", "vline", "hline", "dot", "vbox", "hbox"})
            for (bool missing : {false, true}) {
                out.push_back({panel, kind, "Cat", missing, missing ? kCharSlotsMissing : kCharSlots});
                out.push_back({panel, kind, "N", missing, missing ? kNumSlotsMissing : kNumSlots});
            }
    // Waterfall bars in the order of the data.
    out.push_back({false, "waterfall", "Cat", false, {"Delta", "Alpha", "Bravo"}});
    out.push_back({false, "waterfall", "Cat", true, {"Delta", "Alpha", ".", "Bravo"}});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Charts, MissingCategories, testing::ValuesIn(categoryCases()),
                         [](const testing::TestParamInfo<CategoryCase>& info) {
                             const CategoryCase& c = info.param;
                             return std::string(c.panel ? "Panel_" : "Plot_") + c.kind + "_" + c.category +
                                    (c.missing ? "_Missing" : "_Default");
                         });

// The statistics of the missing category agree with the same numbers worked out by hand.
TEST(MissingCategoryStatistics, BarSumsAndBoxQuartilesByHand) {
    {  // Sums of V: missing 3+5+4, Alpha 2+3+6, Bravo 4+1+3, Delta 1+2+2.
        const Graph g = runOne(chart(false, "vbar", "Cat", true));
        std::map<std::string, double> sums;
        const auto cats = g.column("Cat"), values = g.column("_Sum1_V_");
        ASSERT_EQ(cats.size(), values.size());
        for (std::size_t i = 0; i < cats.size(); ++i) sums[cats[i].get<std::string>()] = values[i].get<double>();
        EXPECT_EQ(sums, (std::map<std::string, double>{{"", 12}, {"Alpha", 11}, {"Bravo", 8}, {"Delta", 5}}));
    }
    {  // Numeric categories: missing 12, 1 -> 1+4+3+2+3, 2 -> 2+2+1+6.
        const Graph g = runOne(chart(false, "vbar", "N", true));
        const auto cats = g.column("N"), values = g.column("_Sum1_V_");
        ASSERT_EQ(cats.size(), 3u);
        EXPECT_TRUE(cats[0].is_null()) << cats[0];
        EXPECT_EQ(values[0], 12);
        EXPECT_EQ(values[1], 13);
        EXPECT_EQ(values[2], 11);
    }
    // The missing category's box over V = 3, 5, 4: quartiles of three values are the values
    // themselves; the mean 4 and standard deviation 1. Panel A alone holds 3 and 5: its median is
    // the mean of the two.
    struct BoxCase {
        bool panel;
        std::map<std::string, double> stats;
    };
    const BoxCase boxes[] = {
        {false, {{"MIN", 3}, {"Q1", 3}, {"MEDIAN", 4}, {"MEAN", 4}, {"Q3", 5}, {"MAX", 5}, {"N", 3}, {"STD", 1}}},
        {true, {{"MIN", 3}, {"Q1", 3}, {"MEDIAN", 4}, {"MEAN", 4}, {"Q3", 5}, {"MAX", 5}, {"N", 2}, {"STD", std::sqrt(2.0)}}},
    };
    for (const BoxCase& b : boxes) {
        const Graph g = runOne(chart(b.panel, "vbox", "Cat", true));
        const auto status = g.column("BOX_VBOX__ST"), cats = g.column("BOX_VBOX__X"), values = g.column("BOX_VBOX__Y");
        std::map<std::string, double> found;
        for (std::size_t i = 0; i < status.size() && i < cats.size() && i < values.size(); ++i) {
            if (cats[i] != "" || !values[i].is_number()) continue;
            std::string s = status[i].get<std::string>();
            s.erase(s.find_last_not_of(' ') + 1);
            if (!found.count(s)) found[s] = values[i].get<double>();  // the first box: panel A's
        }
        ASSERT_EQ(found.size(), b.stats.size()) << b.panel;
        for (const auto& [name, value] : b.stats) EXPECT_NEAR(found[name], value, 1e-12) << name << " panel " << b.panel;
    }
    {  // Without MISSING the blank category has no box at all.
        const Graph g = runOne(chart(false, "vbox", "Cat", false));
        const auto cats = g.column("BOX_VBOX__X");
        EXPECT_EQ(std::count(cats.begin(), cats.end(), json("")), 0);
        EXPECT_EQ(cats.size(), 24u);
    }
}

// The values of an axis table (one written by the statement, and the limits table of a bar
// with DATALABEL and LIMITS) stand in every slot, the missing category's included: its sum 12
// and mean 4 (V = 3, 5, 4; panel A holds 3 and 5), in both procedures and for text and numeric categories.
TEST(MissingCategoryStatistics, AxisTablesHoldTheMissingSlotsValue) {
    struct TableCase {
        bool panel;
        const char* category;
        const char* more;
        const char* expected;  // the value of the missing slot in the axis table
    };
    const TableCase cases[] = {
        {false, "Cat", " datalabel limits=both stat=mean; xaxistable V / stat=sum x=Cat", "12"},
        {false, "N", " stat=mean; xaxistable V / stat=sum x=N", "12"},
        {false, "Cat", " datalabel limits=both stat=mean", "4"},
        {true, "Cat", " stat=mean; colaxistable V / stat=sum", "8"},  // panel A: 3 and 5
        {true, "N", " stat=mean; colaxistable V / stat=sum", "8"},
    };
    for (const TableCase& c : cases) {
        const std::string program = chart(c.panel, "vbar", c.category, true, c.more);
        const Drawn run = runProgram(program);
        ASSERT_FALSE(run.graphs.empty()) << program;
        // The slots of the missing category ("." on the axis, one a panel column) and the table
        // texts in them.
        const Graph& g = run.graphs[0];
        std::vector<double> slots;
        for (const Op* t : g.of("axis x", Op::Text))
            if (t->text == ".") slots.push_back(t->points[0].x);
        ASSERT_FALSE(slots.empty()) << program;
        std::vector<std::string> inSlot;
        for (const Op& op : g.ops)
            if (op.kind == Op::Text && op.part.find("AXISTABLE") != std::string::npos &&
                std::any_of(slots.begin(), slots.end(), [&](double x) { return std::fabs(op.points[0].x - x) < 2; }))
                inSlot.push_back(op.text);
        EXPECT_NE(std::find(inSlot.begin(), inSlot.end(), c.expected), inSlot.end()) << program << run.log << testing::PrintToString(inSlot);
    }
}

// Box categories stand in ascending formatted order, as the bars of the same data do.
TEST(BoxCategoryOrder, AscendingAsTheTemplateAsks) {
    for (const char* kind : {"vbox", "hbox", "vbar"})
        for (bool panel : {false, true}) {
            const std::string program = chart(panel, kind, "Cat", false);
            const std::string axis = std::string(kind) == "hbox" ? "axis y" : "axis x";
            EXPECT_EQ(runOne(program).texts(axis, "Cat"), kCharSlots) << program;
        }
}

// ---------------------------------------------------------------- missing groups

struct GroupCase {
    bool panel;
    std::string statement;  // over miss.csv, naming its plot 'p'
    std::vector<std::string> legend;  // the legend's entries (its title G first)
};

class MissingGroups : public testing::TestWithParam<GroupCase> {};

// A missing group value is a group: drawn in a look of its own that the legend explains with an
// entry "."; NOMISSINGGROUP leaves its rows out, and out of the legend.
TEST_P(MissingGroups, LegendExplainsEveryLookDrawn) {
    const GroupCase& c = GetParam();
    const std::string program = (c.panel ? "proc qvpanel data=miss; panelby P / columns=2; " : "proc qvplot data=miss; ") +
                                c.statement + "; keylegend 'p' / title='G'; run;";
    const Graph g = runOne(program);
    EXPECT_EQ(g.texts("legend"), c.legend) << program;
    // Every look the plot draws its markers and bars in is a look of a legend entry (boxes draw
    // lighter fills than their swatches).
    if (c.statement.find("box") != std::string::npos) return;
    // Arrows are lines: their colours count (a vector plot draws neither markers nor bars).
    const bool lines = c.statement.rfind("vector", 0) == 0;
    std::set<uint32_t> legendColours, drawn;
    for (const Op& op : g.ops) {
        const bool legend = op.part == "legend";
        if (op.part.rfind("plot ", 0) != 0 && !legend) continue;
        if (op.kind == Op::Marker) (legend ? legendColours : drawn).insert(op.marker->color);
        else if (op.kind == Op::Rect && op.paint.fill) (legend ? legendColours : drawn).insert(op.paint.fillColour);
        else if (lines && op.kind == Op::Line) (legend ? legendColours : drawn).insert(op.paint.strokeColour);
    }
    EXPECT_EQ(drawn.size(), c.legend.size() - 1) << program;
    for (uint32_t colour : drawn) EXPECT_TRUE(legendColours.count(colour)) << program << " colour " << std::hex << colour;
}

INSTANTIATE_TEST_SUITE_P(
    Plots, MissingGroups,
    testing::Values(GroupCase{false, "scatter x=N y=V / group=G name='p'", {"G", "x", "y", "."}},
                    GroupCase{false, "scatter x=N y=V / group=G nomissinggroup name='p'", {"G", "x", "y"}},
                    GroupCase{true, "scatter x=N y=V / group=G name='p'", {"G", "x", "y", "."}},
                    GroupCase{true, "scatter x=N y=V / group=G nomissinggroup name='p'", {"G", "x", "y"}},
                    // Summarised charts: the rows of a missing group are left out as those of a
                    // missing category are, unless MISSING keeps both.
                    GroupCase{false, "vbar Cat / response=V group=G name='p'", {"G", "x", "y"}},
                    GroupCase{true, "vbar Cat / response=V group=G name='p'", {"G", "x", "y"}},
                    GroupCase{false, "vbar Cat / response=V group=G missing name='p'", {"G", "x", "y", "."}},
                    GroupCase{true, "vbar Cat / response=V group=G missing name='p'", {"G", "x", "y", "."}},
                    GroupCase{false, "vector x=N y=V / group=G name='p'", {"G", "x", "y", "."}},
                    GroupCase{true, "vector x=N y=V / group=G nomissinggroup name='p'", {"G", "x", "y"}},
                    // Box plots are summarised charts too.
                    GroupCase{false, "vbox V / category=Cat group=G name='p'", {"G", "x", "y"}},
                    GroupCase{true, "hbox V / category=Cat group=G name='p'", {"G", "x", "y"}},
                    GroupCase{false, "vbox V / category=Cat group=G missing name='p'", {"G", "x", "y", "."}},
                    GroupCase{true, "hbox V / category=Cat group=G missing name='p'", {"G", "x", "y", "."}}),
    [](const testing::TestParamInfo<GroupCase>& info) {
        std::string name = (info.param.panel ? "Panel_" : "Plot_") + info.param.statement.substr(0, info.param.statement.find(' '));
        if (info.param.statement.find("nomissinggroup") != std::string::npos) name += "_NoMissingGroup";
        else if (info.param.statement.find("missing") != std::string::npos) name += "_Missing";
        return name;
    });

// NOMISSINGGROUP leaves the missing group's rows out of the series drawn: no line of a look of
// its own, and the legend lists the groups left.
TEST(MissingGroups, SeriesLinesOfTheGroupsLeft) {
    for (const bool left : {false, true}) {
        const std::string program = std::string("proc qvplot data=miss; series x=V y=N / group=G") +
                                    (left ? " nomissinggroup" : "") + " name='p'; keylegend 'p'; run;";
        const Graph g = runOne(program);
        EXPECT_EQ(g.texts("legend"), left ? (std::vector<std::string>{"x", "y"}) : (std::vector<std::string>{"x", "y", "."}))
            << program;
        EXPECT_EQ(g.of("legend", Op::Line).size(), left ? 2u : 3u) << program;
    }
}

// An attribute map's _MISSING_ entry gives the missing group its look, in the plot and in the
// legend, beside the looks of the values it lists.
TEST(MissingGroups, AttributeMapMissingEntryGivesItsLook) {
    const Graph g = runOne("proc qvplot data=miss dattrmap=missmap; scatter x=N y=V / group=G attrid=m name='p'; "
                           "keylegend 'p'; run;");
    std::map<std::string, std::pair<uint32_t, std::string>> legend;  // label -> swatch look
    const std::vector<const Op*> swatches = g.of("legend", Op::Marker), labels = g.of("legend", Op::Text);
    ASSERT_EQ(swatches.size(), 3u);
    ASSERT_EQ(labels.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) legend[labels[i]->text] = {swatches[i]->marker->color, swatches[i]->marker->symbol};
    EXPECT_EQ(legend["x"], std::make_pair(0xFF0000u, std::string("circlefilled")));
    EXPECT_EQ(legend["y"], std::make_pair(0x0000FFu, std::string("squarefilled")));
    EXPECT_EQ(legend["."], std::make_pair(0x000000u, std::string("x")));
    // The missing group's two rows (N missing: only those with a number are placed) are drawn
    // black x; every marker drawn takes one of the three looks.
    std::map<std::pair<uint32_t, std::string>, int> drawn;
    for (const Op* m : g.of("plot SCATTERPLOT", Op::Marker)) ++drawn[{m->marker->color, m->marker->symbol}];
    EXPECT_EQ(drawn[std::make_pair(0x000000u, std::string("x"))], 2);
    EXPECT_EQ(drawn.size(), 3u);
}

// The missing group's bars (MISSING) hold the sums of its rows, by hand: Bravo 4, Alpha 6.
TEST(MissingGroups, BarSumsOfTheMissingGroupByHand) {
    const Graph g = runOne("proc qvplot data=miss; vbar Cat / response=V group=G missing; run;");
    const auto cats = g.column("Cat"), groups = g.column("G"), values = g.column("_Sum1_V_");
    std::map<std::string, double> missingGroup;
    for (std::size_t i = 0; i < cats.size(); ++i)
        if (groups[i] == "" && cats[i] != "") missingGroup[cats[i].get<std::string>()] = values[i].get<double>();
    EXPECT_EQ(missingGroup, (std::map<std::string, double>{{"Alpha", 6}, {"Bravo", 4}}));
}

// ---------------------------------------------------------------- one look across BY graphs

// UNIFORM=GROUP and ALL: a group value keeps its look in every BY graph of the step, and every
// legend lists the values in one order (that of the whole data), the missing value among them.
// QVPANEL keeps group looks across its BY graphs without being asked.
TEST(UniformGroups, OneLookAndOneLegendOrderAcrossByGraphs) {
    std::vector<std::string> programs;
    for (const char* statement : {"scatter x=X y=Y / group=G name='p'", "vbar G / response=Y group=G name='p'",
                                  "series x=X y=Y / group=G name='p'"}) {
        for (const char* uniform : {"group", "all"})
            programs.push_back(std::string("proc qvplot data=uniby uniform=") + uniform + "; by B; " + statement +
                               "; keylegend 'p'; run;");
        programs.push_back(std::string("proc qvpanel data=uniby; by B; panelby B; ") + statement + "; keylegend 'p'; run;");
    }
    for (const std::string& program : programs) {
        const Drawn run = runProgram(program);
        ASSERT_EQ(run.graphs.size(), 3u) << program << run.log;
        std::map<std::string, std::string> lookOf;  // value -> look, over every graph
        const std::vector<std::string> order = {"P", "Q", "R", "."};
        for (const Graph& g : run.graphs) {
            const std::vector<std::string> legend = g.texts("legend");
            // The graph's values in the one order.
            std::vector<std::string> expected;
            for (const std::string& v : order)
                if (std::find(legend.begin(), legend.end(), v) != legend.end()) expected.push_back(v);
            EXPECT_EQ(legend, expected) << program;
            // Each entry's swatch: its look.
            std::vector<std::string> looks;
            for (const Op& op : g.ops) {
                if (op.part != "legend") continue;
                char text[64];
                if (op.kind == Op::Marker)
                    std::snprintf(text, sizeof text, "%06X %s", op.marker->color, op.marker->symbol.c_str());
                else if (op.kind == Op::Rect && op.paint.fill)
                    std::snprintf(text, sizeof text, "%06X", op.paint.fillColour);
                else if (op.kind == Op::Line)
                    std::snprintf(text, sizeof text, "%06X", op.paint.strokeColour);
                else
                    continue;
                looks.push_back(text);
            }
            ASSERT_EQ(looks.size(), legend.size()) << program;
            for (std::size_t i = 0; i < legend.size(); ++i) {
                const auto [known, fresh] = lookOf.try_emplace(legend[i], looks[i]);
                EXPECT_EQ(known->second, looks[i]) << program << " value " << legend[i];
            }
        }
        // Different values, different looks.
        std::set<std::string> distinct;
        for (const auto& [value, look] : lookOf) distinct.insert(look);
        EXPECT_EQ(distinct.size(), lookOf.size()) << program;
    }
}

// ---------------------------------------------------------------- panel headers

// A missing class value shows the missing mark in the header, with the variable's name or
// without it (NOVARNAME).
TEST(PanelHeaders, MissingClassValueShowsTheMissingMark) {
    struct Case {
        const char* options;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        {"missing novarname", {"A, .", "A, x", "A, y", "B, .", "B, x", "B, y"}},
        {"missing", {"P = A, G = .", "P = A, G = x", "P = A, G = y", "P = B, G = .", "P = B, G = x", "P = B, G = y"}},
        {"novarname", {"A, x", "A, y", "B, x", "B, y"}},
    };
    for (const Case& c : cases) {
        const std::string program =
            std::string("proc qvpanel data=miss; panelby P G / columns=3 rows=2 ") + c.options + "; scatter x=N y=V; run;";
        EXPECT_EQ(runOne(program).texts("header"), c.headers) << program;
    }
}

}  // namespace
