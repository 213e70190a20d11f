// Pictures of a final graph: the same render the graph record describes (template, resolved
// dynamics, the render's table with its computed columns) resolved once into a figure at
// designwidth x designheight (default 640 x 480), then written as PNG and SVG.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "minihost/output/draw/figure.h"
#include "minihost/output/output_table.h"
#include "minihost/output/pending_output.h"
#include "minihost/output/template_compiler.h"

namespace minihost::output::draw {

struct GraphInput {
    const tmpl::TemplateTree* tree = nullptr;
    // The data columns followed by the computed columns the statistics added; the picture
    // keeps it (its marker and line layers read the rows as they are drawn).
    std::shared_ptr<const OutputTable> table;
    // The declared dynamics that have a value (any order; names case-blind).
    const std::vector<DynamicValue>* dynamics = nullptr;
    // The graph record of the same render: resolved titles and footnotes, plots with their skip
    // reasons, panels and the page drawn. Parts it lacks are worked out from the template.
    const nlohmann::json* record = nullptr;
};

class DrawContext;

// The figure of one graph. It owns what it reads while it is drawn (the table, shared, and the
// dynamics): it may be drawn on another thread after the render has ended. The rest of the
// input is read only while it is made. Never throws: a render it cannot draw gives the empty
// frame.
class GraphPicture {
public:
    explicit GraphPicture(const GraphInput& input);
    ~GraphPicture();
    GraphPicture(const GraphPicture&) = delete;
    GraphPicture& operator=(const GraphPicture&) = delete;

    const Figure& figure() const { return figure_; }
    // Elements shown only as labelled placeholders (statement keywords, each once).
    const std::vector<std::string>& placeholders() const { return figure_.placeholders; }
    // False when the file cannot be written.
    bool writePng(const std::string& path, double resolution) const;
    bool writeSvg(const std::string& path, double resolution) const;
    // The same into an open file, left open.
    bool writePng(std::FILE* file, double resolution) const;
    bool writeSvg(std::FILE* file, double resolution) const;

private:
    std::unique_ptr<DrawContext> ctx_;
    Figure figure_;
};

// Called with every figure once it is resolved, while its table can still be read (for tests
// that check what a picture holds); empty: none.
void setFigureObserver(std::function<void(const Figure&)> observer);

}  // namespace minihost::output::draw
