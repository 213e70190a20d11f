/*
 * Decides which bars and areas carry a hatch, and draws it by cutting families of parallel lines
 * against the polygon's edges. The Display= words are read first; they set fill, outline and hatch
 * on shapes and legend swatches that must already have been built, since only existing entries are
 * changed. Each hatch look is resolved from the shape's own style, a named style element and
 * listed attributes, in rising priority. At drawing time the pattern text becomes a slant and a
 * spacing.
 */
#include "minihost/output/draw/plots/fill_pattern.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "minihost/output/draw/context/draw_context.h"

namespace minihost::output::draw {

std::vector<std::string> displayWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has no guaranteed content, so it is emptied before the next word
            // starts.
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

namespace {

// Lines u = c (u = x + slope * y) every `gap` across the polygon, each cut into its inside runs.
void hatch(Figure& fig, const std::vector<Point>& poly, double slope, double gap, const Paint& paint) {
    auto u = [&](const Point& p) { return p.x + slope * p.y; };
    double lo = u(poly.front()), hi = lo;
    for (const Point& p : poly) {
        lo = std::min(lo, u(p));
        hi = std::max(hi, u(p));
    }
    // A bound on the lines of one area, whatever its size.
    if (!(hi > lo) || (hi - lo) / gap > 4000) return;
    // Starts at a multiple of `gap` counted from the picture's origin, not from the polygon, so
    // hatches of the same slant and spacing line up across neighbouring areas.
    for (double c = std::ceil(lo / gap) * gap; c <= hi; c += gap) {
        std::vector<Point> cuts;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point& a = poly[i];
            const Point& b = poly[(i + 1) % poly.size()];
            const double ua = u(a) - c, ub = u(b) - c;
            // Zero counts as the positive side for both ends, so a line through a corner is not
            // cut twice where the outline crosses it, and a closed outline yields an even number
            // of cuts. Edges lying on the line are skipped, which also keeps the divisor below
            // from being zero.
            if ((ua < 0) == (ub < 0)) continue;
            const double t = ua / (ua - ub);
            cuts.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
        // Cuts come in edge order; sorted along the line, they pair up as enter and leave. Cuts at
        // y 1, 4, 6 and 9 draw 1 to 4 and 6 to 9, leaving a concave gap open.
        std::sort(cuts.begin(), cuts.end(), [](const Point& a, const Point& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
        for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) fig.line(cuts[i].x, cuts[i].y, cuts[i + 1].x, cuts[i + 1].y, paint);
    }
}

}  // namespace

void drawFillPattern(Figure& fig, const std::vector<Point>& polygon, std::string_view pattern, uint32_t colour, double alpha) {
    if (polygon.size() < 3) return;
    // Only L and X are told apart later; any other letter is hatched as R.
    const char kind = pattern.empty() ? 'R' : static_cast<char>(std::toupper(static_cast<unsigned char>(pattern[0])));
    const int density = pattern.size() > 1 && pattern[1] >= '1' && pattern[1] <= '5' ? pattern[1] - '0' : 1;
    const double gap = 12.0 - 2.0 * (density - 1);  // picture units between lines
    Paint paint = Paint::stroked(colour, 1);
    paint.strokeAlpha = std::clamp(alpha, 0.0, 1.0);
    // In the picture y grows downwards: lines rising to the right have x + y constant.
    if (kind != 'L') hatch(fig, polygon, 1, gap * std::sqrt(2.0), paint);
    if (kind == 'L' || kind == 'X') hatch(fig, polygon, -1, gap * std::sqrt(2.0), paint);
}

void drawPatternedArea(Figure& fig, const std::vector<Point>& polygon, const Paint& paint, std::string_view pattern,
                       uint32_t patternColour, double patternAlpha) {
    if (pattern.empty()) {
        if (paint.fill || paint.stroke) fig.polygon(polygon, paint);
        return;
    }
    // Fill and outline go in separate passes so that the hatch covers the fill but never the
    // outline.
    if (paint.fill) {
        Paint fill = paint;
        fill.stroke = false;
        fig.polygon(polygon, fill);
    }
    drawFillPattern(fig, polygon, pattern, patternColour, patternAlpha);
    if (paint.stroke) {
        Paint outline = paint;
        outline.fill = false;
        fig.polygon(polygon, outline);
    }
}

FillPatternLook fillPatternLook(const DrawingState& state, const tmpl::Value* attrs, const StyleElement& style) {
    FillPatternLook look{style.fillPattern, style.color};
    if (!attrs) return look;
    if (attrs->kind == tmpl::ValueKind::Identifier || attrs->kind == tmpl::ValueKind::Call)
        if (auto e = styleElement(state, attrs->text)) look = {e->fillPattern, e->color};
    if (attrs->kind != tmpl::ValueKind::List && attrs->kind != tmpl::ValueKind::Call) return look;
    for (const tmpl::Item& item : attrs->items) {
        if (!item.isOption()) continue;
        if (tmpl::equalsIgnoreCase(item.name, "pattern") && !item.value.text.empty()) look.pattern = upperText(item.value.text);
        if (tmpl::equalsIgnoreCase(item.name, "color"))
            if (auto c = colourOf(state, item.value)) look.colour = *c;
    }
    return look;
}

void applyFillPatterns(const DrawingState& state, const tmpl::Statement& s, PlotShapes& shapes) {
    using tmpl::Keyword;
    const bool bars = s.keyword == Keyword::BarChart || s.keyword == Keyword::BarChartParm ||
                      s.keyword == Keyword::Histogram || s.keyword == Keyword::WaterfallChart;
    const bool areas = s.keyword == Keyword::BandPlot || s.keyword == Keyword::ModelBand || s.keyword == Keyword::PolygonPlot;
    if (!bars && !areas) return;
    const tmpl::Value* display = state.option(s, "display");
    const auto words = displayWords(display ? tmpl::toText(*display) : "");
    auto shows = [&](const char* w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    // Without words, or with STANDARD, the shapes keep the flags and patterns they were built
    // with.
    if (words.empty() || shows("STANDARD")) return;
    const bool all = shows("ALL");
    const bool pattern = all || shows("FILLPATTERN"), fill = all || shows("FILL"), outline = all || shows("OUTLINE");
    // Left null when no hatch is asked for; the loops then skip the pattern step before using it.
    const tmpl::Value* attrs = pattern ? state.option(s, "fillpatternattrs") : nullptr;
    // The swatches of bars say whether the bars are outlined (a legend may follow them); a
    // swatch carries the hatch of its group, so that groups told apart by it are in the legend.
    for (LegendEntry& e : shapes.legend) {
        if (e.kind != LegendEntry::FillSwatch) continue;
        if (bars) e.outlined = outline;
        if (!pattern) continue;
        const FillPatternLook look = fillPatternLook(state, attrs, e.style);
        e.pattern = look.pattern;
        e.patternColour = look.colour;
    }
    for (Shape& shape : shapes.shapes) {
        if (shape.kind != Shape::Rect && shape.kind != Shape::Area) continue;
        // The list is taken as complete: (FILLPATTERN OUTLINE) turns the solid fill off and leaves
        // hatch and, for bars, outline. For areas the outline flag is not touched here.
        shape.filled = fill;
        if (bars) shape.outlined = outline;
        if (!pattern) continue;
        const FillPatternLook look = fillPatternLook(state, attrs, shape.style);
        shape.pattern = look.pattern;
        shape.patternColour = look.colour;
    }
}

}  // namespace minihost::output::draw
