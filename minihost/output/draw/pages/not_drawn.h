// What a picture leaves out: after a graph is drawn, the options of its drawn statements that
// no part of the drawing looked at, and the statements it did not draw.
#pragma once
#include <functional>

#include "minihost/output/draw/context/draw_context.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/template/template_compiler.h"

namespace minihost::output::draw::drawer {

// Options of a data panel or lattice that the renderer honours when it works out the page
// (which cells there are, in which order, how many a page holds, which page is drawn): the page
// description carries them, so the drawer never reads them from the statement.
bool pageOption(const tmpl::Statement& s, const std::string& upper);
// Options with no part in a still picture (upper case): names, legend texts of plots, and what
// only an interactive view shows. Never named as left out.
bool withoutPicture(const std::string& upper);
// Options whose value asks for what the picture draws without them (upper case): lines clipped
// to the plot area and drawn across it, reference lines widening the axes, axes without bin
// ticks, groups overlaid or, in a box plot, side by side, panels sharing the ranges of every
// cell. Never named as left out.
bool drawnAnyway(tmpl::Keyword keyword, const std::string& upper, const std::string& value);

// Lists in `fig` the options of the drawn statements of `graph` that no part of the drawing
// looked at (`reads`: what it did look at), the plot and drawing statements it did not look
// at, and those drawn empty because their computed values are missing. `skipped`: the
// statements the drawing leaves out on purpose (never listed).
void listNotDrawn(const DrawContext& ctx, Figure& fig, const tmpl::Statement& graph, const tmpl::OptionReadLog& reads,
                  const std::function<bool(const tmpl::Statement&)>& skipped);

}  // namespace minihost::output::draw::drawer
