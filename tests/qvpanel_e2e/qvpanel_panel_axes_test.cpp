// The axes and axis tables of panel cells as drawn: an axis table split by class lines its rows
// up with the same class labels in every cell, whichever classes a cell holds; a cell's axes keep
// a value at each tick beside a column of axis-table values; a cell at the end of a
// row with no cell below draws every category text whole; a lattice column's axis covers the
// histogram bins drawn in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "tests/qvpanel_e2e/panel_steps.h"

namespace {

namespace draw = minihost::output::draw;
using Audit = draw::FigureAudit;

// Every figure a program draws, with the log and return code of its last step.
struct Drawn {
    std::vector<draw::FigureOps> ops;
    std::vector<Audit> audits;
    std::vector<std::string> logs;
    std::vector<int> returnCodes;
    std::vector<std::vector<qvpanel_e2e::MessageId>> messages;
};

Drawn drawProgram(const std::string& program, bool crowded = false) {
    Drawn d;
    draw::setFigureObserver([&](const draw::Figure& f) {
        d.ops.push_back(f.ops);
        d.audits.push_back(f.audit);
    });
    const auto result = qvpanel_e2e::runProgram(program, {}, crowded);
    draw::setFigureObserver({});
    for (const auto& step : result.steps) {
        d.logs.push_back(step.log);
        d.returnCodes.push_back(step.returnCode);
        d.messages.push_back(qvpanel_e2e::ids(step));
    }
    return d;
}

// The text ops of a part, with their places.
std::vector<draw::FigureOp> texts(const draw::FigureOps& ops, const std::string& part) {
    std::vector<draw::FigureOp> out;
    for (const auto& op : ops)
        if (op.kind == draw::FigureOp::Text && op.part == part) out.push_back(op);
    return out;
}

// The area holding op i (its index in the audit's areas; -1: none).
int areaOf(const Audit& audit, std::size_t i) {
    for (std::size_t a = 0; a < audit.areas.size(); ++a)
        if (audit.areas[a].ops.holds(i)) return static_cast<int>(a);
    return -1;
}

// ---- axis tables split by class ----

struct ClassTableCase {
    const char* name;
    std::string options;
    // Per cell (in page order): each value and the class label of the row it stands in.
    std::vector<std::map<std::string, std::string>> values;
    std::vector<std::string> labels;  // the class labels, in order
};

void PrintTo(const ClassTableCase& c, std::ostream* os) { *os << c.name; }

class PanelAxisTableClasses : public testing::TestWithParam<ClassTableCase> {};

// rooms: Alpha Winter 10, Spring 20, Summer 30 at 3 stars and Winter 40 at 4; Beta Winter 11,
// Spring 21, Summer 31, a blank season 99 at 3 stars and Summer 51 at 4.
TEST_P(PanelAxisTableClasses, LineUpWithTheSameRowsInEveryCell) {
    const ClassTableCase& c = GetParam();
    const Drawn d = drawProgram("proc qvpanel data=rooms; panelby city / columns=2 rows=1; scatter x=stars y=adr; "
                                "colaxistable rooms / class=season stat=sum x=stars" + c.options + "; run;");
    ASSERT_EQ(d.ops.size(), 1u);
    EXPECT_EQ(d.returnCodes[0], 0);
    EXPECT_TRUE(d.messages[0].empty()) << d.logs[0];
    const Audit& audit = d.audits[0];
    const draw::FigureOps& ops = d.ops[0];
    ASSERT_EQ(audit.areas.size(), 2u);
    // Both plot areas alike: a value of the shared axis at the same height in both.
    EXPECT_NEAR(audit.areas[0].h, audit.areas[1].h, 1e-9);
    EXPECT_NEAR(audit.areas[0].dataBottom, audit.areas[1].dataBottom, 1e-9);
    // The row labels (at the left of the page) name the rows of every cell.
    std::vector<std::string> labels;
    std::map<std::string, double> rowOf;
    for (const auto& t : texts(ops, "axis table labels")) {
        labels.push_back(t.text);
        rowOf[t.text] = t.points[0].y;
    }
    EXPECT_EQ(labels, c.labels);
    std::vector<std::map<std::string, std::string>> values(2);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const auto& op = ops[i];
        if (op.kind != draw::FigureOp::Text || op.part != "margin AXISTABLE") continue;
        const int area = areaOf(audit, i);
        ASSERT_GE(area, 0) << op.text;
        std::string row = "(none)";
        for (const auto& [label, y] : rowOf)
            if (std::fabs(y - op.points[0].y) < 0.5) row = label;
        values[static_cast<std::size_t>(area)][op.text] = row;
    }
    EXPECT_EQ(values, c.values);
}

