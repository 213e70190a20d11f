// Draws a final graph as an SVG picture: the same render the graph record describes (template,
// resolved dynamics, the render's table with its computed columns), at designwidth x
// designheight (default 640 x 480).
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "minihost/output/output_table.h"
#include "minihost/output/pending_output.h"
#include "minihost/output/template_compiler.h"

namespace minihost::output::draw {

struct GraphInput {
    const tmpl::TemplateTree* tree = nullptr;
    // The data columns followed by the computed columns the statistics added.
    const OutputTable* table = nullptr;
    // The declared dynamics that have a value (any order; names case-blind).
    const std::vector<DynamicValue>* dynamics = nullptr;
    // The graph record of the same render: resolved titles and footnotes, plots with their skip
    // reasons, panels and the page drawn. Parts it lacks are worked out from the template.
    const nlohmann::json* record = nullptr;
};

// The whole SVG document. Never throws: a render it cannot draw gives the empty frame.
std::string drawGraphSvg(const GraphInput& input);

}  // namespace minihost::output::draw
