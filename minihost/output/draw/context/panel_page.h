// The page of a panel layout, worked out once by the renderer: the class variables and their
// orders, the grid of a page, the cells drawn on this page with their class values, and how a
// lattice is paged in blocks. The same for the titles and footnotes (their texts resolved), and
// for the grids of gridded and lattice layouts: their columns and rows and the cells in their
// places. The record writer writes them into the graph
// record; the drawer draws the page from them as they are.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace minihost::tmpl {
struct Item;
struct Statement;
}  // namespace minihost::tmpl

namespace minihost::output::draw {

// One class value of a cell: a number, a text (blank: a missing text), or a missing number.
struct PanelValue {
    enum Kind { Missing, Number, Text } kind = Missing;
    double number = 0;
    std::string text;
};

// A cell's class values, one a class variable in their order.
using PanelTuple = std::vector<PanelValue>;

struct PanelPage {
    bool lattice = false;  // a data lattice; else a data panel
    // The class variables (a lattice: its column variable, then its row variable), each one's
    // order of values, and those the data lacks.
    std::vector<std::string> classVars, sortOrders, missingClassVars;
    bool sparse = false;
    bool skipEmptyCells = false;  // a cell without rows takes no place on the page
    // includeMissingClass=false: a row with a missing class value (a missing number, a blank
    // text) falls in no cell of any page.
    bool missingClassLeftOut = false;
    std::string rowDataRange = "auto", columnDataRange = "auto";
    int64_t columns = 1, rows = 1;  // the grid of a page
    int64_t cellsPerPage = 1;
    int64_t cellCount = 0;  // every cell of every page
    // A lattice of a column and a row variable paged in blocks: its columns and rows of cells
    // in all; 0: not paged in blocks.
    int64_t latticeColumns = 0, latticeRows = 0;
    int32_t page = 1, pageCount = 1;
    // The cells of this page in the order drawn: their places among every cell, and their values.
    std::vector<int64_t> drawn;
    std::vector<PanelTuple> drawnCells;
    // Every cell of every page in the panels' order, their values (a data panel; empty in a
    // lattice): the rows read panel by panel in this order give the groups their data order.
    std::vector<PanelTuple> everyCell;
};

// A title or footnote of the page as the renderer resolved it: its text (its pieces, dynamics
// put in), its halign= as written (empty: none) and its statement (its look: its textattrs=).
struct PageHeading {
    const tmpl::Statement* statement = nullptr;
    std::string text, halign;
};

struct PageHeadings {
    std::vector<PageHeading> titles, footnotes;
};

// The grid of a gridded or lattice layout of the page: its cells (the layouts, plots and legends
// among its statements) fill its rows one after the other, `columns` cells to a row (the
// layout's columns=, at least 1 and at most its cells; one when not given).
struct LayoutGrid {
    struct Cell {
        const tmpl::Statement* statement = nullptr;
        int64_t row = 0, column = 0;  // from 0
    };
    const tmpl::Statement* layout = nullptr;
    // The layout's columns= the grid was made from; null: not given.
    const tmpl::Item* columnsOption = nullptr;
    int64_t columns = 1, rows = 0;
    std::vector<Cell> cells;  // in the layout's order

    // The cells' places, and the rows they fill, from their order and the columns.
    void place() {
        columns = std::max<int64_t>(1, columns);
        const auto n = static_cast<int64_t>(cells.size());
        rows = (n + columns - 1) / columns;
        for (int64_t i = 0; i < n; ++i) {
            cells[static_cast<std::size_t>(i)].row = i / columns;
            cells[static_cast<std::size_t>(i)].column = i % columns;
        }
    }

    // The grid as drawn when the cells `takesNoRoom` picks take no room: in a single row or a
    // single column the other cells close up into their places; a grid of several rows and
    // columns keeps every cell.
    template <class Pick>
    LayoutGrid closedUp(Pick takesNoRoom) const {
        LayoutGrid grid = *this;
        if (columns != 1 && rows != 1) return grid;
        std::erase_if(grid.cells, [&](const Cell& c) { return takesNoRoom(*c.statement); });
        if (columns != 1) grid.columns = std::max<int64_t>(1, static_cast<int64_t>(grid.cells.size()));
        grid.place();
        return grid;
    }
};

}  // namespace minihost::output::draw
