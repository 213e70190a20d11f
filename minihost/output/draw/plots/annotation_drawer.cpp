#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/plots/annotation_drawer.h"
#include "minihost/output/draw/texts/text_look.h"
#include "minihost/output/draw/plots/arrow_head.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/base/drawer_names.h"

namespace minihost::output::draw::drawer {

// A coordinate in the picture: the option's value in the space its space option (or
// drawspace=, default layoutpercent) names. Percent and pixel spaces count y upwards.
std::optional<double> AnnotationDrawer::coordinate(const Statement& s, const char* option, const char* spaceOption, bool isX,
                                                   const Spaces& sp) const {
    const Value* v = ctx_.option(s, option);
    if (!v) return std::nullopt;
    std::string space = upperText(ctx_.word(ctx_.option(s, spaceOption)));
    if (space.empty()) space = upperText(ctx_.word(ctx_.option(s, "drawspace")));
    if (space.empty()) space = "LAYOUTPERCENT";
    if (space == "DATAVALUE") {
        // On the axis xaxis= (yaxis=) names: a secondary axis the plot area lacks places
        // nothing (the statement is named as left out), never the primary axis in its stead.
        const bool second = upperText(ctx_.word(ctx_.option(s, isX ? "xaxis" : "yaxis"))) == (isX ? "X2" : "Y2");
        const Scale* scale = second ? (isX ? sp.sx2 : sp.sy2) : isX ? sp.sx : sp.sy;
        if (!scale && second && sp.sx && sp.sy) offAxis_.emplace(&s, isX ? "X2" : "Y2");
        if (scale && second) onAxis_.emplace(&s, isX ? "X2" : "Y2");
        if (!scale) return std::nullopt;
        const auto n = ctx_.number(*v);
        return inWall(n ? scale->mapNumber(*n) : scale->map(AxisValue::cat(ctx_.dataWord(v))), isX, sp);
    }
    const auto n = ctx_.number(*v);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return inSpace(*n, space, isX, sp);
}

// A place found by an axis, kept only within the wall where the spaces ask it.
std::optional<double> AnnotationDrawer::inWall(std::optional<double> at, bool isX, const Spaces& sp) {
    const double from = isX ? sp.wall.x : sp.wall.y, to = from + (isX ? sp.wall.w : sp.wall.h);
    if (at && sp.withinWall && (*at < from - 0.5 || *at > to + 0.5)) return std::nullopt;
    return at;
}

double AnnotationDrawer::inSpace(double n, const std::string& space, bool isX, const Spaces& sp) {
    const Box& b = space.rfind("GRAPH", 0) == 0 ? sp.graph : space.rfind("LAYOUT", 0) == 0 ? sp.layout : sp.wall;
    const bool percent = space.find("PERCENT") != std::string::npos;
    const double along = percent ? n / 100 * (isX ? b.w : b.h) : n;
    return isX ? b.x + along : b.y + b.h - along;
}

// A length along x or y: in percent of the area the shape is placed in (the default),
// pixels, or data units.
double AnnotationDrawer::extent(const Statement& s, const char* option, const char* unitOption, bool isX, const Spaces& sp) const {
    const auto n = ctx_.number(s, option);
    if (!n) return 0;
    const std::string unit = upperText(ctx_.word(ctx_.option(s, unitOption)));
    if (unit == "PIXEL") return *n;
    if (unit == "DATA") {
        const Scale* scale = isX ? sp.sx : sp.sy;
        return scale ? scale->span(*n) : 0;
    }
    // Percent of the area the shape is placed in.
    std::string space = upperText(ctx_.word(ctx_.option(s, isX ? "xspace" : "yspace")));
    if (space.empty()) space = upperText(ctx_.word(ctx_.option(s, "drawspace")));
    const Box& b = space.rfind("GRAPH", 0) == 0 ? sp.graph : space.rfind("WALL", 0) == 0 || space.rfind("DATA", 0) == 0 ? sp.wall : sp.layout;
    return *n / 100 * (isX ? b.w : b.h);
}

Paint AnnotationDrawer::annotationPaint(const Statement& s, const char* lineOption, const char* fillOption, bool fillWanted) const {
    const StyleElement line = applyAttrs(ctx_, *styleElement(ctx_, "GraphDataText"), ctx_.option(s, lineOption));
    Paint p = Paint::stroked(line.color, line.thickness, line.dash);
    p.strokeAlpha = line.alpha;  // lineattrs=(transparency=)
    if (fillWanted) {
        const StyleElement fill = applyAttrs(ctx_, *styleElement(ctx_, "GraphDataText"), ctx_.option(s, fillOption), true);
        p.fill = true;
        p.fillColour = fill.fill;
        p.fillAlpha = fill.fillAlpha;  // fillattrs=(transparency=)
        if (auto t = ctx_.number(s, "transparency")) p.fillAlpha = std::clamp(1 - *t, 0.0, 1.0);
    }
    return p;
}

// A text at its point, in its size, colour and turn, set against the point by anchor=.
void AnnotationDrawer::drawText(const Statement& s, const Spaces& sp) {
    const auto x = coordinate(s, "x", "xspace", true, sp), y = coordinate(s, "y", "yspace", false, sp);
    if (!x || !y) return;
    // The pieces (the TEXT row's and one for each TEXTCONT row) joined in one pass.
    std::string text;
    for (const tmpl::Item& item : s.items)
        if (!item.isOption() && item.value.kind == ValueKind::String) text += item.value.text;
    // Its size (9 px unless size= says), weight, style and family from textattrs=.
    const Value* attrs = ctx_.option(s, "textattrs");
    TextStyle st = textLookOf(ctx_, attrs, 0);
    st.size = 9;
    if (attrs)
        for (const tmpl::Item& item : attrs->items)
            if (tmpl::equalsIgnoreCase(item.name, "size")) st.size = std::clamp(pixels(item.value, 9), 4.0, 72.0);
    st.colour = applyAttrs(ctx_, *styleElement(ctx_, "GraphDataText"), ctx_.option(s, "textattrs")).color;
    st.rotate = -ctx_.number(s, "rotate").value_or(0);
    placeText(*x, *y, text, st, upperText(ctx_.word(ctx_.option(s, "anchor"))));
}

// A text set against its point by anchor= (upper case).
void AnnotationDrawer::placeText(double x, double y, const std::string& text, TextStyle st, const std::string& anchor) {
    if (anchor.find("LEFT") != std::string::npos) st.anchor = Anchor::Start;
    if (anchor.find("RIGHT") != std::string::npos) st.anchor = Anchor::End;
    double dy = st.size * 0.35;
    if (anchor.rfind("TOP", 0) == 0) dy = st.size * 0.8;
    if (anchor.rfind("BOTTOM", 0) == 0) dy = 0;
    fig_.text(x, y + dy, displayText(text), st);
}

// A line between two points; an arrow has its head at the end arrowHeadDirection= names.
void AnnotationDrawer::drawLine(const Statement& s, const Spaces& sp) {
    const auto x1 = coordinate(s, "x1", "x1space", true, sp), y1 = coordinate(s, "y1", "y1space", false, sp);
    const auto x2 = coordinate(s, "x2", "x2space", true, sp), y2 = coordinate(s, "y2", "y2space", false, sp);
    if (!x1 || !y1 || !x2 || !y2) return;
    const Paint p = annotationPaint(s, "lineattrs", "", false);
    const bool arrow = s.keyword == Keyword::DrawArrow;
    placeLine(*x1, *y1, *x2, *y2, p, arrow, arrow ? upperText(ctx_.word(ctx_.option(s, "arrowheaddirection"))) : std::string());
}

namespace {

// How far from the picture a shape's points may lie and still be handed on as they are: well
// within what the back ends place exactly. A shape reaching further is cut to the picture and a
// margin its outline cannot reach across, which shows the same.
constexpr double kFarOut = 4e6;

bool nearPicture(double x0, double y0, double x1, double y1, const Figure& fig) {
    return x0 >= -kFarOut && y0 >= -kFarOut && x1 <= fig.width + kFarOut && y1 <= fig.height + kFarOut;
}
bool nearPicture(const Point& p, const Figure& fig) { return nearPicture(p.x, p.y, p.x, p.y, fig); }

// The picture and a margin wider than an outline of that width: what is cut there does not show.
struct Bounds {
    double x0, y0, x1, y1;
};
Bounds shownBounds(const Figure& fig, double width) {
    const double margin = 64 + width;
    return {-margin, -margin, fig.width + margin, fig.height + margin};
}

// A point held to finite numbers of any size (a place found from 1e308 percent is infinite): the
// direction towards it is kept where one coordinate only is held.
Point held(Point p) { return {std::clamp(p.x, -1e300, 1e300), std::clamp(p.y, -1e300, 1e300)}; }

// The part of the segment from a to b within the bounds; false when none.
bool clipSegment(Point& a, Point& b, const Bounds& r) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t0 = 0, t1 = 1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - r.x0, r.x1 - a.x, a.y - r.y0, r.y1 - a.y};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const Point from = a;
    if (t0 > 0) a = {from.x + t0 * dx, from.y + t0 * dy};
    if (t1 < 1) b = {from.x + t1 * dx, from.y + t1 * dy};
    return true;
}

