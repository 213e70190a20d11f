#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/plots/shape_drawer.h"
#include "minihost/output/draw/plots/arrow_head.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/base/drawer_names.h"
#include "minihost/output/draw/plots/error_bars.h"
#include "minihost/output/draw/plots/fill_pattern.h"
#include "minihost/output/draw/layers/marker_label.h"
#include "minihost/output/draw/values/value_text.h"

namespace minihost::output::draw::drawer {

namespace {

// A label beside its point (Shape::Label); one that would leave the plot area goes to the
// point's other side, above it. `whole`: a label still reaching beyond the plot area moves in
// until it lies wholly inside it (a line's label where the line leaves the plot area).
void drawLabel(Figure& fig, const Shape& s, Point at, const Box& plot, bool whole = false) {
    TextStyle st;
    st.size = 8;
    st.colour = s.style.color;
    // Its whole look where its attribute list gives one (CurveLabelAttrs=).
    if (s.look) st = *s.look;
    st.anchor = s.anchor;
    st.label = true;
    const std::string text = displayText(s.text);
    const double w = textWidth(text, st);
    const double upright = st.size * 0.35;  // from the middle of a text to its baseline
    if (s.outside) {
        // Beyond the plot area's right edge, at the point's height within it.
        st.anchor = Anchor::Start;
        const double x = std::max(plot.x + plot.w, std::min(plot.x + plot.w + 3, fig.width - 2 - w));
        fig.endClip();
        fig.text(x, std::clamp(at.y, plot.y, plot.y + plot.h) + upright, text, st);
        fig.clip(plot.x, plot.y, plot.w, plot.h);
        return;
    }
    bool turned = false;
    if (st.anchor == Anchor::Start && at.x + 3 + w > plot.x + plot.w) st.anchor = Anchor::End, turned = true;
    else if (st.anchor == Anchor::End && at.x - 3 - w < plot.x) st.anchor = Anchor::Start, turned = true;
    double x = at.x + (st.anchor == Anchor::Start ? 3 : st.anchor == Anchor::End ? -3 : 0);
    if (st.anchor == Anchor::Middle) x = std::clamp(x, plot.x + w / 2, std::max(plot.x + w / 2, plot.x + plot.w - w / 2));
    double y = at.y + upright;
    if (s.markerSize < 0) y = at.y + s.markerSize / 2 - 2;
    else if (s.markerSize > 0) y = at.y + s.markerSize / 2 + 2 + 2 * upright;
    else if (turned) {
        // Turned back at the plot area's edge it stands over its line's end; where another
        // curve's label holds that place (lines ending close together), below the end.
        y = at.y - 4;
        st.labelStep = 1;
    } else {
        // Beside its line's end; where another curve's label holds that place, a line or two
        // away from the nearer of the plot area's top and bottom edges.
        st.labelStep = at.y < plot.y + plot.h / 2 ? 1 : -1;
    }
    if (whole) {
        const TextBox box = textBox(x, y, text, st);
        x += std::max(0.0, plot.x - box.x) - std::max(0.0, std::min(box.x - plot.x, box.x + box.w - plot.x - plot.w));
        y += std::max(0.0, plot.y - box.y) - std::max(0.0, std::min(box.y - plot.y, box.y + box.h - plot.y - plot.h));
    }
    fig.text(x, y, text, st);
}

// Where a curve label stands: its point, or, when that lies outside the plot area, where the
// curve (its further points from that end inwards) enters the plot area; none when no part of
// the curve is inside.
std::optional<Point> visibleEnd(const std::vector<Point>& way, const Box& plot) {
    const double slack = 0.5;
    auto inside = [&](const Point& p) {
        return p.x >= plot.x - slack && p.x <= plot.x + plot.w + slack && p.y >= plot.y - slack && p.y <= plot.y + plot.h + slack;
    };
    if (way.size() < 2 || inside(way[0])) return way.empty() ? std::nullopt : std::optional<Point>(way[0]);
    for (std::size_t i = 1; i < way.size(); ++i) {
        if (!inside(way[i])) continue;
        // The way into the plot area from the point before: halve the step until at its edge.
        Point out = way[i - 1], in = way[i];
        for (int k = 0; k < 40; ++k) {
            const Point mid{(out.x + in.x) / 2, (out.y + in.y) / 2};
            (inside(mid) ? in : out) = mid;
        }
        return in;
    }
    return std::nullopt;
}

// A reference line across the plot area at its x (RefX) or y (RefY) value, with its label.
void drawReference(const DrawingState& state, Figure& fig, const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
    Paint p;
    p.stroke = true;
    p.strokeColour = s.style.color;
    p.strokeWidth = s.style.thickness;
    p.dash = s.style.dash;
    p.strokeAlpha = s.style.alpha;
    // In the look its label attributes give (by default 8 px in the colour of value texts).
    TextStyle label;
    label.size = 8;
    label.colour = styleElement(state, "GraphValueText")->color;
    if (s.look) label = *s.look;
    const auto text = [&](const Scale& scale, const AxisValue& at) {
        return s.labelIsValue ? valueText(scale.format(), at.number) : displayText(s.text);
    };
    label.label = true;
    if (s.kind == Shape::RefX) {
        if (auto x = sx.map(s.points[0].first)) {
            fig.line(*x, plot.y, *x, plot.y + plot.h, p);
            label.anchor = Anchor::Start;
            // Its top a little below the plot area's top, whatever its size.
            fig.text(*x + 2, plot.y + 1 + label.size, text(sx, s.points[0].first), label);
        }
    } else if (auto y = sy.map(s.points[0].second)) {
        fig.line(plot.x, *y, plot.x + plot.w, *y, p);
        label.anchor = Anchor::End;
        fig.text(plot.x + plot.w - 2, *y - 2, text(sy, s.points[0].second), label);
    }
}

// A band across the plot area between two x values, labelled in the middle of its part inside
// the plot area when the label fits there whole (left out otherwise: a text is never cut).
void drawXBand(Figure& fig, const Shape& s, const Scale& sx, const Box& plot) {
    auto a = sx.map(s.points[0].first), z = sx.map(s.points[1].first);
    if (!a || !z) return;
    // transparency= of its fill (or of the whole plot) lets what lies under the band show.
    Paint p = Paint::filled(s.style.fill, s.style.fillAlpha * s.style.alpha);
    p.stroke = true;
    p.strokeColour = 0xC8CED8;
    p.strokeWidth = 0.5;
    p.strokeAlpha = s.style.alpha;
    fig.rect(std::min(*a, *z), plot.y, std::fabs(*z - *a), plot.h, p);
    // In the look its value attributes give (by default 8 px in the style's colour).
    TextStyle st;
    st.size = 8;
    st.colour = s.style.color;
    if (s.look) st = *s.look;
    st.anchor = Anchor::Middle;
    const double from = std::max(std::min(*a, *z), plot.x), to = std::min(std::max(*a, *z), plot.x + plot.w);
    if (s.text.empty() || textWidth(displayText(s.text), st) > to - from) return;
    // At the top of the band, centred or at its left or right end, or at its bottom.
    const TextPlace place = s.place.value_or(TextPlace::Top);
    double x = (from + to) / 2;
    if (place == TextPlace::TopLeft) {
        st.anchor = Anchor::Start;
        x = from + 2;
    } else if (place == TextPlace::TopRight) {
        st.anchor = Anchor::End;
        x = to - 2;
    }
    // Its top a little below the band's top (its foot a little above the band's foot).
    fig.text(x, place == TextPlace::Bottom ? plot.y + plot.h - 3 : plot.y + 2 + st.size, displayText(s.text), st);
}

// A block's label in a corner of the plot area: at its left end (anchor End: its right end), its
// foot a little above the area's foot, or its top a little below the area's top.
void drawBlockLabel(Figure& fig, const Shape& s, const Box& plot) {
    TextStyle st;
    st.size = 8;
    st.colour = s.style.color;
    if (s.look) st = *s.look;
    st.anchor = s.anchor;
    const double x = s.anchor == Anchor::End ? plot.x + plot.w - 2 : plot.x + 2;
    const double y = s.place == TextPlace::Top ? plot.y + 2 + st.size : plot.y + plot.h - 3 - std::max(0.0, st.size - 8) * 0.2;
    fig.text(x, y, displayText(s.text), st);
}

// Where a line by its point and slope runs across the plot area: from its left edge to its
// right edge, or, not extended, across the x range of the data only (left, right in pixels).
std::pair<double, double> slopeSpan(const Shape& s, const Scale& sx, const Box& plot) {
    double left = plot.x, right = plot.x + plot.w;
    if (!s.extend)
        if (const auto range = sx.numberRange()) {
            const auto lo = sx.mapNumber(range->first), hi = sx.mapNumber(range->second);
            if (lo && hi) {
                left = std::max(left, std::min(*lo, *hi));
                right = std::min(right, std::max(*lo, *hi));
            }
        }
    return {left, right};
}

// A line by its point and slope over a log axis: the curve y = y0 + slope (x - x0) takes there,
// followed pixel by pixel across the plot area (or the x range of the data), where its y is one
// the y axis shows (above 0 on a log axis); labelled at its right end (or left, anchor End).
void drawSlopeCurve(Figure& fig, const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
    const double x0 = s.points[0].first.number, y0 = s.points[0].second.number;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(s.slope)) return;
    const auto [left, right] = slopeSpan(s, sx, plot);
    if (!(left < right)) return;
    Paint p = Paint::stroked(s.style.color, s.style.thickness, s.style.dash);
    p.strokeAlpha = s.style.alpha;
    std::vector<std::vector<Point>> runs(1);
    const int steps = std::clamp(static_cast<int>(right - left), 2, 2000);
    for (int k = 0; k <= steps; ++k) {
        const double px = left + (right - left) * k / steps;
        const double x = sx.unmapNumber(px);
        const std::optional<double> py = sy.mapNumber(y0 + s.slope * (x - x0));
        if (!py) {
            if (!runs.back().empty()) runs.emplace_back();
            continue;
        }
        runs.back().push_back({px, *py});
    }
    std::vector<Point> first, last;
    for (const std::vector<Point>& run : runs) {
        if (run.size() < 2) continue;
        fig.path(run, p);
        if (first.empty()) first = run;
        last = run;
    }
    if (s.text.empty() || last.empty()) return;
    // The label where the curve is inside the plot area at that end.
    std::vector<Point> way = s.anchor == Anchor::End ? first : std::vector<Point>(last.rbegin(), last.rend());
    if (const std::optional<Point> at = visibleEnd(way, plot)) drawLabel(fig, s, *at, plot, true);
}

// A line by its point and slope where an axis is discrete: through the point, one category
// width along for each unit of the slope.
void drawSlopeOnCategories(Figure& fig, const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
    auto x0 = sx.map(s.points[0].first), y0 = sy.map(s.points[0].second);
    auto x1 = sx.map(AxisValue::num(s.points[0].first.number + 1));
    auto y1 = sy.map(AxisValue::num(s.points[0].second.number + s.slope));
    if (!x0 || !y0 || !x1 || !y1 || std::fabs(*x1 - *x0) < 1e-12) return;
    const double k = (*y1 - *y0) / (*x1 - *x0);
    const auto [left, right] = slopeSpan(s, sx, plot);
    if (left >= right) return;
    Paint p = Paint::stroked(s.style.color, s.style.thickness, s.style.dash);
    p.strokeAlpha = s.style.alpha;
    fig.line(left, *y0 + k * (left - *x0), right, *y0 + k * (right - *x0), p);
    if (!s.text.empty()) {
        double a = left, b = right;
        if (std::fabs(k) > 1e-12) {
            const double ya = (plot.y - *y0) / k + *x0, yb = (plot.y + plot.h - *y0) / k + *x0;
            a = std::max(a, std::min(ya, yb));
            b = std::min(b, std::max(ya, yb));
        }
        if (a > b) return;
        const double at = s.anchor == Anchor::End ? a : b;
        drawLabel(fig, s, {at, *y0 + k * (at - *x0)}, plot, true);
    }
}

// A line by its point and slope from the left edge of the plot area to its right edge.
void drawSlope(Figure& fig, const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
    if (sx.type() == AxisType::Log || sy.type() == AxisType::Log) return drawSlopeCurve(fig, s, sx, sy, plot);
    if (sx.type() == AxisType::Discrete || sy.type() == AxisType::Discrete) return drawSlopeOnCategories(fig, s, sx, sy, plot);
    const double x0 = s.points[0].first.number, y0 = s.points[0].second.number;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(s.slope)) return;
    // The line runs from the left edge to the right edge, or not extended, across the x range
    // of the data only. Its values there are worked out in data units (y0 + slope (x - x0)),
    // whatever the size of the axes' numbers, and the part of it within the plot area's height
    // is what is drawn: both ends then lie near the view, where positions are exact.
    const auto [left, right] = slopeSpan(s, sx, plot);
    if (!(left < right)) return;
    const double xa = sx.unmapNumber(left), xb = sx.unmapNumber(right);
    const double ya = y0 + s.slope * (xa - x0), yb = y0 + s.slope * (xb - x0);
    if (!std::isfinite(ya) || !std::isfinite(yb)) return;
    // t from 0 (left) to 1 (right): the part with y inside the view.
    const double bottom = sy.unmapNumber(plot.y + plot.h), top = sy.unmapNumber(plot.y);
    const double low = std::min(bottom, top), high = std::max(bottom, top);
    double t0 = 0, t1 = 1;
    if (ya == yb) {
        if (ya < low || ya > high) return;
    } else {
        const double tl = (low - ya) / (yb - ya), th = (high - ya) / (yb - ya);
        t0 = std::max(t0, std::min(tl, th));
        t1 = std::min(t1, std::max(tl, th));
        if (!(t0 <= t1)) return;
    }
    const auto at = [&, left = left, right = right](double t) -> std::optional<Point> {
        const std::optional<double> py = sy.mapNumber(ya + (yb - ya) * t);
        if (!py) return std::nullopt;
        return Point{left + (right - left) * t, *py};
    };
    const std::optional<Point> a = at(t0), b = at(t1);
    if (!a || !b) return;
    Paint p = Paint::stroked(s.style.color, s.style.thickness, s.style.dash);
    p.strokeAlpha = s.style.alpha;
    fig.line(a->x, a->y, b->x, b->y, p);
    // The curve label at the line's right end within the plot area (anchor Start) or its left
    // end (End).
    if (!s.text.empty()) drawLabel(fig, s, s.anchor == Anchor::End ? *a : *b, plot, true);
}

