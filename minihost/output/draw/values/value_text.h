// How a value becomes text on a picture, and which values count as one: every value drawn as
// text (data labels, statistics, axis-table values, panel headers, legend entries, insets,
// category ticks) is written here, through its format when it has one and as a readable number
// when it has none; a numeric column with a format groups its values by their formatted text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "minihost/data/formats.h"
#include "minihost/output/draw/values/axis_text.h"
#include "minihost/output/table/output_table.h"

namespace minihost::output::draw {

// A number no format is given for: as it is written when four significant digits write it, or
// up to seven with at most four decimals (10.74, 0.05, 1234.567, 56443489: the data as typed; a
// sum of such values with its rounding noise, 118.83999999999999, reads 118.84), else rounded
// to four significant digits, the whole part always kept (a mean of 12.2683333 reads 12.27, of
// 11.24475 reads 11.24, of 14.9967 reads 15.00, of 4449802.083 reads 4449802); exponent form
// beyond 1e15 or below 1e-4. A missing value is the missing character.
std::string readableNumber(double v);

// A statistic worked out from the data (a mean, a deviation) that no format is given for: as
// readableNumber, but as it is written only when four significant digits write it (a mean of
// 16 values, 12.8475, reads 12.85; of 21.5 reads 21.5).
std::string computedNumber(double v);

// Whether a column holds a statistic the procedure worked out per category rather than values
// as written (a mean, median or percent): the procedure marks it so where it adds the column,
// whatever its name. Without a format its values are shown as computedNumber writes them.
bool workedOutStatistic(const TableColumn& column);

// The exact text of a number: the shortest that reads back as the same double, written out
// between 1e-5 and 1e15. What tells numeric categories and groups apart ("" for missing).
std::string keyText(double v);

// A value as shown: through the format when it applies to numbers (its own fallback for a
// value it cannot show: stars, or the number), else as readableNumber.
std::string valueText(const ValueFormat& format, double v);

// The format a table column's values are shown in: its own, with its width and decimals;
// empty for text columns and formats the host does not know.
ValueFormat tableColumnFormat(const TableColumn& column);

// Values that format alike share a level: the distinct values of a numeric column with a
// format, each formatted once, grouped by their text; the smallest value of a level stands for
// every value of it (the same in every panel of a table).
struct FormattedLevels {
    static constexpr uint32_t npos = UINT32_MAX;
    data::FormattedLevelIndex index;  // a value -> its level
    std::vector<double> smallest;     // per level
    std::vector<std::string> texts;   // per level: the formatted text

    uint32_t level(double v) const;
    // The value standing for v's level (v itself when not among the column's values).
    double representative(double v) const {
        const uint32_t l = level(v);
        return l == npos ? v : smallest[l];
    }
};
// The levels of column `col` of the table, worked out once per table and column; null for a
// text column or a column without a format the host knows.
std::shared_ptr<const FormattedLevels> formattedLevels(const OutputTable& table, int col);

}  // namespace minihost::output::draw
