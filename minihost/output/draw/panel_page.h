// The page of a panel layout, worked out once by the renderer: the class variables and their
// orders, the grid of a page, the cells drawn on this page with their class values, and how a
// lattice is paged in blocks. The record writer writes it into the graph record; the drawer
// draws the page from it as it is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
};

}  // namespace minihost::output::draw
