// Bar parameter ranges: the response axis of a bar-parameter chart that stacks its group
// segments must reach the total of each stack. calcBarParmRange sorts a copy of the input by
// the BY (or panel) keys and each chart's category, sums the stacks per category and widens the
// response axis pair with those totals.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"

namespace zor {

// Modes: 1 BY groups share one scale (QVPLOT); 2 per panel (QVPANEL).
inline constexpr int32_t kBarParmByGroups = 1;
inline constexpr int32_t kBarParmPanels = 2;

// Result: 1 when mode 2 finds no sort keys or a variable cannot be described; 0 when the work
// data set cannot be opened, sorted or reopened; otherwise the status of the last collection
// call (negative when a get on barParmCatVars or columnUsage failed).
int32_t calcBarParmRange(ProcedureState* state, AxisRanges* ranges, int32_t mode);

}  // namespace zor