// A fringe mark at the bottom of the plot area, or a drop line from a point to an axis.
void drawDrop(const DrawingState& state, Figure& fig, const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
    Paint p = Paint::stroked(s.style.color, s.style.thickness, s.style.dash);
    p.strokeAlpha = s.style.alpha;
    auto x = sx.map(s.points[0].first);
    if (!x) return;
    if (s.kind == Shape::Fringe) {
        // As tall as asked, up to the plot area's height; by default 10 pixels, or a twentieth of
        // a smaller plot area.
        const double asked = s.markerSize > 0 ? s.markerSize : -s.markerSize * plot.h;
        const double height = asked > 0 ? std::min(asked, plot.h) : std::min(10.0, plot.h / 20);
        fig.line(*x, plot.y + plot.h, *x, plot.y + plot.h - height, p);
        return;
    }
    auto y = sy.map(s.points[0].second);
    if (!y) return;
    // Down to the x axis along the bottom of the plot area, or across to the y axis along its left.
    const double axisX = plot.x, axisY = plot.y + plot.h;
    if (s.kind == Shape::DropX) fig.line(*x, *y, *x, axisY, p);
    else fig.line(*x, *y, axisX, *y, p);
    if (!s.text.empty()) {
        // The label just inside the axis end of the line, after it.
        TextStyle label;
        label.size = 8;
        label.colour = styleElement(state, "GraphValueText")->color;
        if (s.look) label = *s.look;
        label.anchor = Anchor::Start;
        label.label = true;
        if (s.kind == Shape::DropX) fig.text(*x + 3, axisY - 3, displayText(s.text), label);
        else fig.text(axisX + 3, *y - 3, displayText(s.text), label);
    }
}

