// A graph resolved for drawing: everything the back end needs, in picture units (design pixels,
// 96 per inch), in drawing order. The resolver works out titles, legends, axes and the layers of
// each overlay once; the back end draws the figure onto any surface without looking the
// template, roles or dynamics up again. Marker layers keep no points: they name the columns
// and the rows, and the back end reads them as it draws.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "minihost/support/large_buffer.h"
#include "minihost/output/draw/base/point.h"
#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/figure/figure_audit.h"
#include "minihost/output/draw/base/row_set.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/draw/fonts/text_measure.h"

namespace minihost::output::draw {

class DrawContext;

struct Paint {
    bool fill = false;
    uint32_t fillColour = 0xFFFFFF;
    double fillAlpha = 1;
    bool stroke = false;
    uint32_t strokeColour = 0x000000;
    double strokeAlpha = 1;
    double strokeWidth = 1;
    std::string dash;  // lengths separated by blanks, "" solid

    static Paint filled(uint32_t rgb, double alpha = 1) {
        Paint p;
        p.fill = true;
        p.fillColour = rgb;
        p.fillAlpha = alpha;
        return p;
    }
    static Paint stroked(uint32_t rgb, double width = 1, std::string dash = {}) {
        Paint p;
        p.stroke = true;
        p.strokeColour = rgb;
        p.strokeWidth = width;
        p.dash = std::move(dash);
        return p;
    }
    bool operator==(const Paint&) const = default;
};

enum class Anchor : uint8_t { Start, Middle, End };

// Where a text stands against its point: centred on it, or beside it on that side or corner.
enum class TextPlace { Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

// The members are ordered so that a look takes 64 bytes (a figure may hold a million texts).
struct TextStyle {
    double size = 10;  // px
    double rotate = 0;  // degrees around the anchor point, negative turns upwards
    double alpha = 1;    // how opaque (a plot's DataTransparency= fades its texts)
    std::string family;  // one of our faces (fontFace); "" the usual one
    uint32_t colour = 0x000000;
    Anchor anchor = Anchor::Middle;
    bool bold : 1 = false;
    bool italic : 1 = false;
    // A label of the data (a bar's, marker's, segment's or curve's value, box statistics, a
    // reference line's name): it must not overprint a label drawn before it, or it is left out.
    bool label : 1 = false;
    // A label beyond a bar's end (above or below it, or beside it across): it may step or be
    // moved only away from its bar, never back over the bar's fill; where that finds no room
    // it is left out. Away is the way it steps, or for one beside a bar the way its anchor
    // faces (Start: to the right, End: to the left).
    bool awayOnly : 1 = false;
    // Which way such a label may step aside, a line at a time, from one it would overprint:
    // -1 up, 1 down, 0 not at all.
    int8_t labelStep = 0;
};

// Width of a text in its look's face (text_measure.h).
inline double textWidth(const std::string& text, const TextStyle& st) {
    return textWidth(text, st.size, st.bold, st.italic, st.family);
}

// A marker of a layer as drawn: its place, style index, size (0: the style's) and row.
struct PlacedMarker {
    double x = 0, y = 0;
    std::size_t style = 0;
    double size = 0;
    int64_t row = 0;
};
// The markers of a reduced layer as drawn (one a device pixel and style): style by style, each
// over the earlier ones, in row order within a style. A marker keeps its place and row only: its
// style is that of its stretch, and a reduced layer's markers have no size of their own. As many
// as the pixels at most, so they live in a large buffer.
struct ReducedMarkers {
    struct Marker {
        double x = 0, y = 0;
        int64_t row = 0;
    };
    std::vector<Marker, support::LargeBufferAllocator<Marker>> markers;
    std::vector<std::size_t> styleEnds;  // per style: past its last marker

