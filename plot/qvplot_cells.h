// Cell and flag numbers of QVPLOT's statements, as the grammar (qvplot.grammar) stores them and
// the driver, the statistics and the translators read them: cell k is OptionCell k of the
// statement's node, flag n is StatementFlags bit n.
#pragma once

namespace qvplot::cells {

namespace inset {
inline constexpr int kCellCount = 23;
inline constexpr int kPosition = 2;    // compass ordinal
inline constexpr int kPairs = 4;       // list of label, value, label, value ... (object, kind 99)
inline constexpr int kTitle = 5;
inline constexpr int kPairLabel = 6;   // the pair just read
inline constexpr int kPairValue = 7;
inline constexpr int kTexts = 8;       // quoted texts (text list)
}  // namespace inset

namespace axis {
inline constexpr int kCellCount = 63;
inline constexpr int kRangeLow = 45;
inline constexpr int kRangeHigh = 46;
inline constexpr int kRangePairs = 47;     // map low -> high (object, kind 99)
inline constexpr int kRangeLowMark = 58;   // 0 plain, 1 minus sign, 2 MIN
inline constexpr int kRangeHighMark = 59;  // 0 plain, 1 minus sign, 2 MAX
}  // namespace axis

}  // namespace qvplot::cells
