// The check of a drawn figure against what a right picture always shows: data marks inside
// their plot area, readable and ordered axes, categories in their slots, legends that match
// the looks drawn, stacked segments that do not overlap, whole texts, curves near their data
// and attribute maps drawn as mapped. Any test (and the sweep of generated programs) can hold
// a figure to it; each fault names its invariant, the plot, the value and the place.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "minihost/output/draw/figure.h"

namespace minihost::output::draw {

struct PictureFault {
    std::string invariant;  // short name of the rule broken ("mark-outside", "axis-ticks", ...)
    std::string plot;       // the part of the figure (FigureOp::part) or the plot it concerns
    std::string value;      // the value or text at fault
    std::string place;      // where, in picture units or as a category/slot
    std::string text() const;
};

// Every fault found, at most `most` of them (none: the figure passes).
std::vector<PictureFault> pictureFaults(const Figure& f, std::size_t most = 50);

}  // namespace minihost::output::draw
