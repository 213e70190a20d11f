// Options drawn as asked, end to end: the order of panels by the values or by their texts, and
// bands with their outline and fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/step_texts.h"

namespace {

using Texts = std::vector<std::string>;

// The panels of a numeric class whose month format sorts otherwise than its values (1 is
// JAN1970, 32 FEB1970, 60 MAR1970): each order of PANELBY SORT= puts the cells, and so their
// headers, in its own order.
struct SortCase {
    const char* sort;
    Texts headers;
};

TEST(PanelSortOrder, HeadersFollowTheOrderAsked) {
    const SortCase cases[] = {
        {"", {"k = JAN1970", "k = FEB1970", "k = MAR1970"}},
        {"sort=ascending", {"k = JAN1970", "k = FEB1970", "k = MAR1970"}},
        {"sort=ascformat", {"k = FEB1970", "k = JAN1970", "k = MAR1970"}},
        {"sort=descending", {"k = MAR1970", "k = FEB1970", "k = JAN1970"}},
        {"sort=descformat", {"k = MAR1970", "k = JAN1970", "k = FEB1970"}},
        {"sort=(descformat)", {"k = MAR1970", "k = JAN1970", "k = FEB1970"}},
        {"sort=data", {"k = JAN1970", "k = FEB1970", "k = MAR1970"}},
        // Means of y: JAN 5.8, FEB 9.7, MAR 5.0.
        {"sort=ascmean", {"k = MAR1970", "k = JAN1970", "k = FEB1970"}},
        {"sort=descmean", {"k = FEB1970", "k = JAN1970", "k = MAR1970"}},
    };
    std::string program;
    for (const SortCase& c : cases) program += std::string("proc qvpanel data=pairs; panelby k / ") + c.sort + "; scatter x=x y=y; run;\n";
    const auto steps = draw_tests::runSteps(program, "panel_sort_order");
    ASSERT_EQ(steps.size(), std::size(cases));
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].textsOf("header"), cases[i].headers) << cases[i].sort;
}

// Two class variables in a lattice: each takes its own order, the column headers across and
// the row headers down follow it.
TEST(PanelSortOrder, LatticeTakesAnOrderForEachClass) {
    const auto step = draw_tests::runOne(
        "proc qvpanel data=pairs; panelby k g / layout=lattice sort=(ascformat descending); scatter x=x y=y; run;",
        "panel_sort_lattice");
    Texts columns, rows;
    for (const std::string& t : step.textsOf("header")) (t.rfind("k = ", 0) == 0 ? columns : rows).push_back(t);
    EXPECT_EQ(columns, (Texts{"k = FEB1970", "k = JAN1970", "k = MAR1970"}));
    EXPECT_EQ(rows, (Texts{"g = Q", "g = P"}));
}

// What a band draws: its fill areas and limit lines (by colour), its legend swatch and the
// notes of its step.
struct BandPicture {
    std::vector<uint32_t> fills, lines;
    std::vector<double> lineWidths;
    std::vector<minihost::output::draw::FigureOp> swatches;  // the legend's rectangles
    std::vector<std::string> notes;                         // 990/60 and 990/61, as logged
};

std::vector<BandPicture> bandPictures(const std::string& program) {
    namespace draw = minihost::output::draw;
    minihost::output::registerOutputClasses();
    std::vector<BandPicture> out;
    std::vector<draw::Figure> figures;
    draw::setFigureObserver([&](const draw::Figure& f) { figures.push_back(f); });
    draw_tests::runWithPictures("band_parts", program, [&](const auto& step) {
        EXPECT_EQ(step.returnCode, 0) << step.log;
        // The steps are handed over once all have run: the figures come in their order, one each.
        BandPicture p;
        ASSERT_LT(out.size(), figures.size());
        for (const draw::FigureOp& op : figures[out.size()].ops) {
            if (op.part == "plot BANDPLOT" && op.kind == draw::FigureOp::Polygon && op.paint.fill)
                p.fills.push_back(op.paint.fillColour);
            if (op.part == "plot BANDPLOT" && (op.kind == draw::FigureOp::Path || op.kind == draw::FigureOp::Line)) {
                p.lines.push_back(op.paint.strokeColour);
                p.lineWidths.push_back(op.paint.strokeWidth);
            }
            if (op.part == "legend" && op.kind == draw::FigureOp::Rect && op.paint.fill) p.swatches.push_back(op);
        }
        for (const auto& m : step.messages)
            if (m.set == 990 && (m.number == 60 || m.number == 61)) p.notes.push_back(m.text);
        out.push_back(std::move(p));
    });
    draw::setFigureObserver({});
    return out;
}

// A band with its outline and fill draws both, in the attributes given for each, and its legend
// swatch is filled and outlined as the band is; the attributes of a part not shown are named.
struct BandCase {
    const char* options;
    bool fill, outline;
    std::vector<std::string> notes;
};

