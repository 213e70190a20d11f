#include "minihost/output/draw/pages/overlay_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <memory>
#include <tuple>

#include "minihost/output/draw/plots/arrow_head.h"
#include "minihost/output/draw/axes/axis_table_look.h"
#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/layers/marker_label.h"
#include "minihost/output/draw/values/display_text.h"
#include "minihost/output/draw/plots/shape_drawer.h"

namespace minihost::output::draw::drawer {

using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;

namespace {
constexpr double kTickSize = kAxisValueSize, kLabelSize = kAxisLabelSize;

// Why a plot has no place on a discrete axis (null: it has one). A curve worked out over
// numbers (a fit and its limits, a density, an ellipse) has its points between the data's
// values; a vector runs from an origin given in numbers (0 unless XORIGIN= and YORIGIN= say)
// to its point, and a category axis holds no number that is not one of its categories.
const char* noPlaceOnCategories(const Statement& s) {
    switch (s.keyword) {
        case Keyword::RegressionPlot: case Keyword::LoessPlot: case Keyword::PBSplinePlot: case Keyword::DensityPlot:
        case Keyword::ModelBand: case Keyword::Ellipse: case Keyword::EllipseParm:
            return "its computed curve has no place on a discrete axis";
        case Keyword::VectorPlot: return "its arrows run between numbers (from their origin), which a discrete axis has no place for";
        default: return nullptr;
    }
}

// A plot with no place on a discrete axis is left out there with its legend entries, said once
// a plot: its points would stand as categories the data do not hold.
void leaveOutCurvesOnCategories(Figure& fig, const std::vector<const Statement*>& plots, const std::vector<bool>& discrete,
                                std::vector<std::vector<PlotShapes>*> lists) {
    for (std::size_t i = 0; i < plots.size() && i < discrete.size(); ++i) {
        const char* why = discrete[i] ? noPlaceOnCategories(*plots[i]) : nullptr;
        if (!why) continue;
        for (std::vector<PlotShapes>* list : lists) {
            if (i >= list->size()) continue;
            PlotShapes& p = (*list)[i];
            p.shapes.clear();
            p.markerLayers.clear();
            p.lineLayers.clear();
            p.legend.clear();  // no entry for a look not drawn
        }
        const std::string name(plots[i]->info().name);
        const auto same = [&](const Figure::StatementLeftOut& l) { return l.at == plots[i]->offset && l.statement == name; };
        if (std::none_of(fig.statementsLeftOut.begin(), fig.statementsLeftOut.end(), same))
            fig.statementsLeftOut.push_back({name, why, plots[i]->offset});
    }
}

// A density is worked out over a grid reaching a twentieth of its data's range beyond them on
// either side. Where that reach below the data crosses zero, the part of the curve a log X axis
// shows runs on down to whichever grid point falls nearest above zero, decades below the
// data (and the axis with it). On a log X axis the curve keeps the same reach measured along
// that axis: from the data's lowest value divided by a twentieth of their range's ratio, where
// it is cut (its value there read between the grid points on either side, as the curve runs
// straight between them). The data are those of the density's variable over the rows of each
// list (null: every row).
void trimDensitiesOnLogAxes(const DrawContext& ctx, const std::vector<const Statement*>& plots,
                            const std::vector<bool>& logX,
                            const std::vector<std::pair<std::vector<PlotShapes>*, const RowSet*>>& lists) {
    for (std::size_t i = 0; i < plots.size() && i < logX.size(); ++i) {
        const Statement& s = *plots[i];
        if (!logX[i] || s.keyword != Keyword::DensityPlot) continue;
        int col = -1;
        if (const tmpl::Item* it = tmpl::peekOption(s.items, "x"); it && it->value.kind != tmpl::ValueKind::Eval)
            col = ctx.columnNamed(ctx.word(&it->value));
        if (const Value* v = s.positional(0); col < 0 && v && v->kind == tmpl::ValueKind::Identifier)
            col = ctx.columnNamed(ctx.word(v));
        if (col < 0 || !ctx.numericColumn(col)) continue;
        for (const auto& [list, within] : lists) {
            if (i >= list->size()) continue;
            const NumberColumn values(ctx.table(), col);
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            for (const int64_t r : RowSet::orAll(within).within(0, ctx.rowsOf(col))) {
                const double v = values(r);
                if (!std::isfinite(v)) continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            if (!(lo > 0) || !(hi > lo) || !std::isfinite(hi / lo)) continue;
            const double lowest = lo / std::pow(hi / lo, 0.05);
            for (Shape& sh : (*list)[i].shapes) {
                if (sh.kind != Shape::Line || sh.points.empty()) continue;
                auto& pts = sh.points;  // in the order of x
                std::size_t k = 0;
                while (k < pts.size() && !(pts[k].first.number >= lowest)) ++k;
                if (k == 0) continue;
                if (k == pts.size()) {
                    pts.clear();
                    continue;
                }
                const double x0 = pts[k - 1].first.number, y0 = pts[k - 1].second.number;
                const double x1 = pts[k].first.number, y1 = pts[k].second.number;
                const bool between = std::isfinite(x0) && std::isfinite(y0) && std::isfinite(y1) && x1 > x0;
                pts.erase(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(k));
                if (between && x1 > lowest)
                    pts.insert(pts.begin(), {AxisValue::num(lowest), AxisValue::num(y0 + (y1 - y0) * (lowest - x0) / (x1 - x0))});
            }
        }
    }
}
}  // namespace

namespace {

// Whether a layer of markers or lines reads a value of 0 or below on its rows for an axis that
// is a log axis: the marks at such values are left out.
template <class Layer>
bool layerOffLogAxis(const Layer& layer, const Mask& mask, const Scale& sx, const Scale& sy) {
    const bool logX = sx.type() == AxisType::Log && layer.xColumn >= 0;
    const bool logY = sy.type() == AxisType::Log && layer.yColumn >= 0;
    if ((!logX && !logY) || layer.ctx == nullptr) return false;
    const DrawContext& ctx = *layer.ctx;
    const auto below = [&](int col, int64_t r) { return !ctx.cellMissing(col, r) && ctx.cellNumber(col, r) <= 0; };
    for (const int64_t r : RowSet::orAll(mask.get()).within(0, ctx.table().rows()))
        if ((logX && below(layer.xColumn, r)) || (logY && below(layer.yColumn, r))) return true;
    return false;
}

}  // namespace

bool isDataPlot(const Statement& s) {
    switch (s.keyword) {
        case Keyword::ScatterPlot:
        case Keyword::SeriesPlot:
        case Keyword::StepPlot:
        case Keyword::NeedlePlot:
        case Keyword::BubblePlot:
        case Keyword::BarChart:
        case Keyword::BarChartParm:
        case Keyword::BoxPlot:
        case Keyword::Histogram:
        case Keyword::HighLowPlot:
        case Keyword::VectorPlot:
        case Keyword::BandPlot:
        case Keyword::TextPlot:
        case Keyword::Ellipse: return true;
        default: return false;
    }
}

void OverlayDrawer::draw(const Statement& layout, const std::vector<const Statement*>& statements, const Box& box,
                         const Mask& maskPtr, const std::string& header, OverlayShare* share, OverlayPage* page) {
    Prepared prepared = prepare(layout, statements, box, maskPtr, header, share, page, Purpose::Draw);
    drawPrepared(prepared, layout, statements, box, maskPtr, header, share, page);
}

PanelRoom OverlayDrawer::measure(const Statement& layout, const std::vector<const Statement*>& statements, const Box& box,
                                 const Mask& maskPtr, const std::string& header, OverlayPage& page) {
    const Prepared prepared = prepare(layout, statements, box, maskPtr, header, nullptr, &page, Purpose::PageRoom);
    return {prepared.around.left, prepared.around.bottom, prepared.around.right, prepared.around.top};
}

void OverlayDrawer::measureShared(const Statement& layout, const std::vector<const Statement*>& statements, const Box& box,
                                  OverlayShare& into) {
    const Prepared prepared = prepare(layout, statements, box, nullptr, "", &into, nullptr, Purpose::ShareColumn);
    into.left = std::max(into.left, prepared.table ? strips_.tableLabelWidth(prepared.plots) + 12 : prepared.around.left);
    into.right = std::max(into.right, prepared.around.right);
}

OverlayDrawer::Prepared OverlayDrawer::prepare(const Statement& layout, const std::vector<const Statement*>& statements,
                                               const Box& box, const Mask& maskPtr, const std::string& header,
                                               OverlayShare* share, OverlayPage* page, Purpose purpose) {
    Prepared p;
    p.table = share && TableStrips::tableOnly(layout);
    const RowSet& mask = RowSet::orAll(maskPtr.get());
    const bool inPanel = !mask.every();
    p.plots = overlayPlots(statements, inPanel);
    p.shapes = overlayShapes(layout, statements, p.plots, mask, inPanel, page, purpose == Purpose::PageRoom);
    p.axes = overlayAxes(layout, p.plots, overlayDomain(p.shapes, page), p.table, share, page);
    noteClustersOverlaid(p.plots, p.axes);
    {
        std::vector<bool> discrete;
        for (std::size_t i = 0; i < p.plots.size(); ++i)
            discrete.push_back((p.axes.onX2[i] ? p.axes.ax2 : p.axes.ax).type == AxisType::Discrete ||
                               (p.axes.onY2[i] ? p.axes.ay2 : p.axes.ay).type == AxisType::Discrete);
        leaveOutCurvesOnCategories(fig_, p.plots, discrete, {&p.shapes.own, &p.shapes.domainY, &p.shapes.shown});
        std::vector<bool> logX;
        for (std::size_t i = 0; i < p.plots.size(); ++i) logX.push_back((p.axes.onX2[i] ? p.axes.ax2 : p.axes.ax).type == AxisType::Log);
        const Mask inCells = page ? page->domainRows() : nullptr;
        trimDensitiesOnLogAxes(ctx_, p.plots, logX,
                               {{&p.shapes.own, inCells.get()}, {&p.shapes.domainY, inCells.get()}, {&p.shapes.shown, &mask}});
    }
    p.scales = overlayScales(layout, statements, p.shapes, p.axes, page, mask);
    TableStrips::GraphRows graphRows;
    if (page) graphRows = {page->domainRows(), &page->cellRows()};
    p.margins = strips_.innerMargins(statements, mask, graphRows, p.scales.sx, p.axes.ay.reverse,
                                     p.axes.ax.type == AxisType::Discrete);
    // A column of a lattice gathers the x ranges of its cells, each of which then draws on them.
    if (purpose == Purpose::ShareColumn) {
        (p.table ? share->tableX : share->x).merge(p.scales.sx);
        if (!p.table) share->plotsDiscrete = share->plotsDiscrete || p.axes.ax.type == AxisType::Discrete;
    } else if (share) {
        // Axis tables stand at the categories the column's plots make: a cell of tables takes
        // the plots' scale, and the plots take the tables' values only on an axis without them.
        const bool follow = share->plotsDiscrete && share->x.collectedAny();
        if (p.table && follow) {
            p.scales.sx = share->x;
        } else {
            p.scales.sx.merge(share->x);
            if (!follow) p.scales.sx.merge(share->tableX);
        }
    }
    prepareScale(p.scales.sx, p.axes.ax);
    prepareScale(p.scales.sy, p.axes.ay);
    prepareScale(p.scales.sx2, p.axes.ax2);
    prepareScale(p.scales.sy2, p.axes.ay2);
    p.room = dataRoom(p.shapes.drawn());
    // Room for tick texts and labels around the box less the header's strip.
    p.plot = box;
    p.headerDepth = page ? page->headerDepth() : 14;
    if (!header.empty()) {
        p.plot.y += p.headerDepth;
        p.plot.h -= p.headerDepth;
    }
    p.around = axesRoom(p.axes, p.scales, p.margins, p.plot, box, p.room.outside);
    return p;
}

void OverlayDrawer::drawPrepared(Prepared& p, const Statement& layout, const std::vector<const Statement*>& statements,
                                 const Box& box, const Mask& maskPtr, const std::string& header, OverlayShare* share,
                                 OverlayPage* page) {
    static const PanelAxes kNoPage;
    const PanelAxes& cell = page ? page->axes() : kNoPage;
    const bool table = p.table;
    const std::vector<const Statement*>& plots = p.plots;
    const OverlayShapes& shapes = p.shapes;
    const OverlayAxes& axes = p.axes;
    OverlayScales& scales = p.scales;
    const InnerMargins& margins = p.margins;
    const double headerDepth = p.headerDepth;
    // The scales were kept for a panel page's other cells as they were prepared: what follows is
    // this cell's own.
    const std::vector<PlotShapes>& domain = overlayDomain(shapes, page);
    Box plot = overlayPlotArea(p.plot, p.around, box, table, share, cell);
    if (table && !share->vertical) {  // the headers of a row of tables above it
        const double head = strips_.tableHeaderRoom(layout).top;
        plot.y += head;
        plot.h -= head;
    }
    if (plot.w < 10 || plot.h < 10) return;
    const DataSpan data = fitOverlayScales(scales, axes, domain, margins, p.room, plot);
    strips_.noteValuesOffAxis(table ? plots : std::vector<const Statement*>{}, shapes.drawn(), margins, scales.sx);
    // A column beside a plot shares its rows' range (rowDataRange=union): its values are placed
    // by the plot's scale, which keeps room at its ends that the column's texts would not.
    if (table && share->vertical && share->plotY && share->plotY->type() == scales.sy.type()) scales.sy = *share->plotY;

    lastPlot_ = plot;
    lastPlotY_ = scales.sy;
    if (page && !header.empty()) page->drawHeader(header, {plot.x, box.y + 1, plot.w, headerDepth - 1});
    if (!table) drawWall(layout, plot, true);
    if (!table) {
        axes_.drawColorBands(fig_, plot, scales.sx, axes.ax, true);
        axes_.drawColorBands(fig_, plot, scales.sy, axes.ay, false);
    }
    if (axes.useX2) axes_.drawGrid(fig_, plot, scales.sx2, axes.ax2, true);
    if (axes.useY2) axes_.drawGrid(fig_, plot, scales.sy2, axes.ay2, false);
    const std::size_t overlayFrom = fig_.ops.size();
    axes_.drawGridAndAxes(fig_, plot, scales.sx, scales.sy, axes.ax, axes.ay, axes.xLabel, axes.yLabel, kTickSize, kLabelSize,
                          box, {axisTexts(cell, true, false), axisTexts(cell, false, false)});
    const std::size_t axesTo = fig_.ops.size();
    if (axes.showX2())
        axes_.drawSecondaryAxis(fig_, plot, axes.mirrorX ? scales.sx : scales.sx2, axes.ax2, true, axes.x2Label, kTickSize,
                                kLabelSize, axisTexts(cell, true, true));
    const std::size_t x2To = fig_.ops.size();
    if (axes.showY2())
        axes_.drawSecondaryAxis(fig_, plot, axes.mirrorY ? scales.sy : scales.sy2, axes.ay2, false, axes.y2Label, kTickSize,
                                kLabelSize, axisTexts(cell, false, true));
    auditOverlay(plot, data, axes, scales, cell, {overlayFrom, axesTo, x2To, fig_.ops.size()}, table, cell.active || share);
    // A row of table values is not cut at the ends of its row. The data keep out of the strips
    // of inner margins along the top and bottom (bars do not run through their tables).
    if (!table) fig_.clip(plot.x, data.top, plot.w, data.bottom - data.top);
    drawOverlayPlots(plots, shapes.drawn(), axes, scales, plot, table && share->vertical, maskPtr);
    if (!table) fig_.endClip();
    strips_.drawInnerMargins(margins, plot, scales.sx, scales.sy, axes.ay.reverse,
                             {axisTexts(cell, false, false), axisTexts(cell, false, true)});
    if (!table) drawWall(layout, plot, false);
    if (table) strips_.drawTableLabels(plots, plot, scales.sx, scales.sy, axes.ay.reverse);
    std::vector<const Statement*> notes;
    for (const Statement* st : statements)
        if (st->info().cls == tmpl::StatementClass::Draw) notes.push_back(st);
    // Secondary axes: their own scales, or the primary ones where those are drawn there too.
    const Scale* sx2 = axes.useX2 ? &scales.sx2 : axes.mirrorX ? &scales.sx : nullptr;
    const Scale* sy2 = axes.useY2 ? &scales.sy2 : axes.mirrorY ? &scales.sy : nullptr;
    annotations_.draw(notes, {{0, 0, fig_.width, fig_.height}, box, plot, &scales.sx, &scales.sy, false, sx2, sy2});
    if (!table && parts_.graphDataNotes)
        annotations_.draw(parts_.graphDataNotes(), {{0, 0, fig_.width, fig_.height}, box, plot, &scales.sx, &scales.sy, true, sx2, sy2});
    // Legends and insets inside stand where the data do, clear of the axis tables' strips.
    const Box dataArea = table ? plot : Box{data.left, data.top, data.right - data.left, data.bottom - data.top};
    parts_.drawInsideLegends(statements, dataArea);
    for (const Statement* st : statements) {
        if (st->keyword != Keyword::Layout) continue;
        bool plotsInside = false;
        const InsetBox inset = insets_.fromLayout(*st, plotsInside);
        if (plotsInside) parts_.placeholder("Inset layout", plot.x + plot.w - 4, plot.y + plot.h - 18, true);
        insets_.draw(inset, dataArea);
    }
    if (page && !page->inset().lines.empty())
        insets_.draw(page->inset(), dataArea);
    double py = plot.y + 4;
    for (std::size_t i = 0; i < plots.size(); ++i)
        if (shapes.drawn()[i].placeholder) {
            parts_.placeholder(std::string(plots[i]->info().name), plot.x + 4, py, false);
            py += 16;
        }
    fig_.audit.areas.back().ops.to = fig_.ops.size();
}

// Records in the figure's audit the plot area, and each axis as fitted and drawn (`spans`: the
// ops before the primary axes, after them, after X2, after Y2).
void OverlayDrawer::auditOverlay(const Box& plot, const DataSpan& data, const OverlayAxes& axes, const OverlayScales& scales,
                                 const PanelAxes& cell, const std::array<std::size_t, 4>& spans, bool table, bool shared) {
    FigureAudit& audit = fig_.audit;
    audit.areas.push_back({plot.x, plot.y, plot.w, plot.h, data.left, data.top, data.right, data.bottom, {spans[0], spans[0]}});
    auditAxes_ = {-1, -1, -1, -1};
    if (!audit.wanted) return;
    const auto add = [&](const char* name, const AxisSetup& a, const Scale& scale, bool used, bool isX, bool second,
                         FigureAudit::Span ops) {
        FigureAudit::Axis axis;
        axis.name = name;
        axis.area = audit.areas.size() - 1;
        axis.kind = scale.type() == AxisType::Discrete ? FigureAudit::AxisKind::Discrete
                    : scale.type() == AxisType::Log    ? FigureAudit::AxisKind::Log
                    : valueUnit(scale.format()) != ValueUnit::None ? FigureAudit::AxisKind::Time
                                                                    : FigureAudit::AxisKind::Linear;
        axis.reversed = a.reverse;
        axis.hidden = a.hidden || table;
        axis.valuesShown = axisTexts(cell, isX, second) && a.showValues;
        axis.viewGiven = a.viewMin.has_value() || a.viewMax.has_value();
        axis.ticksGiven = !a.order.empty();
        // Past the first few hundred plot areas of a page the axes are recorded unchecked: a
        // page of thousands of cells over thousands of categories would copy their ticks each.
        const bool kept = audit.areas.size() <= FigureAudit::kAreasWithScales;
        axis.used = used && kept;
        axis.shared = shared;
        if (kept) axis.scale = scale;
        axis.ops = ops;
        audit.axes.push_back(std::move(axis));
        return static_cast<int>(audit.axes.size() - 1);
    };
    const bool anyX1 = std::find(axes.onX2.begin(), axes.onX2.end(), false) != axes.onX2.end();
    const bool anyY1 = std::find(axes.onY2.begin(), axes.onY2.end(), false) != axes.onY2.end();
    auditAxes_[0] = add("x", axes.ax, scales.sx, anyX1, true, false, {spans[0], spans[1]});
    auditAxes_[1] = add("y", axes.ay, scales.sy, anyY1, false, false, {spans[0], spans[1]});
    auditAxes_[2] = axes.useX2 ? add("x2", axes.ax2, scales.sx2, true, true, true, {spans[1], spans[2]}) : -1;
    auditAxes_[3] = axes.useY2 ? add("y2", axes.ay2, scales.sy2, true, false, true, {spans[2], spans[3]}) : -1;
}

std::vector<const Statement*> OverlayDrawer::overlayPlots(const std::vector<const Statement*>& statements,
                                                        bool inPanel) const {
    std::vector<const Statement*> plots;
    for (const Statement* s : statements) {
        if (s->info().cls != tmpl::StatementClass::Plot || s->keyword == Keyword::DiscreteLegend ||
            s->keyword == Keyword::ContinuousLegend || parts_.skipped(*s))
            continue;
        // Columns computed over all rows cannot be split into panels; columns the data bring
        // (merged per panel, each row carrying its panel's values) can.
        if (inPanel && usesComputedColumns(ctx_, *s) && !computedColumnsInTable(ctx_, *s, statements)) continue;
        plots.push_back(s);
    }
    return plots;
}

// Shapes over every row fix the axes (shared by all cells of a panel), then the shapes of the
// rows drawn.
OverlayDrawer::OverlayShapes OverlayDrawer::overlayShapes(const Statement& layout,
                                                      const std::vector<const Statement*>& statements,
                                                      const std::vector<const Statement*>& plots, const RowSet& mask,
                                                      bool inPanel, OverlayPage* page, bool measuring) {
    static const Mask kEveryRow;
    const Mask& domainX = page ? page->domainX() : kEveryRow;
    const Mask& domainY = page ? page->domainY() : kEveryRow;
    // Ranges the cells of a page share are taken over the rows in a cell of some page.
    const Mask& inCells = page ? page->domainRows() : kEveryRow;
    OverlayShapes out;
    const bool cycle = upperText(ctx_.word(ctx_.option(layout, "cycleattrs"))) == "TRUE";
    // A panel whose row or column shares the range of its own cells only (rowDataRange= or
    // columnDataRange=union) takes that axis's domain from those cells' rows.
    out.split = domainX || domainY;
    // The cells of a panel page without split ranges share one domain over every row.
    out.shareDomain = page && !out.split && inPanel;
    const SharedDomain* shared = page ? page->sharedDomain() : nullptr;
    out.reused = out.shareDomain && shared && shared->layout == &layout && shared->statements == statements;
    out.shownAreOwn = !inPanel && !measuring;
    std::size_t rank = 0;
    for (const Statement* s : plots) {
        // Bars sum their rows: over the rows of several panels they would add the panels up, so
        // their domain is that of each panel's bars.
        const bool sums = inPanel && page && page->sumsRows(*s);
        if (!out.reused)
            out.own.push_back(sums ? page->sumDomain(*s, domainX.get(), rank, cycle, statements)
                                   : plotShapes(ctx_, *s, RowSet::orAll(domainX ? domainX.get() : inCells.get()), rank,
                                                cycle, statements));
        if (out.split)
            out.domainY.push_back(sums ? page->sumDomain(*s, domainY.get(), rank, cycle, statements)
                                       : plotShapes(ctx_, *s, RowSet::orAll(domainY.get()), rank, cycle, statements));
        // Marker and line layers read their rows through their own mask (a layer of one cell of
        // a summing plot's domain keeps that cell's).
        const auto restrict = [](PlotShapes& p, const Mask& rows) {
            if (!rows) return;
            for (MarkerLayer& l : p.markerLayers) l.mask = rows;
            for (LineLayer& l : p.lineLayers)
                if (!l.mask) l.mask = rows;
        };
        if (out.split) {
            restrict(out.own.back(), domainX);
            restrict(out.domainY.back(), domainY);
        } else if (!out.reused && !sums) {
            restrict(out.own.back(), inCells);
        }
        // A measuring pass looks at the axes only.
        if (measuring) out.shown.emplace_back();
        else if (inPanel) out.shown.push_back(plotShapes(ctx_, *s, mask, rank, cycle, statements));
        if (isDataPlot(*s)) ++rank;
    }
    return out;
}

OverlayDrawer::OverlayAxes OverlayDrawer::overlayAxes(const Statement& layout, const std::vector<const Statement*>& plots,
                                                  const std::vector<PlotShapes>& domain, bool table,
                                                  const OverlayShare* share, OverlayPage* page) {
    OverlayAxes out;
    // Plots on the secondary axes (xaxis=x2, yaxis=y2) have scales of their own, drawn along
    // the top and the right; without a plot on a primary axis, that axis is not drawn.
    bool anyX1 = false, anyX2 = false, anyY1 = false, anyY2 = false;
    for (const Statement* st : plots) {
        out.onX2.push_back(upperText(ctx_.word(ctx_.option(*st, "xaxis"))) == "X2");
        out.onY2.push_back(upperText(ctx_.word(ctx_.option(*st, "yaxis"))) == "Y2");
        (out.onX2.back() ? anyX2 : anyX1) = true;
        (out.onY2.back() ? anyY2 : anyY1) = true;
    }
    out.useX2 = anyX2;
    out.useY2 = anyY2;
    struct AxisFacts {
        bool category = false, zero = false;
        std::string label;
        std::vector<double> bins;  // the first bin axis's ticks
    } fx[2], fy[2];
    for (std::size_t i = 0; i < domain.size(); ++i) {
        const PlotShapes& p = domain[i];
        AxisFacts& x = fx[out.onX2[i]];
        AxisFacts& y = fy[out.onY2[i]];
        x.category = x.category || p.categoryX;
        y.category = y.category || p.categoryY;
        x.zero = x.zero || p.zeroOnX;
        y.zero = y.zero || p.zeroOnY;
        if (x.label.empty()) x.label = p.xLabel;
        if (y.label.empty()) y.label = p.yLabel;
        if (x.bins.empty()) x.bins = p.binTicksX;
        if (y.bins.empty()) y.bins = p.binTicksY;
    }
    // A cell of axis tables stands at the categories of its column's plots where they make the
    // x axis discrete, whatever its own X= values are.
    if (table && share && share->plotsDiscrete) fx[0].category = true;
    out.zeroX = fx[0].zero;
    out.zeroY = fy[0].zero;
    out.zeroX2 = fx[1].zero;
    out.zeroY2 = fy[1].zero;
    // The cells of a panel page read their axis setups from the page, once a page.
    const auto setup = [&](const char* axis, bool categoryWanted) {
        return page ? page->axisSetup(layout, axis, categoryWanted) : axisSetup(ctx_, layout, axis, categoryWanted, nullptr);
    };
    out.ax = setup("x", fx[0].category);
    out.ay = setup("y", fy[0].category);
    out.xLabel = out.ax.label.empty() ? fx[0].label : out.ax.label;
    out.yLabel = out.ay.label.empty() ? fy[0].label : out.ay.label;
    out.ax2 = setup("x2", fx[1].category);
    out.ay2 = setup("y2", fy[1].category);
    out.x2Label = out.ax2.label.empty() ? fx[1].label : out.ax2.label;
    out.y2Label = out.ay2.label.empty() ? fy[1].label : out.ay2.label;
    for (auto [a, facts] : {std::pair{&out.ax, &fx[0]}, {&out.ay, &fy[0]}, {&out.ax2, &fx[1]}, {&out.ay2, &fy[1]}})
        a->binTicks = facts->bins;
    if (anyX2 && !anyX1) out.ax.hidden = true;
    if (anyY2 && !anyY1) out.ay.hidden = true;
    if (table) {
        out.ax.hidden = out.ay.hidden = true;
        if (!share->vertical) out.ay.reverse = true;  // class rows from the top down
    }
    // An axis shows the format of the variable of its first plot that has one, unless it gives
    // its own: numbers along it, and numbers as categories (dates by month on a bar chart). A
    // horizontal plot's categories (X=, CATEGORY=) run along Y and its responses (Y=,
    // RESPONSE=, or the limits of a band or high-low plot) along X; a histogram's or density
    // plot's variable (its first value) along X. A high-low or band plot with Y= and no X=
    // stands across: its Y= along Y, its limits along X.
    const auto variableFormat = [&](bool isX, bool second) {
        static const char* const kCategoryRoles[] = {"x", "category"};
        static const char* const kValueRoles[] = {"y", "response", "high", "low", "limitupper", "limitlower"};
        static const char* const kAcrossCategoryRoles[] = {"y"};
        static const char* const kAcrossValueRoles[] = {"high", "low", "limitupper", "limitlower"};
        for (std::size_t i = 0; i < plots.size(); ++i) {
            if ((isX ? out.onX2[i] : out.onY2[i]) != second) continue;
            const Statement& p = *plots[i];
            const bool across = (p.keyword == tmpl::Keyword::HighLowPlot || p.keyword == tmpl::Keyword::BandPlot) &&
                                !tmpl::peekOption(p.items, "x") && tmpl::peekOption(p.items, "y");
            const bool horizontal = across || upperText(ctx_.word(ctx_.option(p, "orient"))) == "HORIZONTAL";
            const bool categories = isX != horizontal;
            const std::span<const char* const> roles = across ? (categories ? std::span<const char* const>(kAcrossCategoryRoles)
                                                                             : std::span<const char* const>(kAcrossValueRoles))
                                                               : (categories ? std::span<const char* const>(kCategoryRoles)
                                                                             : std::span<const char* const>(kValueRoles));
            int col = -1;
            for (const char* role : roles)
                if (col < 0) col = ctx_.roleColumn(p, role);
            if (const Value* v = p.positional(0); col < 0 && categories && !across && v && v->kind == tmpl::ValueKind::Identifier)
                col = ctx_.columnNamed(ctx_.word(v));
            if (const ValueFormat f = ctx_.columnFormat(col); !f.empty()) return f;
        }
        return ValueFormat{};
    };
    for (auto [a, isX, second] :
         {std::tuple{&out.ax, true, false}, {&out.ay, false, false}, {&out.ax2, true, true}, {&out.ay2, false, true}})
    {
        a->dataFormat = variableFormat(isX, second);
        if (a->format.empty()) a->format = a->dataFormat;
    }
    // The parts each edge shows: a panel cell in an odd column (row) takes the alternate lists;
    // a cell measured for its page's room (not yet placed) takes room for either.
    static const PanelAxes kNoCell;
    const PanelAxes& cell = page ? page->axes() : kNoCell;
    const bool measuring = page && !cell.active;
    const auto either = [](const std::optional<AxisParts>& a, const std::optional<AxisParts>& b) -> std::optional<AxisParts> {
        if (!a || !b) return a ? a : b;
        return AxisParts{a->line || b->line, a->ticks || b->ticks, a->values || b->values, a->label || b->label};
    };
    const auto sides = [&](AxisSetup& primary, AxisSetup& second, std::string& secondLabel, const std::string& label,
                           bool useSecond, bool alternate, bool& mirror) {
        std::optional<AxisParts> own = alternate ? primary.altPrimary : std::nullopt;
        std::optional<AxisParts> opposite = alternate && primary.altOpposite ? primary.altOpposite : primary.opposite;
        if (measuring) {
            own = either(partsOf(primary), primary.altPrimary);
            opposite = either(primary.opposite, primary.altOpposite);
        }
        const AxisSetup asGiven = primary;
        if (own) primary = withParts(primary, *own);
        if (useSecond || table || asGiven.hidden || !opposite || !opposite->any()) return;
        second = withParts(asGiven, *opposite);
        secondLabel = label;
        mirror = true;
    };
    sides(out.ax, out.ax2, out.x2Label, out.xLabel, out.useX2, cell.altColumn, out.mirrorX);
    out.ax.textsBesideLeft = cell.xTextsBesideLeft;
    out.ax.besideLeftPitch = cell.xBesideLeftPitch;
    out.ax.textsLeftEnd = cell.xTextsLeftEnd;
    out.ax.textsRightEnd = cell.xTextsRightEnd;
    sides(out.ay, out.ay2, out.y2Label, out.yLabel, out.useY2, cell.altRow, out.mirrorY);
    // A secondary axis's parts along its opposite edge are not drawn: the log names the
    // reference ticks that asked for them.
    for (const AxisSetup* second : {&out.ax2, &out.ay2})
        if (second->oppositeNotDrawn)
            fig_.optionsLeftOut.push_back({{"REFTICKS"}, second->oppositeNotDrawn->first, std::string(layout.info().name),
                                           second->oppositeNotDrawn->second, 1});
    return out;
}

// GroupDisplay=Cluster sets the groups of markers, needles and lines side by side along a
// discrete axis; where both axes of such a plot are numeric its groups stay overlaid, which the
// figure records for the log.
void OverlayDrawer::noteClustersOverlaid(const std::vector<const Statement*>& plots, const OverlayAxes& axes) {
    for (std::size_t i = 0; i < plots.size(); ++i) {
        const Statement& s = *plots[i];
        switch (s.keyword) {
            case Keyword::ScatterPlot: case Keyword::BubblePlot: case Keyword::NeedlePlot:
            case Keyword::SeriesPlot: case Keyword::StepPlot: break;
            default: continue;
        }
        if (ctx_.roleColumn(s, "group") < 0 || upperText(ctx_.word(ctx_.option(s, "groupdisplay"))) != "CLUSTER") continue;
        const AxisSetup& x = axes.onX2[i] ? axes.ax2 : axes.ax;
        const AxisSetup& y = axes.onY2[i] ? axes.ay2 : axes.ay;
        if (x.type == AxisType::Discrete || y.type == AxisType::Discrete) continue;
        const std::pair<std::string, std::size_t> entry{s.keywordText, s.offset};
        if (std::find(fig_.clustersOverlaid.begin(), fig_.clustersOverlaid.end(), entry) == fig_.clustersOverlaid.end())
            fig_.clustersOverlaid.push_back(entry);
    }
}

// The scales over the domain shapes (a panel page's shared ones when its cells share them:
// the first cell keeps them, and its domain shapes, for the others).
OverlayDrawer::OverlayScales OverlayDrawer::overlayScales(const Statement& layout,
                                                      const std::vector<const Statement*>& statements,
                                                      OverlayShapes& shapes, const OverlayAxes& axes,
                                                      OverlayPage* page, const RowSet& rows) {
    OverlayScales out;
    // Smooth curves (splineType=) are worked out once here, over the categories the discrete
    // axes will show, and drawn as they are: the numeric axes take them in (a curve swinging
    // beyond its points stays inside the plot area).
    const auto probe = [](const Scale& collected, const AxisSetup& a) {
        Scale p = collected;
        if (a.type == AxisType::Discrete) {
            prepareScale(p, a);  // its format: values that format alike are one category
            p.fit(AxisType::Discrete, 0, 100, std::nullopt, std::nullopt, a.base, categoryRule(a));
        }
        return p;
    };
    // The curves of the spline layers of `list` over `within` (null: each layer's own rows),
    // their numbers added to `to`'s scales along x and y as asked.
    const auto smooth = [&](std::vector<PlotShapes>& list, const RowSet* within, OverlayScales* to, bool alongX, bool alongY) {
        bool any = false;
        for (const PlotShapes& p : list)
            for (const LineLayer& l : p.lineLayers) any = any || (l.spline && !l.needleBase);
        if (!any) return;
        const Scale px = probe(out.sx, axes.ax), py = probe(out.sy, axes.ay);
        const Scale px2 = probe(out.sx2, axes.ax2), py2 = probe(out.sy2, axes.ay2);
        for (std::size_t i = 0; i < list.size() && i < axes.onX2.size(); ++i)
            for (LineLayer& l : list[i].lineLayers) {
                if (!l.spline || l.needleBase) continue;
                const AxisSetup& ax = axes.onX2[i] ? axes.ax2 : axes.ax;
                const AxisSetup& ay = axes.onY2[i] ? axes.ay2 : axes.ay;
                l.curves = lineCurves(l, within ? *within : RowSet::orAll(l.mask.get()), ax.type, axes.onX2[i] ? px2 : px,
                                      ay.type, axes.onY2[i] ? py2 : py);
                if (!to) continue;
                Scale& tx = axes.onX2[i] ? to->sx2 : to->sx;
                Scale& ty = axes.onY2[i] ? to->sy2 : to->sy;
                for (const std::vector<Point>& g : l.curves->groups)
                    for (const Point& q : g) {
                        if (alongX && ax.type != AxisType::Discrete) tx.addNumber(q.x);
                        if (alongY && ay.type != AxisType::Discrete) ty.addNumber(q.y);
                    }
            }
    };
    if (shapes.reused) {
        const SharedDomain& shared = *page->sharedDomain();
        out.sx = shared.sx;
        out.sy = shared.sy;
        out.sx2 = shared.sx2;
        out.sy2 = shared.sy2;
        if (!shapes.shownAreOwn) smooth(shapes.shown, &rows, nullptr, false, false);
        return out;
    }
    const bool split = shapes.split;
    static const decltype(Shape::points) kNoPoints;  // of shapes off the scales (not a copy of theirs)
    const auto addY = [](const Shape& s, Scale& ty) {
        for (const auto& [x, y] : s.scaled ? s.points : kNoPoints)
            if (s.kind != Shape::RefX && s.kind != Shape::Fringe && s.kind != Shape::XBand) ty.add(y);
    };
    for (std::size_t i = 0; i < shapes.own.size(); ++i) {
        Scale& tx = axes.onX2[i] ? out.sx2 : out.sx;
        Scale& ty = axes.onY2[i] ? out.sy2 : out.sy;
        Scale unusedX, unusedY;
        // A chain's heights wait for the order of its categories (below).
        const bool chained = shapes.own[i].chain != nullptr;
        for (const auto& [x, y] : shapes.own[i].placesFirst) {
            tx.add(x);
            if (!split && !chained) ty.add(y);
        }
        for (const Shape& s : shapes.own[i].shapes)
            for (const auto& [x, y] : s.scaled ? s.points : kNoPoints) {
                if (s.kind != Shape::RefY) tx.add(x);
                if (!split && !chained && s.kind != Shape::RefX && s.kind != Shape::Fringe && s.kind != Shape::XBand) ty.add(y);
            }
        for (const MarkerLayer& layer : shapes.own[i].markerLayers) addToScales(layer, tx, split ? unusedY : ty);
        for (const LineLayer& layer : shapes.own[i].lineLayers) addToScales(layer, tx, split ? unusedY : ty);
        if (!split) continue;
        for (const auto& [x, y] : shapes.domainY[i].placesFirst) ty.add(y);
        for (const Shape& s : shapes.domainY[i].shapes)
            for (const auto& [x, y] : s.scaled ? s.points : kNoPoints)
                if (s.kind != Shape::RefX && s.kind != Shape::Fringe && s.kind != Shape::XBand) ty.add(y);
        for (const MarkerLayer& layer : shapes.domainY[i].markerLayers) addToScales(layer, unusedX, ty);
        for (const LineLayer& layer : shapes.domainY[i].lineLayers) addToScales(layer, unusedX, ty);
    }
    // A waterfall's total runs along its categories in the order the axis shows them: its bars
    // are laid out again in that order, then take their place on the response axis.
    for (std::size_t i = 0; i < shapes.own.size(); ++i) {
        if (!shapes.own[i].chain) continue;
        const bool onX2 = axes.onX2[i];
        const Scale placed = probe(onX2 ? out.sx2 : out.sx, onX2 ? axes.ax2 : axes.ax);
        const auto relay = [&](PlotShapes& p) {
            if (!p.chain) return;
            const WaterfallChain& chain = *p.chain;
            if (chain.first + chain.count > p.shapes.size()) return;
            std::vector<std::size_t> order(chain.steps.size());
            for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
            const auto at = [&](std::size_t k) { return placed.map(chain.steps[k].at).value_or(HUGE_VAL); };
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return std::fabs(at(a) - placed.from()) < std::fabs(at(b) - placed.from());
            });
            std::vector<Shape> made = chain.shapes(order);
            if (made.size() != chain.count) return;
            std::move(made.begin(), made.end(), p.shapes.begin() + static_cast<std::ptrdiff_t>(chain.first));
        };
        relay(shapes.own[i]);
        if (!shapes.shownAreOwn && i < shapes.shown.size()) relay(shapes.shown[i]);
        if (split) continue;
        Scale& ty = axes.onY2[i] ? out.sy2 : out.sy;
        for (const Shape& s : shapes.own[i].shapes) addY(s, ty);
    }
    smooth(shapes.own, nullptr, &out, true, !split);
    if (split) smooth(shapes.domainY, nullptr, &out, false, true);
    if (!shapes.shownAreOwn) smooth(shapes.shown, &rows, nullptr, false, false);
    if (shapes.shareDomain) {
        // The shapes move to the page: this cell's own list is left empty.
        auto shared = std::make_unique<SharedDomain>();
        shared->layout = &layout;
        shared->statements = statements;
        shared->domain = std::move(shapes.own);
        shared->sx = out.sx;
        shared->sy = out.sy;
        shared->sx2 = out.sx2;
        shared->sy2 = out.sy2;
        page->shareDomain(std::move(shared));
    }
    return out;
}

