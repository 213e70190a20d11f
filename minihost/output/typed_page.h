// The typed page of a render: the panel page (its class variables' cells, which of them this
// page draws, its columns, rows and pages), the grids of the gridded and lattice layouts, and
// the titles and footnotes, resolved from the template, its dynamics and the render's table for
// the drawer to read. The record writes them as they are made here.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "minihost/output/draw/context/panel_page.h"
#include "minihost/output/table/output_table.h"
#include "minihost/output/render_dynamics.h"
#include "minihost/output/template/template_compiler.h"

namespace minihost::output::page {

// A class value of a panel cell: a number (missing included) or a text.
struct Level {
    bool numeric = false;
    double number = 0;
    std::string text;
    bool operator==(const Level& o) const {
        if (numeric != o.numeric) return false;
        if (numeric) {
            if (isMissing(number) || isMissing(o.number)) return isMissing(number) && isMissing(o.number);
            return number == o.number;
        }
        return text == o.text;
    }
};

// The cells of a data panel or lattice over one table, in page order, with their text in the
// record. Every page of a graph renders the same table: they are worked out for its first page
// and read by the others, so a page costs what its own cells cost.
struct PanelCells {
    std::vector<std::vector<Level>> cells;
    std::string text;  // the cells as the record's JSON array
};

struct Panels {
    // The page of the graph's panel layout; none without one.
    std::optional<draw::PanelPage> layout;
    int32_t pageCount = 1;
    int32_t page = 1;
    // Every cell, written into the record's "cells" as text. The page holds the values of the
    // cells drawn on it only, which is all the drawer reads.
    std::shared_ptr<const PanelCells> cells;
};

// The panel page of the graph's panel layout over `data` (none without one), the page asked by
// the settings among the pages its cells take.
Panels resolvePanels(const tmpl::Statement& graph, const Dynamics& dyn, const OutputTable& data);
// The grids of the gridded and lattice layouts the graph places, in the order of the template.
std::vector<draw::LayoutGrid> layoutGrids(const tmpl::Statement& graph, const Dynamics& dyn);
// The graph's titles and footnotes with their dynamics put in.
draw::PageHeadings pageHeadings(const tmpl::Statement& graph, const Dynamics& dyn);

}  // namespace minihost::output::page
