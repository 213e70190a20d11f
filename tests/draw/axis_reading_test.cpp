// Axes that read right in every plot kind they reach and in both procedures: an axis over more
// than one value shows two labelled ticks (a range within one step of its date format widens
// to the steps about it), one over a single value of a bin, bar or cell reads by that value's
// tick, a tick never shows a format's overflow stars, a number is never shown cut, and cells
// and bars stay within the axes their panels share. QVPLOT and QVPANEL programs end to end
// through the runner, each figure held to the picture check.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/check/picture_check.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

struct Drawn {
    std::vector<std::string> faults;            // of the invariants asked for
    std::vector<std::vector<std::string>> xTexts;  // per figure: the texts along its X axes
};

// Runs a program and gives the faults its figures show of `invariants`, and their X axes' texts.
Drawn run(const std::string& name, const std::string& program, const std::set<std::string>& invariants) {
    Drawn d;
    std::string log;
    draw_tests::runTakingFigures(name, program, log, [&](const draw::Figure& f) {
        for (const draw::PictureFault& p : draw::pictureFaults(f))
            if (invariants.count(p.invariant)) d.faults.push_back(p.text());
        std::vector<std::string> texts;
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Text && op.part == "axis x") texts.push_back(op.text);
        d.xTexts.push_back(texts);
    });
    return d;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& t : v) s += t + "\n";
    return s;
}

// Marks a unit of their axis wide about a single value (a histogram's bin, a high-low bar, a
// heat-map cell; days, months and seconds): the axis reads by that value's one tick, in both
// procedures, and the check takes that one tick as right.
TEST(AxisReading, OneValueReadsByItsTick) {
    struct Case {
        const char* program;
        const char* tick;  // the text the X axis shows
    };
    const Case cases[] = {
        {"proc qvplot data=onedate; histogram day / group=g; run;", "23MAY2023"},
        {"proc qvplot data=onedate; highlow x=day high=hi low=lo / type=bar group=g; run;", "23MAY2023"},
        {"proc qvplot data=onedate; heatmapparm x=day y=y colorgroup=g; run;", "23MAY2023"},
        {"proc qvplot data=onedate; heatmapparm x=mon y=y colorgroup=g; run;", "MAY2023"},
        {"proc qvplot data=onedate; heatmapparm x=tm y=y colorgroup=g; run;", "10:00:00"},
        {"proc qvpanel data=onedate; panelby p; histogram day; run;", "23MAY2023"},
        {"proc qvpanel data=onedate; panelby p; highlow x=tm high=hi low=lo / type=bar; run;", "10:00:00"},
        {"proc qvpanel data=onedate; panelby p; heatmapparm x=mon y=y colorgroup=g; run;", "MAY2023"},
    };
    for (const Case& c : cases) {
        const Drawn d = run("axis_reading_one", c.program, {"axis-ticks", "axis-label", "mark-outside"});
        EXPECT_TRUE(d.faults.empty()) << c.program << "\n" << joined(d.faults);
        ASSERT_FALSE(d.xTexts.empty()) << c.program;
        EXPECT_NE(std::find(d.xTexts[0].begin(), d.xTexts[0].end(), c.tick), d.xTexts[0].end())
            << c.program << "\n" << joined(d.xTexts[0]);
    }
}

// Values within one step of the axis's date format (days of one month on a month axis; an
// ellipse about the turn of a month with a point earlier in it) widen the axis to the steps
// about them: two ticks that read apart, in both procedures.
TEST(AxisReading, ValuesWithinOneStepOfTheFormatShowTwoTicks) {
    const char* const programs[] = {
        "proc qvplot data=monthdays; scatter x=day y=y; run;",
        "proc qvplot data=monthdays; series x=day y=y; run;",
        "proc qvplot data=monthdays; scatter x=day y=y; ellipseparm semimajor=sz semiminor=sz / xorigin=19724 yorigin=4; run;",
        "proc qvpanel data=monthdays; panelby p; scatter x=day y=y; run;",
        "proc qvpanel data=monthdays; panelby p; scatter x=day y=y; ellipseparm semimajor=sz semiminor=sz / xorigin=19724 yorigin=4; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("axis_reading_month", program, {"axis-ticks", "axis-label", "axis-order"});
        EXPECT_TRUE(d.faults.empty()) << program << "\n" << joined(d.faults);
        ASSERT_FALSE(d.xTexts.empty()) << program;
        for (const std::vector<std::string>& texts : d.xTexts) {
            const std::set<std::string> months(texts.begin(), texts.end());
            EXPECT_TRUE(months.count("DEC2023")) << program << "\n" << joined(texts);
        }
    }
}