// Room at the ends of numeric axes so that what is drawn at the ends of the data stays inside
// the plot area: half the largest marker (bubbles: the largest bubble), and above the data, a
// line for data labels. Labels beside the ends of curves: room inside the wall after the data
// (anchor Start) or before it (End), and beside the wall for labels outside it.
OverlayDrawer::DataRoom OverlayDrawer::dataRoom(const std::vector<PlotShapes>& shown) const {
    DataRoom out;
    for (const PlotShapes& p : shown) {
        for (const MarkerLayer& l : p.markerLayers) {
            for (const StyleElement& st : l.styles) out.marker = std::max(out.marker, st.markerSize / 2 + 2);
            if (l.sizeColumn >= 0) out.marker = std::max(out.marker, bubbleDiameter(1, 1) / 2 + 2);
            if (l.labelColumn >= 0) out.label = 12;
        }
        for (const Shape& sh : p.shapes) {
            if (sh.kind == Shape::Marker)
                out.marker = std::max(out.marker, (sh.markerSize > 0 ? sh.markerSize : sh.style.markerSize) / 2 + 2);
            if (sh.kind == Shape::Text) out.label = 12;
        }
    }
    out.marker = std::min(out.marker, 40.0);
    for (const PlotShapes& p : shown)
        for (const Shape& sh : p.shapes) {
            if ((sh.kind != Shape::Label && sh.kind != Shape::Slope) || sh.text.empty()) continue;
            TextStyle look;
            look.size = 8;
            if (sh.look) look = *sh.look;
            const double w = textWidth(displayText(sh.text), look) + 4;
            if (!sh.outside && (sh.kind == Shape::Slope || sh.anchor == Anchor::Middle)) continue;
            double& room = sh.outside ? out.outside : sh.anchor == Anchor::Start ? out.after : out.before;
            room = std::max(room, w);
        }
    return out;
}

