// Panel pages: how many panels a page of a panel or lattice layout holds, how its columns and
// rows are chosen, and how many pages a graph needs. Standard library only: built into the
// panel module, which chooses the page and counts the pages it renders, and into the analysis
// host, which lays out the page a template asks for, so both count the same pages.
#pragma once
#include <cstdint>

namespace zor {

// Panels of a page of rows by columns, computed in 64 bits and capped at the int32 maximum.
int32_t cellsOfPage(int64_t rows, int64_t columns);

// The page of a panel layout over `cells` panels: rows and columns that are 0 are chosen (both
// 0: a page of 1, 2, 4 or 6 panels that leaves the fewest blank; one given: 1, 2 or 3 of the
// other, the same way). Returns the panels of one page.
int32_t panelPageGrid(int32_t cells, int32_t* rows, int32_t* columns);

// The page of a lattice of `latticeColumns` by `latticeRows` values: rows and columns that are
// 0 are chosen, a given count larger than the lattice's is cut to it (`*cut` set then).
// Returns the panels of one page.
int32_t latticePageGrid(int32_t latticeRows, int32_t latticeColumns, int32_t* rows, int32_t* columns, bool* cut);

// Pages of `cells` panels at `perPage` a page (at least 1 each), and of a lattice shown in
// blocks of `columns` of its column values by `rows` of its row values.
int64_t panelPages(int64_t cells, int64_t perPage);
int64_t latticePages(int64_t latticeColumns, int64_t latticeRows, int64_t columns, int64_t rows);

// The grid of a template's panel layout over `cells` panels where the template gives the
// columns, the rows, both or neither (0 or less: not given). Neither: a square; one: the other
// as many as the cells need, so that all of them are on one page.
struct PageGrid {
    int64_t columns;
    int64_t rows;
};
PageGrid templatePageGrid(int64_t cells, int64_t givenRows, int64_t givenColumns);

}  // namespace zor
