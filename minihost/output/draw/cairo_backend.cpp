/*
 * Collects a picture as an ordered list of drawing operations, then replays that list through
 * cairo onto an image written as PNG or onto an SVG page. The Figure methods append the
 * operations; marker and line layers go into side lists and are referred to by index. The rows of
 * a layer are read from the table when the picture is drawn, so its context must still be alive
 * then. In that pass forEachMarker and forEachLinePath map rows to positions and thin out crowded
 * points before the cairo code paints them. Positions stay in picture units; the scale passed
 * beside the cairo context says how many device pixels one unit takes.
 */
#include "minihost/output/draw/cairo_backend.h"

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
#include <unordered_set>

#include "minihost/output/draw/draw_context.h"

namespace minihost::output::draw {

namespace {

// Measuring and drawing both select this family through selectFont, so the widths used for layout
// belong to the font that is painted.
constexpr const char* kFontFamily = "DejaVu Sans";
// The largest pixel grid, width times height, on which forEachMarker looks for markers that repeat
// a pixel; on a larger one it passes the markers on unreduced.
constexpr double kMaxReductionCells = 16e6;
// The largest bit table forEachMarker allocates, one bit per pixel and style: 256 million bits are
// 32 million bytes. A grid of 16 million pixels reaches it with 16 styles; beyond that a hash set
// takes over.
constexpr double kMaxReductionBits = 256e6;

// ---------------------------------------------------------------- figure building

}  // namespace

void Figure::rect(double x, double y, double w, double h, const Paint& p) {
    FigureOp op;
    op.kind = FigureOp::Rect;
    op.part = part;
    // The second point holds the width and height, not the opposite corner; drawFigure passes the
    // four numbers to cairo_rectangle in this order.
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
    // strokePolyline reads the first point without a check, so an empty path must not become an
    // operation.
    if (pts.empty()) return;
    FigureOp op;
    op.kind = FigureOp::Path;
    op.part = part;
    // Reduced while the figure is built, so the full point list is not kept; the result does not
    // depend on the output's resolution.
    op.points = reducePolyline(pts);
    op.paint = p;
    ops.push_back(std::move(op));
}

void Figure::polygon(const std::vector<Point>& pts, const Paint& p) {
    if (pts.empty()) return;
    FigureOp op;
    op.kind = FigureOp::Polygon;
    op.part = part;
    // Kept whole, unlike a path: the points outline an area, and drawFigure closes them back to
    // the first.
    op.points = pts;
    op.paint = p;
    ops.push_back(std::move(op));
}

// A size of 0 or less means the style's own marker size; MarkerBatch makes that choice when the
// marker is drawn.
void Figure::marker(double x, double y, const StyleElement& st, double size, bool filled, double opacity) {
    FigureOp op;
    op.kind = FigureOp::Marker;
    op.part = part;
    op.points = {{x, y}};
    op.marker = st;
    op.markerSize = size;
    op.markerFilled = filled;
    op.opacity = opacity;
    ops.push_back(std::move(op));
}

void Figure::text(double x, double y, std::string content, const TextStyle& st) {
    if (content.empty()) return;
    FigureOp op;
    op.kind = FigureOp::Text;
    op.part = part;
    op.points = {{x, y}};
    op.text = std::move(content);
    op.textStyle = st;
    ops.push_back(std::move(op));
}

// Limits the operations that follow to the rectangle until the matching endClip. Clips may nest,
// and the room left is then their intersection. The second point is again width and height.
void Figure::clip(double x, double y, double w, double h) {
    FigureOp op;
    op.kind = FigureOp::ClipBegin;
    op.part = part;
    op.points = {{x, y}, {w, h}};
    ops.push_back(std::move(op));
}

void Figure::endClip() {
    FigureOp op;
    op.kind = FigureOp::ClipEnd;
    op.part = part;
    ops.push_back(std::move(op));
}

void Figure::markers(MarkerLayer layer) {
    FigureOp op;
    op.kind = FigureOp::Markers;
    op.part = part;
    // The index has to be taken before the push below, while the size still equals the position
    // the layer will get.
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

// Gathers consecutive points that fall in the same column, a quarter of a unit wide, and keeps
// only the first, lowest, highest and last of them. For example x = 10.30 and x = 10.45 both give
// column 41, while 10.50 gives 42 and starts a new run. Many points in a column would overlap on
// the picture, and these four preserve its vertical extent and the joins to its neighbours.
void PolylineReducer::push(const Point& p) {
    const double column = std::floor(p.x * 4);
    if (count_ > 0 && column != column_) flushRun();
    if (count_ == 0) {
        column_ = column;
        first_ = low_ = high_ = p;
        // Positions within the run, counted from 0; flushRun needs them to put the extremes out in
        // the order they came.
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

// Puts out the kept points of the current run in their original order, so the line is not folded
// back on itself. For the heights 5, 9, 2, 7 the highest is at 1 and the lowest at 2, giving all
// four points; for 5, 6, 7 the extremes are the first and last points, giving just 5 and 7.
void PolylineReducer::flushRun() {
    if (count_ == 0) return;
    out_.push_back(first_);
    const bool lowFirst = lowAt_ <= highAt_;
    const Point& a = lowFirst ? low_ : high_;
    const Point& b = lowFirst ? high_ : low_;
    const std::size_t aAt = lowFirst ? lowAt_ : highAt_, bAt = lowFirst ? highAt_ : lowAt_;
    // An extreme that is also the first or last point of the run is put out by the lines around
    // this one, so it is skipped here to avoid a duplicate.
    if (aAt != 0 && aAt != count_ - 1) out_.push_back(a);
    if (bAt != 0 && bAt != count_ - 1 && bAt != aAt) out_.push_back(b);
    if (count_ > 1) out_.push_back(last_);
    count_ = 0;
}

// The last run is still open when the points end, so it must be flushed before the result is
// taken. The reducer is empty afterwards and can be filled again.
std::vector<Point> PolylineReducer::finish() {
    flushRun();
    std::vector<Point> out = std::move(out_);
    out_.clear();
    return out;
}

std::vector<Point> reducePolyline(const std::vector<Point>& pts) {
    // One run keeps up to four points, so a list this short has nothing worth removing.
    if (pts.size() < 5) return pts;
    PolylineReducer reducer;
    for (const Point& p : pts) reducer.push(p);
    return reducer.finish();
}

namespace {

// ---------------------------------------------------------------- cairo drawing

void setColour(cairo_t* cr, uint32_t rgb, double alpha) {
    // The colour is packed as 0xRRGGBB and cairo wants parts from 0 to 1: 0x3366CC gives 0.2, 0.4
    // and 0.8.
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// Reads the numbers out of a dash text and treats whatever lies between them as separators, so "4
// 2" and "4,2" both give a dash of 4 and a gap of 2. An empty text, or one without a positive
// number, gives a solid line.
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
        // No number starts here; moving on by one character keeps the loop from standing still.
        if (end == p) {
            ++p;
            continue;
        }
        // Cairo puts the whole context into an error state for a negative length or for lengths
        // that are all zero, so only positive ones are passed on.
        if (v > 0 && lengths.size() < 16) lengths.push_back(v);
        p = end;
    }
    cairo_set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), 0);
}

void paintPath(cairo_t* cr, const Paint& p) {
    if (p.fill) {
        setColour(cr, p.fillColour, p.fillAlpha);
        // A plain fill would consume the path and leave the stroke below nothing to follow.
        if (p.stroke) cairo_fill_preserve(cr);
        else cairo_fill(cr);
    }
    if (p.stroke) {
        setColour(cr, p.strokeColour, p.strokeAlpha);
        cairo_set_line_width(cr, p.strokeWidth);
        setDash(cr, p.dash);
        cairo_stroke(cr);
    }
    // Clears a path that was neither filled nor stroked, which would otherwise join the next
    // shape.
    cairo_new_path(cr);
}

// The symbol name without a "filled" ending, and whether it had one.
std::string_view baseSymbol(std::string_view sym, bool& filled) {
    // The length test leaves a symbol named just "filled" as it is. The flag is set but not
    // cleared here, so a caller that already asked for filling keeps it: "circlefilled" gives
    // "circle" and true.
    if (sym.size() > 6 && sym.substr(sym.size() - 6) == "filled") {
        filled = true;
        sym.remove_suffix(6);
    }
    return sym;
}

// Adds the outline of a marker to the current path. Returns false for symbols made of lines
// only (never filled).
bool markerPath(cairo_t* cr, std::string_view sym, double x, double y, double r) {
    if (sym == "square") {
        cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r);
    } else if (sym == "triangle") {
        // Heights grow downwards on the picture, so y - r is the tip and the triangle points up.
        cairo_move_to(cr, x, y - r);
        cairo_line_to(cr, x + r, y + r * 0.8);
        cairo_line_to(cr, x - r, y + r * 0.8);
        cairo_close_path(cr);
    } else if (sym == "diamond") {
        cairo_move_to(cr, x, y - r);
        cairo_line_to(cr, x + r, y);
        cairo_line_to(cr, x, y + r);
        cairo_line_to(cr, x - r, y);
        cairo_close_path(cr);
    } else if (sym == "plus" || sym == "x" || sym == "asterisk" || sym == "star") {
        // The four line symbols share two crosses: "plus" takes the upright one, "x" the slanted
        // one, and "asterisk" and "star" take both.
        if (sym != "x") {
            cairo_move_to(cr, x - r, y);
            cairo_line_to(cr, x + r, y);
            cairo_move_to(cr, x, y - r);
            cairo_line_to(cr, x, y + r);
        }
        if (sym != "plus") {
            // The slanted arms reach 0.7 r each way, which makes them about as long as the upright
            // ones (0.7 times the square root of 2 is about 0.99).
            const double d = r * 0.7;
            cairo_move_to(cr, x - d, y - d);
            cairo_line_to(cr, x + d, y + d);
            cairo_move_to(cr, x - d, y + d);
            cairo_line_to(cr, x + d, y - d);
        }
        return false;
    } else {
        // Symbols not named above become circles. Without a new sub-path cairo_arc would draw a
        // line from the current point, joining this circle to the marker before it in a batch.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_close_path(cr);
    }
    return true;
}

// Markers of one look gathered into one path, painted when the look changes or the path grows
// long (the order of markers in the picture stays the order drawn).
class MarkerBatch {
public:
    // `limit`: markers per path (one path per marker rasterises fastest; long paths keep a
    // vector file small).
    MarkerBatch(cairo_t* cr, std::size_t limit) : cr_(cr), limit_(limit) {}
    // Paints what is still pending, so a batch must go out of scope before its cairo context is
    // destroyed.
    ~MarkerBatch() { flush(); }

