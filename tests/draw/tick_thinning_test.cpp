// Tick texts of an X axis thinned evenly: where an end text, moved in to stand within its
// cell or the page, would overprint its neighbour (huge values, tiny ones on a log axis, dates
// in narrow cells, a reversed axis), the axis shows every k-th text from one of the first k
// rather than all but that one; a turned end text stands beside the cell on the left unless
// that cell's axis ends closer than a text's depth. Both procedures, end to end, each axis of
// each figure read from what the drawer audited and drew, and no note that the graph is too
// crowded where thinning keeps the texts clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

// One X axis as drawn: the texts of its ticks inside its plot area, and which of them it shows.
struct AxisTexts {
    std::vector<std::string> ticks;
    std::vector<bool> shown;
    std::string line() const {
        std::string s;
        for (std::size_t i = 0; i < ticks.size(); ++i) s += (shown[i] ? "[" : "(") + ticks[i] + (shown[i] ? "] " : ") ");
        return s;
    }
};

struct Drawn {
    std::vector<AxisTexts> axes;
    std::string log;
    bool crowdedNote = false;
};

Drawn run(const std::string& name, const std::string& program) {
    Drawn d;
    draw_tests::runTakingFigures(name, program, d.log, [&](const draw::Figure& f) {
        for (const draw::FigureAudit::Axis& a : f.audit.axes) {
            if (a.name != "x" || a.hidden || !a.valuesShown || a.area >= f.audit.areas.size()) continue;
            const draw::FigureAudit::Area& area = f.audit.areas[a.area];
            AxisTexts texts;
            for (const draw::Tick& t : a.scale.ticks()) {
                if (t.position < area.x - 0.5 || t.position > area.x + area.w + 0.5) continue;
                if (t.text.find_first_not_of(' ') == std::string::npos) continue;
                bool shown = false;
                for (std::size_t k = a.ops.from; k < a.ops.to && k < f.ops.size(); ++k) {
                    const draw::FigureOp& op = f.ops[k];
                    if (op.kind == draw::FigureOp::Text && op.text == t.text) shown = true;
                }
                texts.ticks.push_back(t.text);
                texts.shown.push_back(shown);
            }
            if (!texts.ticks.empty()) d.axes.push_back(texts);
        }
    });
    d.crowdedNote = d.log.find("990/73") != std::string::npos;
    return d;
}

// Every k-th text from one of the first k, and two of them where the axis has two ticks.
bool evenlyThinned(const AxisTexts& a) {
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < a.shown.size(); ++i)
        if (a.shown[i]) shown.push_back(i);
    if (shown.size() == a.ticks.size()) return true;
    if (shown.size() < 2) return false;
    const std::size_t k = shown[1] - shown[0];
    if (shown[0] >= k) return false;
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (shown[i] - shown[i - 1] != k) return false;
    return shown.back() + k >= a.ticks.size();
}

TEST(TickThinning, EndTextsOverTheirNeighboursThinTheAxisEvenly) {
    const char* const programs[] = {
        // A reversed axis of huge sums in two cells: the second cell's last text, moved in at its
        // left wall, would stand over its neighbour.
        "proc qvpanel data=farvalues; panelby p1 p2; hline c / response=y group=g; colaxis reverse; run;",
        "proc qvpanel data=farvalues; panelby p1 p2 / layout=lattice; hbox y / category=c; run;",
        "proc qvpanel data=farvalues; panelby p1; dot c / response=y; run;",
        "proc qvpanel data=farvalues; panelby p1; density y; colaxis reverse; run;",
        // Huge values a bin apart in one graph per BY group, and on a log axis.
        "proc qvplot data=farvalues; by p1 notsorted; histogram x / group=g; run;",
        "proc qvplot data=farvalues; by p1 notsorted; histogram y; xaxis type=log; run;",
        // Tiny values on a log axis, and dates, in narrow cells.
        "proc qvpanel data=tinyzeros; panelby p1; needle x=x y=y / group=g groupdisplay=cluster; colaxis type=log; run;",
        "proc qvpanel data=tinyzeros; panelby p1; step x=x y=y; colaxis type=log; run;",
        "proc qvpanel data=tinyzeros; panelby p1 p2 / layout=lattice; refline 0.00001 / axis=x; scatter x=x y=y; "
        "colaxis type=log; run;",
        "proc qvpanel data=daymonths; by p2 notsorted; panelby p1; spline x=x y=y; run;",
        "proc qvpanel data=daymonths; by p2 notsorted; panelby p1; bubble x=x y=y size=sz; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("tick_thinning", program);
        ASSERT_FALSE(d.axes.empty()) << program;
        for (const AxisTexts& a : d.axes) EXPECT_TRUE(evenlyThinned(a)) << program << "\n" << a.line();
        EXPECT_FALSE(d.crowdedNote) << program << "\n" << d.log;
    }
}