    std::size_t size() const { return markers.size(); }
    // Calls fn(const PlacedMarker&) for each marker in drawing order.
    template <class F>
    void forEach(F&& fn) const {
        std::size_t from = 0;
        for (std::size_t style = 0; style < styleEnds.size(); ++style) {
            for (std::size_t i = from; i < styleEnds[style]; ++i) fn(PlacedMarker{markers[i].x, markers[i].y, style, 0, markers[i].row});
            from = styleEnds[style];
        }
    }
};

// Diameter of a bubble of size value `v` when the largest size value is `largest`.
inline double bubbleDiameter(double v, double largest) { return 6 + 24 * std::sqrt(std::fabs(v) / largest); }

// Markers read straight from the columns: one per row taken, at (x, y) through the overlay's
// scales, in the style of the row's group. Opaque markers of one style that fall on a device
// pixel already holding that style are drawn once (the picture stays the same).
struct MarkerLayer {
    // The context of the picture holding the figure: it owns the table the layer reads and
    // lives as long as the picture does.
    const DrawContext* ctx = nullptr;
    std::shared_ptr<const RowSet> mask;  // rows taken; null: all
    int xColumn = -1, yColumn = -1;
    int groupColumn = -1;                // -1: every marker in styles[0]
    std::vector<std::string> groupKeys;  // the group texts in style order
    std::vector<StyleElement> styles;    // one per group key (at least one)
    bool filled = false;                 // markers filled whatever their symbol
    int sizeColumn = -1;                 // bubbles: size from this column
    double sizeMax = 0;
    double opacity = 1;
    int labelColumn = -1;                // data labels above the markers
    Scale sx, sy;
    // The markers of a reduced layer at one device pixel per design pixel, once worked out
    // (placeMarkers): every picture at that scale draws them instead of reading the rows again.
    std::shared_ptr<const ReducedMarkers> placed;
    // Where data labels stand against their markers (nullopt: above them), and their look
    // (nullopt: 8 px in the data text's colour).
    std::optional<TextPlace> labelPlace;
    std::optional<TextStyle> labelLook;
};

// The smooth curves of a line layer in axis terms, one point list per group: along a numeric
// axis the number, along a discrete one the place among `xCategories` (or `yCategories`) in
// their order, a fraction between two neighbours. A point whose x is not a number ends a piece
// of the curve (the line breaks at missing values there).
struct LineCurves {
    std::vector<std::vector<Point>> groups;
    std::vector<std::string> xCategories, yCategories;
};

// The arrow heads of a line: at its first point, its last point or both, each pointing away
// from the line, in one of four shapes, `scale` times the size the line's thickness gives.
enum class HeadShape { Open, Closed, Filled, Barbed };
struct ArrowHeads {
    bool atStart = false, atEnd = false;
    HeadShape shape = HeadShape::Open;
    double scale = 1;
    bool any() const { return atStart || atEnd; }
};

// Lines through (x, y) read straight from the columns, one per group in row order (steps:
// level to each next x, then up or down), reduced to what shows at 1/4 pixel as they are read.
struct LineLayer {
    const DrawContext* ctx = nullptr;  // as MarkerLayer's
    std::shared_ptr<const RowSet> mask;  // rows taken; null: all
    int xColumn = -1, yColumn = -1;
    int groupColumn = -1;
    std::vector<std::string> groupKeys;
    std::vector<StyleElement> styles;  // one per group key, then one for rows of no key
    bool step = false;
    // A row of a group missing its x or y ends that group's line; the next row starts a new one
    // (without it the line joins the points on either side).
    bool breaks = false;
    // Needles: a line from this y value to each point instead of lines through the points;
    // the needles of a group within one column 1/4 pixel wide are drawn as one.
    std::optional<double> needleBase;
    Scale sx, sy;
    // A smooth curve through each group's points instead of straight segments (spline.h).
    bool spline = false;
    // That curve, worked out once where the axes are resolved (they take it in) and drawn as
    // it is; null: worked out from the rows when drawn.
    std::shared_ptr<const LineCurves> curves;
    // Heads at the ends of each piece of each group's line (drawn by the plot's drawer after the
    // layer, not by the layer).
    ArrowHeads heads;
};

struct TextBox {
    double x = 0, y = 0, w = 0, h = 0;
    bool overlaps(const TextBox& o, double slack = 0) const {
        return x + slack < o.x + o.w && o.x + slack < x + w && y + slack < o.y + o.h && o.y + slack < y + h;
    }
};
// The box a text drawn by Figure::text at (x, y) in look `st` covers: its width by the
// measure the back ends draw by, from the top of its capitals to the bottom of its descenders,
// turned with it (any angle: the box around the turned text).
TextBox textBox(double x, double y, const std::string& content, const TextStyle& st);
// The corners of the box a text drawn at (x, y) fills, `pad` pixels out on every side, turned
// with the text (top left, top right, bottom right, bottom left in the text's own frame).
std::array<Point, 4> textCorners(double x, double y, const std::string& content, const TextStyle& st, double pad);

// The boxes of the labels placed so far on a picture, kept in a grid of square cells so that a
// new label is compared only with those near it (a picture of many labels costs n, not n^2).
class LabelRoom {
public:
    // Places `box` when it overprints none of the labels placed before (by more than half a
    // pixel); false, placing nothing, when it does.
    bool take(const TextBox& box);
    // Where a label drawn at (x, y) stands clear of those placed before: there, or a line or two
    // further the way its style steps (TextStyle::labelStep) while it stays whole in `region`,
    // else a line or two the other way (not for a label kept away from its bar,
    // TextStyle::awayOnly); nullopt when nowhere (it is left out).
    std::optional<Point> place(double x, double y, const std::string& content, const TextStyle& st, const TextBox& region);

private:
    static constexpr double kCell = 32;
    std::vector<TextBox> boxes_;
    std::unordered_map<int64_t, std::vector<std::size_t>> cells_;
};

// Lines and short polylines of one look drawn one after the other (an annotation data set may
// give a million of them): each polyline is stroked on its own, as a Line or Path op of that
// paint would be, but the run keeps only their points.
struct PolylineRun {
    Paint paint;
    // The polylines' points, one after the other (as many as two a row of an annotation data
    // set: a large buffer).
    std::vector<Point, support::LargeBufferAllocator<Point>> points;
    std::vector<uint32_t> ends;  // one past each polyline's last point in `points`

