// Arrow heads of series, splines, steps and vectors end to end, both procedures: how many heads
// are drawn, at which end of each piece of line, which way they point, their shape (stroked or
// filled, three or four corners), their colour and transparency, and that they stand inside the
// plot area's clip. Over arrows.csv (two groups of four points; U and V the tips of vectors from
// the origin), gaps.csv (group a misses its Y at X=4) and a log axis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/check/picture_check.h"
#include "tests/draw/draw_runner.h"

namespace {

namespace draw = minihost::output::draw;

// A head as drawn: its tip, the middle of its corners, its shape and paint.
struct Head {
    draw::Point tip, middle;
    bool closedShape = false;  // a polygon (closed, filled, barbed) rather than two strokes
    std::size_t corners = 0;
    draw::Paint paint;
    bool clipped = false;  // inside an open clip
};

// An end of a drawn line: the end point and the point next to it along the line.
struct End {
    draw::Point at, next;
    bool start = false;
};

struct Drawn {
    std::vector<Head> heads;
    std::vector<End> ends;
    std::vector<uint32_t> lineColours;
    std::size_t lineOps = 0;  // vector shafts
    std::string log;
    std::vector<std::string> pictureFaults;  // what the picture check finds
};

bool near(const draw::Point& a, const draw::Point& b, double within = 0.51) {
    return std::hypot(a.x - b.x, a.y - b.y) <= within;
}

// Every head of the plots of a program's figures, and the ends of every piece of line (line
// layers) and vector shaft.
Drawn drawnOf(const std::string& program) {
    Drawn out;
    draw_tests::runTakingFigures("draw_arrows", program, out.log, [&](const draw::Figure& f) {
        for (const draw::PictureFault& fault : draw::pictureFaults(f)) out.pictureFaults.push_back(fault.text());
        int clips = 0;
        for (const draw::FigureOp& op : f.ops) {
            if (op.kind == draw::FigureOp::ClipBegin) ++clips;
            if (op.kind == draw::FigureOp::ClipEnd) --clips;
            if (op.part.rfind("plot ", 0) != 0) continue;
            // Vector shafts, the segments of a line coloured by a response, lines of groups side by
            // side (heads are paths of three points).
            const std::size_t n = op.points.size();
            if ((op.kind == draw::FigureOp::Line && n == 2) || (op.kind == draw::FigureOp::Path && n != 3 && n > 1)) {
                ++out.lineOps;
                out.ends.push_back({op.points[0], op.points[1], true});
                out.ends.push_back({op.points[n - 1], op.points[n - 2], false});
                out.lineColours.push_back(op.paint.strokeColour);
                continue;
            }
            const bool open = op.kind == draw::FigureOp::Path && op.points.size() == 3;
            const bool polygon = op.kind == draw::FigureOp::Polygon && (op.points.size() == 3 || op.points.size() == 4);
            if (!open && !polygon) continue;
            Head h;
            h.tip = open ? op.points[1] : op.points[0];
            for (const draw::Point& p : op.points)
                if (!near(p, h.tip, 1e-9)) h.middle = {h.middle.x + p.x, h.middle.y + p.y};
            h.middle = {h.middle.x / static_cast<double>(op.points.size() - 1),
                        h.middle.y / static_cast<double>(op.points.size() - 1)};
            h.closedShape = polygon;
            h.corners = op.points.size();
            h.paint = op.paint;
            h.clipped = clips > 0;
            out.heads.push_back(h);
        }
        for (const draw::LineLayer& layer : f.lineLayers) {
            for (const draw::StyleElement& st : layer.styles) out.lineColours.push_back(st.color);
            draw::forEachLinePath(layer, [&](std::size_t, const std::vector<draw::Point>& pts) {
                if (pts.size() < 2) return;
                out.ends.push_back({pts.front(), pts[1], true});
                out.ends.push_back({pts.back(), pts[pts.size() - 2], false});
            });
        }
    });
    return out;
}

// The end a head stands at (its tip on the end's point) and points out of: its corners stand
// back along the line. Vectors from one origin share their starts: the one pointed along.
const End* endOf(const Drawn& d, const Head& h) {
    for (const End& e : d.ends) {
        const double along =
            (h.tip.x - h.middle.x) * (e.at.x - e.next.x) + (h.tip.y - h.middle.y) * (e.at.y - e.next.y);
        if (near(e.at, h.tip) && along > 0) return &e;
    }
    return nullptr;
}

std::string step(bool panel, const std::string& data, const std::string& statement) {
    return (panel ? "proc qvpanel data=" + data + "; panelby P; " : "proc qvplot data=" + data + "; ") + statement +
           "; run;";
}

enum class Ends { None, Start, End, Both };

struct Case {
    const char* statement;  // the plot statement without its arrow options
    const char* options;
    Ends at;
    const char* shape;   // OPEN, CLOSED, FILLED, BARBED
    std::size_t pieces;  // lines (or vectors) drawn
};

TEST(ArrowHeads, EachStatementPositionAndShape) {
    const Case cases[] = {
        // Lines: a head at the start, the end or both ends of each group's line.
        {"series x=X y=Y / group=G", "arrowpos=end", Ends::End, "OPEN", 2},
        {"series x=X y=Y / group=G", "arrowpos=start arrowshape=filled", Ends::Start, "FILLED", 2},
        {"series x=X y=Y / group=G", "arrowheadpos=both arrowheadshape=barbed", Ends::Both, "BARBED", 2},
        {"series x=X y=Y / group=G", "arrowshape=filled", Ends::None, "FILLED", 2},
        {"spline x=X y=Y / group=G", "arrowpos=end arrowshape=filled", Ends::End, "FILLED", 2},
        {"spline x=X y=Y / group=G", "arrowpos=both", Ends::Both, "OPEN", 2},
        {"spline x=X y=Y / group=G", "arrowpos=start arrowshape=barbed", Ends::Start, "BARBED", 2},
        {"step x=X y=Y / group=G", "arrowpos=end arrowshape=barbed", Ends::End, "BARBED", 2},
        {"step x=X y=Y / group=G", "arrowpos=start", Ends::Start, "OPEN", 2},
        {"step x=X y=Y / group=G", "arrowpos=both arrowshape=filled", Ends::Both, "FILLED", 2},
        // Vectors: at the tip by default (out), at the origin (in), both, or none.
        {"vector x=U y=V / group=G", "", Ends::End, "OPEN", 8},
        {"vector x=U y=V / group=G", "arrowdir=in arrowshape=closed", Ends::Start, "CLOSED", 8},
        {"vector x=U y=V / group=G", "arrowdir=out arrowshape=filled", Ends::End, "FILLED", 8},
        {"vector x=U y=V / group=G", "arrowdirection=both arrowheadshape=barbed", Ends::Both, "BARBED", 8},
        {"vector x=U y=V / group=G", "arrowshape=open arrowdir=both", Ends::Both, "OPEN", 8},
        {"vector x=U y=V / group=G", "noarrowheads arrowshape=filled", Ends::None, "FILLED", 8},
    };
    for (const bool panel : {false, true})
        for (const Case& c : cases) {
            const std::string program = step(panel, "arrows", std::string(c.statement) + " " + c.options);
            const Drawn d = drawnOf(program);
            const std::string shape = c.shape;
            const std::size_t perPiece = c.at == Ends::None ? 0 : c.at == Ends::Both ? 2 : 1;
            EXPECT_EQ(d.heads.size(), c.pieces * perPiece) << program << d.log;
            EXPECT_EQ(d.pictureFaults, std::vector<std::string>{}) << program;
            for (const Head& h : d.heads) {
                const End* e = endOf(d, h);
                ASSERT_NE(e, nullptr) << program << ": a head at no end of a line, or pointing into it";
                if (c.at == Ends::Start || c.at == Ends::End) {
                    EXPECT_EQ(e->start, c.at == Ends::Start) << program;
                }
                EXPECT_EQ(h.closedShape, shape != "OPEN") << program;
                EXPECT_EQ(h.corners, shape == "BARBED" ? 4u : 3u) << program;
                EXPECT_EQ(h.paint.fill, shape == "FILLED" || shape == "BARBED") << program;
                EXPECT_EQ(h.paint.stroke, shape == "OPEN" || shape == "CLOSED") << program;
                // In the line's colour, inside the plot area's clip.
                const uint32_t colour = h.paint.fill ? h.paint.fillColour : h.paint.strokeColour;
                EXPECT_NE(std::find(d.lineColours.begin(), d.lineColours.end(), colour), d.lineColours.end())
                    << program;
                EXPECT_TRUE(h.clipped) << program;
            }
            if (c.at == Ends::Both) {
                std::size_t starts = 0;
                for (const Head& h : d.heads)
                    if (const End* e = endOf(d, h); e && e->start) ++starts;
                EXPECT_EQ(starts, c.pieces) << program;
            }
            // The options are drawn: no note names them as not drawn; a line's shape without a
            // position draws no head, and the note names it.
            const bool shapeAlone = c.at == Ends::None && std::string(c.statement).rfind("vector", 0) != 0;
            EXPECT_EQ(d.log.find("990/60") != std::string::npos, shapeAlone) << program << d.log;
            if (shapeAlone) {
                EXPECT_NE(d.log.find("option ARROWSHAPE= of statement SERIES is not drawn"), std::string::npos)
                    << d.log;
            }
        }
}

// Each piece of a broken line takes its own heads; a line on a log axis, or coloured by a
// response, keeps them at its ends.
TEST(ArrowHeads, PiecesOfBrokenLinesAndLogAxes) {
    struct Piece {
        const char* data;
        const char* statement;
        const char* axis;  // a statement after the plot (panel: its row axis)
        std::size_t heads;
    };
    const Piece cases[] = {
        // gaps.csv: group a in two pieces with BREAK (four heads at both ends), group b in one.
        {"gaps", "series x=X y=Y / group=G break arrowpos=both", "", 6},
        {"gaps", "series x=X y=Y / group=G arrowpos=both", "", 4},
        {"gaps", "step x=X y=Y / group=G break arrowpos=end", "", 3},
        {"gaps", "spline x=X y=Y / group=G break arrowpos=start arrowshape=filled", "", 3},
        {"arrows", "series x=X y=Y / group=G arrowpos=both", "yaxis type=log", 4},
        // Groups side by side in each category: each group's line takes its heads.
        {"arrows", "series x=C y=Y / group=G groupdisplay=cluster arrowpos=both arrowshape=barbed", "", 4},
        // A line coloured by a response: its heads on its first and last segments.
        {"arrows", "series x=X y=Y / group=G colorresponse=Z arrowpos=both arrowshape=filled", "", 4},
        {"arrows", "spline x=X y=Y / group=G arrowpos=end arrowshape=barbed", "yaxis type=log", 2},
        {"arrows", "vector x=X y=Y / group=G xorigin=1 yorigin=1 arrowdir=both", "xaxis type=log; yaxis type=log", 16},
    };
    for (const bool panel : {false, true})
        for (const Piece& c : cases) {
            std::string axis = c.axis;
            if (panel) {
                for (const auto& [from, to] :
                     {std::pair<std::string, std::string>{"yaxis", "rowaxis"}, {"xaxis", "colaxis"}})
                    for (std::size_t at = axis.find(from); at != std::string::npos; at = axis.find(from))
                        axis.replace(at, from.size(), to);
            }
            const std::string program =
                step(panel, c.data, std::string(c.statement) + (axis.empty() ? "" : "; " + axis));
            const Drawn d = drawnOf(program);
            EXPECT_EQ(d.heads.size(), c.heads) << program << d.log;
            EXPECT_EQ(d.pictureFaults, std::vector<std::string>{}) << program;
            for (const Head& h : d.heads) EXPECT_NE(endOf(d, h), nullptr) << program;
        }
}

// On a step the head follows the last level or upright stretch; a head takes the line's
// transparency and grows with the line's thickness.
TEST(ArrowHeads, StepDirectionTransparencyAndSize) {
    for (const bool panel : {false, true}) {
        // Group b ends rising (6 to 6.5): its end head points up.
        Drawn d = drawnOf(step(panel, "arrows", "step x=X y=Y / group=G arrowpos=end transparency=0.5"));
        ASSERT_EQ(d.heads.size(), 2u) << d.log;
        for (const Head& h : d.heads) {
            EXPECT_NEAR(h.tip.x, h.middle.x, 0.01);  // upright: both groups end on a step in y
            EXPECT_NEAR(h.paint.strokeAlpha, 0.5, 1e-6);
        }
        const auto span = [](const Head& h) { return std::hypot(h.tip.x - h.middle.x, h.tip.y - h.middle.y); };
        const Drawn thin = drawnOf(step(panel, "arrows", "series x=X y=Y / arrowpos=end lineattrs=(thickness=1)"));
        const Drawn thick = drawnOf(step(panel, "arrows", "series x=X y=Y / arrowpos=end lineattrs=(thickness=4)"));
        ASSERT_EQ(thin.heads.size(), 1u) << thin.log;
        ASSERT_EQ(thick.heads.size(), 1u) << thick.log;
        EXPECT_GT(span(thick.heads[0]), span(thin.heads[0]) * 1.5);
    }
}

}  // namespace