const ClassTableCase kClassTableCases[] = {
    {"MissingClassShown", "",
     {{{"10", "Winter"}, {"20", "Spring"}, {"30", "Summer"}, {"40", "Winter"}},
      {{"11", "Winter"}, {"21", "Spring"}, {"31", "Summer"}, {"51", "Summer"}, {"99", "."}}},
     {"Winter", "Spring", "Summer", "."}},
    {"NoMissingClass", " nomissingclass",
     {{{"10", "Winter"}, {"20", "Spring"}, {"30", "Summer"}, {"40", "Winter"}},
      {{"11", "Winter"}, {"21", "Spring"}, {"31", "Summer"}, {"51", "Summer"}}},
     {"Winter", "Spring", "Summer"}},
};

INSTANTIATE_TEST_SUITE_P(Steps, PanelAxisTableClasses, testing::ValuesIn(kClassTableCases),
                         [](const testing::TestParamInfo<ClassTableCase>& info) { return info.param.name; });

// A column of values split by class beside each cell: the same columns, as wide, in every cell,
// and every value drawn.
TEST(PanelAxisTableClassColumns, StandInEveryCellWithTheirValues) {
    for (const std::string options : {"", " nomissingclass"}) {
        const Drawn d = drawProgram("proc qvpanel data=rooms; panelby city / columns=2 rows=1; scatter x=adr y=stars; "
                                    "rowaxistable rooms / class=season stat=sum y=stars" + options + "; run;");
        ASSERT_EQ(d.ops.size(), 1u);
        EXPECT_TRUE(d.messages[0].empty()) << d.logs[0];
        const Audit& audit = d.audits[0];
        ASSERT_EQ(audit.areas.size(), 2u);
        EXPECT_NEAR(audit.areas[0].dataRight - audit.areas[0].dataLeft, audit.areas[1].dataRight - audit.areas[1].dataLeft, 1e-9);
        std::multiset<std::string> values;
        for (const auto& t : texts(d.ops[0], "margin AXISTABLE")) values.insert(t.text);
        std::multiset<std::string> expected{"10", "20", "30", "40", "11", "21", "31", "51"};
        if (options.empty()) expected.insert("99");
        EXPECT_EQ(values, expected) << options;
        // Each cell heads its columns with every class value, in one order.
        std::vector<std::string> heads;
        for (const auto& t : texts(d.ops[0], "axis table labels"))
            if (t.text != "rooms") heads.push_back(t.text);
        const std::vector<std::string> one = options.empty() ? std::vector<std::string>{"Winter", "Spring", "Summer", "."}
                                                             : std::vector<std::string>{"Winter", "Spring", "Summer"};
        std::vector<std::string> both = one;
        both.insert(both.end(), one.begin(), one.end());
        EXPECT_EQ(heads, both) << options;
    }
}

// ---- tick values of an axis beside a column of axis-table values ----

struct TickValuesCase {
    const char* name;
    std::string statements;
    std::string axis, label;  // the axis checked ("x", "y") and its label text
    Audit::AxisKind kind;
    std::size_t minTicks = 3;
    // The texts an axis of unevenly spaced ticks may thin to (0: a text at every tick).
    std::size_t minShown = 0;
};

void PrintTo(const TickValuesCase& c, std::ostream* os) { *os << c.name; }

class PanelAxisBesideTable : public testing::TestWithParam<TickValuesCase> {};

// costs: two hospitals x three wards, costs 8.3 to 31 million. Every cell's axis shows a value
// at each of its ticks, whichever side of the cell the table of values stands on.
TEST_P(PanelAxisBesideTable, KeepsAValueAtEachTick) {
    const TickValuesCase& c = GetParam();
    const Drawn d = drawProgram("proc qvpanel data=costs; panelby hospital / layout=columnlattice novarname; " +
                                c.statements + "; run;");
    ASSERT_EQ(d.ops.size(), 1u);
    EXPECT_EQ(d.returnCodes[0], 0) << d.logs[0];
    const Audit& audit = d.audits[0];
    const bool across = c.axis == "x";
    int axes = 0;
    for (const Audit::Axis& axis : audit.axes) {
        if (axis.name != c.axis || !axis.valuesShown) continue;
        ++axes;
        EXPECT_EQ(axis.kind, c.kind);
        const Audit::Area& area = audit.areas[axis.area];
        const double from = across ? area.x : area.y, to = across ? area.x + area.w : area.y + area.h;
        std::size_t ticks = 0, shown = 0;
        for (const auto& t : axis.scale.ticks()) ticks += t.position >= from - 0.5 && t.position <= to + 0.5;
        for (std::size_t i = axis.ops.from; i < axis.ops.to; ++i)
            shown += d.ops[0][i].kind == draw::FigureOp::Text && d.ops[0][i].part == "axis " + c.axis &&
                     d.ops[0][i].text != c.label;
        EXPECT_GE(ticks, c.minTicks);
        if (c.minShown == 0) EXPECT_EQ(shown, ticks) << "axis " << axes;
        else EXPECT_GE(shown, c.minShown) << "axis " << axes;
    }
    EXPECT_GE(axes, 1);
}