// The room around the plot area for tick texts and axis labels (`plot`: the box below the
// header; `outside`: the labels beside the wall).
OverlayDrawer::AxesRoom OverlayDrawer::axesRoom(const OverlayAxes& axes, const OverlayScales& scales,
                                            const InnerMargins& margins, const Box& plot, const Box& box,
                                            double outside) const {
    const AxisSetup &ax = axes.ax, &ay = axes.ay, &ay2 = axes.ay2, &ax2 = axes.ax2;
    AxesRoom out;
    // The sizes of each axis's tick values and label, and whether it shows them.
    const double xValue = ax.showValues ? valueSizeOf(ax, kTickSize) : 0, yValue = valueSizeOf(ay, kTickSize);
    const double xLabelSize = labelSizeOf(ax, kLabelSize), yLabelSize = labelSizeOf(ay, kLabelSize);
    Scale probeY = scales.sy;
    probeY.fit(ay.type, 0, 100, ay.viewMin, ay.viewMax, ay.base, categoryRule(ay), axes.zeroY);
    double yTickWidth = 0;
    if (ay.showValues)
        for (const Tick& t : probeY.ticks()) yTickWidth = std::max(yTickWidth, textWidth(t.text, yValue));
    // Axis labels longer than their axis take a line more for each line they wrap onto (the
    // lengths as near as known before the plot area is settled).
    const auto moreLines = [&](const std::string& text, double size, double length) {
        const std::size_t n = axisLabelLines(text, size, length).size();
        return n > 1 ? static_cast<double>(n - 1) * size * kLabelLineStep : 0.0;
    };
    const double xLabelRoom = axes.xLabel.empty() || !ax.showLabel ? 0 : xLabelSize + 6;
    const double yLabelRoom =
        axes.yLabel.empty() || !ay.showLabel
            ? 0
            : yLabelSize + 6 + moreLines(axes.yLabel, yLabelSize, plot.h - 6 - (ax.hidden ? 6 : xValue + 10 + xLabelRoom));
    out.left = ay.hidden ? 6 : yTickWidth + 10 + yLabelRoom;
    out.right = 10;
    // Room for the row labels of axis tables in inner margins (beside the axis label).
    if (margins.rowLabelsLeft > 0) out.left = std::max(out.left, margins.rowLabelsLeft + 10 + (ay.hidden ? 0 : yLabelRoom));
    if (margins.rowLabelsRight > 0) out.right = std::max(out.right, margins.rowLabelsRight + 10);
    if (axes.showY2()) {
        const Scale& beside = axes.mirrorY ? scales.sy : scales.sy2;
        Scale probe = beside;
        probe.fit(ay2.type, 0, 100, ay2.viewMin, ay2.viewMax, ay2.base, categoryRule(ay2),
                  axes.mirrorY ? axes.zeroY : axes.zeroY2);
        double widest = 0;
        if (ay2.showValues)
            for (const Tick& t : probe.ticks()) widest = std::max(widest, textWidth(t.text, valueSizeOf(ay2, kTickSize)));
        const double y2Label = labelSizeOf(ay2, kLabelSize);
        out.right = widest + 10 + (axes.y2Label.empty() || !ay2.showLabel ? 0 : y2Label + 6) +
                    moreLines(axes.y2Label, y2Label, plot.h - 6 - (ax.hidden ? 6 : xValue + 10 + xLabelRoom));
    }
    out.right += std::min(outside, box.w / 4);
    if (axes.showX2()) {
        const double x2Label = labelSizeOf(ax2, kLabelSize);
        // Values turned by tickValueRotation= reach further up, as far as a quarter of the box.
        double turned = 0;
        if (ax2.showValues && ax2.valueRotation) {
            const Scale& along = axes.mirrorX ? scales.sx : scales.sx2;
            Scale probe = along;
            probe.fit(ax2.type, 0, box.w - out.left - 10, ax2.viewMin, ax2.viewMax, ax2.base, categoryRule(ax2));
            for (const Tick& t : probe.ticks()) turned = std::max(turned, textWidth(displayText(t.text), valueSizeOf(ax2, kTickSize)));
            turned = std::min(turned * std::fabs(std::sin(*ax2.valueRotation * M_PI / 180)), box.h / 4);
        }
        out.top = (ax2.showValues ? valueSizeOf(ax2, kTickSize) : 0) + 10 + turned +
                  (axes.x2Label.empty() || !ax2.showLabel ? 0 : x2Label + 6) +
                  moreLines(axes.x2Label, x2Label, box.w - out.left - out.right);
    }
    // Category texts too wide for their place are turned (and texts turned as asked); they
    // then need more room below. Staggered texts take a second line.
    double xTurned = 0;
    if (ax.showValues && (ax.type == AxisType::Discrete || ax.valueRotation || !ax.fitPolicy.empty() ||
                          valueUnit(scales.sx.format()) != ValueUnit::None)) {
        // The data's width along the axis: columns of axis tables at the sides take theirs.
        const double plotWidth = box.w - out.left - 10;
        const double dataWidth = plotWidth - InnerMargins::sideRoom(margins.leftStrip, margins.leftNeed, plotWidth) -
                                 InnerMargins::sideRoom(margins.rightStrip, margins.rightNeed, plotWidth);
        Scale probeX = scales.sx;
        probeX.fit(ax.type, 0, std::max(dataWidth, 1.0), ax.viewMin, ax.viewMax, ax.base, categoryRule(ax));
        double widest = 0, spacing = box.w;
        for (const Tick& t : probeX.ticks()) widest = std::max(widest, textWidth(displayText(t.text), xValue));
        for (std::size_t i = 1; i < probeX.ticks().size(); ++i)
            spacing = std::min(spacing, std::fabs(probeX.ticks()[i].position - probeX.ticks()[i - 1].position));
        const double band = ax.type == AxisType::Discrete ? probeX.bandWidth() : spacing;
        if (ax.valueRotation)
            xTurned = std::min(widest * std::fabs(std::sin(*ax.valueRotation * M_PI / 180)), box.h / 4);
        else if (const TickSplit split = tickSplit(ax, probeX, widest, band, [&](const std::string& l) { return textWidth(l, xValue); });
                 split.split) {
            // Values split onto lines: a line more for each.
            xTurned = std::min(static_cast<double>(split.lines - 1) * xValue * kTickLineStep, box.h / 4);
        } else if (widest > band - 2 && (ax.fitPolicy == "STAGGER" || ax.fitPolicy == "STAGGERTHIN"))
            xTurned = xValue + 2;
        else if (widest > band - 2 && ax.fitPolicy != "NONE" && ax.fitPolicy != "THIN" &&
                 (ax.type == AxisType::Discrete || ax.fitPolicy.find("ROTATE") != std::string::npos))
            xTurned = std::min(widest * 0.71, box.h / 4);
    }
    out.bottom = ax.hidden ? 6 : xValue + 10 + xTurned + xLabelRoom + moreLines(axes.xLabel, xLabelSize, box.w - out.left - out.right);
    return out;
}

