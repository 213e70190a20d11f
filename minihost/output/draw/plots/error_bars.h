// Error bars of bar charts and scatter plots: a stem from the plotted value to each limit the
// plot names (ErrorUpper=/ErrorLower= on bars, YErrorUpper=/YErrorLower= and
// XErrorUpper=/XErrorLower= on scatter plots), capped at the limit unless ErrorBarCapShape=none.
#pragma once
#include <utility>
#include <vector>

#include "minihost/output/draw/context/draw_context.h"

namespace minihost::output::draw {

struct ErrorBarLook {
    StyleElement style;
    double cap = 0;  // cap width in picture units; 0: no caps
};

// The error bars' look: ErrorBarAttrs= over `base`, the cap scaled by errorBarCapScale=.
ErrorBarLook errorBarLook(const DrawContext& ctx, const tmpl::Statement& s, StyleElement base);

// The limit columns of a statement: (lower, upper), -1 where the option names none.
std::pair<int, int> errorColumns(const DrawContext& ctx, const tmpl::Statement& s, std::string_view lowerOption,
                                 std::string_view upperOption);

// Error bars at `at` (a position along the other axis) from `value` to `lower` and to `upper`;
// missing limits give no stem. `alongX`: the stems run along x (horizontal bars, x errors).
void addErrorBars(PlotShapes& out, const ErrorBarLook& look, const AxisValue& at, double value, double lower,
                  double upper, bool alongX);

// The y and x error bars of a scatter plot over the rows taken, in the colour of each row's group.
void addScatterErrorBars(const DrawContext& ctx, const tmpl::Statement& s, const RowSet& mask,
                         PlotShapes& out);

// Draws an error-bar shape: the stem from its first to its second point, the cap across the second.
void drawErrorBar(Figure& fig, const Shape& s, const Scale& sx, const Scale& sy);

}  // namespace minihost::output::draw