// The polygon cut to the bounds, edge by edge.
std::vector<Point> clipPolygon(std::vector<Point> pts, const Bounds& r) {
    for (int edge = 0; edge < 4 && !pts.empty(); ++edge) {
        const auto inside = [&](const Point& p) {
            return edge == 0 ? p.x >= r.x0 : edge == 1 ? p.x <= r.x1 : edge == 2 ? p.y >= r.y0 : p.y <= r.y1;
        };
        // Where the edge crosses the side from `in` (inside) to `out`, worked out from the point
        // inside: points far out would lose the crossing in their rounding.
        const auto cross = [&](const Point& in, const Point& out) {
            const double t = edge == 0 ? (r.x0 - in.x) / (out.x - in.x) : edge == 1 ? (r.x1 - in.x) / (out.x - in.x)
                           : edge == 2 ? (r.y0 - in.y) / (out.y - in.y) : (r.y1 - in.y) / (out.y - in.y);
            return Point{in.x + t * (out.x - in.x), in.y + t * (out.y - in.y)};
        };
        std::vector<Point> out;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Point& a = pts[i];
            const Point& b = pts[(i + 1) % pts.size()];
            if (inside(a)) {
                out.push_back(a);
                if (!inside(b)) out.push_back(cross(a, b));
            } else if (inside(b)) {
                out.push_back(cross(b, a));
            }
        }
        pts = std::move(out);
    }
    return pts;
}

}  // namespace

