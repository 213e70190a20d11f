// Texts whose ink reaches beyond their line (marks stacked on their letters).
#pragma once
#include <string>

#include "minihost/output/draw/figure/figure.h"

namespace minihost::output::draw {

// Whether the ink of a text reaches beyond the line it is set on: its box (textBox) is then
// taller than the line the layout made room for. Figure::text leaves such a text out where it
// stands on the page itself (a title, an axis label, a header), holding it to its line.
bool inkBeyondLine(const std::string& content, const TextStyle& st);

}  // namespace minihost::output::draw