// The plot area inside `plot` (the box below the header) with the axes' room taken off: the
// cells of a lattice column take the room they share, a column of table values the heights of
// the plot beside it, a row of table values its whole row, a panel cell its place on the page.
Box OverlayDrawer::overlayPlotArea(Box plot, const AxesRoom& around, const Box& box, bool table,
                                 const OverlayShare* share, const PanelAxes& cell) const {
    if (share && share->vertical) {
        plot.x += 4;
        plot.w -= 8;
    } else if (share) {
        plot.x += share->left;
        plot.w -= share->left + share->right;
    } else {
        plot.x += around.left;
        plot.w -= around.left + around.right;
    }
    plot.y += 6 + around.top;
    plot.h -= around.bottom + 6 + around.top;
    if (table && share->vertical) {  // a column of texts beside the plot's area
        plot.y = share->top;
        plot.h = share->height;
    } else if (table) {  // a line of texts filling its row
        plot.y = box.y;
        plot.h = box.h;
    }
    if (cell.active) plot = cell.plot;  // a panel cell's place on its page
    return plot;
}

// Fits the scales to the plot area. reverse=true turns an axis end for end. Offsets: the room
// given by offsetmin= and offsetmax= (parts of the axis length); without them, numeric axes
// keep what is drawn at the ends of the data clear of the wall's edge, except at a bar's zero
// base and at an end a view range fixes away from the data (data reaching a view range's end,
// such as a limit the range was made to hold, keep their room).
OverlayDrawer::DataSpan OverlayDrawer::fitOverlayScales(OverlayScales& scales, const OverlayAxes& axes,
                                                    const std::vector<PlotShapes>& domain,
                                                    const InnerMargins& margins, const DataRoom& room,
                                                    const Box& plot) {
    const AxisSetup &ax = axes.ax, &ay = axes.ay, &ax2 = axes.ax2, &ay2 = axes.ay2;
    Scale &sx = scales.sx, &sy = scales.sy;
    auto pad = [&](const AxisSetup& a, const Scale& collected, bool zero, bool end, double length, double extra) {
        if (const std::optional<double>& given = end ? a.offsetMax : a.offsetMin) return *given * length;
        const std::optional<double>& view = end ? a.viewMax : a.viewMin;
        bool fixed = view.has_value() && !(end ? a.offsetMaxAuto : a.offsetMinAuto);
        if (fixed && a.type == AxisType::Linear)
            if (const auto range = collected.numberRange())
                fixed = end ? range->second < *view : range->first > *view;
        if (a.type == AxisType::Discrete || fixed) return 0.0;
        if (zero) {
            Scale probe = collected;
            probe.fit(a.type, 0, 100, a.viewMin, a.viewMax, a.base, {}, true);
            if ((end ? probe.viewHigh() : probe.viewLow()) == 0) return 0.0;
        }
        return std::min(room.marker + extra, length / 4);
    };
    const bool zeroX = axes.zeroX, zeroY = axes.zeroY;
    const double padL = pad(ax, sx, zeroX, false, plot.w, room.before), padR = pad(ax, sx, zeroX, true, plot.w, room.after);
    const double padB = pad(ay, sy, zeroY, false, plot.h, 0), padT = pad(ay, sy, zeroY, true, plot.h, room.label);
    const double dataLeft = plot.x + InnerMargins::sideRoom(margins.leftStrip, margins.leftNeed, plot.w),
                 dataRight = plot.x + plot.w - InnerMargins::sideRoom(margins.rightStrip, margins.rightNeed, plot.w);
    const double xFrom = ax.reverse ? dataRight - padL : dataLeft + padL, xTo = ax.reverse ? dataLeft + padR : dataRight - padR;
    const double dataTop = plot.y + std::min(margins.topStrip + margins.headTop, plot.h / 3),
                 dataBottom = plot.y + plot.h - std::min(margins.bottomStrip + margins.headBottom, plot.h / 3);
    const double yFrom = ay.reverse ? dataTop + padB : dataBottom - padB, yTo = ay.reverse ? dataBottom - padT : dataTop + padT;
    sx.fit(ax.type, xFrom, xTo, ax.viewMin, ax.viewMax, ax.base, categoryRule(ax), zeroX);
    sy.fit(ay.type, yFrom, yTo, ay.viewMin, ay.viewMax, ay.base, categoryRule(ay), zeroY);
    // The pixel ends the scales are fitted to (moved below for texts beyond the data).
    ScaleEnds ends{xFrom, xTo, yFrom, yTo};
    if (!ay.reverse) {
        // A data label beyond a bar ending at the wall's edge: the scale leaves it a line of room.
        double needTop = 0, needBottom = 0;
        for (const PlotShapes& p : domain)
            for (const Shape& sh : p.shapes) {
                const bool beyond = (sh.kind == Shape::Text && sh.role == ShapeRole::DataLabel) || sh.kind == Shape::Label;
                if (!beyond || sh.markerSize == 0) continue;
                const auto y = sy.map(sh.points[0].second);
                if (!y) continue;
                if (sh.markerSize < 0) needTop = std::max(needTop, yTo + 14 - *y);
                else needBottom = std::max(needBottom, *y - (yFrom - 14));
            }
        if (needTop > 0 || needBottom > 0) {
            ends.yLow = yFrom - std::min(needBottom, plot.h / 4);
            ends.yHigh = yTo + std::min(needTop, plot.h / 4);
            sy.fit(ay.type, ends.yLow, ends.yHigh, ay.viewMin, ay.viewMax, ay.base, categoryRule(ay), zeroY);
        }
    }
    // A column of axis table values at the side with a heading: the data keep clear of the
    // heading's line, at the top or the bottom as labelPosition= puts it (the same room in
    // every cell of a panel).
    bool headedTop = false, headedBottom = false;
    for (const InnerMargin& m : margins.margins)
        for (const auto& [statement, shapes] : m.plots)
            if (m.side && statement->keyword == Keyword::AxisTable && !strips_.tableRowLabel(*statement).empty())
                (axisTableLook(ctx_, *statement).labelAtMax != ay.reverse ? headedTop : headedBottom) = true;
    if ((headedTop || headedBottom) && ay.type != AxisType::Discrete) {
        if (headedTop) (ay.reverse ? ends.yLow : ends.yHigh) += 12;
        if (headedBottom) (ay.reverse ? ends.yHigh : ends.yLow) -= 12;
        sy.fit(ay.type, ends.yLow, ends.yHigh, ay.viewMin, ay.viewMax, ay.base, categoryRule(ay), zeroY);
    }
    keepTextsInside(scales, axes, domain, margins, plot, ends);
    // The secondary axes span the same sides with offsets of their own.
    if (axes.useX2) {
        const double l = pad(ax2, scales.sx2, axes.zeroX2, false, plot.w, 0), r = pad(ax2, scales.sx2, axes.zeroX2, true, plot.w, 0);
        const double from = plot.x + (ax2.reverse ? plot.w - l : l), to = ax2.reverse ? plot.x + r : plot.x + plot.w - r;
        scales.sx2.fit(ax2.type, from, to, ax2.viewMin, ax2.viewMax, ax2.base, categoryRule(ax2), axes.zeroX2);
    }
    if (axes.useY2) {
        const double b = pad(ay2, scales.sy2, axes.zeroY2, false, plot.h, 0),
                     t = pad(ay2, scales.sy2, axes.zeroY2, true, plot.h, room.label);
        const double from = ay2.reverse ? dataTop + b : dataBottom - b, to = ay2.reverse ? dataBottom - t : dataTop + t;
        scales.sy2.fit(ay2.type, from, to, ay2.viewMin, ay2.viewMax, ay2.base, categoryRule(ay2), axes.zeroY2);
    }
    return {dataTop, dataBottom, dataLeft, dataRight};
}

