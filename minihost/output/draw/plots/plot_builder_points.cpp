#include <algorithm>
#include <cmath>

#include "minihost/output/draw/plots/arrow_head.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/plots/colour_response.h"
#include "minihost/output/draw/plots/error_bars.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/plots/plot_builder.h"
#include "minihost/output/draw/texts/text_look.h"

namespace minihost::output::draw::plots {

namespace {
// The index of row r's group among `keys`; keys.size() for a row of no group.
std::size_t groupOf(const DrawContext& ctx, int groupColumn, const std::vector<std::string>& keys, int64_t r) {
    return static_cast<std::size_t>(std::find(keys.begin(), keys.end(), ctx.cellText(groupColumn, r)) - keys.begin());
}

// A bubble's outline as OutlineAttrs= gives it: the colour of a style element or of its COLOR=,
// as thick as its THICKNESS= and dashed as its PATTERN= says (else one solid pixel).
StyleElement bubbleOutline(const DrawingState& state, StyleElement st, const Value* attrs) {
    if (!attrs) return st;
    if (attrs->kind == tmpl::ValueKind::Identifier || attrs->kind == tmpl::ValueKind::StyleRef) st.color = applyAttrs(state, st, attrs).color;
    if (attrs->kind == tmpl::ValueKind::Call)
        if (const std::optional<StyleElement> e = styleElement(state, attrs->text)) st.color = e->color;
    if (attrs->kind == tmpl::ValueKind::List || attrs->kind == tmpl::ValueKind::Call)
        if (const Value* c = optionWithin(state, attrs, "color"))
            if (const std::optional<uint32_t> rgb = colourOf(state, *c)) st.color = *rgb;
    if (attrs->kind == tmpl::ValueKind::List || attrs->kind == tmpl::ValueKind::Call) {
        if (const Value* t = optionWithin(state, attrs, "thickness"))
            st.markerOutline = boundedSize(pixels(*t, st.markerOutline), kMaxLineWidth);
        if (const Value* p = optionWithin(state, attrs, "pattern")) st.markerDash = dashOf(state, *p);
    }
    return st;
}
}  // namespace

void PointPlots::points(std::string_view xOpt, std::string_view yOpt) {
    const int xc = ctx.roleColumn(s, xOpt), yc = ctx.roleColumn(s, yOpt);
    if (xc < 0 || yc < 0) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    out.categoryX = !ctx.numericColumn(xc);
    out.categoryY = !ctx.numericColumn(yc);
    MarkerLayer layer;
    layer.ctx = &ctx;
    layer.xColumn = xc;
    layer.yColumn = yc;
    layer.groupColumn = ctx.roleColumn(s, "group");
    const GroupKeys keys = groupKeys(layer.groupColumn);
    // Every row's group is among the keys but for missing values that includeMissingGroup=false
    // leaves out: those rows, having no style, draw no marker.
    if (layer.groupColumn >= 0 && keys.empty()) return;
    layer.groupKeys = keys.texts();
    const Value* attrs = ctx.option(s, "markerattrs");
    if (keys.empty()) layer.styles.push_back(styleFor(keys, "", attrs));
    for (const std::string& k : keys) layer.styles.push_back(styleFor(keys, k, attrs));
    layer.filled = upperText(ctx.word(ctx.option(s, "filledoutlinedmarkers"))) == "TRUE";
    // Filled and outlined markers: MarkerFillAttrs= sets the inside, MarkerOutlineAttrs= the outline.
    if (layer.filled)
        for (StyleElement& st : layer.styles) st = applyAttrs(ctx, applyAttrs(ctx, st, ctx.option(s, "markerfillattrs"), true), ctx.option(s, "markeroutlineattrs"));
    // The inside of filled markers and bubbles takes the fill of the group's attribute-map entry.
    const auto mapFills = [&](std::vector<StyleElement>& styles, const std::vector<std::string>& of) {
        for (std::size_t g = 0; g < styles.size() && g < of.size(); ++g) styles[g] = mapFill(of[g], styles[g]);
    };
    if (s.keyword == Keyword::BubblePlot) {
        layer.sizeColumn = ctx.roleColumn(s, "size");
        if (layer.sizeColumn < 0) return;
        for (int64_t r = 0; r < ctx.table().rows(); ++r)
            if (!ctx.cellMissing(layer.sizeColumn, r))
                layer.sizeMax = std::max(layer.sizeMax, std::fabs(ctx.cellNumber(layer.sizeColumn, r)));
        // FillAttrs= paints the bubbles' inside, OutlineAttrs= the colour of their outline.
        for (StyleElement& st : layer.styles) st = applyAttrs(ctx, st, ctx.option(s, "fillattrs"), true);
        mapFills(layer.styles, layer.groupKeys);
        for (StyleElement& st : layer.styles) {
            st = bubbleOutline(ctx, st, ctx.option(s, "outlineattrs"));
            st.symbol = "circle";
        }
        layer.opacity = 0.6;
        layer.filled = true;
    } else if (layer.filled) {
        mapFills(layer.styles, layer.groupKeys);
    }
    layer.labelColumn = ctx.roleColumn(s, "datalabel");
    layer.labelPlace = textPlaceOf(ctx.word(ctx.option(s, "datalabelposition")));
    if (layer.labelColumn >= 0) layer.labelLook = dataLabelLook(ctx, s);
    // The legend shows the markers as drawn: filled or not, as opaque, bubbles as circles.
    const std::size_t firstEntry = out.legend.size();
    const std::vector<bool> drawn = groupsWithPoints(keys, layer.groupColumn, xc, yc, 1, layer.sizeColumn);
    std::vector<std::string> entryKeys;
    legendForGroups(keys, LegendEntry::MarkerSwatch, attrs, false, keys.empty() ? nullptr : &drawn, &entryKeys);
    for (std::size_t i = firstEntry; i < out.legend.size(); ++i) {
        LegendEntry& e = out.legend[i];
        e.filled = layer.filled;
        e.opacity = layer.opacity;
        const std::string* key = i - firstEntry < entryKeys.size() ? &entryKeys[i - firstEntry] : nullptr;
        if (layer.sizeColumn >= 0) {
            e.style = applyAttrs(ctx, e.style, ctx.option(s, "fillattrs"), true);
            if (key) e.style = mapFill(*key, e.style);
            e.style = bubbleOutline(ctx, e.style, ctx.option(s, "outlineattrs"));
            e.style.symbol = layer.styles.front().symbol;
        } else if (layer.filled && key) {
            e.style = mapFill(*key, e.style);
        }
    }
    if (!clusterMarkers(layer)) out.markerLayers.push_back(std::move(layer));
}

// Lines through (x, y) per group: series, step and fit-like lines.
void PointPlots::lines(int xc, int yc, int gc, const Value* attrs, bool step, bool sortByX, ShapeRole role) {
    if (xc < 0 || yc < 0) return;
    const GroupKeys keys = groupKeys(gc);
    const int64_t rows = std::min(ctx.rowsOf(xc), ctx.rowsOf(yc));
    // Numeric x and y: the rows holding both are found once (a fit's few points lie among
    // every observation of a panel table) and read straight from the rows.
    const NumberColumn xs(ctx.table(), xc), ys(ctx.table(), yc);
    const std::shared_ptr<const RowSet> present =
        xs.numeric() && ys.numeric() ? rowsWithValues({xc, yc}, rows) : nullptr;
    const std::vector<std::vector<int64_t>> groupRows =
        rowsByGroup(keys, gc, present ? present->within(0, rows) : taken(rows));
    std::vector<bool> drawn(keys.size(), false);  // the groups a line is drawn for
    for (std::size_t g = 0; g < groupRows.size(); ++g) {
        const std::string key = keys.empty() ? std::string() : keys[g];
        std::vector<std::pair<AxisValue, AxisValue>> pts;
        for (const int64_t r : groupRows[g]) {
            if (present) {
                pts.push_back({AxisValue::num(xs(r)), AxisValue::num(ys(r))});
                continue;
            }
            const std::optional<AxisValue> x = ctx.axisPlace(xc, r), y = ctx.axisPlace(yc, r);
            if (x && y) pts.push_back({*x, *y});
        }
        if (sortByX && ctx.numericColumn(xc))
            std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first.number < b.first.number; });
        if (step && pts.size() > 1) {
            std::vector<std::pair<AxisValue, AxisValue>> stepped;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                if (i > 0) stepped.push_back({pts[i].first, pts[i - 1].second});
                stepped.push_back(pts[i]);
            }
            pts = std::move(stepped);
        }
        if (pts.empty()) continue;
        if (g < drawn.size()) drawn[g] = true;
        Shape line;
        line.kind = Shape::Line;
        line.points = std::move(pts);
        line.style = lineStyleFor(keys, key, attrs);
        line.role = role;
        out.shapes.push_back(std::move(line));
    }
    legendForGroups(keys, LegendEntry::LineSwatch, attrs, false, &drawn);
}

