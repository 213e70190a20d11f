// The checks of a PROC statement's input: the DATA= data set (variables, observations, the
// output system's observation limit) and the annotation and attribute-map data sets. Each
// procedure names its cells and messages in a table.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/procedure_state.h"
#include "zor/output.h"
#include "zor/parse.h"

namespace zor {

// A message of the host catalogue.
struct HostMessageId {
    int32_t set;
    int32_t number;
};

// The PROC statement's data-set cells (0: the procedure has no such option) and the messages of
// its checks.
struct ProcInputTable {
    int dataCell, annotationCell, discreteMapCell, rangeMapCell;
    const char* annotationOption;      // option name reported when the annotation data set is refused
    HostMessageId noVariables;         // DATA= has no variables (the step fails)
    HostMessageId noObservations;      // DATA= is known to be empty (a note)
    HostMessageId sideDataRefused;     // a side data set refused by the host, with the option name
    HostMessageId discreteMapColumns;  // DATTRMAP= lacks ID or VALUE
    HostMessageId rangeMapColumns;     // RATTRMAP= lacks ID or MIN
};

enum class ProcInputVerdict : uint8_t {
    Usable,   // go on
    Failed,   // the step fails
    Finished  // nothing to draw: the step ends without a graph
};

// What the checks found.
struct ProcInput {
    int64_t observationCount = 0;
    OutputSettings* outputSettings = nullptr;
    DataSet* annotationDataSet = nullptr;
};

// Checks the PROC statement's data sets; sets inputDataSet, dataSetInfo159 and, for a given
// attribute map, hasDiscreteAttrMap or hasRangeAttrMap in the state.
ProcInputVerdict checkProcInput(const StatementNode* proc, const ProcInputTable& table, ProcedureState* state,
                                ProcInput& found);

// Logs 990/40: the value of the option (its "%g" text) lies outside lowest to highest.
void logOutOfRange(double value, std::string_view option, int32_t lowest, int32_t highest);
// An axis whose MIN= is greater than its MAX= is drawn from the smaller to the larger: a note
// says so (990/69). Nothing is logged otherwise.
void noteReversedViewRange(double min, double max);

// The most decimals a percent value is shown with.
inline constexpr int32_t kMostPercentDecimals = 31;

// PCTNDEC= (PROC cell `cell`): not given or negative sets pctDecimals 1 and leaves
// pctDecimalsGiven 0; 0 to kMostPercentDecimals is taken and sets pctDecimalsGiven. A larger
// value logs 990/40 naming the option and its range, and the answer is false (the step fails).
bool readPercentDecimals(const StatementNode* proc, int cell, ProcedureState* state);

}  // namespace zor