const TickValuesCase kTickValuesCases[] = {
    {"HbarTableLeftDollar7",
     "hbar ward / response=cost stat=sum; rowaxistable admissions los / stat=mean position=left; colaxis "
     "valuesformat=dollar7.",
     "x", "cost (Sum)", Audit::AxisKind::Linear},
    {"HbarTableLeftDollar14",
     "hbar ward / response=cost stat=sum; rowaxistable admissions los / stat=mean position=left; colaxis "
     "valuesformat=dollar14.",
     "x", "cost (Sum)", Audit::AxisKind::Linear},
    {"HbarTableLeftCategories",
     "hbar ward / response=cost stat=sum; rowaxistable admissions los / stat=mean position=left", "y", "ward",
     Audit::AxisKind::Discrete},
    {"VbarTableBottomDollar14",
     "vbar ward / response=cost stat=sum; colaxistable admissions los / stat=mean position=bottom; rowaxis "
     "valuesformat=dollar14.",
     "y", "cost (Sum)", Audit::AxisKind::Linear},
    {"VbarTableTopDollar14",
     "vbar ward / response=cost stat=sum; colaxistable admissions los / stat=mean position=top; rowaxis "
     "valuesformat=dollar14.",
     "y", "cost (Sum)", Audit::AxisKind::Linear},
    {"VbarTableBottomCategories",
     "vbar ward / response=cost stat=sum; colaxistable admissions los / stat=mean position=bottom", "x", "ward",
     Audit::AxisKind::Discrete},
    {"ScatterTableLeftLog",
     "scatter x=cost y=ward; rowaxistable admissions / y=ward position=left; colaxis type=log "
     "valuesformat=dollar14.",
     "x", "cost", Audit::AxisKind::Log, 3, 2},
};

INSTANTIATE_TEST_SUITE_P(Steps, PanelAxisBesideTable, testing::ValuesIn(kTickValuesCases),
                         [](const testing::TestParamInfo<TickValuesCase>& info) { return info.param.name; });

// ---- category texts of a cell with no cell below ----

// depots: seven depots x the weekdays Monday .. Sunday as texts; the cell at the end of the
// first row has no cell below it and draws its own axis.
TEST(PanelCategoryAxis, ShowsEveryTextOfACellWithNoCellBelow) {
    for (const std::string program : {"proc qvpanel data=depots; panelby depot / columns=4 rows=2; vbar weekday / "
                                      "response=km; colaxis discreteorder=data; run;",
                                      "proc qvpanel data=depots(maxrows=35); panelby depot / columns=3 rows=2; vbar "
                                      "weekday / response=km; colaxis discreteorder=data; run;"}) {
        const Drawn d = drawProgram(program);
        ASSERT_EQ(d.ops.size(), 1u);
        EXPECT_TRUE(d.messages[0].empty()) << d.logs[0];
        const std::vector<std::string> week{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
        int axes = 0;
        for (const Audit::Axis& axis : d.audits[0].axes) {
            if (axis.name != "x" || !axis.valuesShown) continue;
            ++axes;
            std::vector<std::string> shown;
            for (std::size_t i = axis.ops.from; i < axis.ops.to; ++i)
                if (d.ops[0][i].kind == draw::FigureOp::Text && d.ops[0][i].part == "axis x" && d.ops[0][i].text != "weekday")
                    shown.push_back(d.ops[0][i].text);
            EXPECT_EQ(shown, week) << program;
        }
        EXPECT_GE(axes, 3) << program;
    }
}

// ---- histogram bins in a lattice column ----

// h12: twelve values 0.0001 to 0.00087, two per cell of P2 (3 columns) by P1 (2 rows): each
// cell's bins are its own (UNISCALE=ROW), its column's axis covers them.
TEST(PanelHistogramLattice, ColumnAxesCoverTheBinsDrawnInThem) {
    for (const std::string uniscale : {"row", "all", "column"}) {
        const Drawn d = drawProgram("proc qvpanel data=h12; panelby P2 P1 / layout=lattice uniscale=" + uniscale +
                                    "; histogram X / scale=count; run;");
        ASSERT_EQ(d.ops.size(), 1u);
        EXPECT_TRUE(d.messages[0].empty()) << d.logs[0];
        const Audit& audit = d.audits[0];
        ASSERT_EQ(audit.areas.size(), 6u);
        std::size_t bars = 0;
        for (std::size_t i = 0; i < d.ops[0].size(); ++i) {
            const auto& op = d.ops[0][i];
            if (op.kind != draw::FigureOp::Rect || op.part != "plot HISTOGRAM" || op.points[1].y == 0) continue;
            const int a = areaOf(audit, i);
            ASSERT_GE(a, 0);
            const Audit::Area& area = audit.areas[static_cast<std::size_t>(a)];
            ++bars;
            EXPECT_GE(op.points[0].x, area.x - 0.5) << uniscale;
            EXPECT_LE(op.points[0].x + op.points[1].x, area.x + area.w + 0.5) << uniscale;
        }
        EXPECT_GE(bars, 6u) << uniscale;
    }
}

}  // namespace