    std::size_t count() const { return ends.size(); }
    // Calls fn(const Point* first, std::size_t count) for each polyline in drawing order.
    template <class Fn>
    void forEach(Fn&& fn) const {
        std::size_t from = 0;
        for (const uint32_t end : ends) {
            fn(points.data() + from, end - from);
            from = end;
        }
    }
};

// Calls fn(first, count) for each polyline of the run that shows on a picture drawn at `scale`
// device pixels a design pixel, in drawing order. Of opaque straight lines (two points) whose
// ends fall on the same device pixels as those of a line drawn before in the run, only the first
// is drawn: the run has one paint, so a later one adds nothing (as with markers on one pixel).
// Lines that are not opaque, and longer polylines, are all drawn.
void forEachShownPolyline(const PolylineRun& run, double scale, const std::function<void(const Point*, std::size_t)>& fn);

// The points of an op: most ops have one or two (a text's or marker's place, a rectangle's
// corner and size, a line's ends), kept in the op itself; longer lists (paths, polygons) on the
// heap. A vector's interface as far as the drawer uses it.
class PointList {
public:
    PointList() = default;
    PointList(std::initializer_list<Point> pts) { append(pts.begin(), pts.size()); }
    PointList(const std::vector<Point>& pts) { append(pts.data(), pts.size()); }
    PointList(const PointList& o) { append(o.data(), o.size()); }
    PointList(PointList&& o) noexcept { take(o); }
    ~PointList() { release(); }
    PointList& operator=(const PointList& o) {
        if (this != &o) {
            size_ = 0;
            append(o.data(), o.size());
        }
        return *this;
    }
    PointList& operator=(PointList&& o) noexcept {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }
    PointList& operator=(std::initializer_list<Point> pts) {
        size_ = 0;
        append(pts.begin(), pts.size());
        return *this;
    }
    PointList& operator=(const std::vector<Point>& pts) {
        size_ = 0;
        append(pts.data(), pts.size());
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Point* data() { return onHeap() ? heap_ : inPlace_; }
    const Point* data() const { return onHeap() ? heap_ : inPlace_; }
    Point* begin() { return data(); }
    Point* end() { return data() + size_; }
    const Point* begin() const { return data(); }
    const Point* end() const { return data() + size_; }
    Point& operator[](std::size_t i) { return data()[i]; }
    const Point& operator[](std::size_t i) const { return data()[i]; }
    Point& front() { return data()[0]; }
    const Point& front() const { return data()[0]; }
    Point& back() { return data()[size_ - 1]; }
    const Point& back() const { return data()[size_ - 1]; }
    void push_back(const Point& p) {
        if (size_ == capacity_) reserve(std::size_t{capacity_} * 2);
        data()[size_++] = p;
    }
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        Point* grown = new Point[n];
        std::copy(begin(), end(), grown);
        const uint32_t size = size_;
        release();
        heap_ = grown;
        size_ = size;
        capacity_ = static_cast<uint32_t>(n);
    }
    void clear() { size_ = 0; }
    void assign(const Point* first, const Point* last) {
        size_ = 0;
        append(first, static_cast<std::size_t>(last - first));
    }
    operator std::span<const Point>() const { return {data(), size_}; }
    operator std::vector<Point>() const { return {begin(), end()}; }

private:
    static constexpr uint32_t kInPlace = 2;
    bool onHeap() const { return capacity_ > kInPlace; }
    void append(const Point* from, std::size_t n) {
        if (size_ + n > capacity_) {
            // Copied out first: `from` may lie in this list.
            const std::vector<Point> keep(from, from + n);
            reserve(std::max<std::size_t>(size_ + n, std::size_t{capacity_} * 2));
            std::copy(keep.begin(), keep.end(), data() + size_);
        } else {
            std::copy(from, from + n, data() + size_);
        }
        size_ += static_cast<uint32_t>(n);
    }
    void release() {
        if (onHeap()) delete[] heap_;
        capacity_ = kInPlace;
        size_ = 0;
    }
    void take(PointList& o) {
        size_ = o.size_;
        capacity_ = o.capacity_;
        if (o.onHeap()) heap_ = o.heap_;
        else std::copy(o.inPlace_, o.inPlace_ + o.size_, inPlace_);
        o.size_ = 0;
        o.capacity_ = kInPlace;
    }
    union {
        Point inPlace_[kInPlace] = {};
        Point* heap_;
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = kInPlace;
};

// How a Marker op draws: its style's symbol, colours and outline, filled or not whatever its
// symbol, its size (0: the style's) and how opaque.
struct MarkerLook : StyleElement {
    bool filled = false;
    double size = 0;
    double opacity = 1;
    bool operator==(const MarkerLook&) const = default;
};

// A look kept apart from the ops, so that only those that draw in it pay for it (a figure of a
// million texts holds no marker looks) and ops one after the other in the same look share it.
// Reads as the look itself through ->; an op that has none reads the default look.
template <class T>
class SharedLook {
public:
    SharedLook() = default;
    SharedLook(T look) : look_(std::make_shared<const T>(std::move(look))) {}
    SharedLook& operator=(T look) {
        look_ = std::make_shared<const T>(std::move(look));
        return *this;
    }
    const T& operator*() const { return look_ ? *look_ : fallback(); }
    const T* operator->() const { return &**this; }
    bool has() const { return look_ != nullptr; }

private:
    static const T& fallback() {
        static const T kDefault{};
        return kDefault;
    }
    std::shared_ptr<const T> look_;
};

// One thing drawn. Its members are ordered so that a text op takes 264 bytes (a figure may hold
// a million texts): the kind and the flag share a word, the points stand in place.
struct FigureOp {
    enum Kind : uint8_t { Rect, Line, Path, Polygon, Marker, Text, ClipBegin, ClipEnd, Markers, Lines, Polylines } kind = Rect;
    // Text: the data label of a marker of layer `layer`, placed by the drawer just after the
    // layer's Markers op (points[1] is that marker). A vector file writes it with its layer.
    bool layerLabel = false;
    uint32_t layer = 0;         // Markers: index in Figure::layers; Lines: in Figure::lineLayers;
                                // Polylines: in Figure::polylineRuns
    PointList points;           // Rect: (x, y) and (w, h); Line: two ends; Marker/Text: the place
    Paint paint;
    SharedLook<MarkerLook> marker;  // Marker: symbol, colour, size, filled, opacity
    std::string text;
    TextStyle textStyle;
    std::string part;           // what the op belongs to ("title", "legend", "axis x", "plot SCATTERPLOT" ...)
};

// The ops of a figure: as many as an annotation data set has rows at most, so they live in a
// large buffer.
using FigureOps = std::vector<FigureOp, support::LargeBufferAllocator<FigureOp>>;

struct Figure {
    double width = 640, height = 480;
    FigureOps ops;
    std::vector<MarkerLayer> layers;
    std::vector<LineLayer> lineLayers;
    std::vector<PolylineRun> polylineRuns;
    // Elements the drawer shows only as a labelled placeholder (statement keywords, each once).
    std::vector<std::string> placeholders;
    // Options of drawn statements the picture leaves out, and statements drawn empty for want of
    // their values: (what, of which statement), each once.
    std::vector<std::pair<std::string, std::string>> optionsNotDrawn;
    std::vector<std::pair<std::string, std::string>> statementsNotDrawn;
    // Plots asking for their groups side by side (GroupDisplay=Cluster) drawn over two numeric
    // axes, where the groups overlay: (keyword as written, the statement's first byte in the
    // template), each once.
    std::vector<std::pair<std::string, std::size_t>> clustersOverlaid;
    // Each option left out where it stands in the template, and each statement left out with
    // its reason and its first byte: the log names them in the words of the user's statements
    // that asked for them.
    using OptionLeftOut = draw::OptionLeftOut;
    struct StatementLeftOut {
        std::string statement, why;
        std::size_t at = 0;
    };
    std::vector<OptionLeftOut> optionsLeftOut;
    // The options of the same statements that the drawing did take (or leaves to the
    // statistics, or draws anyway): a user's option some of whose template options are drawn
    // is not named as left out.
    std::vector<OptionLeftOut> optionsTaken;
    std::vector<StatementLeftOut> statementsLeftOut;
    // Drawing statements drawn on the secondary axis they name (`why`: what would be said of
    // them where that axis is missing): another graph of the step without it names them not.
    std::vector<StatementLeftOut> statementsOnSecondAxis;
    // Plots some of whose bars are left out: their values lie at or below zero on a log axis
    // (each plot once).
    std::vector<StatementLeftOut> barsOffLogAxis;
    // Plots some of whose other marks are left out: they stand at or below zero on a log axis
    // (each plot once).
    std::vector<StatementLeftOut> marksOffLogAxis;
    // Plots some of whose values (0 or below) are drawn at the lower end of a log axis (each plot
    // once).
    std::vector<StatementLeftOut> valuesAtLogStart;
    // Axes (their parts) that show fewer tick texts than their thinning names: no way of
    // thinning them evenly lets two of their texts stand clear of each other. The host notes
    // the graph as too crowded for its texts.
    std::vector<std::string> tickTextsLeftOut;
    // Drawn larger than its design size: a page too small for its panel cells.
    bool enlarged = false;
    // The part the next ops belong to.
    std::string part;
    // The clips open now (x, y and w, h), innermost last.
    std::vector<std::pair<Point, Point>> clipsOpen;
    // Texts left out because they could not stand whole in their region, each as leftOutName
    // names it (a long text by its start and its length: a picture may leave out many).
    std::vector<std::string> textsLeftOut;
    // The labels of the data drawn so far (TextStyle::label).
    LabelRoom labelsPlaced;
    // Labels of the data left out: no room whole in their region, or over another label (what:
    // the part and the text). Each is named by its plot's statement (its keyword, and `at`, its
    // first byte in the template, set once the plot is drawn), and the host notes that statement
    // once; one no plot claims is a text fault.
    struct LabelLeftOut {
        std::string what;
        std::string statement;
        std::optional<std::size_t> at;
    };
    std::vector<LabelLeftOut> labelsLeftOut;
    // The clips open now as the pictures see them (within the page; nullopt: nothing shows).
    std::vector<std::optional<TextBox>> clipsShown;
    // What the drawer resolved (plot areas, axes, plots, legends), for the picture check; not painted.
    FigureAudit audit;

