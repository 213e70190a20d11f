/*
 * Turns a statement's arrow options into an ArrowHeads value and draws those heads into a Figure
 * as short paths or polygons. The options settle which ends carry a head, its shape and its scale;
 * the line's points then give the direction, and its stroke width the length. One routine works
 * out the corners for the four shapes, and both polylines and whole line layers end up there. No
 * state is kept between calls.
 */
#include "minihost/output/draw/plots/arrow_head.h"

#include <algorithm>
#include <cmath>

#include "minihost/output/draw/layers/line_geometry.h"

namespace minihost::output::draw {

namespace {

// Half the angle between a head's two sides (25 degrees).
constexpr double kHalfAngle = 0.436;
// Where a barbed head's notch stands: this share of its length back from the tip.
constexpr double kNotch = 0.6;
// The largest ArrowheadScale= taken: a head stays within a plot's reach.
constexpr double kMaxScale = 20;

HeadShape shapeNamed(const std::string& word) {
    if (word == "CLOSED") return HeadShape::Closed;
    if (word == "FILLED") return HeadShape::Filled;
    if (word == "BARBED") return HeadShape::Barbed;
    return HeadShape::Open;
}

}  // namespace

ArrowHeads arrowHeadsOf(const DrawContext& ctx, const tmpl::Statement& s, bool vector) {
    ArrowHeads h;
    if (vector) {
        if (upperText(ctx.word(ctx.option(s, "arrowheads"))) == "FALSE") return h;
        const std::string dir = upperText(ctx.word(ctx.option(s, "arrowdirection")));
        h.atStart = dir == "IN" || dir == "BOTH";
        // Only a missing direction falls back to the tip; an unknown word sets neither end, so no
        // head is drawn.
        h.atEnd = dir.empty() || dir == "OUT" || dir == "BOTH";
    } else {
        const std::string at = upperText(ctx.word(ctx.option(s, "arrowheadposition")));
        h.atStart = at == "START" || at == "BOTH";
        h.atEnd = at == "END" || at == "BOTH";
    }
    if (!h.any()) return h;
    h.shape = shapeNamed(upperText(ctx.word(ctx.option(s, "arrowheadshape"))));
    // A scale that is not finite leaves the default in place. A negative one becomes 0, which
    // gives a zero length and so no head.
    if (const std::optional<double> scale = ctx.number(s, "arrowheadscale"); scale && std::isfinite(*scale))
        h.scale = std::clamp(*scale, 0.0, kMaxScale);
    return h;
}

double arrowHeadLength(double thickness, double scale) { return (3 + 2 * std::clamp(thickness, 0.0, 50.0)) * scale; }

void drawArrowHead(Figure& fig, Point tip, Point from, double length, HeadShape shape, const Paint& line, bool run) {
    const double dx = tip.x - from.x, dy = tip.y - from.y, len = std::hypot(dx, dy);
    // The comparisons are negated so that NaN coordinates or lengths also return here, before the
    // division by len.
    if (!(len >= 0.5) || !(length >= 0.5) || !std::isfinite(length)) return;
    const double ux = dx / len, uy = dy / len, c = std::cos(kHalfAngle), sn = std::sin(kHalfAngle);
    // The corners are the reversed unit direction turned by the half angle either way, so length
    // runs along the sides, not the axis. With the tip at (10, 0), pointing right and length 10,
    // they fall near (0.9, -4.2) and (0.9, 4.2).
    const Point left{tip.x - length * (ux * c - uy * sn), tip.y - length * (uy * c + ux * sn)};
    const Point right{tip.x - length * (ux * c + uy * sn), tip.y - length * (uy * c - ux * sn)};
    switch (shape) {
        case HeadShape::Open:
            if (run)
                fig.runPath({left, tip, right}, line);
            else
                fig.path({left, tip, right}, line);
            return;
        case HeadShape::Closed: {
            Paint p = line;
            p.fill = false;
            p.stroke = true;
            fig.polygon({tip, left, right}, p);
            return;
        }
        case HeadShape::Filled:
        case HeadShape::Barbed: {
            Paint p = Paint::filled(line.strokeColour, line.strokeAlpha);
            if (shape == HeadShape::Filled) {
                fig.polygon({tip, left, right}, p);
                return;
            }
            // The back corners lie about 0.91 of the length behind the tip, so a notch at 0.6 cuts
            // into the back edge. It must stay between left and right in the point order.
            const Point notch{tip.x - kNotch * length * ux, tip.y - kNotch * length * uy};
            fig.polygon({tip, left, notch, right}, p);
            return;
        }
    }
}

void drawLineHeads(Figure& fig, const std::vector<Point>& pts, const ArrowHeads& heads, const Paint& line) {
    if (!heads.any() || pts.size() < 2) return;
    const double length = arrowHeadLength(line.strokeWidth, heads.scale);
    // The point a pixel or more back from the end at `end` (stepping by `step`); the farthest
    // point when none is that far.
    const auto back = [&](std::size_t end, std::ptrdiff_t step) -> const Point& {
        // Skipping points under a pixel away keeps repeated or crowded points from setting a
        // meaningless direction. From an end at x = 10 with earlier points at 9.8 and 7, the one
        // at 7 is returned.
        const Point& tip = pts[end];
        std::size_t k = end;
        while (true) {
            const std::ptrdiff_t next = static_cast<std::ptrdiff_t>(k) + step;
            if (next < 0 || next >= static_cast<std::ptrdiff_t>(pts.size())) return pts[k];
            k = static_cast<std::size_t>(next);
            if (std::hypot(pts[k].x - tip.x, pts[k].y - tip.y) >= 1) return pts[k];
        }
    };
    if (heads.atStart) drawArrowHead(fig, pts.front(), back(0, 1), length, heads.shape, line);
    if (heads.atEnd) drawArrowHead(fig, pts.back(), back(pts.size() - 1, -1), length, heads.shape, line);
}

void drawLayerHeads(Figure& fig, const LineLayer& layer) {
    if (!layer.heads.any() || layer.needleBase || !layer.ctx) return;
    forEachLinePath(layer, [&](std::size_t g, const std::vector<Point>& pts) {
        // A path whose group has no style is left without heads rather than reading past the
        // styles.
        if (g >= layer.styles.size()) return;
        const StyleElement& st = layer.styles[g];
        Paint paint = Paint::stroked(st.color, st.thickness, st.dash);
        paint.strokeAlpha = st.alpha;
        drawLineHeads(fig, pts, layer.heads, paint);
    });
}

}  // namespace minihost::output::draw