// A line between two points; an arrow's head at the end `dir` (upper case) names. A line
// reaching far beyond the picture is cut to it (a head at an end cut away is not drawn).
void AnnotationDrawer::placeLine(double x1, double y1, double x2, double y2, const Paint& p, bool arrow, const std::string& dir) {
    bool startShown = true, endShown = true;
    if (!nearPicture(x1, y1, x1, y1, fig_) || !nearPicture(x2, y2, x2, y2, fig_)) {
        Point a = held({x1, y1}), b = held({x2, y2});
        const Point wasA = a, wasB = b;
        if (!clipSegment(a, b, shownBounds(fig_, p.strokeWidth))) return;
        startShown = a.x == wasA.x && a.y == wasA.y;
        endShown = b.x == wasB.x && b.y == wasB.y;
        x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    }
    fig_.runLine(x1, y1, x2, y2, p);
    if (arrow) {
        // Open heads 8 pixels long, at the end `dir` names (the second point by default).
        const bool atStart = (dir == "IN" || dir == "BOTH") && startShown, atEnd = dir != "IN" && endShown;
        if (atEnd) drawArrowHead(fig_, {x2, y2}, {x1, y1}, 8, HeadShape::Open, p, true);
        if (atStart) drawArrowHead(fig_, {x1, y1}, {x2, y2}, 8, HeadShape::Open, p, true);
    }
}

