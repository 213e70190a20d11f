// The check of a drawn figure's texts: every text lies on the page and inside the region it is
// drawn in (the plot area it is clipped to), no two texts of tables, headers, box statistics,
// axes (tick values and labels), legends or labels of the data overprint each other, and every
// text left out for want of room is named (a label of the data by its plot's statement). The
// host notes a graph that fails it (a page too crowded for its texts); the tests hold every
// figure to it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

// Whether the texts of a part (FigureOp::part) must never overprint one another.
bool overlapChecked(const std::string& part);

// The texts the check holds to their regions, in drawing order: every text op that shows a
// text (the data labels of marker layers among them).
std::vector<const FigureOp*> checkedTexts(const Figure& f);

// One line per fault found, at most `most` of them (none: the figure passes). The texts are
// compared in one sweep in order of their left edges, so the check costs n log n for n texts
// (plus the faults described).
std::vector<std::string> textFaults(const Figure& f, std::size_t most = 20);

// The first text of the figure with a character no installed font has (drawn as an empty box);
// "" when every character has a font.
std::string textWithoutGlyphs(const Figure& f);

}  // namespace minihost::output::draw
