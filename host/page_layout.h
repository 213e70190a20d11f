// Panel pages: how many panels a page of a panel or lattice layout holds, how its columns and
// rows are chosen, and how many pages a graph needs. Standard library only: built into the
// panel module, which chooses the page and counts the pages it renders, and into the analysis
// host, which lays out the page a template asks for, so both count the same pages.
#pragma once
#include <cstdint>

namespace zor {

// Panels of a page of rows by columns, computed in 64 bits and capped at the int32 maximum.
int32_t cellsOfPage(int64_t rows, int64_t columns);

// The rows and columns of a page.
struct PageGrid {
    int64_t columns;
    int64_t rows;
};

// How the counts ROWS= and COLUMNS= leave open are chosen.
enum class PageFill {
    // The panels run over as many pages as they need: both open, a page of 1, 2, 4 or 6 panels
    // that leaves the fewest blank on the last page (none when there are no panels); one open,
    // 1, 2 or 3 of it, the same way.
    Pages,
    // Every panel on one page: both open, a square of the fewest rows and columns that holds
    // them; one open, as many as the panels need beside the count given.
    OnePage,
};

// The one page rule of panel layouts, for the panel module (which chooses its pages, and writes
// its template with one count open only when every panel goes on one page) and for the host
// (which lays out the page of a template as its counts say). `rows`, `columns`: as given, 0 or
// less when not.
PageGrid pageGrid(int64_t cells, int64_t rows, int64_t columns, PageFill fill);

// The page of a lattice of `latticeColumns` by `latticeRows` values: rows and columns that are
// 0 are chosen, a given count larger than the lattice's is cut to it (`*cut` set then).
// Returns the panels of one page.
int32_t latticePageGrid(int32_t latticeRows, int32_t latticeColumns, int32_t* rows, int32_t* columns, bool* cut);

// Pages of `cells` panels at `perPage` a page (at least 1 each), and of a lattice shown in
// blocks of `columns` of its column values by `rows` of its row values.
int64_t panelPages(int64_t cells, int64_t perPage);
int64_t latticePages(int64_t latticeColumns, int64_t latticeRows, int64_t columns, int64_t rows);

}  // namespace zor