    void rect(double x, double y, double w, double h, const Paint& p);
    void line(double x1, double y1, double x2, double y2, const Paint& p);
    // A polyline; long runs are reduced to what shows at 1/4 pixel (per column of that width:
    // the first, lowest, highest and last point).
    void path(const std::vector<Point>& pts, const Paint& p);
    void polygon(const std::vector<Point>& pts, const Paint& p);
    // A line, or a polyline of a few points (reduced as path() reduces it), stroked as line()
    // and path() stroke them; kept in the Polylines op just before it when that is of the same
    // part and paint, so that many of them cost their points only.
    void runLine(double x1, double y1, double x2, double y2, const Paint& p);
    void runPath(const std::vector<Point>& pts, const Paint& p);
    void marker(double x, double y, const StyleElement& st, double size, bool filled, double opacity);
    // A text stands whole inside the region it is drawn in (the innermost open clip, within
    // the page): one reaching past an edge is moved in along it; one that cannot stand whole
    // there is left out (textsLeftOut) and one wholly outside it is not drawn. A label of the
    // data that would overprint one drawn before it steps aside (LabelRoom::place) or is left
    // out too; a label left out is kept among labelsLeftOut.
    void text(double x, double y, std::string content, const TextStyle& st);
    void clip(double x, double y, double w, double h);
    void endClip();
    // A marker layer (its data labels, if any, are placed after it: placeMarkerLabels).
    void markers(MarkerLayer layer);
    void lines(LineLayer layer);
};

// Reduces a polyline as its points arrive: of each run of points inside one column 1/4 pixel
// wide, the first, lowest, highest and last are kept, in their order.
class PolylineReducer {
public:
    void push(const Point& p);
    // The points kept; the reducer starts afresh.
    std::vector<Point> finish();

private:
    void flushRun();
    std::vector<Point> out_;
    Point first_{}, low_{}, high_{}, last_{};
    std::size_t lowAt_ = 0, highAt_ = 0, count_ = 0;
    double column_ = 0;
};


// A text left out is named by its part and the text in quotes; a text longer than this many
// bytes by its first ones (cut at a character's start), "..." and its length in bytes. The
// name is read by the picture check, which says no more of it, and a figure may leave out
// many long texts: it holds no second copy of them.
inline constexpr std::size_t kLeftOutShown = 200;
std::string leftOutName(std::string_view part, std::string_view content);

// The points of a polyline that show at 1/4 pixel: of each run of points inside one column of
// that width, the first, lowest, highest and last in their order.
std::vector<Point> reducePolyline(const std::vector<Point>& pts);

// The place a position word names (Center, Top, TopRight, ... any case); nullopt for others.
std::optional<TextPlace> textPlaceOf(std::string_view word);

// A text beside its point (x, y): at `place`, `gap` pixels off the point, the whole turned by
// st.rotate degrees around the point. The anchor and the baseline are set so that the text's
// box stands on that side of the point (st.anchor is replaced).
void placeText(Figure& fig, double x, double y, std::string content, TextStyle st, TextPlace place, double gap);
// The point placeText draws the text at; sets st.anchor.
Point placedAt(double x, double y, TextStyle& st, TextPlace place, double gap);

// Resolution limits: below or above, the nearer one is used.
inline constexpr double kMinResolution = 24;
inline constexpr double kMaxResolution = 1200;
// An image holds at most this many pixels; a larger request is drawn at the highest
// resolution that fits.
inline constexpr double kMaxImagePixels = 100e6;
// ... and at most this many on a side.
inline constexpr double kMaxImageSide = 32000;

// Device pixels per design pixel for a resolution in dots per inch (96 = design size), bounded
// as above for a figure of that design size.
double deviceScale(const Figure& figure, double resolution);

}  // namespace minihost::output::draw
