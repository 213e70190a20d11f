// What the drawer resolved for a figure, kept beside its display list for the picture check
// (picture_check.h) and never painted: each plot area's box, each axis with its fitted scale,
// each plot's span of ops with a sample of its marks in data values, each legend's entries and
// the plots it names. Everything is per plot, axis, legend or mark: nothing is kept per row
// (marks are sampled, marker and line layers are read through their columns when checked).
// It is recorded only when a check asks for it (`wanted`: a figure observer is set), so that a
// plain run pays nothing for it; the plot areas are recorded always (the graph's wall and its
// annotations stand around them).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/draw/figure/shape_role.h"
#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/looks/style.h"

namespace minihost::output::draw {

struct FigureAudit {
    // A run of the figure's ops, from `from` to before `to`.
    struct Span {
        std::size_t from = 0, to = 0;
        bool holds(std::size_t i) const { return i >= from && i < to; }
    };

    // A plot area: the wall, and the part the data take inside the strips of axis tables.
    struct Area {
        double x = 0, y = 0, w = 0, h = 0;
        double dataLeft = 0, dataTop = 0, dataRight = 0, dataBottom = 0;
        Span ops;  // everything the overlay drew
    };

    enum class AxisKind { Linear, Log, Time, Discrete };
    struct Axis {
        std::string name;  // "x", "y", "x2", "y2"
        std::size_t area = 0;
        AxisKind kind = AxisKind::Linear;
        bool reversed = false;
        bool hidden = false;
        // The tick texts are drawn along it (a panel cell sharing the axis shows them along the
        // page's edge only; display= may leave them out).
        bool valuesShown = true;
        // The template fixes the range it shows (a view's minimum or maximum): marks beyond it
        // are clipped by that rule.
        bool viewGiven = false;
        // The ticks or categories were given as a list (not worked out from the data).
        bool ticksGiven = false;
        // A plot of the overlay stands on it.
        bool used = false;
        // A cell of a panel page: the axis is shared with the page's other cells.
        bool shared = false;
        Scale scale;  // as fitted: ticks (positions, texts, values), categories, view
        Span ops;     // its line, tick marks and texts
    };

    // A sampled shape of a plot in data values, with the ops it was drawn as.
    struct Mark {
        int kind = 0;  // the shape's kind (Shape::Kind)
        ShapeRole role = ShapeRole::None;  // the shape's role (Shape::role)
        // Its points (x, y): every one of a line or an area (within kFigurePointsKept over the
        // figure), the first two of other shapes.
        std::vector<std::pair<AxisValue, AxisValue>> points;
        bool pointsCut = false;  // a line or an area of more points than kept
        uint32_t colour = 0, fill = 0;
        bool standsOnBase = false;
        bool scaled = true;
        Span ops;
    };

    // A legend entry as drawn: its kind (LegendEntry::Kind), label and look.
    struct Look {
        int kind = 0;
        std::string label;
        StyleElement style;
        std::optional<StyleElement> marker;
        bool byMap = false;  // listed by an attribute map, with data or not
    };

    // A group value of a plot whose group role reads an attribute variable: the look its map's
    // entry gives it (none: the value is not in the map) and the look the plot drew it in.
    struct MappedGroup {
        std::string value;
        bool inMap = false;
        uint32_t expected = 0;  // the colour the entry (or the default look) gives
        uint32_t drawn = 0;
        std::string what;       // "marker", "line", "fill"
    };

    struct Plot {
        std::string statement;  // the keyword, upper case ("BARCHART")
        std::size_t offset = 0;  // the statement's first byte in the template (how legends name it)
        std::size_t area = 0;
        int xAxis = -1, yAxis = -1;  // in axes
        Span ops;
        std::vector<Mark> marks;
        std::size_t shapes = 0;  // shapes drawn; marks holds every k-th of them when many
        std::vector<Look> legend;  // the entries a legend naming the plot shows
        // A computed curve (fit, density): the range of the data it is computed from.
        bool curve = false;
        std::optional<std::pair<double, double>> dataX, dataY;
        // The fit stands on so few distinct X values in some group (no more than its degree and
        // two more, at least four), or a loess on windows that few points, that it runs through
        // them or nearly so: a polynomial through a few far-apart points swings past their range
        // as it must.
        bool fewPoints = false;
        // Bars of rows standing over one another, each from the base, rather than stacked.
        bool rowsOverlaid = false;
        std::vector<MappedGroup> mapped;
    };

    struct Legend {
        Span ops;
        std::vector<Look> entries;
        std::vector<std::size_t> plots;  // offsets of the statements it names that gave entries or none
        std::vector<std::pair<std::size_t, std::string>> emptyNames;  // named, drawn, yet no entry: (offset, keyword)
    };

    // Whether the drawer records the axes, plots and legends (the areas are recorded always).
    bool wanted = false;

    std::vector<Area> areas;
    std::vector<Axis> axes;
    std::vector<Plot> plots;
    std::vector<Legend> legends;

    // The most marks kept of one plot, and of the whole figure (a page of thousands of panel
    // cells keeps those of its first cells); the most plot areas whose axes keep their scales.
    static constexpr std::size_t kMarksKept = 20000, kFigureMarksKept = 200000, kAreasWithScales = 400;
    std::size_t marksKept = 0;
    static constexpr std::size_t kFigurePointsKept = 200000;
    std::size_t pointsKept = 0;
};

}  // namespace minihost::output::draw