// The lines of a clustered line layer as shapes, each group's line through its slot of every
// category (the categories along x, or along y when only y is discrete); false when clustering
// does not apply (one group, or no discrete axis).
bool PointPlots::clusterLines(const LineLayer& layer) {
    const std::vector<double> offsets = clusterOffsets(layer.groupKeys.size());
    const bool xNumeric = ctx.numericColumn(layer.xColumn), yNumeric = ctx.numericColumn(layer.yColumn);
    const bool onX = !xNumeric || yNumeric;
    if (offsets.empty()) return false;
    std::vector<Shape> lines(offsets.size());
    for (const int64_t r : taken()) {
        const std::optional<AxisValue> px = ctx.axisPlace(layer.xColumn, r), py = ctx.axisPlace(layer.yColumn, r);
        if (!px || !py) continue;
        const std::size_t g = groupOf(ctx, layer.groupColumn, layer.groupKeys, r);
        if (g >= offsets.size()) continue;
        std::pair<AxisValue, AxisValue> point{*px, *py};
        toClusterSlot(point, xNumeric, yNumeric, offsets[g]);
        out.placesFirst.push_back(point);
        lines[g].points.push_back(std::move(point));
    }
    for (std::size_t g = 0; g < lines.size(); ++g) {
        if (lines[g].points.empty()) continue;
        Shape& l = lines[g];
        l.kind = Shape::Line;
        l.style = layer.styles[std::min(g, layer.styles.size() - 1)];
        l.joinAlong = onX ? 1 : 2;  // in the axis order of the categories
        l.heads = layer.heads;
        l.role = ShapeRole::ClusterLine;
        out.shapes.push_back(std::move(l));
    }
    return true;
}