// Areas and rectangles: filled and outlined as the shape asks, the fill faded by the plot's
// opacity, the style's alpha and its fill transparency, the outline by the style's alpha.
Paint areaPaint(const Shape& sh) {
    Paint p;
    p.fill = sh.filled;
    p.fillColour = sh.style.fill;
    p.fillAlpha = sh.opacity * sh.style.alpha * sh.style.fillAlpha;
    p.stroke = sh.outlined;
    p.strokeColour = sh.style.color;
    p.strokeAlpha = sh.style.alpha;
    if (sh.outlineWidth > 0) p.strokeWidth = sh.outlineWidth;
    p.dash = sh.outlineDash;
    return p;
}

// The shape's points on the picture; none when a point a marker, rectangle or arrow needs
// does not map (lines, areas and labels leave such points out).
std::vector<Point> mappedPoints(const Shape& s, const Scale& sx, const Scale& sy) {
    std::vector<Point> pts;
    const auto base = [](const AxisValue& v, const Scale& scale) -> std::optional<double> {
        if (v.category || scale.type() != AxisType::Log || v.number > 0 || std::isnan(v.number)) return std::nullopt;
        return scale.from();
    };
    if (s.kind == Shape::Area && s.joinAlong != 0) {
        // A band: its first half runs one way along the axis, its second half back.
        std::vector<Point> there, back;
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            const auto px = sx.map(s.points[i].first), py = sy.map(s.points[i].second);
            if (px && py) (2 * i < s.points.size() ? there : back).push_back({*px, *py});
        }
        const auto along = [&](const Point& p) { return s.joinAlong == 1 ? p.x : p.y; };
        std::stable_sort(there.begin(), there.end(), [&](const Point& a, const Point& b) { return along(a) < along(b); });
        std::stable_sort(back.begin(), back.end(), [&](const Point& a, const Point& b) { return along(a) > along(b); });
        there.insert(there.end(), back.begin(), back.end());
        return there;
    }
    for (const auto& [x, y] : s.points) {
        auto px = sx.map(x), py = sy.map(y);
        if ((s.standsOnBase && pts.empty()) || s.toLogStart) {
            if (!px) px = base(x, sx);
            if (!py) py = base(y, sy);
        }
        if (!px || !py) {
            if (s.kind == Shape::Line || s.kind == Shape::Area || s.kind == Shape::Label) continue;
            return {};
        }
        pts.push_back({*px, *py});
    }
    return pts;
}