// Texts standing beyond the data (bar labels, stack totals, box statistics, the texts of a text
// plot) are drawn whole inside the wall: where one reaches past an edge of the wall (measured as
// drawn, turned texts by their turned extent), the primary scale across that edge leaves it the
// room (a few rounds, as each new scale moves the texts again). `ends`: the pixel ends the
// scales are fitted to.
void OverlayDrawer::keepTextsInside(OverlayScales& scales, const OverlayAxes& axes, const std::vector<PlotShapes>& domain,
                                  const InnerMargins& margins, const Box& plot, ScaleEnds& ends) {
    const AxisSetup &ax = axes.ax, &ay = axes.ay;
    Scale &sx = scales.sx, &sy = scales.sy;
    for (int round = 0; round < 4; ++round) {
        double needL = 0, needR = 0, needT = 0, needB = 0;
        for (std::size_t i = 0; i < domain.size(); ++i) {
            if (axes.onX2[i] || axes.onY2[i]) continue;
            for (const Shape& sh : domain[i].shapes) {
                if (sh.kind != Shape::Text || sh.text.empty() ||
                    (sh.role != ShapeRole::DataLabel && sh.role != ShapeRole::BoxStatistic && sh.role != ShapeRole::Text))
                    continue;
                const auto x = sx.map(sh.points[0].first), y = sy.map(sh.points[0].second);
                if (!x || !y) continue;
                TextStyle st;
                const std::optional<Shape> turned = labelTurnedWithAxis(sh, sx, sy);
                const Point at = shapeTextAt(turned ? *turned : sh, {*x, *y}, st);
                const TextBox b = textBox(at.x, at.y, displayText(sh.text), st);
                needL = std::max(needL, plot.x + 2 - b.x);
                needR = std::max(needR, b.x + b.w - (plot.x + plot.w - 2));
                needT = std::max(needT, plot.y + 2 - b.y);
                needB = std::max(needB, b.y + b.h - (plot.y + plot.h - 2));
            }
        }
        // The values of axis tables in strips along the top or bottom, centred at their x.
        for (const InnerMargin& m : margins.margins)
            for (const auto& [statement, shapes] : m.plots)
                for (const Shape& sh : shapes.shapes) {
                    if (m.side || sh.kind != Shape::Text || sh.text.empty()) continue;
                    const auto x = sx.map(sh.points[0].first);
                    if (!x) continue;
                    const TextStyle st = axisTableValueStyle(sh);
                    const double half = draw::textWidth(displayText(sh.text), st.size, st.bold) / 2;
                    needL = std::max(needL, plot.x + 1 - (*x - half));
                    needR = std::max(needR, *x + half - (plot.x + plot.w - 1));
                }
        const bool moveX = ax.type != AxisType::Discrete && (needL > 0.5 || needR > 0.5);
        const bool moveY = ay.type != AxisType::Discrete && (needT > 0.5 || needB > 0.5);
        if (!moveX && !moveY) break;
        // The ends as drawn from the left (top) on, each moved in by what it lacks (at most a
        // third of the length in all); `lowFirst`: the scale's low end is drawn first.
        const auto moveIn = [&](Scale& scale, const AxisSetup& a, bool zero, double& low, double& high, bool lowFirst,
                                double start, double length, double needStart, double needEnd) {
            const double first = std::min(std::min(low, high) + needStart, start + length / 3);
            const double last = std::max(std::max(low, high) - needEnd, start + length * 2 / 3);
            (lowFirst ? low : high) = first;
            (lowFirst ? high : low) = last;
            scale.fit(a.type, low, high, a.viewMin, a.viewMax, a.base, categoryRule(a), zero);
        };
        if (moveX) moveIn(sx, ax, axes.zeroX, ends.xLow, ends.xHigh, !ax.reverse, plot.x, plot.w, needL, needR);
        if (moveY) moveIn(sy, ay, axes.zeroY, ends.yLow, ends.yHigh, ay.reverse, plot.y, plot.h, needT, needB);
    }
}