// Series and steps: lines read from the columns when drawn.
void PointPlots::lineLayer(int xc, int yc, int gc, const Value* attrs, bool step) {
    if (xc < 0 || yc < 0) return;
    LineLayer layer;
    layer.ctx = &ctx;
    layer.xColumn = xc;
    layer.yColumn = yc;
    layer.groupColumn = gc;
    const GroupKeys keys = groupKeys(gc);
    // Rows of a group left out (missing values under includeMissingGroup=false) draw no line.
    if (gc >= 0 && keys.empty()) return;
    layer.groupKeys = keys.texts();
    layer.step = step;
    layer.breaks = upperText(ctx.word(ctx.option(s, "break"))) == "TRUE";
    // Needles take no heads.
    if (s.keyword != Keyword::NeedlePlot) layer.heads = arrowHeadsOf(ctx, s, false);
    if (keys.empty()) layer.styles.push_back(styleFor(keys, "", attrs));
    for (const std::string& k : keys) layer.styles.push_back(lineStyleFor(keys, k, attrs));
    // GroupDisplay=Cluster (a line chart's groups side by side within each category): each
    // group's line joins its own slots. Needles cluster on their own.
    // A line needs two points to show; a needle, or a line with a marker on each point, one.
    const Value* display = ctx.option(s, "display");
    const bool marked = display && upperText(tmpl::toText(*display)).find("MARKERS") != std::string::npos;
    const std::vector<bool> drawn = groupsWithPoints(keys, gc, xc, yc, s.keyword == Keyword::NeedlePlot || marked ? 1 : 2);
    if (s.keyword == Keyword::NeedlePlot || !clusterLines(layer)) out.lineLayers.push_back(std::move(layer));
    legendForGroups(keys, LegendEntry::LineSwatch, attrs, false, keys.empty() ? nullptr : &drawn);
}

