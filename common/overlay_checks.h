// Checks over the keywords of a step's plot statements before any is translated: whether they
// can share one overlay, and which automatic attribute cycling applies.
#pragma once
#include <cstdint>

namespace zor {

struct StatementNode;

// Message numbers of the overlay check (set 854).
inline constexpr int32_t kMsgSetPlot = 854;
inline constexpr int32_t kMsgMixedOrientation = 22;  // vertical and horizontal category charts
inline constexpr int32_t kMsgIncompatiblePlots = 24;  // plot kinds that cannot be overlaid

// Statement flag NOMARKERS of the fit statements.
inline constexpr int kFlagNoMarkers = 26;

// Walks the statements after the PROC statement; 0 when their kinds may be overlaid, 1 after
// logging 854/22 or 854/24 for the first conflict.
int32_t checkOverlays(const StatementNode* firstStatement);

// Attribute-cycling code of the step, 0 to 9:
//   1 several plots of one primary kind and no other primary kind;
//   8 / 2 exactly two fit statements, none / some with NOMARKERS;
//   9 / 3 more than two fit statements, none / some with NOMARKERS;
//   4 exactly two DENSITY; 5 more than two DENSITY; 6 two or more VLINE/HLINE;
//   7 two or more ELLIPSE; 0 none of these.
int32_t checkAutoCycle(const StatementNode* firstStatement);

}  // namespace zor
