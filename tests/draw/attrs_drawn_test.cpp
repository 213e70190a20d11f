// The attribute options of each plot kind (OUTLINEATTRS=, FILLATTRS=, LINEATTRS=, MARKERATTRS=)
// reach the picture: a colour one of them names is painted, in both procedures, and the option
// is not named as left out; an option of a part that is not drawn is named so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/output/draw/figure/figure_audit.h"
#include "minihost/output/draw/check/picture_check.h"
#include "tests/draw/draw_runner.h"
#include "tests/draw/figure_check.h"

namespace {

namespace draw = minihost::output::draw;

struct Case {
    const char* statement;  // the plot statement(s); "{}" stands where the attribute option goes
    const char* option;     // the attribute option
    bool panel = true;      // a statement of QVPANEL too
    bool noted = false;     // not drawn, and named so in the log
};

// Each plot kind with each attribute option it takes; statements that draw the part the option
// paints only when asked (fills, outlines, markers) ask for it.
const Case kCases[] = {
    {"scatter x=x y=y / {}", "markerattrs"},
    {"series x=x y=y / {}", "lineattrs"},
    {"series x=x y=y / markers {}", "markerattrs"},
    {"spline x=x y=y / {}", "lineattrs"},
    {"needle x=x y=y / {}", "lineattrs"},
    {"needle x=x y=y / markers {}", "markerattrs"},
    {"step x=x y=y / {}", "lineattrs"},
    {"step x=x y=y / markers {}", "markerattrs"},
    {"band x=x upper=hi lower=lo / {}", "fillattrs"},
    {"band x=x upper=hi lower=lo / outline {}", "lineattrs"},
    {"density y / {}", "lineattrs"},
    {"bubble x=x y=y size=z / {}", "fillattrs"},
    {"bubble x=x y=y size=z / {}", "lineattrs"},
    {"histogram y / {}", "fillattrs"},
    {"highlow x=c high=hi low=lo / type=bar {}", "fillattrs"},
    {"highlow x=c high=hi low=lo / type=bar {}", "lineattrs"},
    {"highlow x=x high=hi low=lo / {}", "lineattrs"},
    {"scatter x=x y=y; refline 5 / {}", "lineattrs"},
    {"scatter x=x y=y; ellipseparm semimajor=2 semiminor=1 / xorigin=6 yorigin=6 {}", "lineattrs"},
    {"scatter x=x y=y; ellipseparm semimajor=2 semiminor=1 / xorigin=6 yorigin=6 fill {}", "fillattrs"},
    {"scatter x=x y=y; ellipse x=x y=y / {}", "lineattrs"},
    {"scatter x=x y=y; ellipse x=x y=y / fill {}", "fillattrs"},
    {"loess x=x y=y / {}", "lineattrs"},
    {"loess x=x y=y / {}", "markerattrs"},
    {"reg x=x y=y / {}", "lineattrs"},
    {"reg x=x y=y / {}", "markerattrs"},
    {"pbspline x=x y=y / {}", "lineattrs"},
    {"pbspline x=x y=y / {}", "markerattrs"},
    {"vector x=x y=y / {}", "lineattrs"},
    {"vbox y / category=c {}", "fillattrs"},
    {"vbox y / category=c {}", "lineattrs"},
    {"hbox y / category=c {}", "fillattrs"},
    {"hbox y / category=c {}", "lineattrs"},
    {"dot c / response=y {}", "markerattrs"},
    {"vbar c / response=y {}", "fillattrs"},
    {"vbar c / response=y {}", "outlineattrs"},
    {"hbar c / response=y {}", "fillattrs"},
    {"hbar c / response=y {}", "outlineattrs"},
    {"vbarbasic c / response=y {}", "fillattrs"},
    {"vbarbasic c / response=y {}", "outlineattrs"},
    {"hbarbasic c / response=y {}", "fillattrs"},
    {"hbarbasic c / response=y {}", "outlineattrs"},
    {"vbarparm category=c response=y / {}", "fillattrs"},
    {"vbarparm category=c response=y / {}", "outlineattrs"},
    {"hbarparm category=c response=y / {}", "fillattrs"},
    {"hbarparm category=c response=y / {}", "outlineattrs"},
    {"vline c / response=y {}", "lineattrs"},
    {"vline c / response=y markers {}", "markerattrs"},
    {"hline c / response=y {}", "lineattrs"},
    {"hline c / response=y markers {}", "markerattrs"},
    {"waterfall category=c response=y / {}", "fillattrs", false},
    {"scatter x=x y=y; lineparm x=1 y=2 slope=0.5 / {}", "lineattrs"},
    {"scatter x=x y=y; dropline x=3 y=4 / {}", "lineattrs"},
    {"scatter x=x y=y; fringe x / {}", "lineattrs"},
    {"polygon x=x y=y id=g / fill {}", "fillattrs"},
    {"polygon x=x y=y id=g / {}", "lineattrs"},
    // A text's box: outlined with OUTLINE, filled with BACKFILL.
    {"text x=x y=y text=t / outline {}", "outlineattrs"},
    {"text x=x y=y text=t / backfill {}", "fillattrs"},
    {"text x=x y=y text=t / outline backfill {}", "outlineattrs"},
    {"text x=x y=y text=t / outline backfill {}", "fillattrs"},
    // The box a text plot does not ask for is not drawn, and its look is named so.
    {"text x=x y=y text=t / {}", "outlineattrs", true, true},
    {"text x=x y=y text=t / outline {}", "fillattrs", true, true},
};

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Every colour a figure paints: strokes, fills, markers (one by one or in layers), lines of
// layers and texts.
std::set<uint32_t> coloursPainted(const draw::Figure& f) {
    std::set<uint32_t> out;
    const auto paint = [&](const draw::Paint& p) {
        if (p.stroke) out.insert(p.strokeColour);
        if (p.fill) out.insert(p.fillColour);
    };
    for (const draw::FigureOp& op : f.ops) {
        paint(op.paint);
        if (op.kind == draw::FigureOp::Marker) out.insert({op.marker->color, op.marker->fill});
        if (op.kind == draw::FigureOp::Text) out.insert(op.textStyle.colour);
    }
    for (const draw::MarkerLayer& l : f.layers)
        for (const draw::StyleElement& st : l.styles) {
            out.insert(st.color);  // the outline of filled markers, the whole of the others
            if (l.filled) out.insert(st.fill);
        }
    for (const draw::LineLayer& l : f.lineLayers)
        for (const draw::StyleElement& st : l.styles) out.insert(st.color);
    for (const draw::PolylineRun& r : f.polylineRuns) paint(r.paint);
    return out;
}

TEST(AttrsDrawn, AColourAnAttributeOptionNamesIsPainted) {
    const std::string procedures[] = {"proc qvplot data=pairs; ", "proc qvpanel data=pairs; panelby g / columns=2; "};
    for (const std::string& procedure : procedures)
        for (const Case& c : kCases) {
            if (!c.panel && procedure.find("qvpanel") != std::string::npos) continue;
            std::string statement = c.statement;
            statement.replace(statement.find("{}"), 2, std::string(c.option) + "=(color=cx123456)");
            const std::string program = procedure + statement + "; run;";
            SCOPED_TRACE(program);
            std::set<uint32_t> colours;
            std::string log;
            draw_tests::runTakingFigures("attrs_drawn", program, log, [&](const draw::Figure& f) {
                const std::set<uint32_t> more = coloursPainted(f);
                colours.insert(more.begin(), more.end());
            });
            const bool named = lowered(log).find(std::string(c.option) + "= of statement") != std::string::npos;
            EXPECT_EQ(colours.count(0x123456) > 0, !c.noted) << log;
            EXPECT_EQ(named, c.noted) << log;
        }
}

// The outlines of bars, boxes and high-low bars take their thickness and pattern with their colour, in
// both procedures (the box's LINEATTRS= is its outline).
TEST(AttrsDrawn, OutlinesTakeTheirThicknessAndPattern) {
    const std::string procedures[] = {"proc qvplot data=pairs; ", "proc qvpanel data=pairs; panelby g / columns=2; "};
    // (A bar's OUTLINEATTRS= takes a colour and a thickness only.)
    const char* statements[] = {"vbar c / response=y outlineattrs=(color=cx123456 thickness=3)",
                                "hbarparm category=c response=y / outlineattrs=(color=cx123456 thickness=3)",
                                "vbox y / category=c lineattrs=(color=cx123456 thickness=3 pattern=dash)",
                                "highlow x=c high=hi low=lo / type=bar lineattrs=(color=cx123456 thickness=3 pattern=dash)"};
    for (const std::string& procedure : procedures)
        for (const char* statement : statements) {
            const std::string program = procedure + statement + "; run;";
            SCOPED_TRACE(program);
            std::vector<draw::Paint> outlines;
            std::string log;
            draw_tests::runTakingFigures("attrs_outlines", program, log, [&](const draw::Figure& f) {
                for (const draw::FigureOp& op : f.ops)
                    if ((op.kind == draw::FigureOp::Rect || op.kind == draw::FigureOp::Polygon) && op.paint.stroke &&
                        op.paint.strokeColour == 0x123456)
                        outlines.push_back(op.paint);
            });
            ASSERT_FALSE(outlines.empty()) << log;
            for (const draw::Paint& p : outlines) {
                EXPECT_DOUBLE_EQ(p.strokeWidth, 3);
                EXPECT_EQ(p.dash.empty(), std::string_view(statement).find("pattern") == std::string_view::npos);
            }
            EXPECT_EQ(log.find("990/60"), std::string::npos) << log;
        }
}

const std::string kProcedures[] = {"proc qvplot data=pairs; ", "proc qvpanel data=pairs; panelby g / columns=2; "};

// A bubble's outline takes the thickness and pattern of its outline look (LINEATTRS= of the
// statement), in the plot and in its legend swatch, in both procedures.
TEST(AttrsDrawn, BubbleOutlinesTakeTheirThicknessAndPattern) {
    struct Bubble {
        const char* options;
        double width;  // of the outline
        bool dashed;
    };
    const Bubble cases[] = {
        {"", 1, false},
        {"lineattrs=(color=cx123456 thickness=3)", 3, false},
        {"lineattrs=(color=cx123456 pattern=dash)", 1, true},
        {"lineattrs=(color=cx123456 thickness=2.5 pattern=dot)", 2.5, true},
        {"group=g lineattrs=(thickness=4 pattern=dash)", 4, true},
        {"colorresponse=z lineattrs=(thickness=3 pattern=dash)", 3, true},
    };
    for (const std::string& procedure : kProcedures)
        for (const Bubble& c : cases) {
            const std::string program = procedure + "bubble x=x y=y size=z / " + c.options + "; run;";
            SCOPED_TRACE(program);
            std::vector<draw::StyleElement> bubbles;
            std::string log;
            draw_tests::runTakingFigures("attrs_bubbles", program, log, [&](const draw::Figure& f) {
                for (const draw::FigureOp& op : draw_tests::opsWithMarkers(f))
                    if (op.kind == draw::FigureOp::Marker) bubbles.push_back(*op.marker);
            });
            ASSERT_FALSE(bubbles.empty()) << log;
            for (const draw::StyleElement& st : bubbles) {
                EXPECT_DOUBLE_EQ(st.markerOutline, c.width);
                EXPECT_EQ(!st.markerDash.empty(), c.dashed);
            }
            EXPECT_EQ(log.find("990/60"), std::string::npos) << log;
        }
}

// A text plot's Backfill and Outline: a box behind each text, filled in the colour its fill
// look names and outlined as its outline look says, around the text (its middle at the text's
// middle); without them no box.
TEST(AttrsDrawn, TextBoxesAreFilledAndOutlinedAsAsked) {
    struct Boxed {
        const char* options;
        bool fill, outline;
        double width;
        bool dashed;
    };
    const Boxed cases[] = {
        {"", false, false, 0, false},
        {"backfill fillattrs=(color=cx123456)", true, false, 0, false},
        {"outline outlineattrs=(color=cx654321 thickness=2)", false, true, 2, false},
        {"backfill outline fillattrs=(color=cx123456) outlineattrs=(color=cx654321)", true, true, 1, false},
        {"backfill outline rotate=30", true, true, 1, false},
        {"backfill group=g", true, false, 0, false},
    };
    for (const std::string& procedure : kProcedures)
        for (const Boxed& c : cases) {
            const std::string program = procedure + "text x=x y=y text=t / " + c.options + "; run;";
            SCOPED_TRACE(program);
            std::size_t texts = 0, boxes = 0;
            std::string log;
            std::vector<std::string> faults;
            draw_tests::runTakingFigures("attrs_text_boxes", program, log, [&](const draw::Figure& f) {
                // A box round a text at the plot area's edge reaches past it as the text does.
                for (const draw::PictureFault& fault : draw::pictureFaults(f)) faults.push_back(fault.text());
                const draw::FigureOp* box = nullptr;
                for (const draw::FigureOp& op : f.ops) {
                    if (op.kind == draw::FigureOp::Polygon && op.part.rfind("plot", 0) == 0) {
                        box = &op;
                        continue;
                    }
                    if (op.kind != draw::FigureOp::Text || op.part.rfind("plot", 0) != 0 || op.text.rfind("L", 0) != 0) continue;
                    ++texts;
                    if (!box) continue;
                    // The box just before its text, around it.
                    ++boxes;
                    const draw::Paint& p = box->paint;
                    EXPECT_EQ(p.fill, c.fill);
                    EXPECT_EQ(p.stroke, c.outline);
                    if (c.fill && std::string(c.options).find("cx123456") != std::string::npos) {
                        EXPECT_EQ(p.fillColour, 0x123456u);
                    }
                    if (c.outline && std::string(c.options).find("cx654321") != std::string::npos) {
                        EXPECT_EQ(p.strokeColour, 0x654321u);
                    }
                    if (c.outline) {
                        EXPECT_DOUBLE_EQ(p.strokeWidth, c.width);
                    }
                    EXPECT_EQ(!p.dash.empty(), c.dashed);
                    ASSERT_EQ(box->points.size(), 4u);
                    double cx = 0, cy = 0;
                    for (const draw::Point& q : box->points) cx += q.x / 4, cy += q.y / 4;
                    const draw::TextBox t = draw::textBox(op.points[0].x, op.points[0].y, op.text, op.textStyle);
                    EXPECT_NEAR(cx, t.x + t.w / 2, 1.0);
                    EXPECT_NEAR(cy, t.y + t.h / 2, 1.0);
                    box = nullptr;
                }
            });
            EXPECT_GT(texts, 0u) << log;
            EXPECT_EQ(boxes, c.fill || c.outline ? texts : 0u) << log;
            EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
            EXPECT_EQ(log.find("990/60"), std::string::npos) << log;
        }
}

// Line thickness by a response: each segment of a series, spline or step, and each vector, as
// thick as its response says, from the line's own thickness up to THICKMAX= at the largest
// response (or at THICKMAXRESP=, beyond which it grows no more). The response here is x, so
// the widths grow from left to right.
TEST(AttrsDrawn, LineThicknessGrowsWithItsResponse) {
    struct Thick {
        const char* statement;
        const char* options;
        double widest;       // THICKMAX= in pixels: no line is wider
        std::size_t atMost;  // lines that wide, at least (a segment takes the mean response of
                             // its ends, so only a vector reaches it at the largest response)
    };
    const Thick cases[] = {
        {"series x=x y=y", "thickresp=x thickmax=9", 9, 0},
        {"spline x=x y=y", "thickresp=x thickmax=9", 9, 0},
        {"step x=x y=y", "thickresp=x thickmax=9", 9, 0},
        {"vector x=x y=y", "thickresp=x thickmax=9", 9, 1},
        {"series x=x y=y", "thicknessresponse=x thicknessmax=0.125in", 12, 0},
        {"vector x=x y=y", "thickresp=x thickmax=6px", 6, 1},
        // Responses of 4 and more reach the widest line.
        {"series x=x y=y", "thickresp=x thickmax=9 thickmaxresp=4", 9, 3},
        {"step x=x y=y", "thickresp=x thickmax=9 thickmaxresp=4", 9, 3},
        {"vector x=x y=y", "thickresp=x thickmax=9 thicknessmaxresponse=4", 9, 3},
        {"series x=x y=y", "group=g thickresp=x thickmax=9", 9, 0},
    };
    for (const std::string& procedure : kProcedures)
        for (const Thick& c : cases) {
            const std::string program = procedure + c.statement + " / " + c.options + "; run;";
            SCOPED_TRACE(program);
            // Each line or vector drawn (in every panel cell): the largest x it reaches, in
            // data values, and how wide its ops are stroked.
            std::vector<std::pair<double, double>> lines;
            std::string log;
            draw_tests::runTakingFigures("attrs_thickness", program, log, [&](const draw::Figure& f) {
                for (const draw::FigureAudit::Plot& p : f.audit.plots)
                    for (const draw::FigureAudit::Mark& m : p.marks) {
                        if (m.points.empty() || m.ops.from >= m.ops.to || m.ops.to > f.ops.size()) continue;
                        double right = m.points[0].first.number;
                        for (const auto& [x, y] : m.points) right = std::max(right, x.number);
                        for (std::size_t k = m.ops.from; k < m.ops.to; ++k)
                            if (f.ops[k].paint.stroke) lines.push_back({right, f.ops[k].paint.strokeWidth});
                    }
            });
            ASSERT_FALSE(lines.empty()) << log;
            std::sort(lines.begin(), lines.end());
            double widest = 0;
            std::size_t atWidest = 0;
            std::set<double> widths;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                // Further right, a greater response: never thinner.
                if (k > 0 && lines[k].first > lines[k - 1].first) {
                    EXPECT_GE(lines[k].second + 1e-9, lines[k - 1].second) << "at x " << lines[k].first;
                }
                widths.insert(lines[k].second);
                widest = std::max(widest, lines[k].second);
                atWidest += std::fabs(lines[k].second - c.widest) < 1e-9;
            }
            EXPECT_GE(widths.size(), 3u);
            EXPECT_LE(widest, c.widest + 1e-9);
            EXPECT_GT(widest, c.widest * 0.75);
            EXPECT_GE(atWidest, c.atMost);
            EXPECT_EQ(log.find("990/60"), std::string::npos) << log;
        }
}

}  // namespace