// The plots' shapes and layers on their scales, on this overlay's rows. `column`: a column of
// table values in a cell of its own, standing where valueHAlign= puts it.
void OverlayDrawer::drawOverlayPlots(const std::vector<const Statement*>& plots, const std::vector<PlotShapes>& shown,
                                   const OverlayAxes& axes, const OverlayScales& scales, const Box& plot, bool column,
                                   const Mask& maskPtr) {
    for (std::size_t i = 0; i < plots.size(); ++i) {
        fig_.part = "plot " + upperText(plots[i]->info().name);
        const Scale& px = axes.onX2[i] ? scales.sx2 : scales.sx;
        const Scale& py = axes.onY2[i] ? scales.sy2 : scales.sy;
        const bool tableColumn = column && plots[i]->keyword == Keyword::AxisTable;
        const AxisTableLook look = tableColumn ? axisTableLook(ctx_, *plots[i]) : AxisTableLook{};
        const Anchor align = tableColumn ? look.valueAlign : Anchor::Middle;
        // valueJustify=: the values lined up among themselves in a block as wide as the widest,
        // the block placed in the cell as valueHAlign= says.
        const std::optional<Anchor> justify = tableColumn ? look.valueJustify : std::nullopt;
        double widest = 0;
        if (justify)
            for (const Shape& s : shown[i].shapes)
                if (s.kind == Shape::Text) widest = std::max(widest, textWidth(displayText(s.text), axisTableValueStyle(s)));
        const double blockLeft = align == Anchor::Start ? plot.x + 4
                                 : align == Anchor::End ? plot.x + plot.w - 4 - widest
                                                        : plot.x + (plot.w - widest) / 2;
        bool offLog = false, atStart = false, marksOff = false;
        const std::size_t plotFrom = fig_.ops.size();
        const std::size_t labelsBefore = fig_.labelsLeftOut.size();
        FigureAudit::Plot* audited = fig_.audit.wanted ? &auditPlot(*plots[i], shown[i], axes.onX2[i], axes.onY2[i], maskPtr) : nullptr;
        const std::size_t every = shown[i].shapes.size() / FigureAudit::kMarksKept + 1;
        // A plot's texts (data labels, statistics, values) over all of its other shapes: a label
        // beyond a short bar is never hidden by the taller bar of the next group or bin.
        for (const bool texts : {false, true})
            for (const Shape& s : shown[i].shapes) {
                if ((s.kind == Shape::Text) != texts) continue;
                const std::size_t shapeFrom = fig_.ops.size();
                if ((align == Anchor::Middle && !justify) || s.kind != Shape::Text) {
                    drawShape(ctx_, fig_, s, px, py, plot);
                    offLog = offLog || offLogAxis(s, px, py);
                    atStart = atStart || atLogStart(s, px, py);
                    marksOff = marksOff || leftOffLogAxis(s, px, py);
                    if (audited && static_cast<std::size_t>(&s - shown[i].shapes.data()) % every == 0)
                        auditMark(fig_.audit, *audited, s, {shapeFrom, fig_.ops.size()});
                } else if (const auto y = py.map(s.points[0].second)) {
                    TextStyle st = axisTableValueStyle(s);
                    st.anchor = justify.value_or(align);
                    const double x = justify ? (*justify == Anchor::Start ? blockLeft
                                                : *justify == Anchor::End ? blockLeft + widest
                                                                          : blockLeft + widest / 2)
                                             : align == Anchor::Start ? plot.x + 4 : plot.x + plot.w - 4;
                    fig_.text(x, *y, displayText(s.text), st);
                }
            }
        const auto named = [&](const Figure::StatementLeftOut& b) { return b.at == plots[i]->offset; };
        if (offLog && std::none_of(fig_.barsOffLogAxis.begin(), fig_.barsOffLogAxis.end(), named))
            fig_.barsOffLogAxis.push_back({std::string(plots[i]->info().name), "", plots[i]->offset});
        if (atStart && std::none_of(fig_.valuesAtLogStart.begin(), fig_.valuesAtLogStart.end(), named))
            fig_.valuesAtLogStart.push_back({std::string(plots[i]->info().name), "", plots[i]->offset});
        // A layer placed on this cell's rows and scales.
        auto placed = [&](auto layer) {
            layer.mask = maskPtr;
            layer.sx = px;
            layer.sy = py;
            return layer;
        };
        for (const LineLayer& layer : shown[i].lineLayers) {
            fig_.lines(placed(layer));
            drawLayerHeads(fig_, fig_.lineLayers.back());
            marksOff = marksOff || layerOffLogAxis(layer, maskPtr, px, py);
        }
        for (const MarkerLayer& layer : shown[i].markerLayers) {
            addMarkers(fig_, placed(layer));
            marksOff = marksOff || layerOffLogAxis(layer, maskPtr, px, py);
        }
        if (marksOff && std::none_of(fig_.marksOffLogAxis.begin(), fig_.marksOffLogAxis.end(), named))
            fig_.marksOffLogAxis.push_back({std::string(plots[i]->info().name), "", plots[i]->offset});
        // The plot's labels left out are named by its statement.
        for (std::size_t k = labelsBefore; k < fig_.labelsLeftOut.size(); ++k) {
            fig_.labelsLeftOut[k].statement = plots[i]->info().name;
            fig_.labelsLeftOut[k].at = plots[i]->offset;
        }
        if (audited) fig_.audit.plots.back().ops.to = fig_.ops.size();
        if (parts_.drewPlot) parts_.drewPlot(*plots[i], shown[i].legend, plotFrom, fig_.ops.size());
    }
}

