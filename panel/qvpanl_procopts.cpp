// The PROC statement of a QVPANEL step: the checks of the input data set and of the annotation
// and attribute-map data sets, and the variable-name rule.
#include <cstring>

#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "zor/data.h"

namespace qvpanel {

namespace pc = cells::proc;

namespace {

constexpr int32_t kSettingNameRule = 4429;
constexpr int32_t kStatusNoVariable = 129140;

constexpr int32_t kMsgNoVariables = 30;
constexpr int32_t kMsgNoObservations = 31;
constexpr int32_t kMsgBadVariable = 90;
constexpr int32_t kMsgRefusedSideData = 112;
constexpr int32_t kMsgNoMapColumns = 72;

zor::DataSet* dataSetOf(const StatementNode* statement, int k) {
    return statement->cells == nullptr ? nullptr : statement->cells[k].value.dataSet;
}

// A data set refused as side data (information item 159) is not used; 860/112 names the option.
bool usableSideData(zor::DataSet* dataSet, const char* optionName) {
    int32_t refused = 0;
    zor::xoinfo(dataSet, zor::kInfoNoSideData, &refused);
    if (refused != 0) zor::xpmlog(kMessageSet, kMsgRefusedSideData, static_cast<int32_t>(std::strlen(optionName)), optionName);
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
    zor::DataSet* data = dataSetOf(proc, pc::kData);
    run.state.varGetHandle = nullptr;
    if (data == nullptr) return false;
    run.state.inputDataSet = data;
    zor::xoinfo(data, zor::kInfoNoSideData, &run.state.dataSetInfo159);

    int32_t variableCount = 0;
    zor::xoinfo(data, zor::kInfoVariableCount, &variableCount);
    if (variableCount == 0) {
        zor::xpmlog(kMessageSet, kMsgNoVariables);
        return false;
    }
    int32_t validate = 0;
    zor::xoinfo(data, zor::kInfoValidateVariables, &validate);
    if (validate != 0) {
        for (int32_t v = 1; v <= variableCount; ++v) {
            zor::VariableInfo* info = nullptr;
            int32_t status = zor::xvname(data, v, &info);
            if (status == kStatusNoVariable || info == nullptr) {
                zor::xpmlog(kMessageSet, kMsgBadVariable);
                return false;
            }
        }
    }

    int32_t sequential = 0;
    int32_t countKnown = 0;
    zor::xoinfo(data, zor::kInfoItem35, &sequential);
    zor::xoinfo(data, zor::kInfoItem28, &countKnown);
    int64_t count = 0;
    if (sequential != 0 || countKnown == 0) {
        zor::xvallvr(data, &variableCount);
        zor::xoinfo(data, zor::kInfoObservationCount2, &count);
    } else {
        zor::xoinfo(data, zor::kInfoObservationCount, &count);
        if (count == 0) zor::xpmlog(kMessageSet, kMsgNoObservations);
    }
    int64_t limit = -1;
    zor::xoinfo(data, zor::kInfoMaxRows, &limit);
    if (limit >= 0 && limit < count) count = limit;
    run.observationCount = count;
    run.returnCode = kReturnDone;
    if (count == 0) return false;

    zor::OutputContext* output = zor::qmttini(0);
    run.outputSettings = output != nullptr ? output->settings : nullptr;
    if (run.outputSettings != nullptr && count > run.outputSettings->observationLimit) {
        zor::xpmlog(580, 1301, run.outputSettings->observationLimit, count);
        return false;
    }
    run.returnCode = kReturnFailed;

    if (zor::DataSet* anno = dataSetOf(proc, pc::kQvanno); anno != nullptr) {
        if (usableSideData(anno, "QVANNO")) run.annotationDataSet = anno;
    }
    if (zor::DataSet* map = dataSetOf(proc, pc::kDattrmap); map != nullptr && usableSideData(map, "DATTRMAP")) {
        if (hasMapVariables(map, "VALUE"))
            run.state.hasDiscreteAttrMap = 1;
        else
            zor::xpmlog(kMessageSet, kMsgNoMapColumns);
    }
    if (zor::DataSet* map = dataSetOf(proc, pc::kRattrmap); map != nullptr && usableSideData(map, "RATTRMAP")) {
        if (hasMapVariables(map, "MIN"))
            run.state.hasRangeAttrMap = 1;
        else
            zor::xpmlog(854, 103);
    }
    return true;
}

bool readNameRule(Run& run) {
    char buffer[8];
    int32_t length = sizeof buffer;
    int32_t status = zor::xyrcgef(nullptr, kSettingNameRule, nullptr, nullptr, nullptr, buffer, &length, nullptr,
                                  zor::controlBlock()->task->sessionEnv);
    if (status != 0) return false;
    run.census.nameLiterals = length == 3 && std::memcmp(buffer, "ANY", 3) == 0;
    return true;
}

}  // namespace qvpanel
