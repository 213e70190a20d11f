// How far a text's ink reaches where marks stacked on its letters (accents by the dozen) take it
// beyond the face's line.
#pragma once
#include <string>

namespace minihost::output::draw {

// The width of a text (as textWidth) and, for a text whose ink reaches beyond the face's line
// (marks stacked on a letter), how far it reaches above and below its baseline (design pixels,
// rounded up); 0 for both where the ink stays within the line, as it does for most texts.
// textBox and textCorners give such a text the box of its ink.
struct TextReach {
    double width = 0;
    double inkAbove = 0, inkBelow = 0;
};
TextReach textReach(const std::string& text, double size, bool bold = false, bool italic = false, const std::string& family = {});

}  // namespace minihost::output::draw