// The column a role option names, looked up without counting the option as read by the
// drawing (the log names options the drawing never read); -1 when none.
int OverlayDrawer::peekColumn(const Statement& s, const char* role) const {
    const tmpl::Item* it = tmpl::peekOption(s.items, role);
    if (!it || it->value.kind == tmpl::ValueKind::Eval) return -1;
    return ctx_.columnNamed(ctx_.word(&it->value));
}

FigureAudit::Plot& OverlayDrawer::auditPlot(const Statement& s, const PlotShapes& shapes, bool onX2, bool onY2,
                                            const Mask& maskPtr) {
    FigureAudit& audit = fig_.audit;
    FigureAudit::Plot p;
    p.statement = upperText(s.info().name);
    p.offset = s.offset;
    p.area = audit.areas.empty() ? 0 : audit.areas.size() - 1;
    p.xAxis = auditAxes_[onX2 ? 2 : 0];
    p.yAxis = auditAxes_[onY2 ? 3 : 1];
    p.ops = {fig_.ops.size(), fig_.ops.size()};
    p.shapes = shapes.shapes.size();
    p.rowsOverlaid = shapes.rowsOverlaid;
    for (const LegendEntry& e : shapes.legend) p.legend.push_back({static_cast<int>(e.kind), e.label, e.style, e.marker, e.byMap});
    // A fit is computed from the data of its X= and Y= columns: their range over the rows drawn.
    // A density is computed from its variable (X=, or its first value): its range along X.
    const bool density = s.keyword == Keyword::DensityPlot;
    if (density || s.keyword == Keyword::RegressionPlot || s.keyword == Keyword::LoessPlot || s.keyword == Keyword::PBSplinePlot) {
        p.curve = true;
        const RowSet& rows = RowSet::orAll(maskPtr.get());
        const auto range = [&](int col) -> std::optional<std::pair<double, double>> {
            if (col < 0 || !ctx_.numericColumn(col)) return std::nullopt;
            const NumberColumn values(ctx_.table(), col);
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            for (const int64_t r : rows.within(0, ctx_.rowsOf(col))) {
                const double v = values(r);
                if (!std::isfinite(v)) continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            if (lo > hi) return std::nullopt;
            return std::make_pair(lo, hi);
        };
        int xc = peekColumn(s, "x");
        if (const Value* v = s.positional(0); density && xc < 0 && v && v->kind == tmpl::ValueKind::Identifier)
            xc = ctx_.columnNamed(ctx_.word(v));
        p.dataX = range(xc);
        if (!density) p.dataY = range(peekColumn(s, "y"));
        const int yc = peekColumn(s, "y");
        if (!density && xc >= 0 && yc >= 0 && ctx_.numericColumn(xc) && ctx_.numericColumn(yc)) {
            // The distinct X values (counted up to the bound) and the points a group's fit stands on.
            const tmpl::Item* given = tmpl::peekOption(s.items, "degree");
            const std::optional<double> degree = given ? ctx_.number(given->value) : std::nullopt;
            const std::size_t bound = static_cast<std::size_t>(std::clamp(degree.value_or(1), 2.0, 10.0)) + 2;
            const int gc = peekColumn(s, "group");
            const NumberColumn xs(ctx_.table(), xc), ys(ctx_.table(), yc);
            struct Group {
                std::set<double> distinct;
                int64_t points = 0;
            };
            std::map<std::string, Group> groups;
            for (const int64_t r : rows.within(0, std::min(ctx_.rowsOf(xc), ctx_.rowsOf(yc)))) {
                if (!std::isfinite(xs(r)) || !std::isfinite(ys(r))) continue;
                Group& g = groups[gc >= 0 ? ctx_.cellText(gc, r) : std::string()];
                ++g.points;
                if (g.distinct.size() <= bound) g.distinct.insert(xs(r));
            }
            // A loess fits each point from its window of the nearest ceil(smooth n) points: a
            // window that few is a local polynomial through them, swinging as a whole fit would.
            const tmpl::Item* smoothGiven = tmpl::peekOption(s.items, "smooth");
            const std::optional<double> smooth = smoothGiven ? ctx_.number(smoothGiven->value) : std::nullopt;
            const bool loess = s.keyword == Keyword::LoessPlot;
            p.fewPoints = std::any_of(groups.begin(), groups.end(), [&](const auto& g) {
                const double window = std::ceil(std::min(smooth.value_or(0.5), 1.0) * static_cast<double>(g.second.points));
                return g.second.distinct.size() <= bound || (loess && window <= static_cast<double>(bound));
            });
        }
    }
    // Group values of a role reading a discrete attribute map: the colour the map's entry for
    // each value gives (an entry spelt as the value with its special characters escaped, as an
    // escape group or a character entity, or with blanks around it, is taken as meant for it),
    // and the colour drawn.
    const tmpl::Item* role = tmpl::peekOption(s.items, "group");
    if (!role) role = tmpl::peekOption(s.items, "colorgroup");
    if (const std::vector<DrawContext::AttrLook>* entries = role ? ctx_.attrLooks(&role->value) : nullptr) {
        const auto plain = [](std::string t) {
            t = displayText(t);
            static const std::pair<const char*, const char*> kEscapes[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}};
            for (const auto& [from, to] : kEscapes)
                for (std::size_t at = t.find(from); at != std::string::npos; at = t.find(from, at + 1)) t.replace(at, std::string(from).size(), to);
            const std::size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
            return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        };
        const auto lookFor = [&](const std::string& key) -> const DrawContext::AttrLook* {
            for (const DrawContext::AttrLook& e : *entries)
                if (std::find(e.values.begin(), e.values.end(), key) != e.values.end()) return &e;
            const std::string want = plain(key);
            for (const DrawContext::AttrLook& e : *entries)
                for (const std::string& v : e.values)
                    if (!want.empty() && plain(v) == want) return &e;
            return nullptr;
        };
        // The colour an attribute list sets (none: it sets none).
        const auto colourSet = [this](const Value* attrs) -> std::optional<uint32_t> {
            if (!attrs) return std::nullopt;
            const tmpl::Item* colour = tmpl::peekOption(attrs->items, "color");
            return colour ? colourOf(ctx_, colour->value) : std::nullopt;
        };
        const auto add = [&](const std::vector<std::string>& keys, const std::vector<StyleElement>& styles, bool line) {
            for (std::size_t g = 0; g < keys.size() && g < styles.size(); ++g) {
                const DrawContext::AttrLook* look = lookFor(keys[g]);
                if (!look) continue;
                std::optional<uint32_t> want = colourSet(line ? look->line : look->marker);
                if (!want && !line) want = colourSet(look->line);
                if (!want) continue;
                audit.plots.back().mapped.push_back({keys[g], true, *want, styles[g].color, line ? "line" : "marker"});
            }
        };
        audit.plots.push_back(std::move(p));
        for (const MarkerLayer& l : shapes.markerLayers)
            if (l.groupColumn >= 0) add(l.groupKeys, l.styles, false);
        for (const LineLayer& l : shapes.lineLayers)
            if (l.groupColumn >= 0 && !l.needleBase) add(l.groupKeys, l.styles, true);
        return audit.plots.back();
    }
    audit.plots.push_back(std::move(p));
    return audit.plots.back();
}

