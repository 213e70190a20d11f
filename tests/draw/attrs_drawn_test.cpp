// The attribute options of each plot kind (OUTLINEATTRS=, FILLATTRS=, LINEATTRS=, MARKERATTRS=)
// reach the picture: a colour one of them names is painted, in both procedures, and the option
// is not named as left out; an option of a part that is not drawn is named so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/draw/draw_runner.h"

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
    // A text's box is neither filled nor outlined: the options are named as not drawn.
    {"text x=x y=y text=t / outline {}", "outlineattrs", true, true},
    {"text x=x y=y text=t / backfill {}", "fillattrs", true, true},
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
        if (op.kind == draw::FigureOp::Marker) out.insert({op.marker.color, op.marker.fill});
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

}  // namespace
