#include "minihost/output/draw/layers/line_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/layers/group_lookup.h"
#include "minihost/output/draw/layers/spline.h"

namespace minihost::output::draw {

namespace {

// A curve's point count bound (besides the rows' own points): a long series is not multiplied.
constexpr std::size_t kCurvePoints = std::size_t(1) << 20;
// The length of a curve's parts where each axis's span counts as one (about two pixels of a
// plot area).
constexpr double kCurvePart = 1.0 / 256;

// The categories of a fitted discrete scale in their order, and where a row's value stands
// among them.
class CategoryPlaces {
public:
    explicit CategoryPlaces(const Scale& s) {
        if (s.type() != AxisType::Discrete) return;
        names_ = s.categories();
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (const std::optional<double> at = s.map(AxisValue::cat(names_[i]))) at_.emplace_back(*at, i);
        std::sort(at_.begin(), at_.end());
        scale_ = &s;
    }
    // The index of the category a value stands in; nullopt for a value not among them.
    std::optional<double> operator()(const AxisValue& v) const {
        if (!scale_ || at_.empty()) return std::nullopt;
        const std::optional<double> p = scale_->map(v);
        if (!p) return std::nullopt;
        auto it = std::lower_bound(at_.begin(), at_.end(), std::pair<double, std::size_t>(*p, 0));
        if (it == at_.end() || (it != at_.begin() && *p - std::prev(it)->first < it->first - *p)) --it;
        return static_cast<double>(it->second);
    }
    const std::vector<std::string>& names() const { return names_; }

private:
    const Scale* scale_ = nullptr;
    std::vector<std::string> names_;
    std::vector<std::pair<double, std::size_t>> at_;
};

// Where a curve's coordinate stands along an axis: a number through the scale, a place among
// the categories between its two neighbours' places.
std::optional<double> curvePlace(const Scale& s, const std::vector<std::string>& categories, double v) {
    if (s.type() != AxisType::Discrete) return s.mapNumber(v);
    if (categories.empty() || !std::isfinite(v)) return std::nullopt;
    const double at = std::clamp(v, 0.0, static_cast<double>(categories.size() - 1));
    const auto low = static_cast<std::size_t>(std::floor(at));
    const std::size_t high = std::min(low + 1, categories.size() - 1);
    const std::optional<double> a = s.map(AxisValue::cat(categories[low])), b = s.map(AxisValue::cat(categories[high]));
    if (!a || !b) return std::nullopt;
    return *a + (*b - *a) * (at - static_cast<double>(low));
}

// Whether row r has no place on the layer's axes because its x or y is missing (a value a log
// axis cannot show is not missing).
bool missingPlace(const LineLayer& L, int64_t r) {
    const DrawContext& ctx = *L.ctx;
    return !ctx.axisPlace(L.xColumn, r) || !ctx.axisPlace(L.yColumn, r);
}

}  // namespace

std::shared_ptr<const LineCurves> lineCurves(const LineLayer& L, const RowSet& rows, AxisType tx, const Scale& sx,
                                             AxisType ty, const Scale& sy) {
    auto out = std::make_shared<LineCurves>();
    if (!L.ctx) return out;
    const DrawContext& ctx = *L.ctx;
    const CategoryPlaces catX(sx), catY(sy);
    if (tx == AxisType::Discrete) out->xCategories = catX.names();
    if (ty == AxisType::Discrete) out->yCategories = catY.names();
    const NumberColumn xs(ctx.table(), L.xColumn), ys(ctx.table(), L.yColumn);
    // A row's coordinate along an axis: its number (a log axis: its logarithm, positive
    // numbers only), or its category's place.
    const auto along = [&](AxisType t, const CategoryPlaces& cats, const NumberColumn& column, int col,
                           int64_t r) -> std::optional<double> {
        std::optional<AxisValue> v;
        if (t != AxisType::Discrete && column.numeric()) {
            if (isMissing(column(r))) return std::nullopt;
            v = AxisValue::num(column(r));
        } else {
            v = ctx.axisPlace(col, r);
        }
        if (!v) return std::nullopt;
        if (t == AxisType::Discrete) return cats(*v);
        if (v->category || !std::isfinite(v->number)) return std::nullopt;
        if (t == AxisType::Log) return v->number > 0 ? std::optional<double>(std::log(v->number)) : std::nullopt;
        return v->number;
    };
    GroupLookup groups(ctx, L.groupColumn, L.groupKeys);
    // Each group's points, in pieces where the line breaks at missing values.
    std::vector<std::vector<std::vector<Point>>> pieces(L.styles.size(), std::vector<std::vector<Point>>(1));
    for (const int64_t r : rows.within(0, ctx.table().rows())) {
        const std::optional<double> x = along(tx, catX, xs, L.xColumn, r);
        const std::optional<double> y = x ? along(ty, catY, ys, L.yColumn, r) : std::nullopt;
        const std::size_t g = groups.find(r);
        if (g >= pieces.size()) continue;
        if (x && y) {
            pieces[g].back().push_back({*x, *y});
        } else if (L.breaks && missingPlace(L, r) && !pieces[g].back().empty()) {
            pieces[g].emplace_back();
        }
    }
    out->groups.resize(pieces.size());
    for (std::size_t g = 0; g < pieces.size(); ++g) {
        std::vector<Point> pts;
        for (const std::vector<Point>& piece : pieces[g]) pts.insert(pts.end(), piece.begin(), piece.end());
        if (pts.empty()) continue;
        // Each axis's span of the group as one, so that neither axis's units weigh more.
        double lowX = pts[0].x, highX = lowX, lowY = pts[0].y, highY = lowY;
        for (const Point& p : pts) {
            lowX = std::min(lowX, p.x);
            highX = std::max(highX, p.x);
            lowY = std::min(lowY, p.y);
            highY = std::max(highY, p.y);
        }
        const double spanX = highX > lowX ? highX - lowX : 1, spanY = highY > lowY ? highY - lowY : 1;
        std::vector<Point> whole;
        for (std::vector<Point>& piece : pieces[g]) {
            if (piece.empty()) continue;
            if (!whole.empty()) whole.push_back({std::nan(""), std::nan("")});
            for (Point& p : piece) p = {(p.x - lowX) / spanX, (p.y - lowY) / spanY};
            std::vector<Point> curve = smoothThrough(piece, kCurvePart, kCurvePoints);
            for (Point& p : curve) {
                p = {lowX + p.x * spanX, lowY + p.y * spanY};
                if (tx == AxisType::Log) p.x = std::exp(p.x);
                if (ty == AxisType::Log) p.y = std::exp(p.y);
            }
            whole.insert(whole.end(), curve.begin(), curve.end());
        }
        out->groups[g] = std::move(whole);
    }
    return out;
}

void forEachLinePath(const LineLayer& L, const std::function<void(std::size_t, const std::vector<Point>&)>& fn) {
    if (L.spline && L.curves && !L.needleBase) {
        // The curve the axes took in, placed on the layer's scales.
        const LineCurves& c = *L.curves;
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            PolylineReducer reducer;
            for (const Point& p : c.groups[g]) {
                if (std::isnan(p.x)) {  // the curve breaks here
                    const std::vector<Point> piece = reducer.finish();
                    if (!piece.empty()) fn(g, piece);
                    continue;
                }
                const std::optional<double> x = curvePlace(L.sx, c.xCategories, p.x);
                const std::optional<double> y = curvePlace(L.sy, c.yCategories, p.y);
                if (x && y) reducer.push({*x, *y});
            }
            const std::vector<Point> pts = reducer.finish();
            if (!pts.empty()) fn(g, pts);
        }
        return;
    }
    const DrawContext& ctx = *L.ctx;
    const RowSet& taken = RowSet::orAll(L.mask.get());
    const NumberColumn xs(ctx.table(), L.xColumn), ys(ctx.table(), L.yColumn);
    const bool fastX = xs.numeric() && L.sx.type() != AxisType::Discrete;
    const bool fastY = ys.numeric() && L.sy.type() != AxisType::Discrete;
    GroupLookup groups(ctx, L.groupColumn, L.groupKeys);
    std::optional<double> base;
    if (L.needleBase) {
        // A base a log axis cannot show (0 and below): the needles drop to the axis's low end.
        base = L.sy.mapNumber(*L.needleBase);
        if (!base && L.sy.type() == AxisType::Log && *L.needleBase <= 0) base = L.sy.from();
        if (!base) return;
    }
    struct Span {
        double x, lo, hi;
    };
    std::vector<std::map<int64_t, Span>> spans(base ? L.styles.size() : 0);
    std::vector<PolylineReducer> reducers(L.styles.size());
    std::vector<std::optional<Point>> previous(L.styles.size());
    std::vector<std::vector<Point>> curves(L.spline && !base ? L.styles.size() : 0);
    // A missing value breaks its group's line: the line so far is drawn, the next row starts anew.
    const auto breakLine = [&](int64_t r) {
        const std::size_t g = groups.find(r);
        if (g >= reducers.size()) return;
        const std::vector<Point> piece = reducers[g].finish();
        if (!piece.empty()) fn(g, piece);
        previous[g].reset();
    };
    const bool breaking = L.breaks && !base && !L.spline;
    for (const int64_t r : taken.within(0, ctx.table().rows())) {
        // Checked first: the row may miss its y while its x has no place on the axes.
        if (breaking && missingPlace(L, r)) {
            breakLine(r);
            continue;
        }
        std::optional<double> x, y;
        if (fastX) {
            const double v = xs(r);
            if (isMissing(v)) continue;
            x = L.sx.mapNumber(v);
        } else if (const std::optional<AxisValue> place = ctx.axisPlace(L.xColumn, r)) {
            x = L.sx.map(*place);
        }
        if (!x) continue;
        if (fastY) {
            const double v = ys(r);
            if (isMissing(v)) continue;
            y = L.sy.mapNumber(v);
        } else if (const std::optional<AxisValue> place = ctx.axisPlace(L.yColumn, r)) {
            y = L.sy.map(*place);
        }
        if (!y) continue;
        const std::size_t g = groups.find(r);
        if (g >= reducers.size()) continue;
        if (base) {
            const auto column = static_cast<int64_t>(std::floor(std::clamp(*x, -1e9, 1e9) * 4));
            auto [it, fresh] = spans[g].try_emplace(column, Span{*x, std::min(*base, *y), std::max(*base, *y)});
            if (!fresh) {
                it->second.lo = std::min(it->second.lo, *y);
                it->second.hi = std::max(it->second.hi, *y);
            }
            continue;
        }
        if (L.spline) {
            curves[g].push_back({*x, *y});
            continue;
        }
        if (L.step && previous[g]) reducers[g].push({*x, previous[g]->y});
        reducers[g].push({*x, *y});
        previous[g] = Point{*x, *y};
    }
    for (std::size_t g = 0; g < curves.size(); ++g)
        for (const Point& p : smoothThrough(curves[g])) reducers[g].push(p);
    if (base) {
        // Each column's needles as one line from its lowest to its highest end.
        for (std::size_t g = 0; g < spans.size(); ++g)
            for (const auto& [column, span] : spans[g]) fn(g, {{span.x, span.hi}, {span.x, span.lo}});
        return;
    }
    for (std::size_t g = 0; g < reducers.size(); ++g) {
        const std::vector<Point> pts = reducers[g].finish();
        if (!pts.empty()) fn(g, pts);
    }
}

}  // namespace minihost::output::draw
