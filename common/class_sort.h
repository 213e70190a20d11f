// Sorting the class data of a panel graph: the host sorts the input into a work data set by the
// panel or BY keys and then by the class variables (or their class-format index columns), and
// the sorted copy is reopened for reading, with BY groups set up on it and its order recorded.
#pragma once
#include <cstdint>

#include "zor/forward.h"

namespace zor {

struct ProcedureState;

// Sort types of sortClassData.
inline constexpr int32_t kClassSortOnly = -1;       // sort, no BY set-up
inline constexpr int32_t kClassSortWithBy = 0;      // "_QVSORT_", BY groups set up on the keys
inline constexpr int32_t kClassSortTagged = 1;      // add the class-format index columns, sort by them
inline constexpr int32_t kClassSortByIndexes = 2;   // by the class-format index columns

// Sorts state->inputDataSet (type 1: its copy with the index columns) by the keys (variable
// numbers, negative = descending) and the class variables into a work data set and returns it
// reopened for reading, or NULL (860/4 when the BY set-up fails; the host's message otherwise).
// Records the order in state->sortInfo.
DataSet* sortClassData(ProcedureState* state, const int32_t* keys, int32_t keyCount, int32_t type);

}  // namespace zor
