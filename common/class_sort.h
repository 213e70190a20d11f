// Sorting the input into work data sets: by one or two variables before a summary (both
// procedures), and by the panel or BY keys and then the class variables (QVPANEL), with BY
// groups set up on the sorted copy and its order recorded in the ProcedureState.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/procedure_state.h"
#include "zor/data.h"

namespace zor {

// Kinds of class sort.
inline constexpr int32_t kClassSortOnly = -1;      // sort only, into "_QVSORT_"
inline constexpr int32_t kClassSortByGroups = 0;   // into "_QVSORT_", BY groups set up
inline constexpr int32_t kClassSortAddTags = 1;    // add the class-format index columns first, "_QVSRT2_"
inline constexpr int32_t kClassSortByTags = 2;     // by the class-format index columns, "_QVSRT3_"

// Message the class sort writes when BY groups cannot be set up on the sorted copy.
inline constexpr int32_t kClassSortMessageSet = 860;
inline constexpr int32_t kClassSortByFailed = 4;

// Defines the BY variables of a data set (xbydef: signed variable numbers, negative descending).
// False when the host could not define them (a key that is no variable, the data set's file
// changed since it was read, memory): the host has said why, and the caller's step cannot read
// its groups.
bool defineByKeys(DataSet* dataSet, int32_t count, const int32_t* keys);

// A work data set of the given name (at most 8 characters) opened for writing; NULL on failure.
DataSet* openWorkDataSet(std::string_view name);

// Sorts input into work by the key entries (variable numbers; kSortDescendingMarker before a
// descending one) and reopens work for reading. A nonzero status is logged with xprrlog; false
// after a negative one.
bool sortInto(DataSet* input, DataSet* work, const int32_t* entries, int32_t count);

// dataSet sorted by key1 and, when key2 is not 0, key2 (every key descending when descending is
// nonzero) into the work data set "_QVSRT4_", reopened for reading; NULL on failure.
DataSet* sortData(DataSet* dataSet, int32_t key1, int32_t key2, int32_t descending);

// The input sorted by the keys (variable numbers, negative for descending) and then the class
// variables, as the type says (the kClassSort kinds above; any type above 2 sorts like 1 without
// adding the columns). Except for kClassSortOnly, BY groups over the keys are set up on the
// result and state->sortInfo records its order. With keysAsRuns (BY ... NOTSORTED) the rows are
// ordered by the runs of equal key values as they come, not by the key values, so that each run
// stays a group of its own and the groups keep their data order. Returns the work data set, or
// NULL on failure.
DataSet* sortClassData(ProcedureState* state, const int32_t* keys, int32_t keyCount, int32_t type,
                       bool keysAsRuns = false);

}  // namespace zor
