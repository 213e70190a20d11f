// The SVG file of a figure, written as it is made. Cairo's SVG surface draws everything but the
// marker layers and the texts, each of which it only marks with a stand-in shape at its place in
// the drawing order (texts are written as text elements: selectable and searchable); the text cairo writes is passed on to the file line by line, and each stand-in is
// replaced by its layer written here: every marker look defined once, then one reference per
// marker at its place, clipped to the plot area. A million-point scatter thus costs a few bytes
// per distinct marker position instead of a full outline per marker.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

struct ClipBox {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ClipBox&) const = default;
};

// For each marker layer (by index in Figure::layers): the part of the picture it shows in (the
// clips open around it, within the page), or nullopt when that is empty (nothing of the layer
// shows, and it gets no stand-in).
std::vector<std::optional<ClipBox>> markerLayerClips(const Figure& figure);
// For each op of the figure: for a text op that shows something, the part of the picture it
// shows in; null for other ops, for texts that show nothing (no stand-in either) and for the
// data labels of marker layers (written with their layer). Each op holds an index among the
// clips it names (a picture of a million texts has few): four bytes an op.
class TextClips {
public:
    const ClipBox* operator[](std::size_t op) const { return op < of_.size() && of_[op] ? &boxes_[of_[op] - 1] : nullptr; }
    std::size_t size() const { return of_.size(); }

private:
    friend TextClips textClips(const Figure& figure);
    std::vector<ClipBox> boxes_;
    std::vector<uint32_t> of_;  // 1 + the index in boxes_; 0 none
};
TextClips textClips(const Figure& figure);

// An SVG text element for a text op: its font, size, weight, colour, anchor and turn as the image
// draws it.
void appendTextElement(std::string& out, const FigureOp& text);

// Called with each marker of a layer as drawn, in drawing order.
using MarkerVisit = std::function<void(const PlacedMarker&)>;
// The markers of a layer as the picture draws them at its design size (the back end's reduction
// of a layer to the markers that show), handed one by one to the visit.
using MarkerSource = std::function<void(const MarkerLayer&, const MarkerVisit&)>;

// How cairo writes a stroked path of a paint: the element's text before the path data and after
// it (both empty when cairo draws nothing in that paint).
struct StrokeLook {
    std::string before, after;
};
using StrokeLookSource = std::function<StrokeLook(const Paint&)>;

// Whether the writer writes the paths of a polyline run drawn outside any clip itself (in the
// place of one stand-in) rather than cairo: every polyline has two points at least, and every
// point lies well inside the range of cairo's fixed-point coordinates.
bool writesOwnPaths(const PolylineRun& run);

// The path data cairo's SVG surface writes for a polyline stroked on its own ("M x y L x y "):
// each point held to 1/256 as cairo holds it, a point on the last or going on straight from
// it merged as cairo merges them, numbers written as cairo writes them.
void appendCairoPathData(std::string& out, const Point* points, std::size_t count);

class SvgFileWriter {
public:
    // `standIn`: how a line of cairo's text that marks a marker layer begins; `markers`: the
    // markers of each layer, as the picture draws them; `strokes`: how cairo writes a path of
    // each paint (for the polyline runs the writer writes itself).
    SvgFileWriter(std::FILE* file, const Figure& figure, std::string standIn, MarkerSource markers, StrokeLookSource strokes);
    SvgFileWriter(const SvgFileWriter&) = delete;
    SvgFileWriter& operator=(const SvgFileWriter&) = delete;

    // Text from cairo, in pieces of any length.
    bool take(const char* data, std::size_t length);
    // The end of cairo's text: writes what is left; false when any write failed.
    bool finish();
    // The texts' clips, as the writer writes them.
    const TextClips& textClips() const { return textClips_; }

private:
    void line(std::string_view text);
    void writeLayer(std::size_t layer);
    int lookId(const MarkerLayer& layer, std::size_t style, double radius);
    void flushOut();

    std::FILE* file_;
    const Figure& figure_;
    std::string standIn_;
    MarkerSource markers_;
    StrokeLookSource strokes_;
    std::vector<std::optional<ClipBox>> clips_;
    // What has a stand-in, in drawing order: a marker layer (its index), the texts of ops
    // [index, past) one after the other (those that show), or a polyline run (its index).
    struct StandIn {
        enum Kind { Layer, Texts, Run } kind = Layer;
        std::size_t index = 0, past = 0;
    };
    std::vector<StandIn> order_;
    TextClips textClips_;
    // For each marker layer: its data labels (indices of their text ops), written with it.
    std::vector<std::vector<std::size_t>> layerLabels_;
    void writeText(std::size_t op);
    void writeRun(std::size_t run);
    std::size_t next_ = 0;
    std::string pending_;  // an unfinished line
    std::string out_;      // written text not yet in the file
    std::unordered_map<std::string, std::string> surfaces_;
    std::unordered_map<std::string, int> looks_;
    int clipIds_ = 0;
    bool ok_ = true;
};

// Cairo names the groups of an SVG "surface" with a number that runs on through the process;
// they are renamed 1, 2, ... in the order they first appear (ids and references alike, `names`
// holding the renaming so far), so that the same figure always gives the same bytes.
void renumberSurfaces(std::string_view text, std::unordered_map<std::string, std::string>& names, std::string& out);

}  // namespace minihost::output::draw
