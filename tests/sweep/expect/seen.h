// What a drawn figure shows, read once while the figure can be read (the drawer's observer) and
// kept as plain values: its texts, boxes and lines with the part each belongs to, its plot
// areas and axes (categories, ticks, the range shown), each plot's marks, markers and lines in
// picture units with the group each belongs to, its legends and the notes the figure keeps.
// The expectation model compares these with what the program and its data say.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace minihost::output::draw {
struct Figure;
}

namespace expect {

struct SeenText {
    std::string part, text;
    double x = 0, y = 0;        // where it is drawn (its anchor point)
    double left = 0, top = 0, right = 0, bottom = 0;  // the box it fills
    double size = 0, rotate = 0;
    uint32_t colour = 0;
    bool bold = false, italic = false;
    std::string family;
    bool label = false;         // a label of the data
};

struct SeenBox {
    std::string part;
    double x = 0, y = 0, w = 0, h = 0;
    bool fill = false, stroke = false;
    uint32_t fillColour = 0, strokeColour = 0;
};

struct SeenPath {
    std::string part;
    std::vector<std::pair<double, double>> points;
    uint32_t colour = 0;
    bool stroke = false, fill = false;
    uint32_t fillColour = 0;
};

struct SeenArea {
    double x = 0, y = 0, w = 0, h = 0;
    double dataTop = 0, dataBottom = 0, dataLeft = 0, dataRight = 0;
};

struct SeenTick {
    double position = 0;
    std::string text;
    double value = 0;
};

struct SeenAxis {
    std::string name;   // x, y, x2, y2
    std::size_t area = 0;
    enum Kind { Linear, Log, Time, Discrete } kind = Linear;
    bool reversed = false, hidden = false, valuesShown = true, viewGiven = false, ticksGiven = false, used = false,
         shared = false;
    std::vector<std::string> categories;
    std::vector<SeenTick> ticks;
    std::vector<std::string> drawn;  // the tick texts drawn along it
    std::string format;              // the format its tick texts are written in ("" none)
    int formatWidth = 0, formatDecimals = 0;
    double from = 0, to = 0;         // picture positions of the view's ends
    double low = 0, high = 0;        // the view (log units on a log axis)
    std::optional<std::pair<double, double>> values;  // the range of the values it collected
};

// A value along an axis: a number, or a category and a share of its band.
struct SeenValue {
    bool category = false;
    std::string text;
    double number = 0;
};

struct SeenMark {
    int kind = 0;            // 0 marker, 1 line, 2 area, 3 rect, 4 text, ... (the drawer's shape kinds)
    std::string role;        // what the shape stands for: "bar", "bin", "fit" or ""
    std::vector<std::pair<SeenValue, SeenValue>> points;
    uint32_t colour = 0, fill = 0;
    // The boxes, paths and markers it was drawn as (picture units).
    std::vector<SeenBox> boxes;
    std::vector<SeenPath> paths;
    std::string pattern;     // a fill pattern drawn over it
};

struct SeenMarker {
    double x = 0, y = 0;
    int64_t row = -1;
    std::size_t group = 0;   // index in the layer's group keys
};

struct SeenLook {
    uint32_t colour = 0, fill = 0;
    std::string symbol, pattern, dash;
};

struct SeenLayer {
    std::vector<std::string> groups;   // group keys in style order
    std::vector<SeenLook> looks;       // one per group key
    std::vector<SeenMarker> markers;   // markers drawn (a layer of markers)
    std::vector<std::vector<std::pair<double, double>>> lines;  // lines drawn, one list per piece
    std::vector<std::size_t> lineGroups;                        // the group of each piece
    bool line = false;
};

struct SeenEntry {
    int kind = 0;   // 0 marker, 1 line, 2 fill, 3 title, 4 ramp
    std::string label;
    SeenLook look;
};

struct SeenPlot {
    std::string statement;   // the template's keyword ("BARCHART")
    std::size_t area = 0;
    int xAxis = -1, yAxis = -1;
    std::vector<SeenMark> marks;
    std::size_t shapes = 0;
    bool allMarks = true;    // every shape kept among marks
    std::vector<SeenLayer> layers;
    std::vector<SeenEntry> legend;  // what a legend naming it shows
    struct Mapped {
        std::string value, what;
        bool inMap = false;
        uint32_t expected = 0, drawn = 0;
    };
    std::vector<Mapped> mapped;
    std::vector<SeenText> texts;    // texts drawn in its ops (labels)
};

struct SeenLegend {
    std::vector<SeenEntry> entries;
    std::vector<SeenBox> boxes;
    std::vector<SeenText> texts;
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;  // what its ops cover
};

struct Seen {
    double width = 0, height = 0;
    bool enlarged = false;
    std::vector<SeenText> texts;
    std::vector<SeenBox> boxes;
    std::vector<SeenPath> paths;
    std::vector<SeenArea> areas;
    std::vector<SeenAxis> axes;
    std::vector<SeenPlot> plots;
    std::vector<SeenLegend> legends;
    std::vector<std::pair<std::string, std::string>> optionsNotDrawn, statementsNotDrawn;
    std::vector<std::string> textsLeftOut, labelsLeftOut;
    std::vector<SeenText> textsOf(std::string_view partPrefix) const;
};

// Reads what the figure shows; called while the figure's table can still be read.
Seen readFigure(const minihost::output::draw::Figure& f);

// A plain listing of what was read, for looking at a figure by eye.
std::string describe(const Seen& s);

}  // namespace expect