// A shape drawn at its points on the picture.
void drawMapped(Figure& fig, const Shape& s, std::vector<Point>& pts, const Box& plot) {
    switch (s.kind) {
        case Shape::Marker: fig.marker(pts[0].x, pts[0].y, s.style, s.markerSize, s.filled, s.opacity); break;
        case Shape::Line: {
            Paint p;
            p.stroke = true;
            p.strokeColour = s.style.color;
            p.strokeWidth = s.style.thickness;
            p.dash = s.style.dash;
            p.strokeAlpha = s.opacity * s.style.alpha;
            if (s.joinAlong != 0)
                std::stable_sort(pts.begin(), pts.end(), [&](const Point& a, const Point& b) { return s.joinAlong == 1 ? a.x < b.x : a.y < b.y; });
            fig.path(pts, p);
            drawLineHeads(fig, pts, s.heads, p);
            break;
        }
        case Shape::Area: {
            if (pts.size() < 2) return;  // one point: nothing to outline or fill
            const Paint p = areaPaint(s);
            drawPatternedArea(fig, pts, p, s.pattern, s.patternColour.value_or(s.style.color), p.fillAlpha);
            break;
        }
        case Shape::Rect: {
            if (pts.size() < 2) return;
            const Paint p = areaPaint(s);
            if (s.pattern.empty()) {
                fig.rect(pts[0].x, pts[0].y, pts[1].x - pts[0].x, pts[1].y - pts[0].y, p);
                break;
            }
            drawPatternedArea(fig, {pts[0], {pts[1].x, pts[0].y}, pts[1], {pts[0].x, pts[1].y}}, p, s.pattern,
                              s.patternColour.value_or(s.style.color), p.fillAlpha);
            break;
        }
        case Shape::Arrow: {
            if (pts.size() < 2) return;
            Paint p = Paint::stroked(s.style.color, s.style.thickness, s.style.dash);
            p.strokeAlpha = s.style.alpha;
            fig.line(pts[0].x, pts[0].y, pts[1].x, pts[1].y, p);
            // Each head at most half the arrow long.
            const double head = std::min(arrowHeadLength(s.style.thickness, s.heads.scale),
                                         std::hypot(pts[1].x - pts[0].x, pts[1].y - pts[0].y) / 2);
            if (s.heads.atEnd) drawArrowHead(fig, pts[1], pts[0], head, s.heads.shape, p);
            if (s.heads.atStart) drawArrowHead(fig, pts[0], pts[1], head, s.heads.shape, p);
            break;
        }
        case Shape::Label:
            if (const std::optional<Point> at = visibleEnd(pts, plot)) drawLabel(fig, s, *at, plot);
            break;
        case Shape::Text: {
            TextStyle st;
            const Point at = shapeTextAt(s, pts[0], st);
            std::string shown = displayText(s.text);
            if (s.box) {
                // The box stands two pixels clear of the text on every side.
                const std::array<Point, 4> corners = textCorners(at.x, at.y, shown, st, 2);
                fig.polygon({corners.begin(), corners.end()}, *s.box);
            }
            fig.text(at.x, at.y, std::move(shown), st);
            break;
        }
        default: break;
    }
}

