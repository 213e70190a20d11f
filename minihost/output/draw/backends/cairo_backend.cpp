#include "minihost/output/draw/backends/cairo_backend.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>
#include <thread>
#include <unordered_set>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/layers/marker_label.h"
#include "minihost/output/draw/looks/marker_shape.h"
#include "minihost/output/draw/base/parallel.h"
#include "minihost/output/draw/layers/spline.h"
#include "minihost/output/draw/backends/svg_writer.h"

namespace minihost::output::draw {


namespace {

constexpr double kMaxReductionCells = 16e6;
constexpr double kMaxReductionBits = 256e6;
// Layers of many rows are reduced by several threads, each with pixel bits of its own when
// these take at most kMaxPartBits; each thread takes kRowsPerMarkerPart rows at least.
constexpr double kMaxPartBits = 32e6;
constexpr int64_t kRowsPerMarkerPart = int64_t{1} << 16;
// Markers of a layer from which its image is stamped by several threads, a band of rows each.
constexpr std::size_t kBandedStamps = 20000;

// ---------------------------------------------------------------- figure building

}  // namespace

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
    if (box.x < rx - kSlack || box.y < ry - kSlack || box.x + box.w > rx + rw + kSlack || box.y + box.h > ry + rh + kSlack) {
        // Nothing of it would show: not drawn; some of it: moved in whole, else left out.
        if (box.x >= rx + rw || box.x + box.w <= rx || box.y >= ry + rh || box.y + box.h <= ry) return;
        if (box.w > rw + kSlack || box.h > rh + kSlack) {
            if (st.label) labelsLeftOut.push_back({part + " \"" + content + "\"", {}, {}});
            else textsLeftOut.push_back(part + " \"" + content + "\"");
            return;
        }
        x += std::max(0.0, rx - box.x) - std::max(0.0, box.x + box.w - (rx + rw));
        y += std::max(0.0, ry - box.y) - std::max(0.0, box.y + box.h - (ry + rh));
    }
    if (st.label) {
        const std::optional<Point> clear = labelsPlaced.place(x, y, content, st, {rx, ry, rw, rh});
        if (!clear) {
            labelsLeftOut.push_back({part + " \"" + content + "\" (over another label)", {}, {}});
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
    // Its data labels, where the layer shows (nowhere: none).
    const std::optional<TextBox> area = clipsShown.empty() ? std::optional<TextBox>(TextBox{0, 0, width, height}) : clipsShown.back();
    if (area && layers.back().labelColumn >= 0) placeMarkerLabels(*this, layers.size() - 1, *area);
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

namespace {

// ---------------------------------------------------------------- cairo drawing

void setColour(cairo_t* cr, uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

void setDash(cairo_t* cr, const std::string& dash) {
    if (dash.empty()) {
        cairo_set_dash(cr, nullptr, 0, 0);
        return;
    }
    std::vector<double> lengths;
    const char* p = dash.c_str();
    while (*p) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) {
            ++p;
            continue;
        }
        if (v > 0 && lengths.size() < 16) lengths.push_back(v);
        p = end;
    }
    cairo_set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), 0);
}

void paintPath(cairo_t* cr, const Paint& p) {
    if (p.fill) {
        setColour(cr, p.fillColour, p.fillAlpha);
        if (p.stroke) cairo_fill_preserve(cr);
        else cairo_fill(cr);
    }
    if (p.stroke) {
        setColour(cr, p.strokeColour, p.strokeAlpha);
        cairo_set_line_width(cr, boundedSize(p.strokeWidth, kMaxLineWidth));
        setDash(cr, p.dash);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

// Adds the outline of a marker to the current path. Returns false for symbols made of lines
// only (never filled).
bool markerPath(cairo_t* cr, std::string_view sym, double x, double y, double r) {
    const MarkerShape& shape = markerShape(sym);
    if (shape.circle) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_close_path(cr);
        return true;
    }
    for (const std::vector<Point>& run : shape.runs) {
        cairo_move_to(cr, x + run[0].x * r, y + run[0].y * r);
        for (std::size_t i = 1; i < run.size(); ++i) cairo_line_to(cr, x + run[i].x * r, y + run[i].y * r);
        if (shape.closed) cairo_close_path(cr);
    }
    return shape.closed;
}


// A character drawn as a marker: filled in the marker's colour, `size` high times its scale,
// centred on (x, y) (then shifted by its offsets, in parts of that height) and turned.
void drawGlyphMarker(cairo_t* cr, double x, double y, const StyleElement& st, double size) {
    const SymbolGlyph& g = *st.glyph;
    const std::string text = cleanUtf8(g.text);
    const double height = glyphHeight(st, size);
    if (text.empty() || !(height > 0)) return;
    cairo_save(cr);
    const InkBox ink = textInk(text, height, g.bold, g.italic, g.family);
    cairo_translate(cr, x + g.hOffset * height, y - g.vOffset * height);
    cairo_rotate(cr, -g.rotate * M_PI / 180);
    cairo_move_to(cr, -(ink.x + ink.w / 2), -(ink.y + ink.h / 2));
    drawTextAt(cr, text, height, g.bold, g.italic, g.family, true);
    setColour(cr, st.color, std::clamp(st.alpha, 0.0, 1.0));
    cairo_fill(cr);
    cairo_restore(cr);
}

// One marker: its outline filled (at `opacity`) when filled and closed, then stroked one pixel
// wide in the marker's colour; a character as the marker is filled. Markers filled as outlined
// (`filledWanted`) take the fill colour inside, a filled symbol its own colour. The marker's own
// alpha (transparency=) fades it whole.
void drawMarker(cairo_t* cr, double x, double y, const StyleElement& st, double size, bool filledWanted, double opacity) {
    // The fill and the outline each take the marker's alpha (a group painted with it would
    // cost a surface per marker).
    const double alpha = std::clamp(st.alpha, 0.0, 1.0);
    if (alpha <= 0) return;
    const double drawn = boundedSize(size > 0 ? size : st.markerSize, kMaxMarkerSize);
    if (st.glyph) {
        drawGlyphMarker(cr, x, y, st, drawn);
        return;
    }
    bool filled = filledWanted;
    const std::string_view sym = baseSymbol(st.symbol, filled);
    const bool closed = markerPath(cr, sym, x, y, drawn / 2);
    if (filled && closed) {
        setColour(cr, filledWanted ? st.fill : st.color, opacity * st.fillAlpha * alpha);
        cairo_fill_preserve(cr);
    }
    setColour(cr, st.color, alpha);
    cairo_set_line_width(cr, boundedSize(st.markerOutline, kMaxLineWidth));
    setDash(cr, st.markerDash);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}



// Up to this many texts on a page are drawn as glyph outlines, each glyph at its own fractional
// place. Drawn as glyphs, the image back end puts every glyph at a whole pixel, so the gaps within a
// word of a small face differ by up to a pixel ("38 92060" for 3892060). Outlines cost about five
// times as much; a page of more texts than this (annotation rows by the hundred thousand, which
// no one reads one by one) keeps the faster glyphs.
constexpr std::size_t kMostTextsAtExactPlaces = 20000;

std::size_t textOps(const Figure& fig) {
    return static_cast<std::size_t>(
        std::count_if(fig.ops.begin(), fig.ops.end(), [](const FigureOp& op) { return op.kind == FigureOp::Text; }));
}

void drawText(cairo_t* cr, const FigureOp& op, bool exactPlaces) {
    const TextStyle& st = op.textStyle;
    if (op.text.empty()) return;
    // Placed by the measure the layout used.
    const double width = textWidth(op.text, st);
    double dx = 0;
    if (st.anchor == Anchor::Middle) dx = -width / 2;
    else if (st.anchor == Anchor::End) dx = -width;
    cairo_save(cr);
    cairo_translate(cr, op.points[0].x, op.points[0].y);
    if (st.rotate != 0) cairo_rotate(cr, st.rotate * M_PI / 180);
    cairo_move_to(cr, dx, 0);
    setColour(cr, st.colour, std::clamp(st.alpha, 0.0, 1.0));
    drawTextAt(cr, op.text, st.size, st.bold, st.italic, st.family, exactPlaces);
    if (exactPlaces) cairo_fill(cr);
    cairo_new_path(cr);
    cairo_restore(cr);
}

// Finds a row's group among the layer's keys (rows of no key: the extra style after them)
// without making a text for text columns.
class GroupLookup {
public:
    GroupLookup(const DrawContext& ctx, int column, const std::vector<std::string>& keys)
        : ctx_(ctx), column_(column), other_(keys.size()) {
        for (const std::string& k : keys) index_.add(k);
        // A text column read through its index: each of its texts found among the keys once.
        rows_ = column >= 0 ? ctx.textIndex(column) : nullptr;
        if (rows_) {
            for (const std::string& text : rows_->texts) keyOf_.push_back(lookUp(text));
            empty_ = lookUp("");
        }
    }
    std::size_t find(int64_t row) {
        if (column_ < 0) return 0;
        if (rows_) {
            if (row < 0 || static_cast<std::size_t>(row) >= rows_->rowText.size()) return empty_;
            const uint16_t k = rows_->rowText[static_cast<std::size_t>(row)];
            return k == DrawContext::TextColumnIndex::kNoText ? empty_ : keyOf_[k];
        }
        const std::optional<std::string_view> view = ctx_.textView(column_, row);
        return view ? lookUp(*view) : lookUp(ctx_.cellText(column_, row));
    }

private:
    std::size_t lookUp(std::string_view text) {
        const std::size_t at = index_.find(text);
        return at == TextIndex::npos ? other_ : at;
    }

    const DrawContext& ctx_;
    int column_;
    std::size_t other_;
    TextIndex index_;
    const DrawContext::TextColumnIndex* rows_ = nullptr;
    std::vector<std::size_t> keyOf_;  // per text of the column's index: its key
    std::size_t empty_ = 0;           // the key of an empty text
};

// On an image, each marker look is drawn once into a small sprite that is then stamped at every
// marker, centred on the device pixel the marker falls on: rasterising each outline anew costs
// far more than copying its pixels.
class SpriteStamper {
public:
    // Stamps onto the image surface `cr` draws on, inside `clip` (design pixels).
    SpriteStamper(cairo_t* cr, double scale, const ClipBox& clip) : target_(cairo_get_target(cr)), scale_(scale) {
        cairo_surface_flush(target_);
        data_ = cairo_image_surface_get_data(target_);
        stride_ = cairo_image_surface_get_stride(target_);
        const int w = cairo_image_surface_get_width(target_), h = cairo_image_surface_get_height(target_);
        // The device pixels whose centres lie inside the clip.
        x0_ = std::max(0, static_cast<int>(std::ceil(clip.x * scale - 0.5)));
        y0_ = std::max(0, static_cast<int>(std::ceil(clip.y * scale - 0.5)));
        x1_ = std::min(w, static_cast<int>(std::floor((clip.x + clip.w) * scale - 0.5)) + 1);
        y1_ = std::min(h, static_cast<int>(std::floor((clip.y + clip.h) * scale - 0.5)) + 1);
        if (!data_ || cairo_image_surface_get_format(target_) != CAIRO_FORMAT_ARGB32) x1_ = x0_;
    }
    ~SpriteStamper() {
        cairo_surface_mark_dirty(target_);
        for (auto& [key, sprite] : sprites_) cairo_surface_destroy(sprite.surface);
    }

    struct Sprite;
    // The sprite of a marker look, drawn the first time it is asked for.
    const Sprite& look(const StyleElement& st, double size, bool filled, double opacity) {
        // Markers come in runs of one look: the sprite of the last one is kept at hand.
        if (!last_ || &st != lastStyle_ || size != lastSize_ || filled != lastFilled_ || opacity != lastOpacity_) {
            last_ = &spriteFor(st, boundedSize(size > 0 ? size : st.markerSize, kMaxMarkerSize) / 2, filled, opacity);
            lastStyle_ = &st;
            lastSize_ = size;
            lastFilled_ = filled;
            lastOpacity_ = opacity;
        }
        return *last_;
    }

    void stamp(double x, double y, const StyleElement& st, double size, bool filled, double opacity) {
        blend(look(st, size, filled, opacity), x, y, y0_, y1_);
    }

    // Calls fn(first row, past the last row) for bands of the clip's rows, each on a thread of
    // its own: stamping every marker into each band keeps the order markers meet in each pixel.
    void inBands(const std::function<void(int, int)>& fn) const {
        inParts(y0_, y1_, partsFor(y1_ - y0_, 64),
                [&](int, int64_t from, int64_t to) { fn(static_cast<int>(from), static_cast<int>(to)); });
    }

    // Stamps a sprite centred on the device pixel of (x, y), on the rows [rowFrom, rowTo) only.
    void blend(const Sprite& sprite, double x, double y, int rowFrom, int rowTo) const {
        if (!sprite.pixels) return;
        const double fx = std::floor(x * scale_) - sprite.centre, fy = std::floor(y * scale_) - sprite.centre;
        if (!(fx > x0_ - sprite.side - 1 && fx < x1_ && fy > rowFrom - sprite.side - 1 && fy < rowTo)) return;
        const int ox = static_cast<int>(fx), oy = static_cast<int>(fy);
        const int fromX = std::max(x0_, ox), toX = std::min(x1_, ox + sprite.side);
        const int fromY = std::max(rowFrom, oy), toY = std::min(rowTo, oy + sprite.side);
        // Premultiplied colours over the image: d = s + d * (255 - alpha of s) / 255, over the
        // part of each sprite row that is not transparent.
        for (int py = fromY; py < toY; ++py) {
            const auto [first, last] = sprite.spans[static_cast<std::size_t>(py - oy)];
            const int left = std::max(fromX, ox + first), right = std::min(toX, ox + last);
            if (left >= right) continue;
            const auto* src = reinterpret_cast<const uint32_t*>(sprite.pixels + (py - oy) * sprite.stride) + (left - ox);
            auto* dst = reinterpret_cast<uint32_t*>(data_ + static_cast<std::ptrdiff_t>(py) * stride_) + left;
            for (int px = left; px < right; ++px, ++src, ++dst) {
                const uint32_t s = *src;
                const uint32_t keep = 255 - (s >> 24);
                if (keep == 255) continue;
                if (keep == 0) {
                    *dst = s;
                    continue;
                }
                const uint32_t d = *dst;
                uint32_t rb = (d & 0x00FF00FF) * keep + 0x00800080;
                rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
                uint32_t ag = ((d >> 8) & 0x00FF00FF) * keep + 0x00800080;
                ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
                *dst = s + (rb | ag);
            }
        }
    }

    struct Sprite {
        cairo_surface_t* surface = nullptr;
        const unsigned char* pixels = nullptr;
        int stride = 0;
        std::vector<std::pair<int, int>> spans;  // per row: its first and past its last visible pixel
        int side = 0;
        int centre = 0;  // the sprite pixel holding the marker's centre
    };

private:
    const Sprite& spriteFor(const StyleElement& st, double r, bool filled, double opacity) {
        std::string key = st.symbol;
        key += '|' + std::to_string(st.color) + '|' + std::to_string(st.fill) + '|' + std::to_string(r) + '|' + (filled ? '1' : '0') + '|' +
               std::to_string(opacity) + '|' + std::to_string(st.alpha) + '|' + std::to_string(st.fillAlpha) + '|' +
               std::to_string(st.markerOutline) + '|' + st.markerDash;
        if (st.glyph)
            key += '|' + st.glyph->text + '|' + std::to_string(st.glyph->scale) + '|' + std::to_string(st.glyph->rotate) + '|' +
                   std::to_string(st.glyph->hOffset) + '|' + std::to_string(st.glyph->vOffset) + '|' +
                   (st.glyph->bold ? 'b' : '-') + (st.glyph->italic ? 'i' : '-') + st.glyph->family;
        auto [it, fresh] = sprites_.try_emplace(std::move(key));
        if (!fresh) return it->second;
        Sprite& sprite = it->second;
        // The outline reaches r plus half its one-pixel stroke from the centre.
        // Worked out in floating point and held well inside int (r is bounded already).
        sprite.centre = static_cast<int>(std::min(std::ceil((markerReach(st, boundedSize(r, kMaxMarkerSize)) +
                                                             std::max(1.0, boundedSize(st.markerOutline, kMaxLineWidth) / 2 + 0.5)) * scale_), 1e5)) + 1;
        sprite.side = 2 * sprite.centre + 1;
        sprite.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sprite.side, sprite.side);
        cairo_t* cr = cairo_create(sprite.surface);
        cairo_scale(cr, scale_, scale_);
        const double c = (sprite.centre + 0.5) / scale_;
        drawMarker(cr, c, c, st, 2 * r, filled, opacity);
        cairo_destroy(cr);
        cairo_surface_flush(sprite.surface);
        if (cairo_surface_status(sprite.surface) == CAIRO_STATUS_SUCCESS) {
            sprite.pixels = cairo_image_surface_get_data(sprite.surface);
            sprite.stride = cairo_image_surface_get_stride(sprite.surface);
            for (int y = 0; y < sprite.side; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(sprite.pixels + y * sprite.stride);
                int first = 0, last = sprite.side;
                while (first < last && row[first] == 0) ++first;
                while (last > first && row[last - 1] == 0) --last;
                sprite.spans.emplace_back(first, last);
            }
        }
        return sprite;
    }

    cairo_surface_t* target_;
    double scale_;
    unsigned char* data_ = nullptr;
    int stride_ = 0;
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    std::unordered_map<std::string, Sprite> sprites_;
    const Sprite* last_ = nullptr;
    const StyleElement* lastStyle_ = nullptr;
    double lastSize_ = 0, lastOpacity_ = 1;
    bool lastFilled_ = false;
};

// The mark that stands for a marker layer in cairo's SVG text (the layer itself is written by
// SvgFileWriter in its place): a tiny even-odd filled square of a colour nothing else is drawn
// in, inside the layer's clip (cairo leaves out what a clip hides).
void drawStandIn(cairo_t* cr, const ClipBox& clip) {
    const double side = std::min({0.25, clip.w / 4, clip.h / 4});
    cairo_save(cr);
    cairo_rectangle(cr, clip.x + clip.w / 2 - side / 2, clip.y + clip.h / 2 - side / 2, side, side);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgba(cr, 1 / 255.0, 2 / 255.0, 3 / 255.0, 0.5);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The SVG text cairo writes for what `draw` draws on a 16 by 16 pixel surface.
std::string svgOfDrawing(const std::function<void(cairo_t*)>& draw) {
    std::string svg;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &svg, 16, 16);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return svg;
}

// How the line of cairo's SVG text holding a stand-in begins (everything before its outline).
const std::string& standInText() {
    static const std::string text = [] {
        const std::string svg = svgOfDrawing([](cairo_t* cr) { drawStandIn(cr, {4, 4, 8, 8}); });
        const std::size_t at = svg.find("<path");
        const std::size_t outline = at == std::string::npos ? at : svg.find(" d=\"", at);
        return outline == std::string::npos ? std::string("<path style=\"stand-in\"") : svg.substr(at, outline - at);
    }();
    return text;
}

// How cairo's SVG surface writes a line stroked in each paint, as drawFigure strokes it (found
// once per paint of a picture by stroking one line in it).
StrokeLookSource strokeLooks() {
    auto known = std::make_shared<std::vector<std::pair<Paint, StrokeLook>>>();
    return [known](const Paint& paint) {
        for (const auto& [p, look] : *known)
            if (p == paint) return look;
        const std::string svg = svgOfDrawing([&paint](cairo_t* cr) {
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_move_to(cr, 1, 2);
            cairo_line_to(cr, 3, 4);
            paintPath(cr, paint);
        });
        StrokeLook look;
        const std::size_t at = svg.find("<path");
        const std::size_t data = at == std::string::npos ? at : svg.find(" d=\"", at);
        const std::size_t close = data == std::string::npos ? data : svg.find('"', data + 4);
        const std::size_t end = close == std::string::npos ? close : svg.find('\n', close);
        if (end != std::string::npos) {
            look.before = svg.substr(at, data + 4 - at);
            look.after = svg.substr(close, end + 1 - close);
        }
        if (known->size() < 64) known->push_back({paint, look});
        return look;
    };
}

// A marker layer. An image stamps a sprite per marker; a vector file gets the layer's stand-in
// (or nothing when none of it shows). Its data labels are the text ops after it (in a vector
// file written by its writer, with the layer).
void drawMarkerLayer(cairo_t* cr, const MarkerLayer& L, std::size_t index, double scale, const Figure& fig,
                     const std::vector<std::optional<ClipBox>>& clips, bool vector) {
    if (index >= clips.size() || !clips[index]) return;  // nothing of it shows
    if (vector) {
        drawStandIn(cr, *clips[index]);  // the writer puts the layer there, data labels included
    } else {
        SpriteStamper sprites(cr, scale, *clips[index]);
        if (L.placed && scale == 1 && L.placed->size() >= kBandedStamps) {
            // Many markers placed already (of one size each style, no labels): stamped band by band.
            std::vector<const SpriteStamper::Sprite*> looks;
            for (const StyleElement& st : L.styles) looks.push_back(&sprites.look(st, 0, L.filled, L.opacity));
            sprites.inBands([&](int from, int to) {
                for (const PlacedMarker& m : *L.placed) sprites.blend(*looks[m.style], m.x, m.y, from, to);
            });
        } else {
            forEachMarker(fig, L, scale, [&](const PlacedMarker& m) {
                sprites.stamp(m.x, m.y, L.styles[m.style], m.size, L.filled, L.opacity);
            });
        }
    }
}

// A stroked polyline. On an image, long solid opaque lines are stroked in pieces that share
// their end points (round caps hide the seams): one long self-crossing path rasterises far
// more slowly than its pieces.
void strokePolyline(cairo_t* cr, std::span<const Point> pts, const Paint& paint, bool vector) {
    constexpr std::size_t kPiece = 64;
    const bool pieces = !vector && pts.size() > kPiece && paint.dash.empty() && paint.strokeAlpha >= 1 && !paint.fill;
    if (!pieces) {
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
        paintPath(cr, paint);
        return;
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (std::size_t start = 0; start + 1 < pts.size(); start += kPiece) {
        const std::size_t end = std::min(pts.size() - 1, start + kPiece);
        cairo_move_to(cr, pts[start].x, pts[start].y);
        for (std::size_t i = start + 1; i <= end; ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
        paintPath(cr, paint);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Draws a figure onto a vector file's surface or an image; `clips`: the marker layers' clips.
void drawFigure(cairo_t* cr, const Figure& fig, double scale, const std::vector<std::optional<ClipBox>>& layerClips, bool vector,
                const TextClips& textClips = {}) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    int clips = 0;
    // A run of texts one after the other shares one stand-in: the writer puts them all there.
    bool textStandIn = false;
    const bool exactTextPlaces = !vector && textOps(fig) <= kMostTextsAtExactPlaces;
    for (const FigureOp& op : fig.ops) {
        if (op.kind != FigureOp::Text || op.layerLabel) textStandIn = false;
        switch (op.kind) {
            case FigureOp::Rect:
                cairo_rectangle(cr, op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y);
                paintPath(cr, op.paint);
                break;
            case FigureOp::Line:
                cairo_move_to(cr, op.points[0].x, op.points[0].y);
                cairo_line_to(cr, op.points[1].x, op.points[1].y);
                paintPath(cr, op.paint);
                break;
            case FigureOp::Path:
                strokePolyline(cr, op.points, op.paint, vector);
                break;
            case FigureOp::Polygon:
                cairo_move_to(cr, op.points[0].x, op.points[0].y);
                for (std::size_t i = 1; i < op.points.size(); ++i) cairo_line_to(cr, op.points[i].x, op.points[i].y);
                if (op.kind == FigureOp::Polygon) cairo_close_path(cr);
                paintPath(cr, op.paint);
                break;
            case FigureOp::Marker:
                drawMarker(cr, op.points[0].x, op.points[0].y, *op.marker, op.marker->size, op.marker->filled, op.marker->opacity);
                break;
            case FigureOp::Text:
                // A vector file writes its texts as text (SvgFileWriter, in the stand-in's place;
                // a layer's data labels with the layer).
                if (!vector) {
                    drawText(cr, op, exactTextPlaces);
                } else if (textClips.size() > static_cast<std::size_t>(&op - fig.ops.data()) && textClips[&op - fig.ops.data()] &&
                           !textStandIn) {
                    drawStandIn(cr, *textClips[&op - fig.ops.data()]);
                    textStandIn = true;
                }
                break;
            case FigureOp::Polylines: {
                const PolylineRun& run = fig.polylineRuns[op.layer];
                // A vector file's writer writes the paths of a run drawn outside any clip itself,
                // in the stand-in's place, as cairo would write them.
                if (vector && clips == 0 && writesOwnPaths(run)) {
                    drawStandIn(cr, {0, 0, fig.width, fig.height});
                    break;
                }
                forEachShownPolyline(run, scale, [&](const Point* first, std::size_t n) {
                    if (n == 0) return;
                    if (n == 2) {
                        cairo_move_to(cr, first[0].x, first[0].y);
                        cairo_line_to(cr, first[1].x, first[1].y);
                        paintPath(cr, run.paint);
                        return;
                    }
                    strokePolyline(cr, std::span<const Point>(first, n), run.paint, vector);
                });
                break;
            }
            case FigureOp::ClipBegin:
                cairo_save(cr);
                cairo_rectangle(cr, op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y);
                cairo_clip(cr);
                ++clips;
                break;
            case FigureOp::ClipEnd:
                if (clips > 0) {
                    cairo_restore(cr);
                    --clips;
                }
                break;
            case FigureOp::Markers: drawMarkerLayer(cr, fig.layers[op.layer], op.layer, scale, fig, layerClips, vector); break;
            case FigureOp::Lines: {
                const LineLayer& L = fig.lineLayers[op.layer];
                forEachLinePath(L, [&](std::size_t g, const std::vector<Point>& pts) {
                    const StyleElement& st = L.styles[g];
                    Paint paint = Paint::stroked(st.color, st.thickness, st.dash);
                    paint.strokeAlpha = st.alpha;
                    strokePolyline(cr, pts, paint, vector);
                });
                break;
            }
        }
    }
    while (clips-- > 0) cairo_restore(cr);
}

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                 : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

namespace {

// True when a layer's opaque markers of one size are drawn once per device pixel and style.
bool reduced(const Figure& fig, const MarkerLayer& L, double scale) {
    const double gw = std::ceil(fig.width * scale), gh = std::ceil(fig.height * scale);
    const bool opaque = std::all_of(L.styles.begin(), L.styles.end(), [](const StyleElement& st) { return st.alpha >= 1 && st.fillAlpha >= 1; });
    return L.opacity >= 1 && opaque && L.sizeColumn < 0 && L.labelColumn < 0 && gw * gh <= kMaxReductionCells;
}

}  // namespace

namespace {

// The marker of each row of a layer (rows without one: none).
class MarkerReader {
public:
    explicit MarkerReader(const MarkerLayer& L)
        : L_(L), ctx_(*L.ctx), xs_(ctx_.table(), L.xColumn), ys_(ctx_.table(), L.yColumn), sizes_(ctx_.table(), L.sizeColumn),
          fastX_(xs_.numeric() && L.sx.type() != AxisType::Discrete), fastY_(ys_.numeric() && L.sy.type() != AxisType::Discrete),
          taken_(RowSet::orAll(L.mask.get())) {}

    int64_t rows() const { return ctx_.table().rows(); }
    // The rows the layer takes from `from` to `past` - 1.
    RowSet::Rows taken(int64_t from, int64_t past) const { return taken_.within(from, past); }
    const RowSet& rowSet() const { return taken_; }
    // A lookup of the rows' groups, one for each thread reading rows.
    GroupLookup groups() const { return GroupLookup(ctx_, L_.groupColumn, L_.groupKeys); }

    // The marker of row r, one of the rows taken.
    std::optional<PlacedMarker> operator()(GroupLookup& groups, int64_t r) const {
        std::optional<double> x, y;
        if (fastX_) {
            const double v = xs_(r);
            if (isMissing(v)) return std::nullopt;
            x = L_.sx.mapNumber(v);
        } else {
            const std::optional<AxisValue> place = ctx_.axisPlace(L_.xColumn, r);
            if (!place) return std::nullopt;
            x = L_.sx.map(*place);
        }
        if (!x) return std::nullopt;
        if (fastY_) {
            const double v = ys_(r);
            if (isMissing(v)) return std::nullopt;
            y = L_.sy.mapNumber(v);
        } else {
            const std::optional<AxisValue> place = ctx_.axisPlace(L_.yColumn, r);
            if (!place) return std::nullopt;
            y = L_.sy.map(*place);
        }
        if (!y) return std::nullopt;
        const std::size_t g = groups.find(r);
        if (g >= L_.styles.size()) return std::nullopt;
        double size = 0;
        if (L_.sizeColumn >= 0) {
            const double s = sizes_(r);
            if (isMissing(s) || L_.sizeMax <= 0) return std::nullopt;
            size = bubbleDiameter(s, L_.sizeMax);
        }
        return PlacedMarker{*x, *y, g, size, r};
    }

private:
    const MarkerLayer& L_;
    const DrawContext& ctx_;
    const NumberColumn xs_, ys_, sizes_;
    const bool fastX_, fastY_;
    const RowSet& taken_;
};

// The markers drawn of a layer whose opaque markers of fixed size are reduced: a marker on a
// device pixel that already shows one of its style adds nothing. They come group by group
// (each group over the earlier ones, as separate layers would be), which lets a group's
// markers share one path, and in row order within a group.
PlacedMarkers reducedMarkers(const Figure& fig, const MarkerLayer& L, double scale) {
    const MarkerReader read(L);
    const int64_t rows = read.rows();
    const std::size_t styles = L.styles.size();
    const double gw = std::ceil(fig.width * scale), gh = std::ceil(fig.height * scale);
    const auto cells = static_cast<std::size_t>(gw * gh);
    const double bits = static_cast<double>(cells) * static_cast<double>(styles);
    const bool bitset = bits <= kMaxReductionBits;
    // The pixels that show a marker of each style.
    struct PixelsShown {
        std::vector<uint64_t> bits;
        std::unordered_set<uint64_t> keys;
    };
    // Whether a marker is the first of its style on its device pixel (markers off the picture
    // always are).
    auto firstOnPixel = [&](PixelsShown& shown, const PlacedMarker& m) {
        const double px = std::floor(m.x * scale), py = std::floor(m.y * scale);
        if (!(px >= 0 && py >= 0 && px < gw && py < gh)) return true;
        const uint64_t key = static_cast<uint64_t>(m.style) * cells + static_cast<uint64_t>(py * gw + px);
        if (!bitset) return shown.keys.insert(key).second;
        if (shown.bits.empty()) shown.bits.assign((cells * styles + 63) / 64, 0);
        uint64_t& word = shown.bits[key / 64];
        const uint64_t bit = uint64_t{1} << (key % 64);
        if (word & bit) return false;
        word |= bit;
        return true;
    };
    // Long layers are read in parts at once, each keeping the first marker of each style on
    // each pixel among its rows; of those, the first in row order over all the parts is drawn
    // (styles never share a pixel: each style's are sifted on a thread). Each part keeps pixels
    // of its own, so parts are only made while these are few.
    const std::vector<int64_t> bounds =
        bitset && bits <= kMaxPartBits ? partBounds(read.rowSet(), rows, kRowsPerMarkerPart) : std::vector<int64_t>{0, rows};
    const std::size_t parts = bounds.size() - 1;
    std::vector<std::vector<PlacedMarkers>> kept(parts);
    inParts(bounds, [&](int part, int64_t from, int64_t to) {
        GroupLookup groups = read.groups();
        PixelsShown shown;
        std::vector<PlacedMarkers> own(styles);
        if (styles == 1) {
            // At most a marker a row taken, and one a pixel.
            const int64_t taken = read.rowSet().countBelow(to) - read.rowSet().countBelow(from);
            own[0].reserve(std::min(static_cast<std::size_t>(std::max<int64_t>(taken, 0)), cells + 1));
        }
        for (const int64_t r : read.taken(from, to)) {
            const std::optional<PlacedMarker> m = read(groups, r);
            if (m && firstOnPixel(shown, *m)) own[m->style].push_back(*m);
        }
        kept[static_cast<std::size_t>(part)] = std::move(own);
    });
    if (parts > 1) {
        const auto count = static_cast<int64_t>(styles);
        inParts(0, count, partsFor(count, 1), [&](int, int64_t from, int64_t to) {
            for (auto g = static_cast<std::size_t>(from); g < static_cast<std::size_t>(to); ++g) {
                PixelsShown shown;
                for (auto& part : kept) {
                    PlacedMarkers& markers = part[g];
                    std::size_t stay = 0;
                    for (const PlacedMarker& m : markers)
                        if (firstOnPixel(shown, m)) markers[stay++] = m;
                    markers.resize(stay);
                }
            }
        });
    }
    std::size_t total = 0;
    for (const auto& part : kept)
        for (const auto& markers : part) total += markers.size();
    PlacedMarkers out;
    out.reserve(total);
    for (std::size_t g = 0; g < styles; ++g)
        for (auto& part : kept) {
            out.insert(out.end(), part[g].begin(), part[g].end());
            part[g] = {};
        }
    return out;
}

}  // namespace

void placeMarkers(Figure& fig) {
    for (MarkerLayer& L : fig.layers) {
        if (!reduced(fig, L, 1)) continue;
        L.placed.reset();
        L.placed = std::make_shared<PlacedMarkers>(reducedMarkers(fig, L, 1));
    }
}

void forEachMarker(const Figure& fig, const MarkerLayer& L, double scale, const std::function<void(const PlacedMarker&)>& fn) {
    if (L.placed && scale == 1) {
        for (const PlacedMarker& m : *L.placed) fn(m);
        return;
    }
    if (reduced(fig, L, scale)) {
        for (const PlacedMarker& m : reducedMarkers(fig, L, scale)) fn(m);
        return;
    }
    const MarkerReader read(L);
    GroupLookup groups = read.groups();
    for (const int64_t r : read.taken(0, read.rows()))
        if (const std::optional<PlacedMarker> m = read(groups, r)) fn(*m);
}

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


double deviceScale(const Figure& figure, double resolution) {
    if (!std::isfinite(resolution)) resolution = 96;
    double scale = std::clamp(resolution, kMinResolution, kMaxResolution) / 96;
    const double pixels = figure.width * figure.height * scale * scale;
    if (pixels > kMaxImagePixels) scale *= std::sqrt(kMaxImagePixels / pixels);
    scale = std::min({scale, kMaxImageSide / figure.width, kMaxImageSide / figure.height});
    return scale;
}

bool writePng(const Figure& figure, const std::string& path, double resolution) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = writePng(figure, file, resolution);
    return std::fclose(file) == 0 && ok;
}

bool writePng(const Figure& figure, std::FILE* file, double resolution) {
    const double scale = deviceScale(figure, resolution);
    const int w = std::max(1, static_cast<int>(std::lround(figure.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(figure.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    drawFigure(cr, figure, scale, markerLayerClips(figure), false);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const bool ok = cairo_surface_write_to_png_stream(surface, writeToFile, file) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok && std::fflush(file) == 0;
}

bool writeSvg(const Figure& figure, const std::string& path, double resolution) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = writeSvg(figure, file, resolution);
    return std::fclose(file) == 0 && ok;
}

bool writeSvg(const Figure& figure, std::FILE* file, double resolution) {
    // An SVG's own resolution is its design size: markers are reduced on the design pixel grid
    // whatever resolution the image takes.
    (void)resolution;
    const std::vector<std::optional<ClipBox>> clips = markerLayerClips(figure);
    SvgFileWriter writer(
        file, figure, standInText(),
        [&figure](const MarkerLayer& layer, const MarkerVisit& fn) { forEachMarker(figure, layer, 1, fn); },
        strokeLooks());
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            return static_cast<SvgFileWriter*>(closure)->take(reinterpret_cast<const char*>(data), length)
                       ? CAIRO_STATUS_SUCCESS
                       : CAIRO_STATUS_WRITE_ERROR;
        },
        &writer, figure.width, figure.height);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    drawFigure(cr, figure, 1, clips, true, writer.textClips());
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    ok = writer.finish() && ok;
    return ok && std::fflush(file) == 0;
}

}  // namespace minihost::output::draw
