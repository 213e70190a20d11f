#include "host/page_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zor {

namespace {

int64_t ceilDiv(int64_t a, int64_t b) { return b > 0 ? (a + b - 1) / b : 0; }

}  // namespace

int32_t cellsOfPage(int64_t rows, int64_t columns) {
    const int64_t cells = rows * columns;
    return cells > INT32_MAX ? INT32_MAX : static_cast<int32_t>(cells);
}

int32_t panelPageGrid(int32_t cells, int32_t* rows, int32_t* columns) {
    if (*rows != 0 && *columns != 0) return cellsOfPage(*rows, *columns);
    if (*rows == 0 && *columns == 0) {
        if (cells <= 0) return 0;
        if (cells <= 6) {
            static constexpr int32_t kRows[] = {1, 1, 2, 2, 2, 2};
            static constexpr int32_t kColumns[] = {1, 2, 2, 2, 3, 3};
            *rows = kRows[cells - 1];
            *columns = kColumns[cells - 1];
            return cells <= 2 ? *rows * *columns : std::min(*rows * *columns, cells);
        }
        int32_t page = 0;
        if (cells % 4 == 0) {
            page = 4;
        } else if (cells % 6 == 0) {
            page = 6;
        } else if (cells % 2 == 0) {
            page = 2;
        } else {
            const int32_t w4 = 4 - cells % 4;
            const int32_t w6 = 6 - cells % 6;
            const int32_t w2 = 1;
            if (w6 == w4)
                page = w4 == w2 ? 6 : 2;
            else if (w4 < w6)
                page = w4 < w2 ? 4 : 2;
            else
                page = w6 < w2 && w6 < w4 ? 6 : 2;
        }
        *rows = page == 2 ? 1 : 2;
        *columns = page == 6 ? 3 : 2;
        return *rows * *columns;
    }
    // In 64 bits: a given count may be as large as an int32 holds.
    const int64_t g = *rows != 0 ? *rows : *columns;
    auto leftOver = [cells, g](int64_t k) { return cells < k * g ? int64_t{cells} : cells % (k * g); };
    const int64_t m1 = leftOver(1), m2 = leftOver(2), m3 = leftOver(3);
    int32_t k = 1;
    if (m2 == 0) {
        k = 2;
    } else if (m3 == 0) {
        k = 3;
    } else if (m1 == 0) {
        k = 1;
    } else {
        const int64_t w1 = g - m1, w2 = 2 * g - m2, w3 = 3 * g - m3;
        if (w3 == w2)
            k = w2 == w1 ? 3 : 1;
        else if (w2 < w1 && w2 < w3)
            k = 2;
        else if (w3 < w1 && w3 < w2)
            k = 3;
        else
            k = 1;
    }
    (*rows != 0 ? *columns : *rows) = k;
    return cellsOfPage(*rows, *columns);
}

int32_t latticePageGrid(int32_t latticeRows, int32_t latticeColumns, int32_t* rows, int32_t* columns, bool* cut) {
    bool warn = false;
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
    if (cut != nullptr) *cut = warn;
    return cellsOfPage(*rows, *columns);
}

int64_t panelPages(int64_t cells, int64_t perPage) {
    return std::max<int64_t>(1, ceilDiv(cells, std::max<int64_t>(perPage, 1)));
}

int64_t latticePages(int64_t latticeColumns, int64_t latticeRows, int64_t columns, int64_t rows) {
    const int64_t across = ceilDiv(latticeColumns, std::max<int64_t>(columns, 1));
    const int64_t down = ceilDiv(latticeRows, std::max<int64_t>(rows, 1));
    // Both counts are at most the lattice's value counts: their product fits 64 bits.
    return std::max<int64_t>(1, across * down);
}

PageGrid templatePageGrid(int64_t cells, int64_t givenRows, int64_t givenColumns) {
    const int64_t side = cells > 0 ? static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(cells)))) : 1;
    PageGrid g{side, side};
    const bool hasColumns = givenColumns >= 1, hasRows = givenRows >= 1;
    if (hasColumns) g.columns = givenColumns;
    if (hasRows) g.rows = givenRows;
    if (hasColumns && !hasRows) g.rows = std::max<int64_t>(1, ceilDiv(cells, g.columns));
    if (hasRows && !hasColumns) g.columns = std::max<int64_t>(1, ceilDiv(cells, g.rows));
    return g;
}

}  // namespace zor
