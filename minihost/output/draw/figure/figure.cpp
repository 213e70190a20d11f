// The figure's own methods: each adds its op (or layer) to the display list, a text placed
// whole in its region, a polyline reduced to what shows.
#include "minihost/output/draw/figure/figure.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "minihost/output/draw/figure/text_ink.h"

namespace minihost::output::draw {

std::string leftOutName(std::string_view part, std::string_view content) {
    const bool whole = content.size() <= kLeftOutShown;
    std::size_t shown = std::min(content.size(), kLeftOutShown);
    // Cut at the start of a character, not inside one.
    while (!whole && shown > 0 && (static_cast<unsigned char>(content[shown]) & 0xC0) == 0x80) --shown;
    const std::string length = whole ? std::string() : "...\" (" + std::to_string(content.size()) + " bytes)";
    // Made at its size (a text appended piece by piece would take about twice its room).
    std::string name;
    name.reserve(part.size() + shown + length.size() + 3);
    name.append(part).append(" \"").append(content.substr(0, shown));
    if (whole) name.append("\"");
    else name.append(length);
    return name;
}

void Figure::rect(double x, double y, double w, double h, const Paint& p) {
    FigureOp op;
    op.kind = FigureOp::Rect;
    op.part = part;
    op.points = {{x, y}, {w, h}};
    op.paint = p;
    ops.push_back(std::move(op));
}

void Figure::line(double x1, double y1, double x2, double y2, const Paint& p) {
    FigureOp op;
    op.kind = FigureOp::Line;
    op.part = part;
    op.points = {{x1, y1}, {x2, y2}};
    op.paint = p;
    ops.push_back(std::move(op));
}

void Figure::path(const std::vector<Point>& pts, const Paint& p) {
    if (pts.empty()) return;
    FigureOp op;
    op.kind = FigureOp::Path;
    op.part = part;
    op.points = reducePolyline(pts);
    op.paint = p;
    ops.push_back(std::move(op));
}

namespace {

// The run a polyline of `part` and paint `p` joins: the last op's when that is one of the same
// part and paint and has room, else a new one.
PolylineRun& openRun(Figure& fig, const Paint& p) {
    if (!fig.ops.empty()) {
        const FigureOp& last = fig.ops.back();
        if (last.kind == FigureOp::Polylines && last.layer < fig.polylineRuns.size() && last.part == fig.part) {
            PolylineRun& run = fig.polylineRuns[last.layer];
            if (run.paint == p && run.points.size() < (std::size_t{1} << 31)) return run;
        }
    }
    FigureOp op;
    op.kind = FigureOp::Polylines;
    op.part = fig.part;
    op.layer = fig.polylineRuns.size();
    fig.ops.push_back(std::move(op));
    fig.polylineRuns.push_back({p, {}, {}});
    return fig.polylineRuns.back();
}

}  // namespace

void Figure::runLine(double x1, double y1, double x2, double y2, const Paint& p) {
    PolylineRun& run = openRun(*this, p);
    run.points.push_back({x1, y1});
    run.points.push_back({x2, y2});
    run.ends.push_back(static_cast<uint32_t>(run.points.size()));
}

void Figure::runPath(const std::vector<Point>& pts, const Paint& p) {
    if (pts.empty()) return;
    const std::vector<Point> kept = reducePolyline(pts);
    PolylineRun& run = openRun(*this, p);
    run.points.insert(run.points.end(), kept.begin(), kept.end());
    run.ends.push_back(static_cast<uint32_t>(run.points.size()));
}

void Figure::polygon(const std::vector<Point>& pts, const Paint& p) {
    if (pts.empty()) return;
    FigureOp op;
    op.kind = FigureOp::Polygon;
    op.part = part;
    op.points = pts;
    op.paint = p;
    ops.push_back(std::move(op));
}

void Figure::marker(double x, double y, const StyleElement& st, double size, bool filled, double opacity) {
    FigureOp op;
    op.kind = FigureOp::Marker;
    op.part = part;
    op.points = {{x, y}};
    MarkerLook look;
    static_cast<StyleElement&>(look) = st;
    look.filled = filled;
    look.size = size;
    look.opacity = opacity;
    // Markers drawn one after the other in one look (a box plot's outliers, markers coloured
    // by a response in few colours) share it.
    for (auto it = ops.rbegin(); it != ops.rend() && it - ops.rbegin() < 4; ++it)
        if (it->kind == FigureOp::Marker && *it->marker == look) {
            op.marker = it->marker;
            break;
        }
    if (!op.marker.has()) op.marker = std::move(look);
    ops.push_back(std::move(op));
}

void Figure::text(double x, double y, std::string content, const TextStyle& st) {
    if (content.empty()) return;
    double rx = 0, ry = 0, rw = width, rh = height;
    if (!clipsOpen.empty()) {
        const auto& [at, size] = clipsOpen.back();
        rx = std::max(0.0, at.x);
        ry = std::max(0.0, at.y);
        rw = std::min(width, at.x + size.x) - rx;
        rh = std::min(height, at.y + size.y) - ry;
        // A label of the data keeps clear of the frame drawn along its region's edges: a digit
        // under the frame's line would read as another number.
        if (st.label) {
            constexpr double kFrameClear = 1.5;
            rx += kFrameClear;
            ry += kFrameClear;
            rw = std::max(0.0, rw - 2 * kFrameClear);
            rh = std::max(0.0, rh - 2 * kFrameClear);
        }
    }
    const TextBox box = textBox(x, y, content, st);
    constexpr double kSlack = 0.5;
    // A text on the page itself whose stacked marks reach beyond its line is held to the line
    // the layout made room for: it is left out.
    if (clipsOpen.empty() && inkBeyondLine(content, st)) {
        if (st.label) labelsLeftOut.push_back({leftOutName(part, content), {}, {}});
        else textsLeftOut.push_back(leftOutName(part, content));
        return;
    }
    if (box.x < rx - kSlack || box.y < ry - kSlack || box.x + box.w > rx + rw + kSlack || box.y + box.h > ry + rh + kSlack) {
        // Nothing of it would show: not drawn; some of it: moved in whole, else left out.
        if (box.x >= rx + rw || box.x + box.w <= rx || box.y >= ry + rh || box.y + box.h <= ry) return;
        if (box.w > rw + kSlack || box.h > rh + kSlack) {
            if (st.label) labelsLeftOut.push_back({leftOutName(part, content), {}, {}});
            else textsLeftOut.push_back(leftOutName(part, content));
            return;
        }
        x += std::max(0.0, rx - box.x) - std::max(0.0, box.x + box.w - (rx + rw));
        y += std::max(0.0, ry - box.y) - std::max(0.0, box.y + box.h - (ry + rh));
    }
    if (st.label) {
        const std::optional<Point> clear = labelsPlaced.place(x, y, content, st, {rx, ry, rw, rh});
        if (!clear) {
            labelsLeftOut.push_back({leftOutName(part, content) + " (over another label)", {}, {}});
            return;
        }
        y = clear->y;
    }
    // Made in its place: a picture may hold a million texts.
    FigureOp& op = ops.emplace_back();
    op.kind = FigureOp::Text;
    op.part = part;
    op.points = {{x, y}};
    op.text = std::move(content);
    op.textStyle = st;
}

void Figure::clip(double x, double y, double w, double h) {
    FigureOp op;
    op.kind = FigureOp::ClipBegin;
    op.part = part;
    op.points = {{x, y}, {w, h}};
    ops.push_back(std::move(op));
    // As the pictures clip: within the page and the clips open around it (the same sums as
    // markerLayerClips, so that a layer's labels stand where its pictures show it).
    {
        const std::optional<TextBox> around = clipsShown.empty() ? std::optional<TextBox>(TextBox{0, 0, width, height}) : clipsShown.back();
        std::optional<TextBox> shown;
        if (around) {
            const double x0 = std::max(around->x, x), y0 = std::max(around->y, y);
            const double x1 = std::min(around->x + around->w, x + w), y1 = std::min(around->y + around->h, y + h);
            if (x1 > x0 && y1 > y0) shown = TextBox{x0, y0, x1 - x0, y1 - y0};
        }
        clipsShown.push_back(shown);
    }
    // Within the clips open around it.
    if (!clipsOpen.empty()) {
        const auto& [at, size] = clipsOpen.back();
        const double x1 = std::min(x + w, at.x + size.x), y1 = std::min(y + h, at.y + size.y);
        x = std::max(x, at.x);
        y = std::max(y, at.y);
        w = std::max(0.0, x1 - x);
        h = std::max(0.0, y1 - y);
    }
    clipsOpen.push_back({{x, y}, {w, h}});
}

void Figure::endClip() {
    if (!clipsOpen.empty()) clipsOpen.pop_back();
    if (!clipsShown.empty()) clipsShown.pop_back();
    FigureOp op;
    op.kind = FigureOp::ClipEnd;
    op.part = part;
    ops.push_back(std::move(op));
}

void Figure::markers(MarkerLayer layer) {
    FigureOp op;
    op.kind = FigureOp::Markers;
    op.part = part;
    op.layer = layers.size();
    layers.push_back(std::move(layer));
    ops.push_back(std::move(op));
}

void Figure::lines(LineLayer layer) {
    FigureOp op;
    op.kind = FigureOp::Lines;
    op.part = part;
    op.layer = lineLayers.size();
    lineLayers.push_back(std::move(layer));
    ops.push_back(std::move(op));
}

void PolylineReducer::push(const Point& p) {
    const double column = std::floor(p.x * 4);
    if (count_ > 0 && column != column_) flushRun();
    if (count_ == 0) {
        column_ = column;
        first_ = low_ = high_ = p;
        lowAt_ = highAt_ = 0;
    } else {
        if (p.y < low_.y) {
            low_ = p;
            lowAt_ = count_;
        }
        if (p.y > high_.y) {
            high_ = p;
            highAt_ = count_;
        }
    }
    last_ = p;
    ++count_;
}

void PolylineReducer::flushRun() {
    if (count_ == 0) return;
    out_.push_back(first_);
    const bool lowFirst = lowAt_ <= highAt_;
    const Point& a = lowFirst ? low_ : high_;
    const Point& b = lowFirst ? high_ : low_;
    const std::size_t aAt = lowFirst ? lowAt_ : highAt_, bAt = lowFirst ? highAt_ : lowAt_;
    if (aAt != 0 && aAt != count_ - 1) out_.push_back(a);
    if (bAt != 0 && bAt != count_ - 1 && bAt != aAt) out_.push_back(b);
    if (count_ > 1) out_.push_back(last_);
    count_ = 0;
}

std::vector<Point> PolylineReducer::finish() {
    flushRun();
    std::vector<Point> out = std::move(out_);
    out_.clear();
    return out;
}

std::vector<Point> reducePolyline(const std::vector<Point>& pts) {
    if (pts.size() < 5) return pts;
    PolylineReducer reducer;
    for (const Point& p : pts) reducer.push(p);
    return reducer.finish();
}

double deviceScale(const Figure& figure, double resolution) {
    if (!std::isfinite(resolution)) resolution = 96;
    double scale = std::clamp(resolution, kMinResolution, kMaxResolution) / 96;
    const double pixels = figure.width * figure.height * scale * scale;
    if (pixels > kMaxImagePixels) scale *= std::sqrt(kMaxImagePixels / pixels);
    scale = std::min({scale, kMaxImageSide / figure.width, kMaxImageSide / figure.height});
    return scale;
}

}  // namespace minihost::output::draw