// Rows draw as the statements they stand for would: their words are read once for all of them,
// and the looks the statements would take by default (no attribute options) once. A number in
// data values is placed by the axis of its direction; a row whose number no axis places is
// not drawn, as its statement would not be. Which rows in data values drew is kept (the
// graph's own rows are drawn in every plot area, and named when they fall in none).
void AnnotationDrawer::drawRows(const tmpl::DrawRows& rows, const Spaces& sp) {
    std::vector<std::string> words;
    std::vector<char> data;
    words.reserve(rows.words.size());
    for (const std::string& w : rows.words) {
        words.push_back(upperText(w));
        data.push_back(words.back() == "DATAVALUE");
    }
    static const std::string none;
    const auto word = [&](std::uint8_t index) -> const std::string& { return index < words.size() ? words[index] : none; };
    const auto at = [&](double n, std::uint8_t index, bool isX) -> std::optional<double> {
        if (index >= data.size() || !data[index]) return inSpace(n, word(index), isX, sp);
        const Scale* scale = isX ? sp.sx : sp.sy;
        return scale ? inWall(scale->mapNumber(n), isX, sp) : std::nullopt;
    };
    std::vector<bool>* drawn = nullptr;
    if (std::find(data.begin(), data.end(), 1) != data.end()) {
        drawn = &rowsDrawn_[&rows];
        drawn->resize(rows.rows.size(), false);
    }
    std::optional<Paint> line;
    std::optional<TextStyle> look;
    std::size_t index = 0;
    for (const tmpl::DrawRow& row : rows.rows) {
        const std::size_t i = index++;
        const double* n = row.numbers;
        const Marks before = drawn ? marks() : Marks{};
        if (row.keyword == Keyword::DrawText) {
            const auto x = at(n[0], row.words[0], true), y = at(n[1], row.words[1], false);
            if (!x || !y) continue;
            if (!look) {
                look.emplace();
                look->size = 9;
                look->colour = applyAttrs(ctx_, *styleElement(ctx_, "GraphDataText"), nullptr).color;
            }
            TextStyle st = *look;
            st.rotate = -(row.hasRotate ? n[2] : 0);
            placeText(*x, *y, std::string(rows.textOf(row)), st, word(row.words[2]));
        } else {
            const auto x1 = at(n[0], row.words[0], true), y1 = at(n[1], row.words[1], false);
            const auto x2 = at(n[2], row.words[2], true), y2 = at(n[3], row.words[3], false);
            if (!x1 || !y1 || !x2 || !y2) continue;
            if (!line) {
                const StyleElement e = applyAttrs(ctx_, *styleElement(ctx_, "GraphDataText"), nullptr);
                line = Paint::stroked(e.color, e.thickness, e.dash);
                line->strokeAlpha = e.alpha;
            }
            placeLine(*x1, *y1, *x2, *y2, *line, row.keyword == Keyword::DrawArrow, none);
        }
        if (drawn && marks() > before) (*drawn)[i] = true;
    }
}

std::vector<AnnotationDrawer::RowLeftOut> AnnotationDrawer::rowsNotDrawn(const tmpl::DrawRows& rows) const {
    std::vector<RowLeftOut> out;
    const auto it = rowsDrawn_.find(&rows);
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        if (it != rowsDrawn_.end() && i < it->second.size() && it->second[i]) continue;
        const tmpl::DrawRow& row = rows.rows[i];
        if (std::none_of(out.begin(), out.end(), [&](const RowLeftOut& r) { return r.keyword == row.keyword; }))
            out.push_back({row.keyword, row.offset});
    }
    return out;
}