    // Adds a marker's outline to the pending path. The path has one colour, opacity and fill
    // setting, so a change in one of them, or a full path, first paints what has been gathered.
    // Size is not compared, since markers of different sizes can share a path.
    void add(double x, double y, const StyleElement& st, double size, bool filledWanted, double opacity) {
        bool filled = filledWanted;
        const std::string_view sym = baseSymbol(st.symbol, filled);
        const double r = (size > 0 ? size : st.markerSize) / 2;
        const bool same = count_ > 0 && sym == symbol_ && st.color == colour_ && filled == filled_ && opacity == opacity_;
        if (!same || count_ >= limit_) {
            // The flush must come before the new look is stored, because it paints with the stored
            // one.
            flush();
            symbol_ = std::string(sym);
            colour_ = st.color;
            filled_ = filled;
            opacity_ = opacity;
        }
        closed_ = markerPath(cr_, sym, x, y, r);
        ++count_;
    }

    // Opacity applies to the fill alone; the outline is stroked opaque, one unit wide and
    // undashed. Line symbols are stroked but not filled, even when filling was asked for.
    void flush() {
        if (count_ == 0) return;
        if (filled_ && closed_) {
            setColour(cr_, colour_, opacity_);
            cairo_fill_preserve(cr_);
        }
        setColour(cr_, colour_, 1);
        cairo_set_line_width(cr_, 1);
        cairo_set_dash(cr_, nullptr, 0, 0);
        cairo_stroke(cr_);
        count_ = 0;
    }

private:
    cairo_t* cr_;
    std::size_t limit_;
    std::string symbol_;
    uint32_t colour_ = 0;
    bool filled_ = false;
    bool closed_ = true;
    double opacity_ = 1;
    std::size_t count_ = 0;
};

void selectFont(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Text with valid UTF-8 only (cairo draws nothing for invalid text): bad bytes become '?',
// control characters are dropped.
std::string cleanUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t') out += static_cast<char>(c == '\t' ? ' ' : c);
            ++i;
            continue;
        }
        // The lead byte tells the length of the sequence: 0xC3 starts two bytes, 0xE2 three, 0xF0
        // four. A continuation byte in this place gives 0 and counts as bad.
        const int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // The length is checked against the end of the text first, so the loop below does not read
        // past a sequence that was cut off.
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= text.size();
        for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
        if (!ok) {
            out += '?';
            // Only the bad byte is passed over, so good text right after it survives: the bytes C3
            // 41 become "?A".
            ++i;
            continue;
        }
        out.append(text.substr(i, static_cast<std::size_t>(len)));
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// A one-pixel surface kept for the life of the process, so measuring text needs no picture. The
// font set on it stays from call to call, so callers select theirs before measuring.
cairo_t* measuringContext() {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

void drawText(cairo_t* cr, const FigureOp& op) {
    const TextStyle& st = op.textStyle;
    const std::string text = cleanUtf8(op.text);
    if (text.empty()) return;
    selectFont(cr, st.size, st.bold);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // The shift along the baseline that puts the start, middle or end of the text on the point:
    // with an advance of 40, Middle gives -20 and End gives -40.
    double dx = 0;
    if (st.anchor == Anchor::Middle) dx = -ext.x_advance / 2;
    else if (st.anchor == Anchor::End) dx = -ext.x_advance;
    cairo_save(cr);
    // The origin moves to the point before the turn, and dx is applied after it, so the text
    // rotates about its anchor and the shift follows the turned baseline.
    cairo_translate(cr, op.points[0].x, op.points[0].y);
    if (st.rotate != 0) cairo_rotate(cr, st.rotate * M_PI / 180);
    cairo_move_to(cr, dx, 0);
    setColour(cr, st.colour, 1);
    cairo_show_text(cr, text.c_str());
    // cairo_show_text leaves a current point behind the text, and cairo_restore does not take it
    // away.
    cairo_new_path(cr);
    cairo_restore(cr);
}

// Finds a row's group among the layer's keys (rows of no key: the extra style after them)
// without making a text for text columns.
class GroupLookup {
public:
    GroupLookup(const DrawContext& ctx, int column, const std::vector<std::string>& keys)
        : ctx_(ctx), column_(column), other_(keys.size()) {
        // If a key occurs twice, emplace keeps the first position.
        for (std::size_t i = 0; i < keys.size(); ++i) index_.emplace(keys[i], i);
    }
    std::size_t find(int64_t row) {
        // A layer without a group column draws its rows in the first style.
        if (column_ < 0) return 0;
        if (auto view = ctx_.textView(column_, row)) {
            // Neighbouring rows often share a group, so the last answer is tried before the hash
            // table.
            if (haveLast_ && *view == last_) return lastIndex_;
            last_.assign(*view);
            haveLast_ = true;
            auto it = index_.find(last_);
            // A value that is not among the keys gets the position just past them; the callers
            // skip the row if the layer has no style there.
            lastIndex_ = it == index_.end() ? other_ : it->second;
            return lastIndex_;
        }
        // The cell has no text view, so its value is turned into text and looked up as such.
        auto it = index_.find(ctx_.cellText(column_, row));
        return it == index_.end() ? other_ : it->second;
    }

private:
    const DrawContext& ctx_;
    int column_;
    std::size_t other_;
    std::unordered_map<std::string, std::size_t> index_;
    std::string last_;
    bool haveLast_ = false;
    std::size_t lastIndex_ = 0;
};

// On an image, each marker look is drawn once into a small sprite that is then stamped at every
// marker, centred on the device pixel the marker falls on: rasterising each outline anew costs
// far more than copying its pixels.
class SpriteStamper {
public:
    SpriteStamper(cairo_t* cr, double scale) : cr_(cr), scale_(scale) {}
    ~SpriteStamper() {
        for (auto& [key, sprite] : sprites_) cairo_surface_destroy(sprite.surface);
    }

    void stamp(double x, double y, const StyleElement& st, double size, bool filled, double opacity) {
        const double r = (size > 0 ? size : st.markerSize) / 2;
        const Sprite& sprite = spriteFor(st, r, filled, opacity);
        if (sprite.surface == nullptr) return;
        // Finds the image pixel the marker falls on and moves back by the sprite's centre. With
        // scale 2, x = 10.3 falls on pixel 20; a sprite with centre 9 starts at 11, so its centre
        // lands on 20.
        const double ox = std::floor(x * scale_) - sprite.centre, oy = std::floor(y * scale_) - sprite.centre;
        cairo_save(cr_);
        // The sprite is already at device size, so the picture's scale must be lifted while it is
        // copied; cairo_restore brings it back.
        cairo_identity_matrix(cr_);
        cairo_set_source_surface(cr_, sprite.surface, ox, oy);
        cairo_rectangle(cr_, ox, oy, sprite.side, sprite.side);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

private:
    struct Sprite {
        cairo_surface_t* surface = nullptr;
        int side = 0;
        int centre = 0;  // the sprite pixel holding the marker's centre
    };

    // Returns the sprite for a look, drawing it the first time it is asked for. The returned
    // reference stays good while more sprites are added, as an unordered_map does not move its
    // elements.
    const Sprite& spriteFor(const StyleElement& st, double r, bool filled, double opacity) {
        // The key names what changes the pixels: symbol, colour, radius, fill and opacity. The
        // scale is left out because it is fixed for the stamper.
        std::string key = st.symbol;
        key += '|' + std::to_string(st.color) + '|' + std::to_string(r) + '|' + (filled ? '1' : '0') + '|' +
               std::to_string(opacity);
        auto [it, fresh] = sprites_.try_emplace(std::move(key));
        if (!fresh) return it->second;
        Sprite& sprite = it->second;
        // The outline reaches r plus half its one-pixel stroke from the centre.
        sprite.centre = static_cast<int>(std::ceil((r + 1) * scale_)) + 1;
        // An odd side gives the sprite a middle pixel. With r = 3 and scale 2, the centre is 8 + 1
        // = 9 and the side 19.
        sprite.side = 2 * sprite.centre + 1;
        sprite.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sprite.side, sprite.side);
        cairo_t* cr = cairo_create(sprite.surface);
        cairo_scale(cr, scale_, scale_);
        {
            MarkerBatch one(cr, 1);
            // The middle of the centre pixel in picture units: for centre 9 and scale 2 it is
            // 4.75, which the scale turns back into 9.5.
            const double c = (sprite.centre + 0.5) / scale_;
            one.add(c, c, st, 2 * r, filled, opacity);
        }
        cairo_destroy(cr);
        return sprite;
    }

    cairo_t* cr_;
    double scale_;
    std::unordered_map<std::string, Sprite> sprites_;
};

void drawMarkerLayer(cairo_t* cr, const MarkerLayer& L, double scale, const Figure& fig,
                     bool vector) {
    // A vector file keeps markers of one look in long paths; an image stamps sprites. (Drawings
    // recorded once and referred to would make smaller SVG files, but cairo's SVG surface does
    // not give back what it keeps for each such reference.)
    MarkerBatch batch(cr, vector ? 4096 : 1);
    SpriteStamper sprites(cr, scale);
    std::vector<std::pair<Point, int64_t>> labels;
    forEachMarker(fig, L, scale, [&](const PlacedMarker& m) {
        if (vector)
            batch.add(m.x, m.y, L.styles[m.style], m.size, L.filled, L.opacity);
        else
            sprites.stamp(m.x, m.y, L.styles[m.style], m.size, L.filled, L.opacity);
        // Labels are gathered and drawn after the markers, so that no marker of this layer covers
        // one. A layer with labels is not reduced, so a label is not lost with a dropped marker.
        if (L.labelColumn >= 0 && !L.ctx->cellMissing(L.labelColumn, m.row)) labels.push_back({{m.x, m.y}, m.row});
    });
    // The pending markers must be painted before the labels, both to lie beneath them and because
    // drawText clears the current path.
    batch.flush();
    // Data labels sit above their markers.
    const StyleElement text = *styleElement("GraphDataText");
    for (const auto& [p, r] : labels) {
        FigureOp op;
        op.kind = FigureOp::Text;
        // The baseline sits 2 units above the top of a marker of the first style's size: for a
        // size of 7 that is 5.5 above the marker's centre.
        op.points = {{p.x, p.y - L.styles[0].markerSize / 2 - 2}};
        op.text = L.ctx->cellText(L.labelColumn, r);
        op.textStyle.size = 8;
        op.textStyle.colour = text.color;
        drawText(cr, op);
    }
}

// A stroked polyline. On an image, long solid opaque lines are stroked in pieces that share
// their end points (round caps hide the seams): one long self-crossing path rasterises far
// more slowly than its pieces.
void strokePolyline(cairo_t* cr, const std::vector<Point>& pts, const Paint& paint, bool vector) {
    // Segments per piece. A line of 200 points is stroked as points 0 to 64, 64 to 128, 128 to 192
    // and 192 to 199.
    constexpr std::size_t kPiece = 64;
    // Other lines need one path: a dash pattern would start again at each piece, a translucent
    // line would darken where pieces overlap, and a fill needs the whole outline.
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
    // Back to cairo's default cap, so that lines drawn later do not get round ends.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Replays the operations in order, so later ones lie over earlier ones. The context must already
// carry the scale; the argument repeats it for the layers, which work on device pixels.
void drawFigure(cairo_t* cr, const Figure& fig, double scale, bool vector) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    int clips = 0;
    for (const FigureOp& op : fig.ops) {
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
            case FigureOp::Marker: {
                MarkerBatch one(cr, 1);
                one.add(op.points[0].x, op.points[0].y, op.marker, op.markerSize, op.markerFilled, op.opacity);
                break;
            }
            case FigureOp::Text: drawText(cr, op); break;
            case FigureOp::ClipBegin:
                // A cairo clip can only shrink, so the state is saved here and ClipEnd gets the
                // wider area back by restoring it.
                cairo_save(cr);
                cairo_rectangle(cr, op.points[0].x, op.points[0].y, op.points[1].x, op.points[1].y);
                cairo_clip(cr);
                ++clips;
                break;
            case FigureOp::ClipEnd:
                // An end without a beginning is ignored; restoring without a matching save would
                // put the context into an error state.
                if (clips > 0) {
                    cairo_restore(cr);
                    --clips;
                }
                break;
            case FigureOp::Markers: drawMarkerLayer(cr, fig.layers[op.layer], scale, fig, vector); break;
            case FigureOp::Lines: {
                const LineLayer& L = fig.lineLayers[op.layer];
                forEachLinePath(L, [&](std::size_t g, const std::vector<Point>& pts) {
                    const StyleElement& st = L.styles[g];
                    // The group number is also the number of its style; forEachLinePath passes on
                    // groups below the count of styles only.
                    strokePolyline(cr, pts, Paint::stroked(st.color, st.thickness, st.dash), vector);
                });
                break;
            }
        }
    }
    while (clips-- > 0) cairo_restore(cr);
}

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
    // A short write is reported as an error, which makes cairo stop and lets writePng return
    // false.
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                 : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// Calls fn for the markers of a layer that are to be drawn. A row is skipped if the mask leaves it
// out, a value is missing, an axis gives no position or its group has no style. Without reduction
// fn is called in row order as rows are read; with it the markers are held back and passed on
// style by style, in row order within a style.
void forEachMarker(const Figure& fig, const MarkerLayer& L, double scale, const std::function<void(const PlacedMarker&)>& fn) {
    const DrawContext& ctx = *L.ctx;
    const int64_t rows = ctx.table().rows;
    // A numeric column on an axis that is not discrete is mapped straight from its number; other
    // cells go through the general axis value.
    const bool fastX = ctx.numericColumn(L.xColumn) && L.sx.type() != AxisType::Discrete;
    const bool fastY = ctx.numericColumn(L.yColumn) && L.sy.type() != AxisType::Discrete;
    // Opaque markers of fixed size: a marker on a device pixel that already shows one of its
    // style adds nothing. Such layers are drawn group by group (each group over the earlier
    // ones, as separate layers would be), which lets a group's markers share one path.
    const double gw = std::ceil(fig.width * scale), gh = std::ceil(fig.height * scale);
    const std::size_t styles = L.styles.size();
    // Reduction needs markers that hide each other completely. Translucent ones add up, differing
    // sizes may stick out, and a label belongs to its own row, so these layers keep their markers.
    const bool reduce = L.opacity >= 1 && L.sizeColumn < 0 && L.labelColumn < 0 && gw * gh <= kMaxReductionCells;
    const std::size_t cells = reduce ? static_cast<std::size_t>(gw * gh) : 0;
    const bool bitset = reduce && static_cast<double>(cells) * static_cast<double>(styles) <= kMaxReductionBits;
    std::vector<uint64_t> seenBits;
    std::unordered_set<uint64_t> seenSet;
    // Rounded up to whole 64-bit words. A picture of 800 by 600 at scale 2 has 1,920,000 pixels;
    // three styles take 5,760,000 bits, or 90,000 words.
    if (bitset) seenBits.assign((cells * styles + 63) / 64, 0);
    std::vector<std::vector<PlacedMarker>> kept(reduce ? styles : 0);
    // An empty mask counts as no mask, but rows past the end of one that is not empty are left
    // out.
    const std::vector<bool>* mask = L.mask && !L.mask->empty() ? L.mask.get() : nullptr;
    GroupLookup groups(ctx, L.groupColumn, L.groupKeys);
    for (int64_t r = 0; r < rows; ++r) {
        if (mask && (r >= static_cast<int64_t>(mask->size()) || !(*mask)[static_cast<std::size_t>(r)])) continue;
        std::optional<double> x, y;
        if (fastX) {
            const double v = ctx.cellNumber(L.xColumn, r);
            if (isMissing(v)) continue;
            x = L.sx.mapNumber(v);
        } else {
            if (ctx.cellMissing(L.xColumn, r)) continue;
            x = L.sx.map(ctx.cellAxis(L.xColumn, r));
        }
        if (!x) continue;
        if (fastY) {
            const double v = ctx.cellNumber(L.yColumn, r);
            if (isMissing(v)) continue;
            y = L.sy.mapNumber(v);
        } else {
            if (ctx.cellMissing(L.yColumn, r)) continue;
            y = L.sy.map(ctx.cellAxis(L.yColumn, r));
        }
        if (!y) continue;
        const std::size_t g = groups.find(r);
        if (g >= styles) continue;
        double size = 0;
        if (L.sizeColumn >= 0) {
            const double s = ctx.cellNumber(L.sizeColumn, r);
            if (isMissing(s) || L.sizeMax <= 0) continue;
            size = bubbleDiameter(s, L.sizeMax);
        }
        if (!reduce) {
            fn({*x, *y, g, size, r});
            continue;
        }
        const double px = std::floor(*x * scale), py = std::floor(*y * scale);
        // A marker centred outside the picture has no cell in the grid, so it is kept untested;
        // part of it may still reach inside.
        if (px >= 0 && py >= 0 && px < gw && py < gh) {
            // Each style has its own stretch of cells. On a grid 1600 wide with 1,920,000 cells,
            // style 1 at pixel (10, 2) gets 1,920,000 + 3,210 = 1,923,210, which is bit 10 of word
            // 30,050.
            const uint64_t key = static_cast<uint64_t>(g) * cells + static_cast<uint64_t>(py * gw + px);
            if (bitset) {
                uint64_t& word = seenBits[key / 64];
                const uint64_t bit = uint64_t{1} << (key % 64);
                if (word & bit) continue;
                word |= bit;
            } else if (!seenSet.insert(key).second) {
                continue;
            }
        }
        kept[g].push_back({*x, *y, g, size, r});
    }
    for (const auto& group : kept)
        for (const PlacedMarker& m : group) fn(m);
}

// Calls fn with the polylines of a layer, in picture units. The rows are read once, and each group
// has its own reducer, so rows of different groups may be mixed. A skipped row leaves no gap: the
// points before and after it are joined. With a needle base, fn gets vertical lines instead.
void forEachLinePath(const LineLayer& L, const std::function<void(std::size_t, const std::vector<Point>&)>& fn) {
    const DrawContext& ctx = *L.ctx;
    const std::vector<bool>* mask = L.mask && !L.mask->empty() ? L.mask.get() : nullptr;
    const bool fastX = ctx.numericColumn(L.xColumn) && L.sx.type() != AxisType::Discrete;
    const bool fastY = ctx.numericColumn(L.yColumn) && L.sy.type() != AxisType::Discrete;
    GroupLookup groups(ctx, L.groupColumn, L.groupKeys);
    std::optional<double> base;
    if (L.needleBase) {
        base = L.sy.mapNumber(*L.needleBase);
        // Needles need the base on the axis; if it has no position there, nothing is drawn.
        if (!base) return;
    }
    struct Span {
        double x, lo, hi;
    };
    // Needles of a group by column, a quarter of a unit wide as in PolylineReducer. The map is
    // ordered, so they come out from left to right.
    std::vector<std::map<int64_t, Span>> spans(base ? L.styles.size() : 0);
    std::vector<PolylineReducer> reducers(L.styles.size());
    std::vector<std::optional<Point>> previous(L.styles.size());
    for (int64_t r = 0; r < ctx.table().rows; ++r) {
        if (mask && (r >= static_cast<int64_t>(mask->size()) || !(*mask)[static_cast<std::size_t>(r)])) continue;
        std::optional<double> x, y;
        if (fastX) {
            const double v = ctx.cellNumber(L.xColumn, r);
            if (isMissing(v)) continue;
            x = L.sx.mapNumber(v);
        } else if (!ctx.cellMissing(L.xColumn, r)) {
            x = L.sx.map(ctx.cellAxis(L.xColumn, r));
        }
        if (!x) continue;
        if (fastY) {
            const double v = ctx.cellNumber(L.yColumn, r);
            if (isMissing(v)) continue;
            y = L.sy.mapNumber(v);
        } else if (!ctx.cellMissing(L.yColumn, r)) {
            y = L.sy.map(ctx.cellAxis(L.yColumn, r));
        }
        if (!y) continue;
        const std::size_t g = groups.find(r);
        if (g >= reducers.size()) continue;
        if (base) {
            // The clamp keeps the conversion to an integer defined for positions far off the
            // picture.
            const auto column = static_cast<int64_t>(std::floor(std::clamp(*x, -1e9, 1e9) * 4));
            // The first needle of a column sets the span from the base to its value, and later
            // ones widen it. With the base at 400, the values 380, 350 and 420 end as a single
            // line from 350 to 420, drawn at the first needle's x.
            auto [it, fresh] = spans[g].try_emplace(column, Span{*x, std::min(*base, *y), std::max(*base, *y)});
            if (!fresh) {
                it->second.lo = std::min(it->second.lo, *y);
                it->second.hi = std::max(it->second.hi, *y);
            }
            continue;
        }
        // A step adds a corner at the new x and the old height: from (10, 50) to (20, 30) the line
        // passes through (20, 50), going across first and then up or down.
        if (L.step && previous[g]) reducers[g].push({*x, previous[g]->y});
        reducers[g].push({*x, *y});
        previous[g] = Point{*x, *y};
    }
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

// The advance of the text, which includes the space at its ends, rather than the width of its ink.
// It uses the same cleaning and font choice as drawText, which aligns text by the same advance.
double textWidth(const std::string& text, double size, bool bold) {
    cairo_t* cr = measuringContext();
    selectFont(cr, size, bold);
    cairo_text_extents_t ext;
    const std::string clean = cleanUtf8(text);
    cairo_text_extents(cr, clean.c_str(), &ext);
    return ext.x_advance;
}

// Device pixels per picture unit for an image. A resolution of 192 gives 2 if no limit steps in;
// one that is not finite counts as 96. The limits on image size come last, so the scale can end
// below the one the lowest resolution would give.
double deviceScale(const Figure& figure, double resolution) {
    if (!std::isfinite(resolution)) resolution = 96;
    double scale = std::clamp(resolution, kMinResolution, kMaxResolution) / 96;
    const double pixels = figure.width * figure.height * scale * scale;
    // Pixels grow with the square of the scale, hence the root: an image with four times too many
    // pixels gets half the scale.
    if (pixels > kMaxImagePixels) scale *= std::sqrt(kMaxImagePixels / pixels);
    // Keeps both sides within 32,000 pixels, as cairo refuses image surfaces with a side above
    // 32,767.
    scale = std::min({scale, 32000 / figure.width, 32000 / figure.height});
    return scale;
}

bool writePng(const Figure& figure, const std::string& path, double resolution) {
    const double scale = deviceScale(figure, resolution);
    // At least one pixel each way, so that a tiny figure still gives an image.
    const int w = std::max(1, static_cast<int>(std::lround(figure.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(figure.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    drawFigure(cr, figure, scale, false);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (file) {
        ok = cairo_surface_write_to_png_stream(surface, writeToFile, file) == CAIRO_STATUS_SUCCESS;
        // The file is closed even after a failed write. The close counts too, because buffered
        // data may not reach the disk until then.
        ok = std::fclose(file) == 0 && ok;
    }
    cairo_surface_destroy(surface);
    return ok;
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    // Cairo hands over the SVG in pieces, some of them only when the surface is finished, so the
    // string must outlive the surface and is complete only after that.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Cairo names the groups of an SVG (the page and each recorded marker drawing) "surface" with a
// number that runs on through the process. The numbers are renamed 1, 2, ... in the order they
// first appear, in the ids and in the references to them, so that the same figure always gives
// the same bytes.
static void renumberSurfaces(std::string& text) {
    // Copies the text piece by piece into a new string; everything before `from` has been copied.
    // The ids surface12 and surface15 become surface1 and surface2, and a later #surface12 becomes
    // #surface1.
    static constexpr std::string_view kName = "surface";
    std::unordered_map<std::string, std::string> names;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(kName); at != std::string::npos; at = text.find(kName, from)) {
        // The word counts as a name only right after id=" or #, so the same word elsewhere in the
        // file stays as it is.
        const bool named = at >= 4 && (text.compare(at - 4, 4, "id=\"") == 0 || text[at - 1] == '#');
        std::size_t end = at + kName.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (!named || end == at + kName.size()) {
            out.append(text, from, at + kName.size() - from);
            from = at + kName.size();
            continue;
        }
        const std::string number = text.substr(at + kName.size(), end - at - kName.size());
        // The new number is worked out before the insertion, so the first name gets 1. A number
        // seen before keeps the one it was given.
        auto [it, fresh] = names.try_emplace(number, std::to_string(names.size() + 1));
        out.append(text, from, at + kName.size() - from);
        out += it->second;
        from = end;
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
}

bool writeSvg(const Figure& figure, const std::string& path, double resolution) {
    // The SVG surface keeps its page until it is finished; the text is then written out once,
    // with the surface's running number taken out so that the same figure gives the same bytes.
    std::string text;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(appendToString, &text, figure.width, figure.height);
    // One picture unit becomes one SVG pixel, so the page has the figure's design size.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    // An SVG's own resolution is its design size: markers are reduced on the design pixel grid
    // whatever resolution the image takes.
    (void)resolution;
    drawFigure(cr, figure, 1, true);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    // The status is read after the finish, so that it covers the writing of the page, and before
    // the surface is destroyed.
    const bool drawn = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!drawn) return false;
    renumberSurfaces(text);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace minihost::output::draw