TEST(BandParts, OutlineAndFillDrawnAsAsked) {
    const BandCase cases[] = {
        {"outline fill lineattrs=(color=red thickness=3) fillattrs=(color=cx00ff00)", true, true, {}},
        {"fill outline lineattrs=(color=red thickness=3) fillattrs=(color=cx00ff00)", true, true, {}},
        {"outline lineattrs=(color=red thickness=3)", false, true, {}},
        {"fillattrs=(color=cx00ff00)", true, false, {}},
        {"fill lineattrs=(color=red thickness=3) fillattrs=(color=cx00ff00)", true, false,
         {"Drawing: option LINEATTRS= of statement BAND is not drawn."}},
        {"outline nofill lineattrs=(color=red thickness=3) fillattrs=(color=cx00ff00)", false, true,
         {"Drawing: option FILLATTRS= of statement BAND is not drawn."}},
    };
    for (const char* head : {"proc qvplot data=pairs;", "proc qvpanel data=pairs; panelby g;"}) {
        std::string program;
        for (const BandCase& c : cases)
            program += std::string(head) + " band x=x upper=hi lower=lo / " + c.options + " name='b'; keylegend 'b'; run;\n";
        const std::vector<BandPicture> pictures = bandPictures(program);
        ASSERT_EQ(pictures.size(), std::size(cases));
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const BandCase& c = cases[i];
            const BandPicture& p = pictures[i];
            SCOPED_TRACE(std::string(head) + " " + c.options);
            EXPECT_EQ(!p.fills.empty(), c.fill);
            if (c.fill) {
                EXPECT_TRUE(std::all_of(p.fills.begin(), p.fills.end(), [](uint32_t k) { return k == 0x00FF00; }));
            }
            EXPECT_EQ(!p.lines.empty(), c.outline);
            EXPECT_TRUE(std::all_of(p.lines.begin(), p.lines.end(), [](uint32_t k) { return k == 0xFF0000; }));
            EXPECT_TRUE(std::all_of(p.lineWidths.begin(), p.lineWidths.end(), [](double w) { return w == 3; }));
            // The swatch: a filled rectangle where the band fills, outlined red where it has its
            // limit lines too; a line where it has those alone.
            if (c.fill) {
                ASSERT_EQ(p.swatches.size(), 1u);
                if (c.outline) {
                    EXPECT_EQ(p.swatches[0].paint.fillColour, 0x00FF00u);
                    EXPECT_TRUE(p.swatches[0].paint.stroke);
                    EXPECT_EQ(p.swatches[0].paint.strokeColour, 0xFF0000u);
                }
            } else {
                EXPECT_TRUE(p.swatches.empty());
            }
            EXPECT_EQ(p.notes, c.notes);
        }
    }
}

// MODELNAME= naming a fit of the step is written into the template; the drawing does not tie the
// band to the fit, and says so at the BAND statement.
TEST(BandParts, ModelNameOfAFitIsNoted) {
    const std::vector<BandPicture> pictures = bandPictures(
        "proc qvplot data=pairs; reg x=x y=y / name='fit'; band x=x upper=hi lower=lo / modelname='fit'; run;\n"
        "proc qvpanel data=pairs; panelby g; reg x=x y=y / name='fit'; band x=x upper=hi lower=lo / modelname='fit'; run;\n");
    ASSERT_EQ(pictures.size(), 2u);
    for (const BandPicture& p : pictures) {
        EXPECT_FALSE(p.fills.empty());
        EXPECT_EQ(p.notes, std::vector<std::string>{"Drawing: option MODELNAME= of statement BAND is not drawn."});
    }
}

// FRINGE HEIGHT= draws its ticks that tall: in pixels, in a length unit or as a percentage of
// the plot area's height; without it, 10 pixels.
TEST(FringeHeight, TicksAsTallAsAsked) {
    namespace draw = minihost::output::draw;
    const char* const heights[] = {"", "height=30", "height=0.5in", "height=25pct", "height=50pct"};
    for (const char* head : {"proc qvplot data=pairs;", "proc qvpanel data=pairs; panelby g;"}) {
        SCOPED_TRACE(head);
        std::string program;
        for (const char* h : heights) program += std::string(head) + " scatter x=x y=y; fringe x / " + h + "; run;\n";
        std::vector<std::vector<double>> tall;  // per step, the heights of its ticks
        draw::setFigureObserver([&](const draw::Figure& f) {
            std::vector<double>& t = tall.emplace_back();
            for (const draw::FigureOp& op : f.ops)
                if (op.part == "plot FRINGEPLOT" && op.kind == draw::FigureOp::Line)
                    t.push_back(std::abs(op.points[1].y - op.points[0].y));
        });
        std::vector<std::vector<std::string>> notes;
        draw_tests::runWithPictures("fringe_height", program, [&](const auto& step) {
            EXPECT_EQ(step.returnCode, 0) << step.log;
            std::vector<std::string>& n = notes.emplace_back();
            for (const auto& m : step.messages)
                if (m.set == 990 && m.number == 60) n.push_back(m.text);
        });
        draw::setFigureObserver({});
        ASSERT_EQ(tall.size(), std::size(heights));
        for (std::size_t i = 0; i < tall.size(); ++i) {
            ASSERT_FALSE(tall[i].empty()) << heights[i];
            EXPECT_TRUE(notes[i].empty()) << heights[i] << ": " << notes[i].front();
            for (double h : tall[i]) EXPECT_DOUBLE_EQ(h, tall[i].front()) << heights[i];
        }
        EXPECT_DOUBLE_EQ(tall[0].front(), 10);
        EXPECT_DOUBLE_EQ(tall[1].front(), 30);
        EXPECT_DOUBLE_EQ(tall[2].front(), 48);
        EXPECT_GT(tall[3].front(), 30);
        EXPECT_NEAR(tall[4].front(), 2 * tall[3].front(), 1e-9);
    }
}

}  // namespace
