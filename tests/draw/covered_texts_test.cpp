// Texts painted over by fills drawn after them, end to end.
//
// Panel pages whose last row is short, and lattices missing a cell: a cell with no cell below
// shows its column axis under it, in the room the page keeps below its row, and its turned tick
// texts run down beside the empty place, under the column beside. There they stop at the box of
// the cell standing lower in that column: its header and plot area are drawn after them and
// covered the first text of the row above ("JAN2023" under a header "Farm = ...").
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "minihost/output/draw/check/picture_check.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

struct Drawn {
    std::size_t figures = 0;
    std::string faults;                      // the faults of the invariants asked for
    std::vector<std::vector<std::string>> x; // the X tick texts of each figure
};

Drawn run(const std::string& name, const std::string& program,
          const std::vector<std::string>& invariants = {"text-covered", "text-overlap", "text-cut"}) {
    Drawn d;
    std::string log;
    draw_tests::runTakingFigures(name, program, log, [&](const draw::Figure& f) {
        ++d.figures;
        for (const draw::PictureFault& p : draw::pictureFaults(f))
            if (std::find(invariants.begin(), invariants.end(), p.invariant) != invariants.end())
                d.faults += p.text() + "\n";
        d.x.emplace_back();
        for (const draw::FigureOp& op : f.ops)
            if (op.kind == draw::FigureOp::Text && op.part == "axis x") d.x.back().push_back(op.text);
    });
    return d;
}

TEST(ShortLastRow, ColumnAxisTextsStayClearOfTheCellsBelowBeside) {
    struct Case {
        const char* layout;
        const char* panelby;
        const char* rest;
    };
    const Case cases[] = {
        {"three cells on a page of two by two, texts turned up to the left", "farm", ""},
        {"columns=2", "farm / columns=2", ""},
        {"rows=2", "farm / rows=2", ""},
        {"eight cells on a page of three by three", "farm crop / columns=3 rows=3", ""},
        {"texts turned up to the right", "farm", "colaxis valuesrotate=diagonal2;"},
        {"texts turned upright on their side", "farm", "colaxis valuesrotate=vertical;"},
        {"texts level, thinned", "farm", "colaxis fitpolicy=thin;"},
        {"row axes on alternate sides: the short row's last cell shows its row axis on the right",
         "farm / columns=2 rows=2", "rowaxis alternate;"},
        {"rows filled from the bottom: the short row on top", "farm / start=bottomleft", ""},
        {"a lattice missing a cell in its last row", "crop farm / layout=lattice", ""},
        {"a sparse lattice missing a cell in its last row", "crop farm / layout=lattice sparse", ""},
        {"a lattice missing a cell, texts turned up to the right", "crop farm / layout=lattice", "colaxis valuesrotate=diagonal2;"},
    };
    minihost::output::registerOutputClasses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string program = std::string("proc qvpanel data=harvest; by year; panelby ") + c.panelby +
                                    "; vbar month / response=yield; " + c.rest + " run;";
        const Drawn d = run("short_row", program);
        EXPECT_GE(d.figures, 3u) << program;
        EXPECT_EQ(d.faults, "") << program;
    }
}

// Column axes on alternate sides: the cells of the top row show theirs along their tops too,
// where no header strip or cell is drawn after them. (Their level texts are not thinned there:
// that they overprint one another is a fault of its own, held below.)
TEST(ShortLastRow, ColumnAxesOnAlternateSidesAreNotCovered) {
    minihost::output::registerOutputClasses();
    for (const char* axis : {"colaxis alternate;", "colaxis alternate valuesrotate=diagonal;",
                             "colaxis alternate valuesrotate=diagonal2;"}) {
        const std::string program =
            std::string("proc qvpanel data=harvest; by year; panelby farm; vbar month / response=yield; ") + axis + " run;";
        const Drawn d = run("short_row_alternate", program, {"text-covered", "text-cut"});
        EXPECT_EQ(d.figures, 3u) << program;
        EXPECT_EQ(d.faults, "") << program;
    }
}

// The tick texts of a column axis drawn along the top edge (colaxis alternate) are neither
// turned nor thinned where they were wider than their slots, and overprinted one another: level
// ones are thinned now.
TEST(ShortLastRow, SecondColumnAxisTextsNeverOverprint) {
    minihost::output::registerOutputClasses();
    const std::string program =
        "proc qvpanel data=harvest; by year; panelby farm; vbar month / response=yield; colaxis alternate; run;";
    const Drawn d = run("short_row_alternate_top", program, {"text-overlap"});
    EXPECT_EQ(d.faults, "") << program;
}

// The found page: the top right cell, over the empty place, still names its first month (whole,
// or shortened with an ellipsis where the cell below beside leaves it less room).
TEST(ShortLastRow, TheCellOverTheEmptyPlaceNamesItsMonths) {
    minihost::output::registerOutputClasses();
    const Drawn d = run("short_row_found", "proc qvpanel data=harvest; by year; panelby farm; vbar month / response=yield; run;");
    ASSERT_EQ(d.figures, 3u);
    EXPECT_EQ(d.faults, "");
    // The two cells showing the column axis name twelve months each, January first: whole in
    // the cell below, shortened with an ellipsis over the empty place.
    std::size_t months = 0, januaries = 0;
    for (const std::string& t : d.x[0]) {
        if (t == "Month") continue;
        ++months;
        januaries += t.rfind("J", 0) == 0 && (t == "JAN2023" || t.find("\xE2\x80\xA6") != std::string::npos) ? 1 : 0;
    }
    EXPECT_EQ(months, 24u);
    EXPECT_GE(januaries, 2u);
}

}  // namespace

namespace {

// Two block values at one x (Gamma, then a missing value, both at 19590) on a discrete axis: the
// band of the second is drawn over the first's slot whole, and the first's label ("Gamma") is
// painted under it. The slot is the later value's: the earlier draws neither band nor label.
TEST(CoveredTexts, ABlockLabelIsNeverPaintedUnderALaterBlock) {
    minihost::output::registerOutputClasses();
    for (const char* program : {"proc qvpanel data=blockties; panelby p; block x=x block=c; colaxis type=discrete; run;",
                                "proc qvplot data=blockties; block x=x block=c; xaxis type=discrete; run;",
                                "proc qvplot data=blockties; block x=x block=c; run;"}) {
        const Drawn d = run("block_ties", program, {"text-covered"});
        EXPECT_EQ(d.faults, "") << program;
    }
}

}  // namespace
