// Numbers are drawn whole or left out (and the graph named), never cut or overprinted so that
// they read as other numbers: segment labels keep clear of the frame of their cell, the values
// of a gradient legend stand whole, a column of axis table values at the left stays inside the
// wall clear of the tick marks, an inset is transparent unless OPAQUE, and an inset larger than
// its cell is left out rather than run into the next cell. Both procedures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/check/text_check.h"
#include "minihost/output/manager.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace fs = std::filesystem;
namespace draw = minihost::output::draw;

// What the checks need of one figure, copied while it is handed over. The fields are filled by
// position in drawAll, so their order matters there. `leftOut` joins two lists of the figure, the
// texts and the labels that were left out.
struct Drawn {
    draw::FigureOps ops;
    std::vector<std::string> faults;
    std::vector<std::string> leftOut;
};

// Runs the program and returns its figures in the order they are handed over; `log` is an output
// that the test searches for note numbers and prints when a check fails.
std::vector<Drawn> drawAll(const std::string& program, std::string& log) {
    std::vector<Drawn> figures;
    draw_tests::runTakingFigures("draw_numbers", program, log, [&](const draw::Figure& f) {
        // The faults are worked out here because textFaults takes the figure itself, and only
        // copies of its parts are kept after this call.
        Drawn d{f.ops, draw::textFaults(f, 100), f.textsLeftOut};
        for (const draw::Figure::LabelLeftOut& l : f.labelsLeftOut) d.leftOut.push_back(l.what);
        figures.push_back(std::move(d));
    });
    return figures;
}

// A search backwards from position 0 can match only at the start. Part names such as "plot
// ELLIPSEPARM" go on with the statement, so they are compared by their lead.
bool starts(const std::string& text, const char* lead) { return text.rfind(lead, 0) == 0; }

// The op holds only the point the text is placed at; its box follows from the text and its style.
// Pass only Text ops with a point: points[0] is read unchecked, and the callers test the kind
// first.
draw::TextBox boxOf(const draw::FigureOp& op) { return draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle); }

// The walls of the figure's cells (their outlines).
std::vector<draw::TextBox> walls(const Drawn& d) {
    std::vector<draw::TextBox> out;
    // A wall's second point is its width and height, not its far corner, so it goes into the box
    // as it is. Requiring a stroke passes over wall rectangles that have no outline.
    for (const draw::FigureOp& op : d.ops)
        if (op.kind == draw::FigureOp::Rect && op.part == "wall" && op.paint.stroke)
            out.push_back({op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y});
    return out;
}

// Whether `t` lies in `r` shrunk by `clear` on each side. With r from 50 to 250 and clear 2, t
// must lie within 52 to 248; with clear 0 it may touch the edge.
bool inside(const draw::TextBox& t, const draw::TextBox& r, double clear) {
    return t.x >= r.x + clear && t.y >= r.y + clear && t.x + t.w <= r.x + r.w - clear && t.y + t.h <= r.y + r.h - clear;
}

// Whether a text lies over one of the wall's four edges. A text wholly inside or wholly outside
// does not cross.
bool crosses(const draw::TextBox& t, const draw::TextBox& wall) {
    // An edge is only as long as its wall: a vertical one counts only where the text shares some
    // height with the wall, a horizontal one only where it shares some width. Without this, a text
    // in line with the edge but far above the cell would count.
    const bool rows = t.y + t.h > wall.y && t.y < wall.y + wall.h;
    const bool columns = t.x + t.w > wall.x && t.x < wall.x + wall.w;
    // The frame's line is a pixel wide: a text reaching within a pixel of it is under it.
    const auto straddles = [](double from, double to, double at) { return from < at + 1 && to > at - 1; };
    // For a left edge at 50, a text from 45 to 60 crosses (45 < 51 and 60 > 49), while one that
    // starts at 51 or ends at 49 is clear.
    return (rows && (straddles(t.x, t.x + t.w, wall.x) || straddles(t.x, t.x + t.w, wall.x + wall.w))) ||
           (columns && (straddles(t.y, t.y + t.h, wall.y) || straddles(t.y, t.y + t.h, wall.y + wall.h)));
}