void PointPlots::series() {
    // orient=horizontal: the Y= values run along x, the X= values along y.
    int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y");
    if (horizontal()) std::swap(xc, yc);
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    out.categoryX = xc >= 0 && !ctx.numericColumn(xc);
    out.categoryY = yc >= 0 && !ctx.numericColumn(yc);
    lineLayer(xc, yc, ctx.roleColumn(s, "group"), ctx.option(s, "lineattrs"), s.keyword == Keyword::StepPlot);
    // splineType=: a smooth curve through each group's points.
    if (ctx.option(s, "splinetype") && !out.lineLayers.empty()) out.lineLayers.back().spline = true;
    FitPlots(input(), out).curveLabels(xc, yc, ctx.roleColumn(s, "group"), ctx.option(s, "lineattrs"));
    linesByResponse(ctx, s, mask, out);
    displayedMarkers();
    TextPlots(input(), out).pointLabels(xc, yc);
}

void PointPlots::needlePlot() {
    needles();
    displayedMarkers();
    std::optional<double> base = ctx.number(s, "baselineintercept");
    if (!base) base = ctx.number(s, "baseline");
    TextPlots(input(), out).pointLabels(ctx.roleColumn(s, "x"), ctx.roleColumn(s, "y"), base.value_or(0));
}

// display=(markers) puts a marker on every point of a line or needle plot; the legend keeps
// the lines, each carrying its group's marker.
void PointPlots::displayedMarkers() {
    const Value* d = ctx.option(s, "display");
    if (d == nullptr || upperText(tmpl::toText(*d)).find("MARKERS") == std::string::npos) return;
    const std::size_t legendSize = out.legend.size();
    if (horizontal()) points("y", "x");
    else points("x", "y");
    // The markers' entries, one per group as the lines' entries before them (none when a
    // colour ramp stands for the lines).
    const std::size_t marks = out.legend.size() - legendSize;
    if (marks > 0 && marks <= legendSize &&
        std::all_of(out.legend.begin() + static_cast<std::ptrdiff_t>(legendSize - marks),
                    out.legend.begin() + static_cast<std::ptrdiff_t>(legendSize),
                    [](const LegendEntry& e) { return e.kind == LegendEntry::LineSwatch; }))
        for (std::size_t k = 0; k < marks; ++k) {
            LegendEntry& line = out.legend[legendSize - marks + k];
            line.marker = out.legend[legendSize + k].style;
            line.filled = out.legend[legendSize + k].filled;
        }
    out.legend.resize(legendSize);
}

void PointPlots::needles() {
    const int xc = ctx.roleColumn(s, "x"), yc = ctx.roleColumn(s, "y");
    if (xc < 0 || yc < 0) return;
    out.xLabel = columnTitle(xc);
    out.yLabel = columnTitle(yc);
    out.categoryX = !ctx.numericColumn(xc);
    const std::size_t before = out.lineLayers.size();
    lineLayer(xc, yc, ctx.roleColumn(s, "group"), ctx.option(s, "lineattrs"), false);
    // Needles start at BaselineIntercept= (0 by default); the y axis takes it in.
    std::optional<double> base = ctx.number(s, "baselineintercept");
    if (!base) base = ctx.number(s, "baseline");
    if (out.lineLayers.size() > before) {
        out.lineLayers.back().needleBase = base.value_or(0);
        if (clusterNeedles(out.lineLayers.back(), base.value_or(0))) out.lineLayers.pop_back();
    }
    out.zeroOnY = base.value_or(0) == 0;
    // A colour response: each needle in its row's colour (clustered needles are shapes already).
    if (out.lineLayers.size() > before) linesByResponse(ctx, s, mask, out);
    else colourShapesByResponse(ctx, s, out);
}