void OverlayDrawer::auditMark(FigureAudit& audit, FigureAudit::Plot& plot, const Shape& s, FigureAudit::Span ops) {
    if (audit.marksKept >= FigureAudit::kFigureMarksKept) return;
    ++audit.marksKept;
    FigureAudit::Mark m;
    m.kind = static_cast<int>(s.kind);
    m.role = s.role;
    // A line or an area passes through each of its points' categories: all are kept.
    std::size_t keep = std::min<std::size_t>(2, s.points.size());
    if (s.kind == Shape::Line || s.kind == Shape::Area) {
        keep = std::max(keep, std::min(s.points.size(), FigureAudit::kFigurePointsKept - std::min(audit.pointsKept, FigureAudit::kFigurePointsKept)));
        m.pointsCut = keep < s.points.size();
        audit.pointsKept += keep;
    }
    for (std::size_t k = 0; k < keep; ++k) m.points.push_back(s.points[k]);
    m.colour = s.style.color;
    m.fill = s.style.fill;
    m.standsOnBase = s.standsOnBase;
    m.scaled = s.scaled;
    m.ops = ops;
    plot.marks.push_back(std::move(m));
}

// The wall: its fill under the plots, its outline over them (walldisplay= none, (fill),
// (outline), or both by default).
void OverlayDrawer::drawWall(const Statement& layout, const Box& plot, bool fillPass) {
    fig_.part = "wall";
    bool fill = true, outline = true;
    if (const Value* v = ctx_.option(layout, "walldisplay")) {
        const std::string text = upperText(tmpl::toText(*v));
        if (text.find("NONE") != std::string::npos) fill = outline = false;
        else if (text.find("STANDARD") == std::string::npos) {
            fill = text.find("FILL") != std::string::npos;
            outline = text.find("OUTLINE") != std::string::npos;
        }
    }
    const StyleElement walls = *styleElement(ctx_, "GraphWalls");
    Paint p;
    if (fillPass) {
        if (!fill) return;
        p.fill = true;
        p.fillColour = walls.fill;
        if (const Value* c = ctx_.option(layout, "wallcolor"))
            if (auto rgb = colourOf(ctx_, *c)) p.fillColour = *rgb;
    } else {
        if (!outline) return;
        p.stroke = true;
        p.strokeColour = walls.color;
    }
    fig_.rect(plot.x, plot.y, plot.w, plot.h, p);
}

}  // namespace minihost::output::draw::drawer