// Curves worked out from the data (fits, densities, the limits of bands, ellipses): where a
// point has no place (0 or below on a log axis) the curve breaks, and each piece is drawn on
// its own, never joined across the stretch without values.
bool breaksWhereUnplaced(const Shape& s) {
    if (s.kind != Shape::Line) return false;
    switch (s.role) {
        case ShapeRole::Fit:
        case ShapeRole::Density:
        case ShapeRole::BandLimit:
        case ShapeRole::Ellipse: return true;
        default: return false;
    }
}

void drawCurvePieces(Figure& fig, const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
    std::vector<Point> piece;
    const auto flush = [&] {
        if (!piece.empty()) drawMapped(fig, s, piece, plot);
        piece.clear();
    };
    for (const auto& [x, y] : s.points) {
        const auto px = sx.map(x), py = sy.map(y);
        if (px && py) piece.push_back({*px, *py});
        else flush();
    }
    flush();
}

// A band (its upper limits along, then its lower limits back) over a log axis: the stretches
// where a limit has a place, each an area of its own; a limit without one (0 or below) is
// taken at the axis's lower end, so the band reaches down there, and where neither limit has
// a place the band breaks instead of being joined across.
void drawBandPieces(Figure& fig, const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
    const std::size_t n = s.points.size() / 2;
    const auto lowEnd = [](const AxisValue& v, const Scale& scale) -> std::optional<double> {
        if (v.category || scale.type() != AxisType::Log || v.number > 0 || std::isnan(v.number)) return std::nullopt;
        return scale.from();
    };
    const auto place = [&](const std::pair<AxisValue, AxisValue>& p, bool lowest) -> std::optional<Point> {
        auto px = sx.map(p.first), py = sy.map(p.second);
        if (lowest) {
            if (!px) px = lowEnd(p.first, sx);
            if (!py) py = lowEnd(p.second, sy);
        }
        if (!px || !py) return std::nullopt;
        return Point{*px, *py};
    };
    std::vector<Point> upper, lower;
    const auto flush = [&] {
        if (!upper.empty()) {
            std::vector<Point> area = upper;
            area.insert(area.end(), lower.rbegin(), lower.rend());
            drawMapped(fig, s, area, plot);
        }
        upper.clear();
        lower.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = s.points[i];
        const auto& b = s.points[2 * n - 1 - i];
        std::optional<Point> pa = place(a, false), pb = place(b, false);
        if (!pa && !pb) {
            flush();
            continue;
        }
        if (!pa) pa = place(a, true);
        if (!pb) pb = place(b, true);
        if (!pa || !pb) {
            flush();
            continue;
        }
        upper.push_back(*pa);
        lower.push_back(*pb);
    }
    flush();
}

}  // namespace

