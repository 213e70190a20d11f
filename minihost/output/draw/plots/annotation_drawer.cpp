#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/plots/annotation_drawer.h"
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
        const Scale* scale = isX ? sp.sx : sp.sy;
        if (!scale) return std::nullopt;
        const auto n = ctx_.number(*v);
        const std::optional<double> at = n ? scale->mapNumber(*n) : scale->map(AxisValue::cat(ctx_.dataWord(v)));
        const double from = isX ? sp.wall.x : sp.wall.y, to = from + (isX ? sp.wall.w : sp.wall.h);
        if (at && sp.withinWall && (*at < from - 0.5 || *at > to + 0.5)) return std::nullopt;
        return at;
    }
    const auto n = ctx_.number(*v);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return inSpace(*n, space, isX, sp);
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
    TextStyle st;
    st.size = 9;
    if (const Value* attrs = ctx_.option(s, "textattrs"))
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

// A line between two points; an arrow's head at the end `dir` (upper case) names.
void AnnotationDrawer::placeLine(double x1, double y1, double x2, double y2, const Paint& p, bool arrow, const std::string& dir) {
    fig_.runLine(x1, y1, x2, y2, p);
    if (arrow) {
        // Open heads 8 pixels long, at the end `dir` names (the second point by default).
        const bool atStart = dir == "IN" || dir == "BOTH", atEnd = dir != "IN";
        if (atEnd) drawArrowHead(fig_, {x2, y2}, {x1, y1}, 8, HeadShape::Open, p, true);
        if (atStart) drawArrowHead(fig_, {x1, y1}, {x2, y2}, 8, HeadShape::Open, p, true);
    }
}

// Rows draw as the statements they stand for would: their words are read once for all of them,
// and the looks the statements would take by default (no attribute options) once.
void AnnotationDrawer::drawRows(const tmpl::DrawRows& rows, const Spaces& sp) {
    std::vector<std::string> words;
    words.reserve(rows.words.size());
    for (const std::string& w : rows.words) words.push_back(upperText(w));
    static const std::string none;
    const auto word = [&](std::uint8_t index) -> const std::string& { return index < words.size() ? words[index] : none; };
    std::optional<Paint> line;
    std::optional<TextStyle> look;
    for (const tmpl::DrawRow& row : rows.rows) {
        const double* n = row.numbers;
        if (row.keyword == Keyword::DrawText) {
            if (!look) {
                look.emplace();
                look->size = 9;
                look->colour = applyAttrs(ctx_, *styleElement(ctx_, "GraphDataText"), nullptr).color;
            }
            TextStyle st = *look;
            st.rotate = -(row.hasRotate ? n[2] : 0);
            placeText(inSpace(n[0], word(row.words[0]), true, sp), inSpace(n[1], word(row.words[1]), false, sp),
                      std::string(rows.textOf(row)), st, word(row.words[2]));
            continue;
        }
        if (!line) {
            const StyleElement e = applyAttrs(ctx_, *styleElement(ctx_, "GraphDataText"), nullptr);
            line = Paint::stroked(e.color, e.thickness, e.dash);
            line->strokeAlpha = e.alpha;
        }
        placeLine(inSpace(n[0], word(row.words[0]), true, sp), inSpace(n[1], word(row.words[1]), false, sp),
                  inSpace(n[2], word(row.words[2]), true, sp), inSpace(n[3], word(row.words[3]), false, sp), *line,
                  row.keyword == Keyword::DrawArrow, none);
    }
}

// A rectangle or an oval of its width and height, at its point by anchor=.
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
    // The anchor names the point of the shape at (x, y); the centre by default.
    const std::string anchor = upperText(ctx_.word(ctx_.option(s, "anchor")));
    double left = *x - w / 2, top = *y - h / 2;
    if (anchor.find("LEFT") != std::string::npos) left = *x;
    if (anchor.find("RIGHT") != std::string::npos) left = *x - w;
    if (anchor.rfind("TOP", 0) == 0) top = *y;
    if (anchor.rfind("BOTTOM", 0) == 0) top = *y - h;
    if (s.keyword == Keyword::DrawRectangle) {
        fig_.rect(left, top, w, h, p);
    } else {
        std::vector<Point> pts;
        for (int k = 0; k < 72; ++k) {
            const double a = k * 2 * M_PI / 72;
            pts.push_back({left + w / 2 + w / 2 * std::cos(a), top + h / 2 + h / 2 * std::sin(a)});
        }
        fig_.polygon(pts, p);
    }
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
    if (s.keyword == Keyword::BeginPolyline) {
        fig_.path(pts, annotationPaint(s, "lineattrs", "", false));
    } else {
        const std::string display = ctx_.option(s, "display") ? upperText(tmpl::toText(*ctx_.option(s, "display"))) : "";
        Paint p = annotationPaint(s, "outlineattrs", "fillattrs",
                                  display.find("FILL") != std::string::npos || display.find("ALL") != std::string::npos);
        fig_.polygon(pts, p);
    }
}

bool AnnotationDrawer::inDataValues(const Statement& s) const {
    for (const char* option : {"drawspace", "xspace", "yspace", "x1space", "y1space", "x2space", "y2space"})
        if (upperText(ctx_.word(ctx_.option(s, option))) == "DATAVALUE") return true;
    return false;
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
    // What the figure holds so far: its ops, and the polylines of a run it ends with.
    const auto marks = [&] {
        std::size_t n = fig_.ops.size();
        if (!fig_.ops.empty() && fig_.ops.back().kind == FigureOp::Polylines && fig_.ops.back().layer < fig_.polylineRuns.size())
            n += fig_.polylineRuns[fig_.ops.back().layer].count();
        return n;
    };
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
        const std::size_t before = marks();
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
        if (marks() > before) drawn_.insert(s);
        if (s->drawRows) drawRows(*s->drawRows, sp);
    }
    fig_.part = saved;
}

}  // namespace minihost::output::draw::drawer
