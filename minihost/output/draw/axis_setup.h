// What the options of an axis set up: its type, view range, tick order and texts, label, grid
// lines and offsets, as read from a layout's axis options and given to its scale.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "minihost/output/draw/axis.h"
#include "minihost/output/draw/style.h"

namespace minihost::output::draw::drawer {

struct AxisSetup {
    AxisType type = AxisType::Linear;
    std::optional<double> viewMin, viewMax;
    double base = 10;
    std::vector<std::string> order;
    std::vector<std::string> display;  // tickDisplayList=: texts shown at the ticks of `order`
    bool sortAscending = false;
    bool internalOrder = false;  // sortOrder=_InternalData: the order of the rows
    std::string label;
    bool hidden = false;
    bool reverse = false;
    bool integer = false;
    // Grid lines the axis options ask for (griddisplay=on, minorgrid=true), in their look.
    std::optional<StyleElement> grid, minorGrid;
    // offsetmin=, offsetmax=: room at the ends in parts of the axis length (none: worked out).
    std::optional<double> offsetMin, offsetMax;
    bool offsetMinAuto = false, offsetMaxAuto = false;  // offsetmin=auto: room even in a given view
    ValueFormat format;  // tickValueFormat= (else the format of the axis's variable)
    std::vector<double> binTicks;  // a bin axis's ticks, drawn unless a tick list is given
    CalendarInterval interval = CalendarInterval::Auto;  // interval=: the step of date ticks
};

// An axis label as shown along an axis `length` long: its lines, wrapped between words (none
// for an empty label); each line after the first takes kLabelLineStep times the size more room.
std::vector<std::string> axisLabelLines(const std::string& label, double size, double length);
constexpr double kLabelLineStep = 1.2;

}  // namespace minihost::output::draw::drawer