bool PointPlots::clusterMarkers(const MarkerLayer& layer) {
    const std::vector<double> offsets = clusterOffsets(layer.groupKeys.size());
    // The groups stand side by side along the discrete axis (x when both are).
    const bool xNumeric = ctx.numericColumn(layer.xColumn), yNumeric = ctx.numericColumn(layer.yColumn);
    if (offsets.empty()) return false;
    // Limits (the error bars of a scatter or dot plot) stand at their marker's slot, in its
    // group's colour unless ErrorBarAttrs= says otherwise.
    const auto [yLow, yHigh] = errorColumns(ctx, s, "yerrorlower", "yerrorupper");
    const auto [xLow, xHigh] = errorColumns(ctx, s, "xerrorlower", "xerrorupper");
    std::vector<ErrorBarLook> looks;
    for (const StyleElement& st : layer.styles) looks.push_back(errorBarLook(ctx, s, st));
    auto limit = [&](int col, int64_t r) { return col >= 0 ? ctx.cellNumber(col, r) : missingDouble(); };
    for (const int64_t r : taken()) {
        // Rows of no group take no slot (as in clustered bars).
        const std::size_t g = groupOf(ctx, layer.groupColumn, layer.groupKeys, r);
        if (g >= offsets.size()) continue;
        std::optional<Shape> placed = layerMarker(ctx, layer, r, g);
        if (!placed) continue;
        Shape& m = *placed;
        toClusterSlot(m.points[0], xNumeric, yNumeric, offsets[g]);
        m.role = ShapeRole::Cluster;
        const ErrorBarLook& look = looks[std::min(g, looks.size() - 1)];
        if (yLow >= 0 || yHigh >= 0)
            addErrorBars(out, look, m.points[0].first, ctx.cellNumber(layer.yColumn, r), limit(yLow, r), limit(yHigh, r), false);
        if (xLow >= 0 || xHigh >= 0)
            addErrorBars(out, look, m.points[0].second, ctx.cellNumber(layer.xColumn, r), limit(xLow, r), limit(xHigh, r), true);
        std::optional<Shape> label = layerLabel(ctx, layer, m, r);
        out.shapes.push_back(std::move(m));
        if (label) out.shapes.push_back(std::move(*label));
    }
    return true;
}

bool PointPlots::clusterNeedles(const LineLayer& layer, double needleBase) {
    const std::vector<double> offsets = clusterOffsets(layer.groupKeys.size());
    if (offsets.empty()) return false;
    // Needles stand up from x: a numeric x takes its slot where its axis shows categories.
    for (const int64_t r : taken()) {
        const std::optional<AxisValue> px = ctx.axisPlace(layer.xColumn, r);
        if (!px || ctx.cellMissing(layer.yColumn, r)) continue;
        const std::size_t g = groupOf(ctx, layer.groupColumn, layer.groupKeys, r);
        if (g >= offsets.size()) continue;
        AxisValue x = *px;
        if (x.category) x.number = offsets[g];
        else x.offset = offsets[g];
        Shape l;
        l.kind = Shape::Line;
        l.points = {{x, AxisValue::num(needleBase)}, {x, ctx.cellAxis(layer.yColumn, r)}};
        l.style = layer.styles[g];
        l.row = r;
        l.role = ShapeRole::Needle;
        l.standsOnBase = true;  // from the low end of a log axis when the base is 0
        out.shapes.push_back(std::move(l));
    }
    return true;
}

}  // namespace minihost::output::draw::plots