// What the figure holds so far: its ops, and the polylines of a run it ends with. A text after
// a run adds an op, though the run it ends with is then none: the ops come first.
AnnotationDrawer::Marks AnnotationDrawer::marks() const {
    std::size_t run = 0;
    if (!fig_.ops.empty() && fig_.ops.back().kind == FigureOp::Polylines && fig_.ops.back().layer < fig_.polylineRuns.size())
        run = fig_.polylineRuns[fig_.ops.back().layer].count();
    return {fig_.ops.size(), run};
}

namespace {

// The points of an oval whose centre is (cx, cy) and half sizes a and b (finite, of any size)
// that lie in the box [x0, x1] x [y0, y1], in order around it: along the top from left to right,
// then along the bottom back. Worked out across x, so no point is far out.
std::vector<Point> ovalWithin(double cx, double cy, double a, double b, double x0, double y0, double x1, double y1) {
    std::vector<Point> pts;
    const double from = std::max(x0, cx - a), to = std::min(x1, cx + a);
    if (!(from < to)) return pts;
    constexpr int kSteps = 256;
    std::vector<double> half(kSteps + 1);
    for (int k = 0; k <= kSteps; ++k) {
        const double x = from + (to - from) * k / kSteps;
        const double t = std::clamp((x - cx) / a, -1.0, 1.0);
        const double s = std::sqrt((1 - t) * (1 + t));
        half[static_cast<std::size_t>(k)] = s == 0 ? 0 : b * s;
    }
    for (int k = 0; k <= kSteps; ++k)
        pts.push_back({from + (to - from) * k / kSteps, std::clamp(cy - half[static_cast<std::size_t>(k)], y0, y1)});
    for (int k = kSteps; k >= 0; --k)
        pts.push_back({from + (to - from) * k / kSteps, std::clamp(cy + half[static_cast<std::size_t>(k)], y0, y1)});
    return pts;
}

}  // namespace

// A rectangle or an oval of its width and height, at its point by anchor=. One of any size is
// drawn as it shows on the picture: cut to it (and a margin) when it reaches far beyond it.
void AnnotationDrawer::drawBox(const Statement& s, const Spaces& sp) {
    const auto x = coordinate(s, "x", "xspace", true, sp), y = coordinate(s, "y", "yspace", false, sp);
    if (!x || !y) return;
    const double w = extent(s, "width", "widthunit", true, sp), h = extent(s, "height", "heightunit", false, sp);
    if (!(w > 0) || !(h > 0)) return;
    const std::string display = ctx_.option(s, "display") ? upperText(tmpl::toText(*ctx_.option(s, "display"))) : "";
    Paint p = annotationPaint(s, "outlineattrs", "fillattrs",
                              display.find("FILL") != std::string::npos || display.find("ALL") != std::string::npos);
    if (!display.empty() && display.find("OUTLINE") == std::string::npos && display.find("ALL") == std::string::npos)
        p.stroke = false;
    // The anchor names the point of the shape at (x, y); the centre by default. The edges are
    // worked out from the point (never as an edge plus the size, which an infinite size spoils).
    const std::string anchor = upperText(ctx_.word(ctx_.option(s, "anchor")));
    double x0 = *x - w / 2, x1 = *x + w / 2, y0 = *y - h / 2, y1 = *y + h / 2;
    if (anchor.find("LEFT") != std::string::npos) x0 = *x, x1 = *x + w;
    if (anchor.find("RIGHT") != std::string::npos) x0 = *x - w, x1 = *x;
    if (anchor.rfind("TOP", 0) == 0) y0 = *y, y1 = *y + h;
    if (anchor.rfind("BOTTOM", 0) == 0) y0 = *y - h, y1 = *y;
    if (nearPicture(x0, y0, x1, y1, fig_)) {
        if (s.keyword == Keyword::DrawRectangle) {
            fig_.rect(x0, y0, w, h, p);
        } else {
            std::vector<Point> pts;
            for (int k = 0; k < 72; ++k) {
                const double a = k * 2 * M_PI / 72;
                pts.push_back({x0 + w / 2 + w / 2 * std::cos(a), y0 + h / 2 + h / 2 * std::sin(a)});
            }
            fig_.polygon(pts, p);
        }
        return;
    }
    // Cut to the picture and a margin wider than the outline: the cut edges lie outside it.
    const Bounds r = shownBounds(fig_, p.stroke ? p.strokeWidth : 0);
    const double bx0 = r.x0, by0 = r.y0, bx1 = r.x1, by1 = r.y1;
    if (s.keyword == Keyword::DrawRectangle) {
        const double cx0 = std::max(x0, bx0), cx1 = std::min(x1, bx1), cy0 = std::max(y0, by0), cy1 = std::min(y1, by1);
        if (cx0 < cx1 && cy0 < cy1) fig_.rect(cx0, cy0, cx1 - cx0, cy1 - cy0, p);
        return;
    }
    // The centre from the anchored point, by sizes held finite (an infinite one shows as the
    // largest would).
    const double a = std::min(w, 1e300) / 2, b = std::min(h, 1e300) / 2;
    const double cx = anchor.find("LEFT") != std::string::npos ? *x + a : anchor.find("RIGHT") != std::string::npos ? *x - a : *x;
    const double cy = anchor.rfind("TOP", 0) == 0 ? *y + b : anchor.rfind("BOTTOM", 0) == 0 ? *y - b : *y;
    const std::vector<Point> pts = ovalWithin(cx, cy, a, b, bx0, by0, bx1, by1);
    if (!pts.empty()) fig_.polygon(pts, p);
}