void drawShape(const DrawingState& state, Figure& fig, const Shape& s, const Scale& sx, const Scale& sy, const Box& plot) {
    const bool log = sx.type() == AxisType::Log || sy.type() == AxisType::Log;
    if (log && breaksWhereUnplaced(s)) return drawCurvePieces(fig, s, sx, sy, plot);
    if (log && s.kind == Shape::Area && s.role == ShapeRole::Band && s.points.size() % 2 == 0)
        return drawBandPieces(fig, s, sx, sy, plot);
    switch (s.kind) {
        case Shape::ErrorBar: return drawErrorBar(fig, s, sx, sy);
        case Shape::RefX:
        case Shape::RefY: return drawReference(state, fig, s, sx, sy, plot);
        case Shape::XBand: return s.role == ShapeRole::BlockLabel ? drawBlockLabel(fig, s, plot) : drawXBand(fig, s, sx, plot);
        case Shape::Slope: return drawSlope(fig, s, sx, sy, plot);
        case Shape::Fringe:
        case Shape::DropX:
        case Shape::DropY: return drawDrop(state, fig, s, sx, sy, plot);
        default: break;
    }
    std::vector<Point> pts = mappedPoints(s, sx, sy);
    if (pts.empty()) return;
    if (const std::optional<Shape> turned = labelTurnedWithAxis(s, sx, sy)) return drawMapped(fig, *turned, pts, plot);
    drawMapped(fig, s, pts, plot);
}