// Long date-time texts thinned along the axis of a narrow panel cell: the texts kept start at a
// later tick where the first, moved in at the cell's edge, would leave its neighbour out, so
// that every cell's axis reads by two values.
TEST(AxisReading, ThinnedTextsKeepTwoInEveryCell) {
    const char* const programs[] = {
        "proc qvpanel data=stamps; panelby p1; heatmap x=x y=y; run;",
        "proc qvpanel data=stamps; panelby p1; scatter x=x y=y; run;",
        "proc qvpanel data=stamps; panelby p1; series x=x y=y; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("axis_reading_thin", program, {"axis-ticks", "text-overlap"});
        EXPECT_TRUE(d.faults.empty()) << program << "\n" << joined(d.faults);
    }
}

// Dates beyond the years a format writes: the ticks read as their numbers, on a numeric axis
// and as categories, never as stars.
TEST(AxisReading, ValuesTheFormatCannotShowReadAsNumbers) {
    const char* const programs[] = {
        "proc qvplot data=farday; scatter x=d y=y; run;",
        "proc qvplot data=farday; scatter x=d y=y; xaxis type=discrete; run;",
        "proc qvplot data=monthdays; scatter x=day y=y; ellipseparm semimajor=far semiminor=sz / xorigin=19724 yorigin=4; run;",
        "proc qvpanel data=farday; panelby p; scatter x=d y=y; run;",
        "proc qvpanel data=farday; panelby p; scatter x=d y=y; colaxis type=discrete; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("axis_reading_stars", program, {"axis-label", "axis-ticks"});
        EXPECT_TRUE(d.faults.empty()) << program << "\n" << joined(d.faults);
        for (const std::vector<std::string>& texts : d.xTexts)
            for (const std::string& t : texts) EXPECT_EQ(t.find("**"), std::string::npos) << program << ": " << t;
    }
}

// Long numbers turned along a reversed axis near the page's edge: left out where they have no
// room, never cut to read as another number.
TEST(AxisReading, NumbersAreNeverShownCut) {
    const char* const programs[] = {
        "proc qvpanel data=hugevals; panelby p1; density x / group=g; colaxis reverse; run;",
        "proc qvpanel data=hugevals; panelby p1; histogram x; colaxis reverse; run;",
        "proc qvplot data=hugevals; density x / group=g; xaxis reverse fitpolicy=rotatealways; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("axis_reading_cut", program, {"number-cut", "text-cut"});
        EXPECT_TRUE(d.faults.empty()) << program << "\n" << joined(d.faults);
    }
}

// Heat-map cells and high-low bars as wide as the closest values of the whole graph: within the
// axes the panels share, and within a log axis whose data hold zeros and negative values.
TEST(AxisReading, CellsStayWithinTheirAxes) {
    const char* const programs[] = {
        "proc qvpanel data=heatdays; panelby p1 p2 / sort=descmean; heatmapparm x=x y=y colorgroup=g / name='s1'; keylegend 's1'; run;",
        "proc qvpanel data=heatdays; panelby p1 p2; heatmapparm x=x y=y colorgroup=g; rowaxis reverse; run;",
        "proc qvpanel data=heatdays; panelby p1 p2 / layout=lattice; heatmapparm x=x y=y colorgroup=g; run;",
        "proc qvpanel data=heatdays; panelby p1 p2; highlow x=x high=y low=lo / type=bar; run;",
        "proc qvplot data=heatdays; by p1 notsorted; heatmapparm x=x y=y colorgroup=g; run;",
        "proc qvplot data=heatzeros; heatmapparm x=x y=y colorgroup=g; xaxis type=log; run;",
        "proc qvplot data=heatzeros; heatmapparm x=y y=x colorgroup=g; yaxis type=log; run;",
        "proc qvplot data=heatzeros; highlow x=x high=y low=y / type=bar; xaxis type=log; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("axis_reading_cells", program, {"mark-outside", "non-finite"});
        EXPECT_TRUE(d.faults.empty()) << program << "\n" << joined(d.faults);
    }
}

