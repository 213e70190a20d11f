// What every part of one drawing reads besides its data, on whichever thread it runs: the
// graph's data looks (groupStyle, styleElement, applyAttrs resolve against them) and the log of
// the options the drawing reads. The drawing context carries it down to every part, so that a
// part drawn on a worker draws in the graph's looks and its option reads are logged (the notes
// on options left out name only those no part read).
#pragma once
#include "minihost/output/template/option_reads.h"

namespace minihost::output::draw {

struct GraphStyles;

class DrawingState {
public:
    // The built-in looks, no log.
    DrawingState() = default;

    // The graph's data looks; null: the built-in ones.
    const GraphStyles* graphStyles() const { return styles_; }
    void useGraphStyles(const GraphStyles* styles) { styles_ = styles; }

private:
    const GraphStyles* styles_ = nullptr;
};

}  // namespace minihost::output::draw
