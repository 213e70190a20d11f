// The check of a drawn figure's texts: every text lies on the page and inside the region it is
// drawn in (the plot area it is clipped to), and no two texts of tables, headers, box
// statistics, axes (tick values and labels) or legends overprint each other. The host notes a
// graph that fails it (a page too crowded for its texts); the tests hold every figure to it.
#pragma once
#include <string>
#include <vector>

#include "minihost/output/draw/figure.h"

namespace minihost::output::draw {

// Whether the texts of a part (FigureOp::part) must never overprint one another.
bool overlapChecked(const std::string& part);

// One line per fault found (none: the figure passes).
std::vector<std::string> textFaults(const Figure& f);

}  // namespace minihost::output::draw