// A class value left out of a panel (a blank one, with no MISSING option): its rows fall in no
// cell, so the axes the cells share show none of their categories (Bee, Dog and 12.25, 1250
// stand in blank cells only), whether the categories are texts or numbers, the panel a grid
// of cells or a lattice, the plot one of markers, lines or bars.
TEST(AxisReading, SharedCategoriesAreThoseOfTheCellsDrawn) {
    const char* const programs[] = {
        "proc qvpanel data=blankclass; panelby p; scatter x=c y=y; colaxis type=discrete; run;",
        "proc qvpanel data=blankclass; panelby p; scatter x=n y=y / group=g; colaxis type=discrete; run;",
        "proc qvpanel data=blankclass; panelby p; reg x=n y=y / group=g; colaxis type=discrete; run;",
        "proc qvpanel data=blankclass; panelby p; series x=c y=y; colaxis type=discrete; run;",
        "proc qvpanel data=blankclass; panelby p; vbar c / response=y; run;",
        "proc qvpanel data=blankclass; panelby p q; scatter x=c y=y; colaxis type=discrete; run;",
        "proc qvpanel data=blankclass; panelby p q / layout=lattice; scatter x=c y=y; colaxis type=discrete; run;",
        "proc qvpanel data=blankclass; panelby q p / layout=lattice; scatter x=c y=y; colaxis type=discrete; run;",
        "proc qvpanel data=blankclass; by q notsorted; panelby p; scatter x=n y=y; colaxis type=discrete; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("axis_reading_blank", program, {"category-axis", "category-slot"});
        EXPECT_TRUE(d.faults.empty()) << program << "\n" << joined(d.faults);
        for (const std::vector<std::string>& texts : d.xTexts)
            for (const std::string& t : texts)
                EXPECT_TRUE(t != "Bee" && t != "Dog" && t != "12.25" && t != "1250") << program << ": " << t;
    }
}

// Date-times written whole (01NOV2023:00:00:00) in cells too narrow for two of them side by
// side: each splits between its date and its time onto two lines, so that both ticks read, in
// every cell and in a plain graph narrowed the same way.
TEST(AxisReading, DateTimesTooWideSplitBetweenDateAndTime) {
    const char* const programs[] = {
        "proc qvpanel data=wideclock; panelby p1 p2; scatter x=x y=y; ellipse x=x y=y; run;",
        "proc qvpanel data=wideclock; panelby p1 p2 / layout=lattice; scatter x=x y=y; ellipse x=x y=y; run;",
        "proc qvpanel data=wideclock; panelby p1 p2; series x=x y=y; ellipse x=x y=y; run;",
        "proc qvplot data=wideclock; scatter x=x y=y; ellipse x=x y=y; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("axis_reading_clock", program, {"axis-ticks", "axis-label", "text-overlap", "text-cut"});
        EXPECT_TRUE(d.faults.empty()) << program << "\n" << joined(d.faults);
        for (const std::vector<std::string>& texts : d.xTexts)
            for (const std::string& t : texts) EXPECT_EQ(t.find("**"), std::string::npos) << program << ": " << t;
    }
    // The lines of a split value: its date, then its time.
    const Drawn d = run("axis_reading_clock", programs[0], {});
    ASSERT_FALSE(d.xTexts.empty());
    EXPECT_NE(std::find(d.xTexts[0].begin(), d.xTexts[0].end(), "00:00:00"), d.xTexts[0].end()) << joined(d.xTexts[0]);
}

