// The check of a drawn figure against what a right picture always shows: data marks inside
// their plot area, readable and ordered axes, categories in their slots, legends that match
// the looks drawn, stacked segments that do not overlap, whole texts, curves near their data
// and attribute maps drawn as mapped. Any test (and the sweep of generated programs) can hold
// a figure to it; each fault names its invariant, the plot, the value and the place.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

struct PictureFault {
    std::string invariant;  // short name of the rule broken ("mark-outside", "axis-ticks", ...)
    std::string plot;       // the part of the figure (FigureOp::part) or the plot it concerns
    std::string value;      // the value or text at fault
    std::string place;      // where, in picture units or as a category/slot
    std::string text() const;
};

// Every fault found, at most `most` of them (none: the figure passes). The invariants, by the
// name a fault gives:
//   non-finite      an op or a marker drawn at a non-finite place
//   mark-outside    a data mark outside its plot area (unless its axis shows a fixed range)
//   axis-ticks      a visible axis with data shows fewer than two labelled ticks (one when its
//                   data hold one value)
//   axis-order      tick positions or values not strictly one way (reversed axes the other)
//   axis-label      a tick text that does not read as its value, one text for two values, stars
//   category-axis   a category shown twice, or a category without data
//   category-slot   a mark of a category outside that category's slot, or of no category shown
//   stack-overlap   stacked segments overlapping, or not stacking away from the base by sign
//   legend-entry    a legend names a drawn statement that gives it no entry
//   legend-look     a legend entry without a mark drawn in its look, or a group look drawn that
//                   the legend naming its plot does not show
//   text-overlap    two texts overprinting
//   text-cut        a text cut by the image's edge or its region, or left out for want of room
//   text-covered    a text partly hidden under an opaque fill drawn after it
//   number-cut      a number shown cut short
//   curve-envelope  a computed curve beyond its data's range widened by that range's span
//   attr-map        a group value drawn in another look than its attribute map gives
std::vector<PictureFault> pictureFaults(const Figure& f, std::size_t most = 50);

}  // namespace minihost::output::draw
