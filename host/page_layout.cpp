/*
 * Chooses how many panels go on a page and how many pages they fill. Counts the caller gives are
 * normally kept, and open ones are chosen either to leave few blanks on the last page or to fit
 * everything on one page. Lattices have their own rule, based on whether their row and column
 * counts divide by 3 or 2. Page counts round up and are at least one.
 */
#include "host/page_layout.h"

#include <algorithm>
#include <cstdint>

namespace zor {

namespace {

// Rounds up, so 10 over 4 gives 13 / 4 = 3. A divisor of zero or less gives 0.
int64_t ceilDiv(int64_t a, int64_t b) { return b > 0 ? (a + b - 1) / b : 0; }

}  // namespace

int32_t cellsOfPage(int64_t rows, int64_t columns) {
    const int64_t cells = rows * columns;
    // A page of 50000 by 50000 holds 2.5 billion panels, which would turn negative in an int32
    // without the cap.
    return cells > INT32_MAX ? INT32_MAX : static_cast<int32_t>(cells);
}

namespace {

// Both counts open, the panels over pages: a page of 1, 2, 4 or 6 panels leaving the fewest blank.
PageGrid pagedGrid(int64_t cells) {
    if (cells <= 0) return {0, 0};
    // Up to six panels fit on one page: 3 take a 2 by 2 grid and 5 take 3 columns by 2 rows.
    if (cells <= 6) {
        static constexpr int64_t kRows[] = {1, 1, 2, 2, 2, 2};
        static constexpr int64_t kColumns[] = {1, 2, 2, 2, 3, 3};
        return {kColumns[cells - 1], kRows[cells - 1]};
    }
    int64_t page = 0;
    // Exact fits come first, with four panels preferred: 12 gives pages of 4, 18 gives pages of 6.
    if (cells % 4 == 0) {
        page = 4;
    } else if (cells % 6 == 0) {
        page = 6;
    } else if (cells % 2 == 0) {
        page = 2;
    } else {
        // Only odd counts get here, so pages of two always leave one blank. With 11 panels, pages
        // of 4 and 6 also leave one, and the tie goes to 6; with 9 both leave three, so 2 wins.
        const int64_t w4 = 4 - cells % 4;
        const int64_t w6 = 6 - cells % 6;
        const int64_t w2 = 1;
        if (w6 == w4)
            page = w4 == w2 ? 6 : 2;
        else if (w4 < w6)
            page = w4 < w2 ? 4 : 2;
        else
            page = w6 < w2 && w6 < w4 ? 6 : 2;
    }
    return {page == 6 ? 3 : 2, page == 2 ? 1 : 2};
}

// One count `g` given, the panels over pages: 1, 2 or 3 of the other, leaving the fewest blank.
int64_t pagedOther(int64_t cells, int64_t g) {
    // Panels on the last page when it holds k * g; a page that is not filled even once has them
    // all.
    auto leftOver = [cells, g](int64_t k) { return cells < k * g ? cells : cells % (k * g); };
    const int64_t m1 = leftOver(1), m2 = leftOver(2), m3 = leftOver(3);
    // Among exact fits 2 is tried before 3 and 1: 24 panels with g = 4 give 2.
    if (m2 == 0) return 2;
    if (m3 == 0) return 3;
    if (m1 == 0) return 1;
    const int64_t w1 = g - m1, w2 = 2 * g - m2, w3 = 3 * g - m3;
    // With 23 panels and g = 4 each choice leaves one blank, and this three-way tie picks 3, the
    // fewest pages.
    if (w3 == w2) return w2 == w1 ? 3 : 1;
    if (w2 < w1 && w2 < w3) return 2;
    if (w3 < w1 && w3 < w2) return 3;
    return 1;
}

// The side of the smallest square that holds `cells` panels (1 for none).
int64_t squareSide(int64_t cells) {
    int64_t side = 1;
    while (side * side < cells) ++side;
    return side;
}

}  // namespace

PageGrid pageGrid(int64_t cells, int64_t rows, int64_t columns, PageFill fill) {
    const bool hasRows = rows >= 1, hasColumns = columns >= 1;
    if (hasRows && hasColumns) return {columns, rows};
    if (fill == PageFill::Pages) {
        if (!hasRows && !hasColumns) return pagedGrid(cells);
        return hasRows ? PageGrid{pagedOther(cells, rows), rows} : PageGrid{columns, pagedOther(cells, columns)};
    }
    if (!hasRows && !hasColumns) {
        const int64_t side = squareSide(cells);
        return {side, side};
    }
    // Ten panels in 3 given rows need 4 columns; the minimum of 1 keeps the grid valid when there
    // are no panels.
    return hasRows ? PageGrid{std::max<int64_t>(1, ceilDiv(cells, rows)), rows}
                   : PageGrid{columns, std::max<int64_t>(1, ceilDiv(cells, columns))};
}

int32_t latticePageGrid(int32_t latticeRows, int32_t latticeColumns, int32_t* rows, int32_t* columns, bool* cut) {
    bool warn = false;
    // Picks a divisor of the lattice's rows where it can, so blocks come out full: 9 rows give 3,
    // 8 give 2, 7 give 1.
    auto defaultRows = [latticeRows] { return latticeRows % 3 == 0 ? 3 : latticeRows % 2 == 0 ? 2 : 1; };
    if (*columns != 0) {
        if (*columns == latticeColumns) {
            if (*rows == 0) *rows = defaultRows();
        } else if (*rows == latticeRows) {
            if (*rows == 0) *rows = defaultRows();
        } else if (*columns > latticeColumns) {
            *columns = latticeColumns;
            warn = true;
            if (*rows == 0) *rows = defaultRows();
        } else {
            if (*rows > latticeRows) {
                *rows = latticeRows;
                warn = true;
            } else if (*rows == 0) {
                *rows = defaultRows();
            }
        }
    } else {
        *columns = latticeColumns % 3 == 0 ? 3 : latticeColumns % 2 != 0 ? 1 : 2;
        if (*rows == 0) {
            *rows = defaultRows();
            // One panel a page is avoided when both counts were open: a lattice of 7 columns by 5
            // rows gets 3 columns by 2 rows.
            if (*rows == 1 && *columns == 1) {
                if (latticeColumns > latticeRows) {
                    *rows = 2;
                    *columns = 3;
                } else if (latticeRows > latticeColumns) {
                    *rows = 3;
                    *columns = 2;
                } else {
                    *rows = 2;
                    *columns = 2;
                }
            }
        } else if (*columns != latticeColumns && *rows != latticeRows && *rows > latticeRows) {
            *rows = latticeRows;
            warn = true;
        }
    }
    // The flag is written in both cases, so the caller need not clear it first; a null pointer
    // skips it.
    if (cut != nullptr) *cut = warn;
    return cellsOfPage(*rows, *columns);
}

int64_t panelPages(int64_t cells, int64_t perPage) {
    return std::max<int64_t>(1, ceilDiv(cells, std::max<int64_t>(perPage, 1)));
}

int64_t latticePages(int64_t latticeColumns, int64_t latticeRows, int64_t columns, int64_t rows) {
    // Each direction rounds up separately because a block does not wrap: 7 columns by 5 rows in
    // blocks of 3 by 2 take 3 * 3 = 9 pages, though 35 panels at 6 a page would fill only 6.
    const int64_t across = ceilDiv(latticeColumns, std::max<int64_t>(columns, 1));
    const int64_t down = ceilDiv(latticeRows, std::max<int64_t>(rows, 1));
    // Both counts are at most the lattice's value counts: their product fits 64 bits.
    return std::max<int64_t>(1, across * down);
}

}  // namespace zor