std::optional<Shape> labelTurnedWithAxis(const Shape& s, const Scale& sx, const Scale& sy) {
    if (s.kind != Shape::Text || !s.beyondBarEnd || s.place || s.points.empty()) return std::nullopt;
    const bool across = s.markerSize == 0 && s.anchor != Anchor::Middle;
    const AxisValue& v = across ? s.points[0].first : s.points[0].second;
    if (v.category) return std::nullopt;
    const Scale& scale = across ? sx : sy;
    const double step = std::max(1.0, std::fabs(v.number)) * 1e-3;
    const std::optional<double> a = scale.mapNumber(v.number), b = scale.mapNumber(v.number + step);
    // Larger values to the right, and up (smaller y), unless reversed.
    if (!a || !b || !(across ? *b < *a : *b > *a)) return std::nullopt;
    Shape turned = s;
    if (across) turned.anchor = s.anchor == Anchor::Start ? Anchor::End : Anchor::Start;
    else turned.markerSize = -s.markerSize;
    return turned;
}

bool atLogStart(const Shape& s, const Scale& sx, const Scale& sy) {
    if (!s.toLogStart) return false;
    for (const auto& [x, y] : s.points)
        for (const auto& [v, scale] : {std::pair<const AxisValue&, const Scale&>{x, sx}, {y, sy}})
            if (!v.category && scale.type() == AxisType::Log && v.number <= 0) return true;
    return false;
}