// Log ticks spaced unevenly (5e9, 1e10, 1.5e10 within a decade) in narrow cells, their texts
// too wide for the closest two: the first and the last tick keep their texts where every
// other tick would keep one only.
TEST(AxisReading, UnevenLogTicksKeepTheirEnds) {
    const char* const programs[] = {
        "proc qvpanel data=logzeros; by p2 notsorted; panelby p1; scatter x=x y=y; "
        "ellipseparm semimajor=sz semiminor=sz / xorigin=8.9e+09 yorigin=4.525e+09; colaxis type=log; run;",
        "proc qvpanel data=logzeros; panelby p1 p2; scatter x=x y=y; "
        "ellipseparm semimajor=sz semiminor=sz / xorigin=8.9e+09 yorigin=4.525e+09; colaxis type=log; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("axis_reading_log", program, {"axis-ticks", "axis-label", "text-overlap"});
        EXPECT_TRUE(d.faults.empty()) << program << "\n" << joined(d.faults);
    }
}

// A density over values a few decades apart (1 to 2000) on a log X axis: the grid it is worked
// out on reaches below zero, and the curve no longer runs on down to the grid point nearest
// above zero (decades below the data, the axis with it): it starts a little below the data,
// measured along the axis, in both procedures and with groups.
TEST(AxisReading, DensityOnALogAxisStaysNearItsData) {
    const char* const programs[] = {
        "proc qvplot data=decades; density x; xaxis type=log; run;",
        "proc qvplot data=decades; density x / type=kernel; xaxis type=log; run;",
        "proc qvplot data=decades; density x / group=g; xaxis type=log; run;",
        "proc qvpanel data=decades; panelby p; density x; colaxis type=log; run;",
        "proc qvpanel data=decades; panelby p; density x / group=g; colaxis type=log; run;",
    };
    for (const char* program : programs) {
        const Drawn d = run("axis_reading_density", program, {"curve-envelope", "mark-outside", "axis-ticks"});
        EXPECT_TRUE(d.faults.empty()) << program << "\n" << joined(d.faults);
        // The lowest tick: no lower than a decade below the data.
        for (const std::vector<std::string>& texts : d.xTexts)
            for (const std::string& t : texts) EXPECT_TRUE(t != "0.001" && t != "0.01") << program << ": " << t;
    }
}

}  // namespace

namespace {

// Turned tick texts of panel cells side by side run parallel: on a reversed axis of long values
// the last text of one cell ("0" at its right end) and the first of the next ("10,000,000,000"
// at its left end) stood a gap apart and overprinted. The text of a tick at the very left edge of
// a cell with a cell beside is left out (its tick stays); the first cell keeps it. Category texts,
// half a slot in, all stay.
TEST(AxisReading, TurnedTextsOfCellsSideBySideNeverOverprint) {
    for (const char* program : {
             "proc qvpanel data=revhuge; by p2 notsorted; panelby p1; hbar c / response=y; colaxis reverse; run;",
             "proc qvpanel data=revhuge; by p2 notsorted; panelby p1; hbarparm category=c response=y / group=g; colaxis reverse; run;",
         }) {
        const Drawn d = run("axis_reading_beside", program, {"text-overlap", "text-cut", "axis-ticks"});
        EXPECT_EQ(joined(d.faults), "") << program;
        ASSERT_FALSE(d.xTexts.empty()) << program;
        // The first cell of each page writes the long value at its left end.
        EXPECT_EQ(std::count(d.xTexts[0].begin(), d.xTexts[0].end(), "10,000,000,000"), 1) << program << joined(d.xTexts[0]);
    }
    // Turned category texts of cells side by side, half a slot in from the edge: every store
    // is named in every cell (36 stores over three cells).
    const Drawn stores = run("axis_reading_stores",
                             "proc qvpanel data=storesturned; panelby region / columns=3; vbar store / response=revenue "
                             "stat=sum categoryorder=respdesc; run;",
                             {"text-overlap", "text-cut"});
    EXPECT_EQ(joined(stores.faults), "");
    ASSERT_FALSE(stores.xTexts.empty());
    std::size_t named = 0;
    for (const std::string& t : stores.xTexts[0]) named += t.rfind("Store ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(named, 36u) << joined(stores.xTexts[0]);
}

}  // namespace