// Which rule a case's figures are held to; the checks on cut texts and on the note apply to them
// all.
enum class Check { SegmentLabels, RampValues, LeftTable, TransparentInset, OpaqueInset, InsetInCell };

struct Case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string program;
    Check check;
};

const Case kCases[] = {
    // Labels wider than their bars at the first and last bars of a cell.
    {"PanelSegmentLabels",
     "proc qvpanel data=s6units; panelby region / columns=2; vbarbasic quarter / response=units group=chain seglabel; "
     "colaxis fitpolicy=rotate; rowaxis valuesformat=comma9.; run;",
     Check::SegmentLabels},
    {"PlotSegmentLabels",
     "proc qvplot data=s6units(maxrows=28); vbarbasic quarter / response=units group=chain seglabel; run;",
     Check::SegmentLabels},
    {"PanelGradientLegend",
     "proc qvpanel data=s6shops; panelby region / columns=2; scatter x=units y=margin / colorresponse=sales "
     "markerattrs=(symbol=circlefilled size=10); gradlegend / title='Sales'; run;",
     Check::RampValues},
    {"PlotGradientLegend",
     "proc qvplot data=s6shops; scatter x=units y=margin / colorresponse=sales markerattrs=(symbol=circlefilled size=10); "
     "gradlegend / title='Sales'; run;",
     Check::RampValues},
    {"PanelLeftTable",
     "proc qvpanel data=s6wards; panelby hospital / layout=columnlattice novarname; hbar ward / response=cost stat=sum; "
     "rowaxistable admissions los / stat=mean position=left valuejustify=right labelpos=top; colaxis valuesformat=dollar7.; run;",
     Check::LeftTable},
    {"PlotLeftTable",
     "proc qvplot data=s6wards; hbar ward / response=cost stat=sum; "
     "yaxistable admissions los / stat=mean position=left location=inside; run;",
     Check::LeftTable},
    {"PanelInsetWithoutOpaque",
     "proc qvpanel data=s6crops; panelby field / columns=4 rows=4 novarname; text x=year y=yield text=nitrogen / "
     "textattrs=(size=7pt color=darkgreen); inset crop area / position=bottomright separator=': ' border textattrs=(size=7pt); run;",
     Check::TransparentInset},
    {"PlotInsetWithoutOpaque",
     "proc qvplot data=s6crops(maxrows=10); text x=year y=yield text=nitrogen; inset 'Crop' / position=bottomright border; run;",
     Check::TransparentInset},
    {"PlotInsetOpaque",
     "proc qvplot data=s6crops(maxrows=10); text x=year y=yield text=nitrogen; inset 'Crop' / position=bottomright border opaque; run;",
     Check::OpaqueInset},
    {"PanelInsetWiderThanItsCell",
     "proc qvpanel data=s6sites; panelby arm / columns=3; scatter x=x y=y; "
     "inset country / position=topleft textattrs=(size=14pt weight=bold color=red); run;",
     Check::InsetInCell},
    {"PanelInsetThatFits",
     "proc qvpanel data=s6sites; panelby arm / columns=3; scatter x=x y=y; inset country / position=topleft; run;",
     Check::InsetInCell},
};

class NumbersWhole : public testing::TestWithParam<Case> {};

