// The prepared-data builder's row buffer bound to input variables, the class-format tag columns
// that put panels in data order, and two small tests on the input data set.
#pragma once
#include <cstdint>

#include "zor/data.h"
#include "zor/kx.h"

namespace zor {

struct ProcedureState;

// Binding modes of setupDataIDColumns.
inline constexpr int32_t kBindDataColumns = 0;  // every column of the data object
inline constexpr int32_t kBindInputVariables = 1;  // every input variable by number, tag columns skipped

// Prefix of the tag column names "__ClsFmtIdx%d__".
inline constexpr char kTagColumnPrefix[] = "__ClsFmtIdx";

// Ties the data object's columns to a fresh row buffer and binds the data set's variables to
// them, so that every observation read lands in that buffer. Returns the transfer list, or NULL
// when a method fails.
TransferList* setupDataIDColumns(DataSet* dataSet, KxObject* dataObject, ProcedureState* state, int32_t mode);

// A copy of the input with one numeric tag column per class variable numbering each observation's
// class value by the order its formatted value is first met; fills classFmtIndexVars. NULL on
// failure.
DataSet* addTagColumns(ProcedureState* state, int32_t nClass);

// 1 when inputDataSet is known to be sorted with the variable as its first key (either
// direction), else 0.
int32_t isGroupSorted(const ProcedureState* state, int32_t variableNumber);

// 1 when some class variable carries a format, else 0 (also when a look-up fails).
int32_t isClassFormatted(const ProcedureState* state);

}  // namespace zor