// Costs of two hospitals as bars, a row axis table beside each cell: at the right of the cells
// the table stands between one cell's axis and the next one's, so the second cell's first text
// ("$0", turned) has room and is shown; at the left likewise. Without a table the cells are
// wide enough for their texts upright, each shown.
TEST(TickThinning, ATurnedEndTextBesideATableIsShown) {
    struct Case {
        const char* program;
        bool secondCellShowsZero;
    };
    const Case cases[] = {
        {"proc qvpanel data=wardcosts; panelby hospital / layout=columnlattice novarname; hbar ward / response=cost stat=sum; "
         "rowaxistable admissions los / stat=mean position=right; colaxis valuesformat=dollar14.; run;",
         true},
        {"proc qvpanel data=wardcosts; panelby hospital / layout=columnlattice novarname; hbar ward / response=cost stat=sum; "
         "rowaxistable admissions los / stat=mean position=left; colaxis valuesformat=dollar14.; run;",
         true},
        {"proc qvpanel data=wardcosts; panelby hospital / layout=columnlattice novarname; hbar ward / response=cost stat=sum; "
         "colaxis valuesformat=dollar14.; run;",
         true},
    };
    for (const Case& c : cases) {
        const Drawn d = run("tick_thinning_table", c.program);
        ASSERT_EQ(d.axes.size(), 2u) << c.program;
        for (const AxisTexts& a : d.axes) EXPECT_TRUE(evenlyThinned(a) || d.crowdedNote) << c.program << "\n" << a.line();
        ASSERT_FALSE(d.axes[1].ticks.empty());
        EXPECT_EQ(d.axes[1].ticks[0], "$0") << d.axes[1].line();
        EXPECT_EQ(d.axes[1].shown[0], c.secondCellShowsZero) << c.program << "\n" << d.axes[1].line();
        // The first cell shows its "$0" in every case.
        EXPECT_TRUE(d.axes[0].shown[0]) << c.program << "\n" << d.axes[0].line();
    }
}

// A time of day over values far beyond a day (before midnight and billions of seconds on):
// each tick is written as the length of time it is, hours counted on past a day, never as the
// number of seconds behind it, in both procedures.
TEST(TickThinning, ATimeOfDayBeyondADayIsWrittenAsALengthOfTime) {
    const char* const programs[] = {
        "proc qvplot data=farclock; scatter x=x y=y; ellipseparm semimajor=sz semiminor=sz / xorigin=34800 "
        "yorigin=6.20833e+09; run;",
        "proc qvpanel data=farclock; panelby p1; scatter x=x y=y; ellipseparm semimajor=sz semiminor=sz / "
        "xorigin=34800 yorigin=6.20833e+09; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("tick_clock", program);
        ASSERT_FALSE(d.axes.empty()) << program;
        for (const AxisTexts& a : d.axes) {
            bool beyondADay = false;
            for (const std::string& t : a.ticks) {
                EXPECT_NE(t.find(':'), std::string::npos) << program << "\n" << a.line();
                EXPECT_EQ(t.find(','), std::string::npos) << program << "\n" << a.line();
                beyondADay = beyondADay || std::labs(std::atol(t.c_str())) >= 24;
            }
            EXPECT_TRUE(beyondADay) << program << "\n" << a.line();
        }
    }
}

}  // namespace
