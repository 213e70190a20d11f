// The PROC statement of a QVPLOT step: the checks of the input data set and of the attribute
// and annotation data sets, the variable-name rule, UNIFORM= with BY groups, the sub-pixel
// mode and the percent options.
#include <cstring>

#include "host/services.h"
#include "plot/qvplot_driver.h"

namespace qvplot {

namespace {

// Host data-set information items.
constexpr int32_t kInfoObservations = 3;
constexpr int32_t kInfoObservationCount = 24;
constexpr int32_t kInfoCountKnown = 28;
constexpr int32_t kInfoSequential = 35;
constexpr int32_t kInfoRowLimit = 41;
constexpr int32_t kInfoVariableCount = 95;
constexpr int32_t kInfoSideDataRefused = 159;

using zor::kSettingNameRule;

zor::DataSet* dataSetOf(const StatementNode* statement, int k) {
    return statement->cells == nullptr ? nullptr : statement->cells[k].value.dataSet;
}

void logOptionName(const char* name) {
    zor::xpmlog(854, 134, static_cast<int32_t>(std::strlen(name)), name);
}

// A data set refused as side data (information item 159) is not used; 854/134 names the option.
bool usableSideData(zor::DataSet* dataSet, const char* optionName) {
    int32_t refused = 0;
    zor::xoinfo(dataSet, kInfoSideDataRefused, &refused);
    if (refused != 0) logOptionName(optionName);
    return refused == 0;
}

// An attribute-map data set needs the variables ID and `second`.
bool hasMapVariables(zor::DataSet* dataSet, const char* second) {
    int32_t number = 0;
    int32_t idStatus = zor::xvfind(dataSet, "ID", 2, &number, 0);
    int32_t secondStatus = zor::xvfind(dataSet, second, static_cast<int32_t>(std::strlen(second)), &number, 0);
    return idStatus == 0 && secondStatus == 0;
}

}  // namespace

bool checkProcOptions(Run& run) {
    const StatementNode* proc = run.procStatement;
    zor::DataSet* data = dataSetOf(proc, proc::kCellData);
    if (data == nullptr) {
        run.returnCode = kReturnFailed;
        return false;
    }
    run.state.inputDataSet = data;
    zor::xoinfo(data, kInfoSideDataRefused, &run.state.dataSetInfo159);

    int32_t variableCount = 0;
    zor::xoinfo(data, kInfoVariableCount, &variableCount);
    if (variableCount == 0) {
        zor::xpmlog(854, 18);
        run.returnCode = kReturnFailed;
        return false;
    }

    int32_t sequential = 0;
    int32_t countKnown = 0;
    zor::xoinfo(data, kInfoSequential, &sequential);
    zor::xoinfo(data, kInfoCountKnown, &countKnown);
    int64_t count = 0;
    if (sequential == 0 && countKnown != 0) {
        zor::xoinfo(data, kInfoObservations, &count);
        if (count == 0) zor::xpmlog(860, 31);
    } else {
        zor::xvallvr(data, &variableCount);
        zor::xoinfo(data, kInfoObservationCount, &count);
    }
    int64_t limit = -1;
    zor::xoinfo(data, kInfoRowLimit, &limit);
    if (limit >= 0 && limit < count) count = limit;
    run.census.observationCount = count;
    if (count == 0) {
        run.returnCode = kReturnDone;
        return false;
    }

    zor::OutputContext* output = zor::qmttini(0);
    run.outputSettings = output != nullptr ? output->settings : nullptr;
    if (run.outputSettings != nullptr && count > run.outputSettings->observationLimit) {
        zor::xpmlog(580, 1301, run.outputSettings->observationLimit, count);
        run.returnCode = kReturnDone;
        return false;
    }

    if (zor::DataSet* anno = dataSetOf(proc, proc::kCellQvanno); anno != nullptr) {
        if (usableSideData(anno, "QVANNO")) run.annotationDataSet = anno;
    }
    if (zor::DataSet* map = dataSetOf(proc, proc::kCellDattrmap); map != nullptr) {
        run.state.hasDiscreteAttrMap = 0;
        if (usableSideData(map, "DATTRMAP")) {
            if (hasMapVariables(map, "VALUE")) {
                run.state.hasDiscreteAttrMap = 1;
            } else {
                zor::xpmlog(854, 68);
            }
        }
    }
    if (zor::DataSet* map = dataSetOf(proc, proc::kCellRattrmap); map != nullptr) {
        run.state.hasRangeAttrMap = 0;
        if (usableSideData(map, "RATTRMAP")) {
            if (hasMapVariables(map, "MIN")) {
                run.state.hasRangeAttrMap = 1;
            } else {
                zor::xpmlog(854, 103);
            }
        }
    }
    return true;
}

bool readNameRule(Run& run) {
    char buffer[8];
    int32_t length = sizeof buffer;
    int32_t status = zor::xyrcgef(nullptr, kSettingNameRule, nullptr, nullptr, nullptr, buffer, &length, nullptr,
                                  zor::controlBlock()->task->sessionEnv);
    if (status != 0) {
        run.returnCode = kReturnFailed;
        return false;
    }
    run.census.anyNameLiterals = length == 3 && std::memcmp(buffer, "ANY", 3) == 0;
    return true;
}

void setUniformState(Run& run) {
    if (!cellGiven(run.procStatement, proc::kCellUniform)) return;
    int32_t code = cellOrdinal(run.procStatement, proc::kCellUniform);
    run.census.uniformScaling = code > 1;
    // GROUP, XSCALEGROUP, YSCALEGROUP and ALL share the group values
    if (code == 1 || code == 4 || code == 6 || code == 7) run.state.uniformGroupMode = zor::kUniformGroupValues;
}

void setSubpixelMode(Run& run) {
    bool settingOn = run.outputSettings != nullptr && run.outputSettings->subpixel == 1;
    if (settingOn || statementFlag(run.procStatement, proc::kFlagSubpixel))
        run.state.subpixelMode = zor::kSubpixelRequested;
}

void setPercentOptions(Run& run) {
    const StatementNode* proc = run.procStatement;
    run.state.pctLevel = cellGiven(proc, proc::kCellPctLevel) ? cellOrdinal(proc, proc::kCellPctLevel) : 1;
    run.state.pctDecimals = 1;
    if (cellGiven(proc, proc::kCellPctNdec)) {
        int32_t decimals = cellOrdinal(proc, proc::kCellPctNdec);
        if (decimals >= 0) {
            run.state.pctDecimals = decimals;
            run.state.pctDecimalsGiven = 1;
        }
    }
}

}  // namespace qvplot
