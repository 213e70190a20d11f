// The strips inside an overlay's wall that hold axis tables and blocks: along the top or bottom
// (rows of values at their x positions) or at the sides (columns of values at their y positions).
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "minihost/output/draw/draw_context.h"

namespace minihost::output::draw::drawer {

// A strip inside the wall holding axis tables or blocks.
struct InnerMargin {
    bool top = false, side = false, left = false;
    std::vector<std::pair<const tmpl::Statement*, PlotShapes>> plots;
    // Each plot's column (strips at the side: the plots stand side by side) and its rows
    // (strips along the top or bottom: one row, or one a class value of an axis table).
    std::vector<double> widths;
    std::vector<std::vector<std::string>> classes;
    std::vector<std::size_t> depths;  // the lines of each class row
    double height = 0, width = 0;
    double gap = 0;  // between the data and the rows of axis tables along the top or bottom
};
struct InnerMargins {
    std::vector<InnerMargin> margins;
    double topStrip = 0, bottomStrip = 0, leftStrip = 0, rightStrip = 0;
    // The widest row labels of the axis tables in strips along the top or bottom, left of
    // their rows or, with labelPosition=max, right of them.
    double rowLabelsLeft = 0, rowLabelsRight = 0;
};

}  // namespace minihost::output::draw::drawer