// A polyline or polygon through its first point and those of its draw statements.
void AnnotationDrawer::drawPoly(const Statement& s, const Spaces& sp) {
    std::vector<Point> pts;
    auto add = [&](const Statement& st) {
        const auto x = coordinate(st, "x", "xspace", true, sp), y = coordinate(st, "y", "yspace", false, sp);
        if (x && y) pts.push_back({*x, *y});
    };
    add(s);
    for (const Statement& c : s.children)
        if (c.keyword == Keyword::Draw) add(c);
    if (pts.size() < 2) return;
    // Points far beyond the picture: the shape is cut to it.
    const bool far = std::any_of(pts.begin(), pts.end(), [&](const Point& p) { return !nearPicture(p, fig_); });
    if (far)
        for (Point& p : pts) p = held(p);
    if (s.keyword == Keyword::BeginPolyline) {
        const Paint p = annotationPaint(s, "lineattrs", "", false);
        if (!far) {
            fig_.path(pts, p);
            return;
        }
        // Each run of the pieces shown, one path.
        std::vector<Point> run;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            Point a = pts[i], b = pts[i + 1];
            if (!clipSegment(a, b, shownBounds(fig_, p.strokeWidth))) continue;
            if (!run.empty() && (run.back().x != a.x || run.back().y != a.y)) {
                if (run.size() >= 2) fig_.path(run, p);
                run.clear();
            }
            if (run.empty()) run.push_back(a);
            run.push_back(b);
        }
        if (run.size() >= 2) fig_.path(run, p);
    } else {
        const std::string display = ctx_.option(s, "display") ? upperText(tmpl::toText(*ctx_.option(s, "display"))) : "";
        Paint p = annotationPaint(s, "outlineattrs", "fillattrs",
                                  display.find("FILL") != std::string::npos || display.find("ALL") != std::string::npos);
        if (far) pts = clipPolygon(std::move(pts), shownBounds(fig_, p.stroke ? p.strokeWidth : 0));
        if (pts.size() >= 2) fig_.polygon(pts, p);
    }
}

bool AnnotationDrawer::inDataValues(const Statement& s) const {
    for (const char* option : {"drawspace", "xspace", "yspace", "x1space", "y1space", "x2space", "y2space"})
        if (upperText(ctx_.word(ctx_.option(s, option))) == "DATAVALUE") return true;
    return false;
}

std::string secondAxisAbsent(const std::string& axis) {
    return "the secondary axis it names (" + axis + ") is not in its plot area";
}

