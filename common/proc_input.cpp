// PROC statement input checks.
#include "common/proc_input.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/statement_access.h"
#include "common/template_text.h"
#include "host/services.h"
#include "zor/data.h"

namespace zor {

namespace {

// Host data-set information items (zor/data.h names them by their stored values).
constexpr int32_t kInfoCountKnown = kInfoItem28;
constexpr int32_t kInfoSequential = kInfoItem35;
constexpr int32_t kInfoSideDataRefused = kInfoNoSideData;

// The output system's observation limit was exceeded.
constexpr HostMessageId kObservationLimit{580, 1301};
// The annotation data set holds more rows than that limit: its annotations are not drawn.
constexpr HostMessageId kAnnotationLimit{854, 78};

// The observations of a data set: its count where the host knows it, else the count of a pass.
int64_t observationCount(DataSet* data, int32_t& variableCount) {
    int32_t sequential = 0;
    int32_t countKnown = 0;
    xoinfo(data, kInfoSequential, &sequential);
    xoinfo(data, kInfoCountKnown, &countKnown);
    int64_t count = 0;
    if (sequential == 0 && countKnown != 0) {
        xoinfo(data, kInfoObservationCount, &count);
    } else {
        xvallvr(data, &variableCount);
        xoinfo(data, kInfoObservationCount2, &count);
    }
    return count;
}

DataSet* dataSetOf(const StatementNode* statement, int k) {
    return k == 0 ? nullptr : statementCell(statement, k)->value.dataSet;
}

// A data set refused as side data (information item 159) is not used; the message names the option.
bool usableSideData(const ProcInputTable& table, DataSet* dataSet, const char* optionName) {
    int32_t refused = 0;
    xoinfo(dataSet, kInfoSideDataRefused, &refused);
    if (refused != 0)
        xpmlog(table.sideDataRefused.set, table.sideDataRefused.number, static_cast<int32_t>(std::strlen(optionName)),
               optionName);
    return refused == 0;
}

// An attribute-map data set needs the variables ID and `second`.
bool hasMapVariables(DataSet* dataSet, const char* second) {
    int32_t number = 0;
    const int32_t idStatus = xvfind(dataSet, "ID", 2, &number, 0);
    const int32_t secondStatus = xvfind(dataSet, second, static_cast<int32_t>(std::strlen(second)), &number, 0);
    return idStatus == 0 && secondStatus == 0;
}

// hasMap := 1 when the attribute map is usable and has its variables; 0 otherwise.
void checkAttrMap(const ProcInputTable& table, DataSet* map, const char* option, const char* second,
                  HostMessageId missing, int32_t& hasMap) {
    if (map == nullptr) return;
    hasMap = 0;
    if (!usableSideData(table, map, option)) return;
    if (hasMapVariables(map, second))
        hasMap = 1;
    else
        xpmlog(missing.set, missing.number);
}

}  // namespace

ProcInputVerdict checkProcInput(const StatementNode* proc, const ProcInputTable& table, ProcedureState* state,
                                ProcInput& found) {
    DataSet* data = dataSetOf(proc, table.dataCell);
    if (data == nullptr) return ProcInputVerdict::Failed;
    state->inputDataSet = data;
    xoinfo(data, kInfoSideDataRefused, &state->dataSetInfo159);

    int32_t variableCount = 0;
    xoinfo(data, kInfoVariableCount, &variableCount);
    if (variableCount == 0) {
        xpmlog(table.noVariables.set, table.noVariables.number);
        return ProcInputVerdict::Failed;
    }

    int32_t sequential = 0;
    int32_t countKnown = 0;
    xoinfo(data, kInfoSequential, &sequential);
    xoinfo(data, kInfoCountKnown, &countKnown);
    int64_t count = observationCount(data, variableCount);
    int64_t limit = -1;
    xoinfo(data, kInfoMaxRows, &limit);
    if (limit >= 0 && limit < count) count = limit;
    // No rows to read, however the data-set options leave none (SKIPROWS= past the end,
    // MAXROWS=0): noted alike.
    if (sequential == 0 && countKnown != 0 && count == 0) xpmlog(table.noObservations.set, table.noObservations.number);
    found.observationCount = count;
    if (count == 0) return ProcInputVerdict::Finished;

    OutputContext* output = qmttini(0);
    found.outputSettings = output != nullptr ? output->settings : nullptr;
    if (found.outputSettings != nullptr && count > found.outputSettings->observationLimit) {
        xpmlog(kObservationLimit.set, kObservationLimit.number, found.outputSettings->observationLimit, count);
        return ProcInputVerdict::Finished;
    }

    if (DataSet* anno = dataSetOf(proc, table.annotationCell); anno != nullptr) {
        // Each annotation row is drawn as a data row is: the rows one graph may show bound them.
        int32_t annoVariables = 0;
        const int64_t rows = observationCount(anno, annoVariables);
        if (found.outputSettings != nullptr && rows > found.outputSettings->observationLimit)
            xpmlog(kAnnotationLimit.set, kAnnotationLimit.number, rows, found.outputSettings->observationLimit);
        else if (usableSideData(table, anno, table.annotationOption))
            found.annotationDataSet = anno;
    }
    checkAttrMap(table, dataSetOf(proc, table.discreteMapCell), "DATTRMAP", "VALUE", table.discreteMapColumns,
                 state->hasDiscreteAttrMap);
    checkAttrMap(table, dataSetOf(proc, table.rangeMapCell), "RATTRMAP", "MIN", table.rangeMapColumns,
                 state->hasRangeAttrMap);
    return ProcInputVerdict::Usable;
}

void logOutOfRange(double value, std::string_view option, int32_t lowest, int32_t highest) {
    // Whole numbers are written whole, others in "%g" form.
    const std::string text = value == std::trunc(value) && std::fabs(value) < 1e15
                                 ? std::to_string(static_cast<int64_t>(value))
                                 : formatG(value);
    const std::string low = std::to_string(lowest);
    const std::string high = std::to_string(highest);
    xpmlog(990, 40, static_cast<int32_t>(text.size()), text.data(), static_cast<int32_t>(option.size()), option.data(),
           static_cast<int32_t>(low.size()), low.data(), static_cast<int32_t>(high.size()), high.data());
}

void noteReversedViewRange(double min, double max) {
    if (!(min > max)) return;
    xpmlog(990, 69, min, max, max, min);
}

bool readPercentDecimals(const StatementNode* proc, int cell, ProcedureState* state) {
    state->pctDecimals = 1;
    if (!cellGiven(proc, cell)) return true;
    const int32_t decimals = cellOrdinal(proc, cell);
    if (decimals > kMostPercentDecimals) {
        logOutOfRange(decimals, "PCTNDEC=", 0, kMostPercentDecimals);
        return false;
    }
    if (decimals >= 0) {
        state->pctDecimals = decimals;
        state->pctDecimalsGiven = 1;
    }
    return true;
}

}  // namespace zor