bool leftOffLogAxis(const Shape& s, const Scale& sx, const Scale& sy) {
    if (s.standsOnBase || s.toLogStart) return false;  // noted as drawn from the axis's lower end
    switch (s.kind) {
        // Lines across the plot area, bands and drop lines find their own ends on a log axis.
        case Shape::Slope:
        case Shape::XBand:
        case Shape::Fringe:
        case Shape::DropX:
        case Shape::DropY: return false;
        default: break;
    }
    for (const auto& [x, y] : s.points)
        for (const auto& [v, scale] : {std::pair<const AxisValue&, const Scale&>{x, sx}, {y, sy}})
            if (!v.category && scale.type() == AxisType::Log && v.number <= 0) return true;
    return false;
}

bool offLogAxis(const Shape& s, const Scale& sx, const Scale& sy) {
    if (!s.standsOnBase || s.points.size() < 2) return false;
    const auto below = [](const AxisValue& v, const Scale& scale) {
        return !v.category && scale.type() == AxisType::Log && v.number <= 0;
    };
    for (std::size_t k = 1; k < s.points.size(); ++k)
        if (below(s.points[k].first, sx) || below(s.points[k].second, sy)) return true;
    return false;
}

Point shapeTextAt(const Shape& s, Point p, TextStyle& st) {
    st = TextStyle{};
    st.size = 8;
    st.colour = s.style.color;
    st.bold = s.bold;
    st.italic = s.italic;
    st.anchor = s.anchor;
    // Its whole look where its attribute list gives one; it stands as its shape says.
    if (s.look) {
        st = *s.look;
        st.anchor = s.anchor;
    }
    if (s.role == ShapeRole::Text) st.alpha = s.style.alpha;
    // Labels of the data; the texts of a text plot stand where the user puts them.
    st.label = labelsData(s.role);
    // A label beyond a bar's end (above or below its point) steps further away from the bar.
    if (st.label && s.role == ShapeRole::DataLabel) st.labelStep = s.markerSize < 0 ? -1 : s.markerSize > 0 ? 1 : 0;
    // Such a label, or one beside a horizontal bar's end, never steps or moves back over its bar.
    if (st.label && s.role == ShapeRole::DataLabel && !s.place)
        st.awayOnly = s.markerSize != 0 || (s.anchor != Anchor::Middle && s.kind == Shape::Text);
    // A label beside its point (series, steps, needles, vectors: the labels of tied points
    // stand at one place) steps away from the point as a marker's label does.
    if (st.label && s.role == ShapeRole::DataLabel && s.markerSize == 0 && s.place) st.labelStep = labelStepAway(s.place);
    if (s.place) return draw::placedAt(p.x, p.y, st, *s.place, s.placeGap);
    // Texts starting or ending at their point (a bar's label beyond its end, on either side),
    // and the values of axis tables (level with the ticks and markers of their row or column),
    // stand with their middle at the point's height; a bar's label a gap away from its end
    // (an axis table's value ends where its column ends).
    const bool upright = s.anchor != Anchor::Middle || s.role == ShapeRole::AxisTable;
    const double dx = s.anchor == Anchor::Start ? 3 : s.anchor == Anchor::End && s.role != ShapeRole::AxisTable ? -3 : 0, dy = upright ? st.size * 0.35 : 0;
    // Below its point the text's top (three quarters of its size above its baseline) stands
    // the gap away; above it, its baseline, lifted by what a text larger than the usual 8 px
    // reaches further below it.
    const double lift = std::max(0.0, st.size - 8) * 0.2;
    return {p.x + dx, p.y + dy + (s.markerSize < 0 ? s.markerSize / 2 - 2 - lift : s.markerSize > 0 ? s.markerSize / 2 + 2 + st.size * 0.75 : 0)};
}

}  // namespace minihost::output::draw::drawer
