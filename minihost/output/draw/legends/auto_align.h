// Where a box inside a plot area covers the least of what the plots drew (autoAlign=).
#pragma once
#include <optional>
#include <vector>

#include "minihost/output/draw/base/draw_box.h"
#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw::drawer {

// The boxes of the markers and filled bars the plots drew so far that reach into `plot`.
std::vector<Box> drawnMarks(const Figure& fig, const Box& plot);
// The boxes of the legends drawn so far inside `plot` (their frames and what they hold).
std::vector<Box> drawnLegends(const Figure& fig, const Box& plot);

// autoAlign=(places ...) of a box `w` by `h` inside `plot`: the top left corner of the first
// listed place where it covers the fewest drawn markers and bars (boxes in `marks`, worked out
// from `fig` when first needed) and none of the boxes `taken` already; nullopt without the
// option.
std::optional<Point> autoAlignPlace(const DrawContext& ctx, const Figure& fig, const tmpl::Value* list, const Box& plot,
                                    double w, double h, std::optional<std::vector<Box>>& marks,
                                    const std::vector<Box>& taken);

}  // namespace minihost::output::draw::drawer
