// Attribute maps of the template: the ID sets of the DATTRMAP= and RATTRMAP= data sets, the
// discrete and range maps those data sets describe, and the maps that keep group values looking
// the same in every BY group. Both procedures call these after their translators have recorded
// which maps the plots refer to (discreteAttrRefs, rangeAttrRefs, groupAttrVars).
#pragma once
#include <cstdint>

#include "common/procedure_state.h"

namespace zor {

// Adds every non-blank ID value of the data set (trailing blanks removed, case and leading
// blanks kept) to idSet with the value 1, then rewinds the data set. Returns 1 when the data set
// has no ID column, else the status of the last add (negative: an add failed and reading
// stopped) or, when nothing was added, that of the variable count.
int32_t initAttrMapIDLookup(KxObject* kxRoot, DataSet* dataSet, ProcedureState* state, KxObject* idSet);

// What the three map writers below return when a reference name a plot statement already uses
// could not be written (it is not a plain name): the template would refer to a statement it
// lacks, so the step fails.
inline constexpr int32_t kAttrMapReferenceRefused = 1;

// Writes to the stream, for every map of the DATTRMAP= data set that a plot refers to, its
// DiscreteAttrVar statements, the DiscreteAttrMap block with one Value statement per row, and
// EndDiscreteAttrMap;. Returns the last object status.
int32_t processAttrMapDataSet(KxObject* kxRoot, DataSet* dataSet, ProcedureState* state, KxObject* stream);

// The same for the RATTRMAP= data set: RangeAttrVar statements and RangeAttrMap blocks; a map
// with a bad bound loses its block (854/117 to 854/121, 854/125).
int32_t processRangeAttrMapDataSet(KxObject* kxRoot, DataSet* dataSet, ProcedureState* state, KxObject* stream);

// Writes one discrete map per group variable whose values the BY-group pre-pass collected,
// listing those values in the order met, with autocycleattrs=1. Returns 0 when no values were
// collected, else the last object status.
int32_t createAttrMapsFromVars(ProcedureState* state, KxObject* stream, int32_t cycleFlag);

// The attribute maps of a step, in order: those of the DATTRMAP= and RATTRMAP= data sets (when
// the state marks them usable), then, after nameLiterals has set the name-literal flag, those of
// the uniform group attribute variables. False when a map writer could not write a reference a
// plot uses: the template is then broken and the step fails.
bool writeAttributeMaps(KxObject* kxRoot, DataSet* discrete, DataSet* range, ProcedureState* state, KxObject* stream,
                        bool nameLiterals, int32_t cycleFlag);

// 1 when every BY variable of dataSet is found by name in otherDataSet (also when there are no
// BY variables), else 0.
int32_t checkForByVars(DataSet* dataSet, DataSet* otherDataSet);

}  // namespace zor