void AnnotationDrawer::draw(const std::vector<const Statement*>& notes, const Spaces& sp) {
    if (notes.empty()) return;
    const std::string saved = fig_.part;
    fig_.part = "annotation";
    // Room for an op of each statement but lines and arrows at once (a data set may give a
    // million of them): the ops are not moved, and room for twice as many not taken, while they
    // are drawn. Lines and arrows of one look one after the other share one op (a run of their
    // points).
    const std::size_t ownOps = static_cast<std::size_t>(std::count_if(notes.begin(), notes.end(), [](const Statement* s) {
        return s->keyword != Keyword::DrawLine && s->keyword != Keyword::DrawArrow;
    }));
    std::size_t rowOps = 0;
    for (const Statement* s : notes)
        if (s->drawRows)
            rowOps += static_cast<std::size_t>(std::count_if(s->drawRows->rows.begin(), s->drawRows->rows.end(), [](const tmpl::DrawRow& r) {
                return r.keyword == Keyword::DrawText;
            }));
    if (const std::size_t wanted = fig_.ops.size() + ownOps + rowOps; fig_.ops.capacity() < wanted)
        fig_.ops.reserve(std::max(wanted + wanted / 16 + 256, fig_.ops.capacity() * 2));
    // A shape placed in data values where the layout has no axes to place it by is named as
    // left out, the statement rather than its options.
    const auto inData = [&](const Statement& s) {
        for (const char* o : {"drawspace", "xspace", "yspace", "x1space", "y1space", "x2space", "y2space"})
            if (upperText(ctx_.word(ctx_.option(s, o))) == "DATAVALUE") return true;
        return false;
    };
    for (const Statement* s : notes) {
        if ((!sp.sx || !sp.sy) && inData(*s)) {
            const std::string statement(s->info().name), why = "its data values have no axes to be placed by here";
            fig_.statementsLeftOut.push_back({statement, why, s->offset});
            const std::pair<std::string, std::string> entry{statement, why};
            if (std::find(fig_.statementsNotDrawn.begin(), fig_.statementsNotDrawn.end(), entry) == fig_.statementsNotDrawn.end())
                fig_.statementsNotDrawn.push_back(entry);
            continue;
        }
        const Marks before = marks();
        switch (s->keyword) {
            case Keyword::DrawText: drawText(*s, sp); break;
            case Keyword::DrawLine:
            case Keyword::DrawArrow: drawLine(*s, sp); break;
            case Keyword::DrawRectangle:
            case Keyword::DrawOval: drawBox(*s, sp); break;
            case Keyword::BeginPolygon:
            case Keyword::BeginPolyline: drawPoly(*s, sp); break;
            default: break;
        }
        if (marks() > before) {
            drawn_.insert(s);
            // Drawn on the secondary axis it names: a graph of the step without that axis does
            // not make it a statement not drawn.
            // Each keyword and axis once.
            if (const auto on = onAxis_.find(s); on != onAxis_.end()) {
                Figure::StatementLeftOut drawnOn{std::string(s->info().name), secondAxisAbsent(on->second), s->offset};
                auto& list = fig_.statementsOnSecondAxis;
                if (std::none_of(list.begin(), list.end(), [&](const Figure::StatementLeftOut& d) {
                        return d.statement == drawnOn.statement && d.why == drawnOn.why;
                    }))
                    list.push_back(std::move(drawnOn));
            }
        } else if (const auto off = offAxis_.find(s); off != offAxis_.end()) {
            const std::string statement(s->info().name), why = secondAxisAbsent(off->second);
            fig_.statementsLeftOut.push_back({statement, why, s->offset});
            const std::pair<std::string, std::string> entry{statement, why};
            if (std::find(fig_.statementsNotDrawn.begin(), fig_.statementsNotDrawn.end(), entry) == fig_.statementsNotDrawn.end())
                fig_.statementsNotDrawn.push_back(entry);
        }
        if (s->drawRows) drawRows(*s->drawRows, sp);
    }
    fig_.part = saved;
}

}  // namespace minihost::output::draw::drawer
