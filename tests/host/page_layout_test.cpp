// The page rule of panel layouts (host/page_layout.h), which the panel module and the host
// both follow: for panel counts, ROWS= and COLUMNS= given or not, over pages or on one page, the
// page's rows and columns, the pages and the panels on the last page, written out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/page_layout.h"

namespace {

constexpr zor::PageFill kPages = zor::PageFill::Pages;
constexpr zor::PageFill kOnePage = zor::PageFill::OnePage;

TEST(PageRule, PanelsRowsAndColumnsGivePagesAndTheLastPage) {
    struct Case {
        int64_t cells, rows, columns;  // ROWS=, COLUMNS= (0: not given)
        zor::PageFill fill;
        int64_t wantRows, wantColumns, wantPages, wantLast;
    };
    const Case cases[] = {
        // Neither given, over pages: 1, 2, 4 or 6 panels a page, the fewest blank at the end.
        {0, 0, 0, kPages, 0, 0, 1, 0},
        {1, 0, 0, kPages, 1, 1, 1, 1},
        {2, 0, 0, kPages, 1, 2, 1, 2},
        {3, 0, 0, kPages, 2, 2, 1, 3},
        {4, 0, 0, kPages, 2, 2, 1, 4},
        {5, 0, 0, kPages, 2, 3, 1, 5},
        {6, 0, 0, kPages, 2, 3, 1, 6},
        {7, 0, 0, kPages, 1, 2, 4, 1},
        {8, 0, 0, kPages, 2, 2, 2, 4},
        {9, 0, 0, kPages, 1, 2, 5, 1},
        {10, 0, 0, kPages, 1, 2, 5, 2},
        {11, 0, 0, kPages, 2, 3, 2, 5},
        {12, 0, 0, kPages, 2, 2, 3, 4},
        {13, 0, 0, kPages, 1, 2, 7, 1},
        {14, 0, 0, kPages, 1, 2, 7, 2},
        {25, 0, 0, kPages, 1, 2, 13, 1},
        // COLUMNS= given: 1, 2 or 3 rows.
        {1, 0, 3, kPages, 1, 3, 1, 1},
        {4, 0, 3, kPages, 1, 3, 2, 1},
        {5, 0, 3, kPages, 1, 3, 2, 2},
        {6, 0, 3, kPages, 2, 3, 1, 6},
        {7, 0, 3, kPages, 1, 3, 3, 1},
        {9, 0, 3, kPages, 3, 3, 1, 9},
        {10, 0, 3, kPages, 1, 3, 4, 1},
        {12, 0, 3, kPages, 2, 3, 2, 6},
        {13, 0, 3, kPages, 1, 3, 5, 1},
        // ROWS= given: 1, 2 or 3 columns.
        {1, 2, 0, kPages, 2, 1, 1, 1},
        {3, 2, 0, kPages, 2, 1, 2, 1},
        {4, 2, 0, kPages, 2, 2, 1, 4},
        {6, 2, 0, kPages, 2, 3, 1, 6},
        {7, 2, 0, kPages, 2, 1, 4, 1},
        {11, 2, 0, kPages, 2, 3, 2, 5},
        {12, 2, 0, kPages, 2, 2, 3, 4},
        // Both given: as given, however the pages end.
        {5, 2, 2, kPages, 2, 2, 2, 1},
        {9, 2, 2, kPages, 2, 2, 3, 1},
        // Every panel on one page: a square, or as many as the panels need beside the count given.
        {0, 0, 0, kOnePage, 1, 1, 1, 0},
        {1, 0, 0, kOnePage, 1, 1, 1, 1},
        {2, 0, 0, kOnePage, 2, 2, 1, 2},
        {5, 0, 0, kOnePage, 3, 3, 1, 5},
        {7, 0, 0, kOnePage, 3, 3, 1, 7},
        {9, 0, 0, kOnePage, 3, 3, 1, 9},
        {10, 0, 0, kOnePage, 4, 4, 1, 10},
        {7, 0, 3, kOnePage, 3, 3, 1, 7},
        {2, 0, 3, kOnePage, 1, 3, 1, 2},
        {7, 2, 0, kOnePage, 2, 4, 1, 7},
        {5, 2, 2, kOnePage, 2, 2, 2, 1},
    };
    for (const Case& c : cases) {
        const zor::PageGrid page = zor::pageGrid(c.cells, c.rows, c.columns, c.fill);
        const auto name = [&] {
            return std::to_string(c.cells) + " panels, ROWS=" + std::to_string(c.rows) + " COLUMNS=" + std::to_string(c.columns) +
                   (c.fill == kPages ? " over pages" : " on one page");
        };
        EXPECT_EQ(page.rows, c.wantRows) << name();
        EXPECT_EQ(page.columns, c.wantColumns) << name();
        const int64_t perPage = std::max<int64_t>(1, zor::cellsOfPage(page.rows, page.columns));
        const int64_t pages = zor::panelPages(c.cells, perPage);
        EXPECT_EQ(pages, c.wantPages) << name();
        EXPECT_EQ(c.cells - (pages - 1) * perPage, c.wantLast) << name() << ": the last page";
    }
}

TEST(PageRule, LatticePagesCutToTheLattice) {
    struct Case {
        int32_t latticeRows, latticeColumns, rows, columns;  // ROWS=, COLUMNS= (0: not given)
        int32_t wantRows, wantColumns;
        bool wantCut;
        int64_t wantPages;
    };
    const Case cases[] = {
        {2, 3, 0, 0, 2, 3, false, 1}, {1, 1, 0, 0, 2, 2, false, 1}, {5, 7, 0, 0, 2, 3, false, 9},
        {7, 5, 0, 0, 3, 2, false, 9}, {1, 2, 0, 0, 1, 2, false, 1}, {4, 3, 6, 0, 6, 3, false, 1},
        {3, 4, 0, 6, 3, 4, true, 1},  {4, 4, 3, 3, 3, 3, false, 4}, {6, 2, 0, 0, 3, 2, false, 2},
    };
    for (const Case& c : cases) {
        int32_t rows = c.rows, columns = c.columns;
        bool cut = false;
        const int32_t perPage = zor::latticePageGrid(c.latticeRows, c.latticeColumns, &rows, &columns, &cut);
        const std::string name = std::to_string(c.latticeRows) + "x" + std::to_string(c.latticeColumns) + " lattice, ROWS=" +
                                 std::to_string(c.rows) + " COLUMNS=" + std::to_string(c.columns);
        EXPECT_EQ(rows, c.wantRows) << name;
        EXPECT_EQ(columns, c.wantColumns) << name;
        EXPECT_EQ(perPage, c.wantRows * c.wantColumns) << name;
        EXPECT_EQ(cut, c.wantCut) << name;
        EXPECT_EQ(zor::latticePages(c.latticeColumns, c.latticeRows, columns, rows), c.wantPages) << name;
    }
}

}  // namespace
