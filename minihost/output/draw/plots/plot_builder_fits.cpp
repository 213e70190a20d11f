#include <algorithm>
#include <cctype>
#include <cmath>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/plots/fill_pattern.h"
#include "minihost/data/table.h"
#include "minihost/output/table/computed_names.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/texts/text_look.h"

namespace minihost::output::draw::plots {

// CurveLabel= at one end of each group's curve through (x, y): a text, or the value of the
// column it names at that end's row (the group value for the group variable). Position by
// CurveLabelPosition=: End (the last point, the default), Start (the first), Max or Min (the
// point of the largest or smallest x; on a discrete axis the last or first); with
// CurveLabelLocation=Outside beyond the plot area's right edge at the height of the right end.
// The most points of one curve a label looks along for the visible part, and of all a plot's
// labels together (many groups share them).
constexpr std::size_t kCurveLabelWay = 4096, kCurveLabelWays = 65536;

void FitPlots::curveLabels(int xc, int yc, int gc, const Value* attrs) {
    const Value* label = ctx.option(s, "curvelabel");
    if (!label || xc < 0 || yc < 0) return;
    const int lc = label->kind == ValueKind::String ? -1 : ctx.roleColumn(s, "curvelabel");
    const std::string text = lc < 0 ? ctx.word(label) : std::string();
    if (lc < 0 && text.empty()) return;
    const bool outside = upperText(ctx.word(ctx.option(s, "curvelabellocation"))) == "OUTSIDE";
    std::string position = upperText(ctx.word(ctx.option(s, "curvelabelposition")));
    const bool numeric = ctx.numericColumn(xc);
    if (outside || position.empty() || position == "AUTO") position = outside ? "MAX" : "END";
    if (!numeric && (position == "MAX" || position == "MIN")) position = position == "MAX" ? "END" : "START";
    const bool before = position == "START" || position == "MIN";
    const GroupKeys keys = groupKeys(gc);
    const std::vector<std::string> order = keys.empty() ? std::vector<std::string>{""} : keys.texts();
    std::vector<int64_t> at(order.size(), -1);
    // Each group's rows, for the way along its curve from the label's end inwards.
    std::vector<std::vector<int64_t>> curve(order.size());
    const int64_t rows = std::min(ctx.rowsOf(xc), ctx.rowsOf(yc));
    for (const int64_t r : taken(rows)) {
        if (ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
        const std::size_t g = gc < 0 ? 0 : keys.indexOf(ctx.cellText(gc, r));
        if (g >= order.size()) continue;
        curve[g].push_back(r);
        int64_t& best = at[g];
        const bool take = best < 0 || position == "END" ||
                          (position == "MAX" && ctx.cellNumber(xc, r) > ctx.cellNumber(xc, best)) ||
                          (position == "MIN" && ctx.cellNumber(xc, r) < ctx.cellNumber(xc, best));
        if (take) best = r;
    }
    for (std::size_t g = 0; g < order.size(); ++g) {
        if (at[g] < 0 || (lc >= 0 && ctx.cellMissing(lc, at[g]))) continue;
        Shape t;
        t.kind = Shape::Label;
        t.points = {{ctx.cellAxis(xc, at[g]), ctx.cellAxis(yc, at[g])}};
        // The curve's further points from that end inwards: where the end lies outside the axes'
        // view the drawer puts the label where the curve enters it.
        std::vector<int64_t>& way = curve[g];
        if (position == "MAX" || position == "MIN")
            std::stable_sort(way.begin(), way.end(), [&](int64_t a, int64_t b) {
                return position == "MAX" ? ctx.cellNumber(xc, a) > ctx.cellNumber(xc, b) : ctx.cellNumber(xc, a) < ctx.cellNumber(xc, b);
            });
        else if (!before)
            std::reverse(way.begin(), way.end());
        way.resize(std::min({way.size(), kCurveLabelWay, std::max<std::size_t>(2, kCurveLabelWays / order.size())}));
        for (const int64_t r : way)
            if (r != at[g]) t.points.push_back({ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)});
        t.text = lc >= 0 ? shownText(lc, at[g]) : text;
        t.style = styleFor(keys, order[g], attrs);
        // CurveLabelAttrs=: its look, in its curve's colour unless the list gives one.
        t.look = labelLookOf(ctx, s, "curvelabelattrs", t.style);
        t.anchor = before ? Anchor::End : Anchor::Start;
        t.outside = outside;
        t.role = ShapeRole::CurveLabel;
        // Its points are the curve's, which scale the axes in their own order: the label's way
        // back from the end must not put its categories first.
        t.scaled = false;
        out.shapes.push_back(std::move(t));
    }
}

void FitPlots::computedLine(ShapeRole role, bool closed) {
    const int xc = computed("X"), yc = computed("Y"), gc = computed("GP");
    if (xc < 0 || yc < 0) return;
    const std::size_t before = out.shapes.size();
    PointPlots(input(), out).lines(xc, yc, gc, ctx.option(s, "lineattrs"), false, !closed, role);
    if (!closed) curveLabels(xc, yc, gc, ctx.option(s, "lineattrs"));
    for (std::size_t i = before; i < out.shapes.size(); ++i)
        if (closed && !out.shapes[i].points.empty()) out.shapes[i].points.push_back(out.shapes[i].points.front());
    const int dx = analysedColumn(), dy = ctx.roleColumn(s, "y");
    out.xLabel = columnTitle(dx);
    if (dy >= 0) out.yLabel = columnTitle(dy);
}

FitPlots::EllipseParts FitPlots::ellipseParts() const {
    const auto words = displayWords(ctx.option(s, "display") ? tmpl::toText(*ctx.option(s, "display")) : "");
    auto shows = [&](const char* w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    const bool all = shows("ALL");
    return {all || shows("FILL"), all || shows("FILLPATTERN"), words.empty() || all || shows("OUTLINE") || shows("LINE")};
}

// Ellipses as areas: a closed outline (OutLineAttrs=) and a fill (FillAttrs=) as Display= asks
// (the outline alone by default), each group in its colours, DataTransparency= on both.
void FitPlots::ellipse() {
    const int xc = computed("X"), yc = computed("Y"), gc = computed("GP");
    if (xc < 0 || yc < 0) return;
    const auto [fill, pattern, outline] = ellipseParts();
    // The pattern: FillPatternAttrs=(... pattern=name); the group's own by default.
    const Value* patternAttrs = ctx.option(s, "fillpatternattrs");
    const double opacity = 1 - std::clamp(ctx.number(s, "datatransparency").value_or(0), 0.0, 1.0);
    const Value* lineAttrs = ctx.option(s, "outlineattrs") ? ctx.option(s, "outlineattrs") : ctx.option(s, "lineattrs");
    const Value* fillAttrs = ctx.option(s, "fillattrs");
    const GroupKeys keys = groupKeys(gc);
    const std::vector<std::vector<int64_t>> groupRows = rowsByGroup(keys, gc, taken());
    std::vector<bool> drawn(keys.size(), false);  // the groups an ellipse is drawn for
    for (std::size_t g = 0; g < groupRows.size(); ++g) {
        const std::string key = keys.empty() ? std::string() : keys[g];
        std::vector<std::pair<AxisValue, AxisValue>> pts;
        for (const int64_t r : groupRows[g]) {
            if (ctx.cellMissing(xc, r) || ctx.cellMissing(yc, r)) continue;
            pts.push_back({ctx.cellAxis(xc, r), ctx.cellAxis(yc, r)});
        }
        if (pts.size() < 2) continue;
        if (g < drawn.size()) drawn[g] = true;
        pts.push_back(pts.front());
        auto area = [&](StyleElement style, const FillPatternLook* hatch, ShapeRole role) {
            Shape a;
            a.kind = Shape::Area;
            a.points = pts;
            a.style = std::move(style);
            a.outlined = false;
            a.opacity = opacity;
            if (hatch) {
                a.filled = false;
                a.pattern = hatch->pattern;
                a.patternColour = hatch->colour;
            }
            a.role = role;
            out.shapes.push_back(std::move(a));
        };
        if (fill) area(styleFor(keys, key, fillAttrs, true), nullptr, ShapeRole::EllipseFill);
        if (pattern) {
            const StyleElement lineStyle = styleFor(keys, key, lineAttrs);
            const FillPatternLook hatch = fillPatternLook(ctx, patternAttrs, lineStyle);
            area(lineStyle, &hatch, ShapeRole::EllipsePattern);
        }
        if (outline) {
            Shape l;
            l.kind = Shape::Line;
            l.points = std::move(pts);
            l.style = styleFor(keys, key, lineAttrs);
            l.opacity = opacity;
            l.role = ShapeRole::Ellipse;
            out.shapes.push_back(std::move(l));
        }
    }
    const std::size_t firstEntry = out.legend.size();
    legendForGroups(keys, outline ? LegendEntry::LineSwatch : LegendEntry::FillSwatch, outline ? lineAttrs : fillAttrs, !outline,
                    &drawn);
    for (std::size_t i = firstEntry; i < out.legend.size(); ++i) out.legend[i].opacity = opacity;
    out.xLabel = columnTitle(ctx.roleColumn(s, "x"));
    out.yLabel = columnTitle(ctx.roleColumn(s, "y"));
}

FitPlots::BandParts FitPlots::bandParts() const {
    const auto words = displayWords(ctx.option(s, "display") ? tmpl::toText(*ctx.option(s, "display")) : "");
    auto shows = [&](const char* w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    BandParts parts;
    parts.outline = shows("OUTLINE") || shows("ALL");
    parts.fill = !parts.outline || shows("FILL") || shows("ALL");
    return parts;
}

void FitPlots::band(int xc, int lc, int uc, int gc, BandParts parts, const Value* fillAttrs, const Value* lineAttrs,
                   std::optional<double> lowConst, std::optional<double> highConst, bool horiz) {
    if (xc < 0 || (lc < 0 && !lowConst) || (uc < 0 && !highConst)) return;
    const GroupKeys keys = groupKeys(gc);
    // A band plot's groups each in their look, a legend entry each; a fit's limits per group
    // share the one look and entry of the fit's band.
    const bool lookPerGroup = s.keyword == Keyword::BandPlot && !keys.empty();
    const int64_t rowCount = ctx.rowsOf(xc);
    // A numeric x: the rows holding x and the limit columns are found once (a band's few
    // points lie among every observation of a panel table) and read straight from the rows.
    const NumberColumn xs(ctx.table(), xc), lows(ctx.table(), lc), highs(ctx.table(), uc);
    std::shared_ptr<const RowSet> present;
    if (xs.numeric()) {
        std::vector<int> read{xc};
        if (lc >= 0) read.push_back(lc);
        if (uc >= 0) read.push_back(uc);
        present = rowsWithValues(read, rowCount);
    }
    const std::vector<std::vector<int64_t>> groupRows =
        rowsByGroup(keys, gc, present ? present->within(0, rowCount) : taken(rowCount));
    bool drawn = false;  // a band of some group has points
    // CurveLabelUpper= and CurveLabelLower= of a band plot: a text at the chosen end of each
    // limit (CurveLabelPosition= End, the default, Start, Max or Min; beyond the plot area's
    // right edge with CurveLabelLocation=Outside), in the limit line's colour unless
    // CurveLabelAttrs= gives one.
    std::string limitLabels[2];
    std::string position;
    bool outside = false;
    if (s.keyword == Keyword::BandPlot) {
        // A text; a column of texts is not drawn (the option stays unread, and is noted).
        for (int side = 0; side < 2; ++side) {
            const char* option = side == 0 ? "curvelabellower" : "curvelabelupper";
            const tmpl::Item* given = tmpl::peekOption(s.items, option);
            if (given && given->value.kind == ValueKind::String) limitLabels[side] = ctx.word(ctx.option(s, option));
        }
        if (!limitLabels[0].empty() || !limitLabels[1].empty()) {
            outside = upperText(ctx.word(ctx.option(s, "curvelabellocation"))) == "OUTSIDE";
            position = upperText(ctx.word(ctx.option(s, "curvelabelposition")));
            if (outside || position.empty() || position == "AUTO") position = outside ? "MAX" : "END";
        }
    }
    const auto limitLabel = [&](const std::vector<std::tuple<AxisValue, double, double>>& rows, int side,
                                const StyleElement& look) {
        if (limitLabels[side].empty() || rows.empty()) return;
        std::vector<std::size_t> way(rows.size());
        for (std::size_t i = 0; i < way.size(); ++i) way[i] = i;
        const bool numeric = !std::get<0>(rows.front()).category;
        std::string at = position;
        if (!numeric && (at == "MAX" || at == "MIN")) at = at == "MAX" ? "END" : "START";
        const bool before = at == "START" || at == "MIN";
        if (at == "MAX" || at == "MIN")
            std::stable_sort(way.begin(), way.end(), [&](std::size_t a, std::size_t b) {
                const double xa = std::get<0>(rows[a]).number, xb = std::get<0>(rows[b]).number;
                return at == "MAX" ? xa > xb : xa < xb;
            });
        else if (!before)
            std::reverse(way.begin(), way.end());
        way.resize(std::min(way.size(), kCurveLabelWay));
        Shape t;
        t.kind = Shape::Label;
        for (const std::size_t i : way) {
            const double v = side == 0 ? std::get<1>(rows[i]) : std::get<2>(rows[i]);
            t.points.push_back(horiz ? std::make_pair(AxisValue::num(v), std::get<0>(rows[i]))
                                     : std::make_pair(std::get<0>(rows[i]), AxisValue::num(v)));
        }
        t.text = limitLabels[side];
        t.style = look;
        t.look = labelLookOf(ctx, s, "curvelabelattrs", look);
        t.anchor = before ? Anchor::End : Anchor::Start;
        t.outside = outside;
        t.role = ShapeRole::CurveLabel;
        t.scaled = false;
        out.shapes.push_back(std::move(t));
    };
    for (std::size_t g = 0; g < groupRows.size(); ++g) {
        const std::string key = keys.empty() ? std::string() : keys[g];
        std::vector<std::tuple<AxisValue, double, double>> rows;
        for (const int64_t r : groupRows[g]) {
            if (!present && ctx.cellMissing(xc, r)) continue;
            const double lo = lc >= 0 ? lows(r) : *lowConst;
            const double hi = uc >= 0 ? highs(r) : *highConst;
            // Limits beyond what a double holds have no place on an axis.
            if (isMissing(lo) || isMissing(hi) || !std::isfinite(lo) || !std::isfinite(hi)) continue;
            rows.emplace_back(present ? AxisValue::num(xs(r)) : ctx.cellAxis(xc, r), lo, hi);
        }
        if (rows.empty()) continue;
        // The band runs along its axis in the axis's order, joined so once the axis is drawn
        // (its points come as the rows bring them: a discrete axis takes its categories so).
        drawn = true;
        auto pt = [&](const AxisValue& x, double v) {
            return horiz ? std::make_pair(AxisValue::num(v), x) : std::make_pair(x, AxisValue::num(v));
        };
        // The fill first, the limit lines over it.
        if (parts.fill) {
            Shape a;
            a.kind = Shape::Area;
            for (const auto& [x, lo, hi] : rows) a.points.push_back(pt(x, hi));
            for (auto it = rows.rbegin(); it != rows.rend(); ++it) a.points.push_back(pt(std::get<0>(*it), std::get<1>(*it)));
            a.style = keys.empty() ? applyAttrs(ctx, base, fillAttrs, true) : styleFor(keys, key, fillAttrs, true);
            a.outlined = false;
            a.opacity = keys.empty() ? 1 : 0.4;
            a.joinAlong = horiz ? 2 : 1;
            a.role = ShapeRole::Band;
            out.shapes.push_back(std::move(a));
        }
        if (parts.outline) {
            StyleElement st = lookPerGroup ? styleFor(keys, key, lineAttrs) : applyAttrs(ctx, base, lineAttrs);
            for (int side = 0; side < 2; ++side) {
                Shape l;
                l.kind = Shape::Line;
                for (const auto& [x, lo, hi] : rows) l.points.push_back(pt(x, side == 0 ? lo : hi));
                l.style = st;
                l.joinAlong = horiz ? 2 : 1;
                l.role = ShapeRole::BandLimit;
                out.shapes.push_back(std::move(l));
            }
        }
        const StyleElement labelColour = lookPerGroup ? styleFor(keys, key, lineAttrs) : applyAttrs(ctx, base, lineAttrs);
        for (int side = 0; side < 2; ++side) limitLabel(rows, side, labelColour);
    }
    // A band with no limits to draw has no entry in the legend (the statistics say why).
    if (!drawn) return;
    if (lookPerGroup) {
        legendForGroups(keys, parts.fill ? LegendEntry::FillSwatch : LegendEntry::LineSwatch,
                        parts.fill ? fillAttrs : lineAttrs, parts.fill);
        return;
    }
    if (!parts.fill) {
        out.legend.push_back({LegendEntry::LineSwatch, legendLabel(), applyAttrs(ctx, base, lineAttrs)});
        return;
    }
    // A filled swatch; with the limit lines, outlined in their colour.
    StyleElement legendStyle = applyAttrs(ctx, base, fillAttrs, true);
    if (parts.outline) {
        const StyleElement line = applyAttrs(ctx, base, lineAttrs);
        legendStyle.color = line.color;
        legendStyle.thickness = line.thickness;
        legendStyle.dash = line.dash;
    }
    out.legend.push_back({LegendEntry::FillSwatch, legendLabel(), legendStyle});
}

void FitPlots::modelBand(const std::vector<const Statement*>& siblings) {
    std::string kind;
    if (const Statement* fit = bandFit(ctx, s, siblings, &kind)) {
        int xc = -1, lc = -1, uc = -1, gc = -1;
        for (const ComputedColumn& c : computedColumns(*fit, ctx.optionReads())) {
            const int k = ctx.columnNamed(c.name);
            if (c.role == "X") xc = k;
            if (c.role == kind + "LL") lc = k;
            if (c.role == kind + "LU") uc = k;
            if (c.role == "GP") gc = k;
        }
        // The attributes of a part not shown are left unread, so that a note names them.
        const BandParts parts = bandParts();
        band(xc, lc, uc, gc, parts, parts.fill ? ctx.option(s, "fillattrs") : nullptr,
             parts.outline ? ctx.option(s, "outlineattrs") : nullptr, std::nullopt, std::nullopt, false);
    }
}

void FitPlots::bandPlot() {
    const bool horiz = !ctx.option(s, "x") && ctx.option(s, "y");
    const int xc = ctx.roleColumn(s, horiz ? "y" : "x");
    const int lc = ctx.roleColumn(s, "limitlower"), uc = ctx.roleColumn(s, "limitupper");
    const BandParts parts = bandParts();
    band(xc, lc, uc, ctx.roleColumn(s, "group"), parts, parts.fill ? ctx.option(s, "fillattrs") : nullptr,
         parts.outline ? ctx.option(s, "outlineattrs") : nullptr, lc < 0 ? ctx.number(s, "limitlower") : std::nullopt,
         uc < 0 ? ctx.number(s, "limitupper") : std::nullopt, horiz);
    // Its X= along X, or its Y= along Y when it stands across.
    (horiz ? out.yLabel : out.xLabel) = columnTitle(xc);
}

// The ellipse of semimajor=, semiminor=, slope= (of the major axis) around xorigin=, yorigin=.
void FitPlots::ellipseParm() {
    // Each parameter a number, or a column giving one ellipse per row.
    struct Param {
        const char* option;
        double fallback;
        int column;
        std::optional<double> constant;
    };
    Param params[] = {{"semimajor", NAN, -1, {}}, {"semiminor", NAN, -1, {}}, {"xorigin", 0, -1, {}},
                      {"yorigin", 0, -1, {}}, {"slope", 0, -1, {}}};
    bool perRow = false;
    for (Param& p : params) {
        p.constant = ctx.number(s, p.option);
        if (!p.constant && ctx.option(s, p.option)) p.column = ctx.roleColumn(s, p.option);
        if (!p.constant && p.column < 0) p.constant = p.fallback;
        perRow = perRow || p.column >= 0;
    }
    // The parts Display= asks for (the outline alone by default), each in its own look:
    // OutLineAttrs= (LineAttrs=) for the outline and the pattern's lines, FillAttrs= for the fill.
    const EllipseParts parts = ellipseParts();
    const bool fill = parts.fill, pattern = parts.pattern, outline = parts.outline;
    // The looks of the parts drawn only (the look of a part left out is named as not drawn).
    const Value* lineAttrs = ctx.option(s, "outlineattrs") ? ctx.option(s, "outlineattrs") : ctx.option(s, "lineattrs");
    const Value* fillAttrs = fill || !outline ? ctx.option(s, "fillattrs") : nullptr;
    const Value* patternAttrs = pattern ? ctx.option(s, "fillpatternattrs") : nullptr;
    // Ellipses given by columns: each group of GROUP= in its own look.
    const int gc = perRow ? ctx.roleColumn(s, "group") : -1;
    const GroupKeys keys = groupKeys(gc);
    StyleElement lineStyle = applyAttrs(ctx, base, lineAttrs);
    StyleElement fillStyle = applyAttrs(ctx, base, fillAttrs, true);
    FillPatternLook hatch = fillPatternLook(ctx, patternAttrs, lineStyle);
    std::size_t group = 0;                        // the group of the ellipse being made
    std::vector<bool> drawn(keys.size(), false);  // the groups an ellipse is drawn for
    auto one = [&](int64_t row) {
        double v[5];
        for (std::size_t i = 0; i < 5; ++i) {
            v[i] = params[i].column >= 0 ? ctx.cellNumber(params[i].column, row) : *params[i].constant;
            if (!std::isfinite(v[i]) || isMissing(v[i])) return;
        }
        if (group < drawn.size()) drawn[group] = true;
        const double a = v[0], b = v[1], x0 = v[2], y0 = v[3], angle = std::atan(v[4]);
        Shape l;
        l.kind = Shape::Line;
        for (int k = 0; k <= 72; ++k) {
            const double t = k * 2 * M_PI / 72;
            l.points.push_back({AxisValue::num(x0 + a * std::cos(t) * std::cos(angle) - b * std::sin(t) * std::sin(angle)),
                                AxisValue::num(y0 + a * std::cos(t) * std::sin(angle) + b * std::sin(t) * std::cos(angle))});
        }
        auto area = [&](const StyleElement& style, bool hatched, ShapeRole role) {
            Shape f;
            f.kind = Shape::Area;
            f.points = l.points;
            f.style = style;
            f.outlined = false;
            if (hatched) {
                f.filled = false;
                f.pattern = hatch.pattern;
                f.patternColour = hatch.colour;
            }
            f.role = role;
            out.shapes.push_back(std::move(f));
        };
        if (fill) area(fillStyle, false, ShapeRole::EllipseFill);
        if (pattern) area(lineStyle, true, ShapeRole::EllipsePattern);
        if (!outline) return;
        l.style = lineStyle;
        out.shapes.push_back(std::move(l));
    };
    if (!perRow) one(0);
    else
        for (const int64_t r : taken()) {
            if (gc >= 0) {
                const std::string text = ctx.cellText(gc, r);
                group = keys.indexOf(text);
                if (group == keys.size()) continue;  // a group left out
                lineStyle = styleFor(keys, text, lineAttrs);
                fillStyle = styleFor(keys, text, fillAttrs, true);
                hatch = fillPatternLook(ctx, patternAttrs, lineStyle);
            }
            one(r);
        }
    legendForGroups(keys, outline ? LegendEntry::LineSwatch : LegendEntry::FillSwatch, outline ? lineAttrs : fillAttrs, !outline,
                    &drawn);
}

// A line through (x, y) with slope=, across the plot area.
void FitPlots::lineParm() {
    const Value* xv = ctx.option(s, "x");
    const Value* yv = ctx.option(s, "y");
    if (!xv || !yv) return;
    const Value* attrs = ctx.option(s, "lineattrs");
    StyleElement st = applyAttrs(ctx, base, attrs);
    const int xc = ctx.number(*xv) ? -1 : ctx.roleColumn(s, "x");
    const int yc = ctx.number(*yv) ? -1 : ctx.roleColumn(s, "y");
    const int sc = ctx.option(s, "slope") && !ctx.number(s, "slope") ? ctx.roleColumn(s, "slope") : -1;
    // Groups split lines read from the rows; a line given by numbers is one line, whose group
    // role is left unread (the log names it as not drawn).
    const bool fromRows = xc >= 0 || yc >= 0 || sc >= 0;
    const int gc = fromRows ? ctx.roleColumn(s, "group") : -1;
    const GroupKeys keys = groupKeys(gc);
    // CurveLabel=: a text at the line's right end in the plot area (CurveLabelPosition=Max, the
    // default), its left end (Min), or beyond the plot area (CurveLabelLocation=Outside).
    const Value* label = ctx.option(s, "curvelabel");
    const int lc = label && label->kind != ValueKind::String ? ctx.roleColumn(s, "curvelabel") : -1;
    const std::string labelText = label && lc < 0 ? ctx.word(label) : std::string();
    const std::string position = upperText(ctx.word(ctx.option(s, "curvelabelposition")));
    const bool outside = upperText(ctx.word(ctx.option(s, "curvelabellocation"))) == "OUTSIDE";
    // Clip=true: the line is cut to the axes the other plots set; its point does not widen them.
    const bool clipped = upperText(ctx.word(ctx.option(s, "clip"))) == "TRUE";
    // Extend=true: the line reaches the plot area's edges; without it, only as far as the data
    // along x reach.
    const bool extend = upperText(ctx.word(ctx.option(s, "extend"))) == "TRUE";
    int64_t row = -1;
    std::size_t group = 0;                        // the group of the line being made
    std::vector<bool> drawn(keys.size(), false);  // the groups a line is drawn for
    // A missing slope (SLOPE=. or a missing value of the slope variable) is a vertical line
    // through x, whatever y is.
    auto one = [&](double x, double y, double slope) {
        const bool vertical = isMissing(slope);
        if (isMissing(x) || (isMissing(y) && !vertical)) return;
        Shape l;
        l.kind = vertical ? Shape::RefX : Shape::Slope;
        l.points = {{AxisValue::num(x), AxisValue::num(vertical ? 0 : y)}};
        l.slope = vertical ? 0 : slope;
        l.style = st;
        l.text = lc >= 0 && row >= 0 ? (ctx.cellMissing(lc, row) ? std::string() : shownText(lc, row)) : labelText;
        if (!l.text.empty()) l.look = labelLookOf(ctx, s, "curvelabelattrs", st);
        l.anchor = !outside && (position == "MIN" || position == "START") ? Anchor::End : Anchor::Start;
        l.outside = outside;
        l.scaled = !clipped;
        l.extend = extend;
        out.shapes.push_back(std::move(l));
        if (group < drawn.size()) drawn[group] = true;
    };
    // The constant slope: none given is 0; a missing one is kept as missing.
    const Value* slopeValue = ctx.option(s, "slope");
    const double constantSlope = slopeValue && (slopeValue->kind == ValueKind::Missing ||
                                                (ctx.number(*slopeValue) && isMissing(*ctx.number(*slopeValue))))
                                     ? missingDouble()
                                     : ctx.number(s, "slope").value_or(0);
    if (xc < 0 && yc < 0 && sc < 0) {
        // One line given by numbers, in the plot's look whatever the groups: one entry.
        one(*ctx.number(*xv), *ctx.number(*yv), constantSlope);
        legendForGroups(GroupKeys(), LegendEntry::LineSwatch, attrs);
        return;
    } else {
        for (const int64_t r : taken()) {
            row = r;
            if (gc >= 0) {
                const std::string text = ctx.cellText(gc, r);
                group = keys.indexOf(text);
                // A group left out (missing values under includeMissingGroup=false) draws no line.
                if (group == keys.size()) continue;
                st = styleFor(keys, text, attrs);
            }
            one(xc >= 0 ? ctx.cellNumber(xc, r) : *ctx.number(*xv), yc >= 0 ? ctx.cellNumber(yc, r) : *ctx.number(*yv),
                sc >= 0 ? ctx.cellNumber(sc, r) : constantSlope);
        }
    }
    legendForGroups(keys, LegendEntry::LineSwatch, attrs, false, &drawn);
}

}  // namespace minihost::output::draw::plots
