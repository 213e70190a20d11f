/*
 * Copies a drawn figure into plain structs and prints them as text. readFigure() first sorts the
 * figure's drawing ops by kind into texts, boxes and paths, then walks the audit for areas, axes,
 * plots and legends. Audit entries refer back to the ops by index ranges that include `from` and
 * exclude `to`, and the loops over them also stop at the end of f.ops. The same converters serve
 * both passes, so one op can show up in the figure-wide lists and again under its plot, mark or
 * legend. describe() needs only the resulting Seen, not the figure.
 */
#include "tests/sweep/expect/seen.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/figure/figure_audit.h"
#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/layers/marker_layout.h"

namespace expect {

namespace draw = minihost::output::draw;

namespace {

// The roles of shapes the model tells apart, by a name of its own.
std::string roleOf(draw::ShapeRole r) {
    // A role without a case here reads as "", the same as a shape with no special role, so a new
    // one needs its own case before it can be told apart.
    switch (r) {
        case draw::ShapeRole::Bar: return "bar";
        case draw::ShapeRole::Bin: return "bin";
        case draw::ShapeRole::Fit: return "fit";
        default: return "";
    }
}

SeenText textOf(const draw::FigureOp& op) {
    SeenText t;
    t.part = op.part;
    t.text = op.text;
    if (!op.points.empty()) {
        t.x = op.points[0].x;
        t.y = op.points[0].y;
    }
    // The op holds only an anchor point, so the box is worked out from the text and its style. An
    // op without points is measured from 0,0.
    const draw::TextBox b = draw::textBox(t.x, t.y, op.text, op.textStyle);
    t.left = b.x;
    t.top = b.y;
    t.right = b.x + b.w;
    t.bottom = b.y + b.h;
    t.size = op.textStyle.size;
    t.rotate = op.textStyle.rotate;
    t.colour = op.textStyle.colour;
    t.bold = op.textStyle.bold;
    t.italic = op.textStyle.italic;
    t.family = op.textStyle.family;
    t.label = op.textStyle.label;
    return t;
}

SeenBox boxOf(const draw::FigureOp& op) {
    SeenBox b;
    b.part = op.part;
    // The second point is a width and height, not the opposite corner: points (10,20) and (30,5)
    // give a box from x 10 to 40 and y 20 to 25. With fewer than two points the box stays all
    // zero.
    if (op.points.size() >= 2) {
        b.x = op.points[0].x;
        b.y = op.points[0].y;
        b.w = op.points[1].x;
        b.h = op.points[1].y;
    }
    // Paint switched on but with zero alpha counts as not painted. The colours are copied either
    // way, so check the flag before relying on one.
    b.fill = op.paint.fill && op.paint.fillAlpha > 0;
    b.stroke = op.paint.stroke && op.paint.strokeAlpha > 0;
    b.fillColour = op.paint.fillColour;
    b.strokeColour = op.paint.strokeColour;
    return b;
}

SeenPath pathOf(const draw::FigureOp& op) {
    SeenPath p;
    p.part = op.part;
    for (const draw::Point& q : op.points) p.points.emplace_back(q.x, q.y);
    p.stroke = op.paint.stroke;
    p.colour = op.paint.strokeColour;
    p.fill = op.paint.fill;
    p.fillColour = op.paint.fillColour;
    return p;
}

SeenValue valueOf(const draw::AxisValue& v) {
    SeenValue s;
    s.category = v.category;
    s.text = v.text;
    s.number = v.number;
    return s;
}

SeenLook lookOf(const draw::StyleElement& e) {
    SeenLook l;
    l.colour = e.color;
    l.fill = e.fill;
    l.symbol = e.symbol;
    l.pattern = e.fillPattern;
    l.dash = e.dash;
    return l;
}

SeenEntry entryOf(const draw::FigureAudit::Look& e) {
    SeenEntry s;
    s.kind = e.kind;
    s.label = e.label;
    s.look = lookOf(e.style);
    return s;
}

}  // namespace

// Plain prefix match on the part name: "axis x" also picks up "axis x2", and an empty prefix
// returns all texts. A part shorter than the prefix does not match.
std::vector<SeenText> Seen::textsOf(std::string_view prefix) const {
    std::vector<SeenText> out;
    for (const SeenText& t : texts)
        if (t.part.compare(0, prefix.size(), prefix) == 0) out.push_back(t);
    return out;
}

Seen readFigure(const draw::Figure& f) {
    Seen s;
    s.width = f.width;
    s.height = f.height;
    s.enlarged = f.enlarged;
    // Marker and line layers fall to the default here, because one such op stands for many marks;
    // they are expanded further down, under the plot whose range holds the op.
    for (const draw::FigureOp& op : f.ops) {
        switch (op.kind) {
            case draw::FigureOp::Text: s.texts.push_back(textOf(op)); break;
            case draw::FigureOp::Rect: s.boxes.push_back(boxOf(op)); break;
            case draw::FigureOp::Line:
            case draw::FigureOp::Path:
            case draw::FigureOp::Polygon: s.paths.push_back(pathOf(op)); break;
            default: break;
        }
    }
    const draw::FigureAudit& a = f.audit;
    // The values are matched to the fields of SeenArea by position. They are all numbers, so a
    // changed field order in the struct would still compile and silently swap them.
    for (const auto& area : a.areas)
        s.areas.push_back({area.x, area.y, area.w, area.h, area.dataTop, area.dataBottom, area.dataLeft, area.dataRight});
    for (const auto& ax : a.axes) {
        SeenAxis x;
        x.name = ax.name;
        x.area = ax.area;
        // The cast goes by number, so SeenAxis::Kind has to list its values in the same order as
        // the enum on the drawing side.
        x.kind = static_cast<SeenAxis::Kind>(static_cast<int>(ax.kind));
        x.reversed = ax.reversed;
        x.hidden = ax.hidden;
        x.valuesShown = ax.valuesShown;
        x.viewGiven = ax.viewGiven;
        x.ticksGiven = ax.ticksGiven;
        x.used = ax.used;
        x.shared = ax.shared;
        // An axis with an empty scale keeps the defaults: no ticks, a view of 0 to 0 and no value
        // range. Zeros in from, to, low and high therefore need not be a real view.
        if (!ax.scale.empty()) {
            if (ax.scale.type() == draw::AxisType::Discrete) x.categories = ax.scale.categories();
            for (const draw::Tick& t : ax.scale.ticks()) x.ticks.push_back({t.position, t.text, t.value});
            x.from = ax.scale.from();
            x.to = ax.scale.to();
            x.low = ax.scale.viewLow();
            x.high = ax.scale.viewHigh();
            x.values = ax.scale.valueRange();
        }
        x.format = ax.scale.format().name;
        x.formatWidth = ax.scale.format().width;
        x.formatDecimals = ax.scale.format().decimals;
        // Both tests are needed: the op range picks this axis, and the exact part name keeps out
        // other texts drawn within that range.
        const std::string part = "axis " + ax.name;
        for (std::size_t k = ax.ops.from; k < ax.ops.to && k < f.ops.size(); ++k)
            if (f.ops[k].kind == draw::FigureOp::Text && f.ops[k].part == part) x.drawn.push_back(f.ops[k].text);
        s.axes.push_back(std::move(x));
    }
    for (const auto& p : a.plots) {
        SeenPlot q;
        q.statement = p.statement;
        q.area = p.area;
        q.xAxis = p.xAxis;
        q.yAxis = p.yAxis;
        q.shapes = p.shapes;
        // The audit may hold fewer marks than the plot has shapes: 500 shapes with 200 marks gives
        // false. A mark whose points were cut also clears the flag below, so true means that the
        // marks and their points are complete.
        q.allMarks = p.marks.size() >= p.shapes;
        for (const auto& m : p.marks) {
            SeenMark k;
            k.kind = m.kind;
            k.role = roleOf(m.role);
            k.colour = m.colour;
            k.fill = m.fill;
            if (m.pointsCut) q.allMarks = false;
            for (const auto& [px, py] : m.points) k.points.emplace_back(valueOf(px), valueOf(py));
            for (std::size_t i = m.ops.from; i < m.ops.to && i < f.ops.size(); ++i) {
                const draw::FigureOp& op = f.ops[i];
                if (op.kind == draw::FigureOp::Rect) k.boxes.push_back(boxOf(op));
                if (op.kind == draw::FigureOp::Line || op.kind == draw::FigureOp::Path || op.kind == draw::FigureOp::Polygon)
                    k.paths.push_back(pathOf(op));
            }
            q.marks.push_back(std::move(k));
        }
        for (std::size_t i = p.ops.from; i < p.ops.to && i < f.ops.size(); ++i) {
            const draw::FigureOp& op = f.ops[i];
            if (op.kind == draw::FigureOp::Text) q.texts.push_back(textOf(op));
            // op.layer is an index into f.layers for a Markers op but into f.lineLayers for a
            // Lines op, so the kind has to be tested before the index is used.
            if (op.kind == draw::FigureOp::Markers && op.layer < f.layers.size()) {
                const draw::MarkerLayer& L = f.layers[op.layer];
                SeenLayer l;
                l.groups = L.groupKeys;
                for (const auto& st : L.styles) l.looks.push_back(lookOf(st));
                draw::forEachMarker(f, L, 1, [&](const draw::PlacedMarker& m) {
                    // Keeps the first 20000 markers and ignores the rest, with no flag set. A
                    // count of exactly 20000 may thus mean that there were more.
                    if (l.markers.size() < 20000) l.markers.push_back({m.x, m.y, m.row, m.style});
                });
                q.layers.push_back(std::move(l));
            }
            if (op.kind == draw::FigureOp::Lines && op.layer < f.lineLayers.size()) {
                const draw::LineLayer& L = f.lineLayers[op.layer];
                SeenLayer l;
                l.line = true;
                l.groups = L.groupKeys;
                for (const auto& st : L.styles) l.looks.push_back(lookOf(st));
                draw::forEachLinePath(L, [&](std::size_t group, const std::vector<draw::Point>& pts) {
                    // At most 2000 pieces are kept, again without a flag. The return comes before
                    // both pushes, so lines and lineGroups stay the same length and share an
                    // index.
                    if (l.lines.size() >= 2000) return;
                    std::vector<std::pair<double, double>> line;
                    for (const draw::Point& pt : pts) line.emplace_back(pt.x, pt.y);
                    l.lines.push_back(std::move(line));
                    l.lineGroups.push_back(group);
                });
                q.layers.push_back(std::move(l));
            }
        }
        for (const auto& e : p.legend) q.legend.push_back(entryOf(e));
        // Filled by position as well; `expected` and `drawn` have the same type, so swapping them
        // would go unnoticed by the compiler.
        for (const auto& m : p.mapped) q.mapped.push_back({m.value, m.what, m.inMap, m.expected, m.drawn});
        s.plots.push_back(std::move(q));
    }
    for (const auto& L : a.legends) {
        // The extent starts inside out (left 1e9, right -1e9) so that the first box or text sets
        // it. A box at x 10 of width 100 and a text from 15 to 120 give left 10 and right 120.
        // With neither in range, left stays greater than right, which marks an empty legend.
        SeenLegend l;
        for (const auto& e : L.entries) l.entries.push_back(entryOf(e));
        for (std::size_t i = L.ops.from; i < L.ops.to && i < f.ops.size(); ++i) {
            const draw::FigureOp& op = f.ops[i];
            if (op.kind == draw::FigureOp::Rect) {
                SeenBox b = boxOf(op);
                l.left = std::min(l.left, b.x);
                l.top = std::min(l.top, b.y);
                l.right = std::max(l.right, b.x + b.w);
                l.bottom = std::max(l.bottom, b.y + b.h);
                l.boxes.push_back(b);
            }
            if (op.kind == draw::FigureOp::Text) {
                SeenText t = textOf(op);
                l.left = std::min(l.left, t.left);
                l.top = std::min(l.top, t.top);
                l.right = std::max(l.right, t.right);
                l.bottom = std::max(l.bottom, t.bottom);
                l.texts.push_back(std::move(t));
            }
        }
        s.legends.push_back(std::move(l));
    }
    s.optionsNotDrawn = f.optionsNotDrawn;
    s.statementsNotDrawn = f.statementsNotDrawn;
    s.textsLeftOut = f.textsLeftOut;
    for (const auto& l : f.labelsLeftOut) s.labelsLeftOut.push_back(l.what);
    return s;
}

namespace {
std::string hex(uint32_t c) {
    // Pads to six digits, so 255 prints as #0000ff. A value with bits above the low 24 prints up
    // to eight digits, which still fits the buffer.
    char b[16];
    std::snprintf(b, sizeof b, "#%06x", c);
    return b;
}
std::string val(const SeenValue& v) {
    // A category prints its share only when it is not zero, as 'A' or 'A'+0.250000. Plain numbers
    // get the stream's default six significant digits, so 1234567 shows as 1.23457e+06; compare
    // the fields of Seen rather than this text.
    std::ostringstream o;
    if (v.category)
        o << "'" << v.text << "'" << (v.number != 0 ? "+" + std::to_string(v.number) : "");
    else
        o << v.number;
    return o.str();
}
}  // namespace

// The listing is shortened for reading: marks, markers, lines and points per line are each cut at
// a fixed count, while the marker and line totals printed are those kept in Seen. Paths, both the
// figure's own and those of marks, are not printed at all.
std::string describe(const Seen& s) {
    std::ostringstream o;
    o << "figure " << s.width << "x" << s.height << (s.enlarged ? " enlarged" : "") << "\n";
    for (std::size_t i = 0; i < s.areas.size(); ++i) {
        const SeenArea& a = s.areas[i];
        o << "  area " << i << ": " << a.x << "," << a.y << " " << a.w << "x" << a.h << " data y " << a.dataTop << ".."
          << a.dataBottom << "\n";
    }
    for (const SeenAxis& a : s.axes) {
        // Flags print a word when set, except valuesShown, which prints no-values when it is
        // false. The kind comes out as its enum number, and the view's ends are followed by their
        // picture positions.
        o << "  axis " << a.name << " area " << a.area << " kind " << a.kind << (a.reversed ? " reversed" : "")
          << (a.hidden ? " hidden" : "") << (a.valuesShown ? "" : " no-values") << (a.used ? " used" : "")
          << (a.shared ? " shared" : "") << (a.ticksGiven ? " ticks-given" : "") << " format '" << a.format << "' view "
          << a.low << ".." << a.high << " at " << a.from << ".." << a.to << "\n    categories:";
        for (const auto& c : a.categories) o << " [" << c << "]";
        o << "\n    ticks:";
        for (const auto& t : a.ticks) o << " " << t.position << "=" << t.value << "'" << t.text << "'";
        o << "\n    drawn:";
        for (const auto& t : a.drawn) o << " '" << t << "'";
        o << "\n";
    }
    for (const SeenPlot& p : s.plots) {
        o << "  plot " << p.statement << " area " << p.area << " axes " << p.xAxis << "," << p.yAxis << " shapes " << p.shapes
          << "\n";
        std::size_t n = 0;
        for (const SeenMark& m : p.marks) {
            // Forty marks are printed; the 41st only leaves the dots.
            if (++n > 40) {
                o << "    ...\n";
                break;
            }
            o << "    mark kind " << m.kind << " role '" << m.role << "' colour " << hex(m.colour) << " fill " << hex(m.fill)
              << " points";
            for (const auto& [x, y] : m.points) o << " (" << val(x) << ", " << val(y) << ")";
            for (const auto& b : m.boxes) o << " box " << b.x << "," << b.y << " " << b.w << "x" << b.h;
            o << "\n";
        }
        for (const SeenLayer& l : p.layers) {
            o << "    layer" << (l.line ? " (lines)" : "") << " groups:";
            // A group without a look of its own prints its key alone; the bound on g keeps the
            // lookup inside looks.
            for (std::size_t g = 0; g < l.groups.size(); ++g)
                o << " [" << l.groups[g] << "] " << (g < l.looks.size() ? hex(l.looks[g].colour) + "/" + hex(l.looks[g].fill) + "/" + l.looks[g].symbol : "");
            o << "\n      markers " << l.markers.size();
            for (std::size_t k = 0; k < l.markers.size() && k < 12; ++k)
                o << " (" << l.markers[k].x << "," << l.markers[k].y << " r" << l.markers[k].row << " g" << l.markers[k].group << ")";
            o << "\n      lines " << l.lines.size();
            for (std::size_t k = 0; k < l.lines.size() && k < 6; ++k) {
                o << " [g" << l.lineGroups[k];
                for (std::size_t j = 0; j < l.lines[k].size() && j < 10; ++j) o << " " << l.lines[k][j].first << "," << l.lines[k][j].second;
                o << "]";
            }
            o << "\n";
        }
        for (const SeenEntry& e : p.legend) o << "    entry " << e.kind << " '" << e.label << "' " << hex(e.look.colour) << "/" << hex(e.look.fill) << "/" << e.look.pattern << "\n";
        for (const auto& m : p.mapped) o << "    mapped '" << m.value << "' " << m.what << " " << hex(m.expected) << " drawn " << hex(m.drawn) << "\n";
    }
    for (const SeenLegend& l : s.legends) {
        // A legend in which no box or text was found shows its starting extent here, 1e+09 down to
        // -1e+09.
        o << "  legend " << l.left << "," << l.top << ".." << l.right << "," << l.bottom << "\n";
        for (const SeenEntry& e : l.entries) o << "    entry " << e.kind << " '" << e.label << "' " << hex(e.look.colour) << "/" << hex(e.look.fill) << "/" << e.look.pattern << "/" << e.look.symbol << "\n";
        for (const SeenBox& b : l.boxes) o << "    box " << b.x << "," << b.y << " " << b.w << "x" << b.h << (b.fill ? " fill " + hex(b.fillColour) : "") << (b.stroke ? " stroke " + hex(b.strokeColour) : "") << "\n";
    }
    for (const SeenText& t : s.texts)
        o << "  text [" << t.part << "] '" << t.text << "' at " << t.x << "," << t.y << " box " << t.left << "," << t.top << ".."
          << t.right << "," << t.bottom << " size " << t.size << " colour " << hex(t.colour) << (t.bold ? " bold" : "")
          << (t.italic ? " italic" : "") << (t.family.empty() ? "" : " family " + t.family) << (t.rotate != 0 ? " rotate " + std::to_string(t.rotate) : "") << "\n";
    // Boxes whose part is "plot" or starts with "plot " are passed over, which keeps the bars of a
    // chart from flooding the list; boxes belonging to marks were printed with them above. The
    // space matters: a part such as "plots" would still be listed.
    for (const SeenBox& b : s.boxes)
        if (b.part != "plot" && b.part.rfind("plot ", 0) != 0)
            o << "  box [" << b.part << "] " << b.x << "," << b.y << " " << b.w << "x" << b.h << (b.fill ? " fill " + hex(b.fillColour) : "") << (b.stroke ? " stroke " + hex(b.strokeColour) : "") << "\n";
    for (const auto& [w, st] : s.optionsNotDrawn) o << "  option not drawn: " << w << " of " << st << "\n";
    for (const auto& [w, st] : s.statementsNotDrawn) o << "  statement not drawn: " << w << " (" << st << ")\n";
    for (const auto& t : s.textsLeftOut) o << "  text left out: " << t << "\n";
    for (const auto& t : s.labelsLeftOut) o << "  label left out: " << t << "\n";
    return o.str();
}

}  // namespace expect
