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

#include "minihost/output/draw/layers/line_geometry.h"
#include "minihost/output/draw/layers/marker_layout.h"
#include "minihost/output/draw/looks/marker_shape.h"
#include "minihost/output/draw/base/parallel.h"
#include "minihost/output/draw/backends/svg_writer.h"

namespace minihost::output::draw {

namespace {

// Markers of a layer from which its image is stamped by several threads, a band of rows each.
constexpr std::size_t kBandedStamps = 20000;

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
                L.placed->forEach([&](const PlacedMarker& m) { sprites.blend(*looks[m.style], m.x, m.y, from, to); });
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