TEST_P(NumbersWhole, DrawnWholeOrLeftOutAndNamed) {
    const Case& c = GetParam();
    std::string log;
    const std::vector<Drawn> figures = drawAll(c.program, log);
    ASSERT_FALSE(figures.empty()) << log;
    for (const Drawn& d : figures) {
        // No text cut by its region or off the page; a text that has no room is left out, and
        // the graph is named then.
        for (const std::string& f : d.faults) EXPECT_FALSE(starts(f, "cut by") || starts(f, "off the page")) << f;
        // Leaving a text out is allowed, but not silently: the log must then hold this note.
        if (!d.leftOut.empty()) {
            EXPECT_NE(log.find("990/73"), std::string::npos) << log;
        }
        const std::vector<draw::TextBox> cells = walls(d);
        // Without walls the segment label check would pass with nothing to compare against.
        ASSERT_FALSE(cells.empty());
        switch (c.check) {
            case Check::SegmentLabels: {
                std::size_t labels = 0;
                for (const draw::FigureOp& op : d.ops) {
                    if (op.kind != draw::FigureOp::Text || !op.textStyle.label || !starts(op.part, "plot")) continue;
                    ++labels;
                    // Every wall is tried, not just the label's own, since a wide label can reach
                    // the frame of a neighbouring cell.
                    for (const draw::TextBox& w : cells) EXPECT_FALSE(crosses(boxOf(op), w)) << "\"" << op.text << "\" crosses a frame";
                }
                // Guards against a pass because no label was drawn or the part names changed.
                EXPECT_GT(labels, 0u);
                break;
            }
            case Check::RampValues: {
                // Only legend texts with a dollar sign count as values, which keeps the title
                // 'Sales' out.
                std::vector<std::string> values;
                for (const draw::FigureOp& op : d.ops)
                    if (op.kind == draw::FigureOp::Text && starts(op.part, "legend") && op.text.find('$') != std::string::npos)
                        values.push_back(op.text);
                EXPECT_FALSE(values.empty());
                for (const std::string& v : values) {
                    EXPECT_EQ(v.find("..."), std::string::npos) << v;
                    // "$1,000" has 6 characters and "$1,000,000" has 10, both leaving 2; with the
                    // last digit lost, "$1,00" has 5 and leaves 1. The rule expects a single digit
                    // before the first comma: "$10,000" has 7 and leaves 3.
                    EXPECT_EQ(v.size() % 4, 2u) << v;  // "$d,ddd,ddd": whole groups of digits
                }
                break;
            }
            case Check::LeftTable: {
                std::size_t values = 0;
                for (const draw::FigureOp& op : d.ops) {
                    if (op.kind != draw::FigureOp::Text || !starts(op.part, "margin")) continue;
                    ++values;
                    const draw::TextBox t = boxOf(op);
                    // Lying in any one wall is enough; the op does not say which cell it belongs
                    // to.
                    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const draw::TextBox& w) { return inside(t, w, 0); }))
                        << "\"" << op.text << "\" outside its wall, over the tick marks";
                }
                // A column with no room may be left out whole, so texts left out count here as
                // well as values drawn.
                EXPECT_GT(values + d.leftOut.size(), 0u);
                break;
            }
            case Check::TransparentInset:
            case Check::OpaqueInset: {
                // `any` keeps the transparent case from passing when no inset was drawn at all. A
                // border alone is a rectangle without fill, so it does not set `filled`.
                bool filled = false, any = false;
                for (const draw::FigureOp& op : d.ops) {
                    if (op.part != "inset") continue;
                    any = true;
                    if (op.kind == draw::FigureOp::Rect && op.paint.fill) filled = true;
                }
                EXPECT_TRUE(any);
                EXPECT_EQ(filled, c.check == Check::OpaqueInset);
                break;
            }
            // No count is asked for here, because an inset too large for its cell may be missing
            // altogether; what is drawn must fit.
            case Check::InsetInCell:
                for (const draw::FigureOp& op : d.ops) {
                    if (op.kind != draw::FigureOp::Text || op.part != "inset") continue;
                    const draw::TextBox t = boxOf(op);
                    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const draw::TextBox& w) { return inside(t, w, 0); }))
                        << "\"" << op.text << "\" leaves its cell";
                }
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, NumbersWhole, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
