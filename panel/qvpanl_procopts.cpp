// The PROC statement of a QVPANEL step: the shared checks of the input, annotation and
// attribute-map data sets with QVPANEL's cells and messages, the check that every variable of
// the input can be described, and the variable-name rule.
#include "common/driver_support.h"
#include "common/proc_input.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "zor/data.h"

#include <string>

namespace qvpanel {

namespace pc = cells::proc;

namespace {

constexpr int32_t kStatusNoVariable = 129140;
constexpr int32_t kMsgBadVariable = 90;

constexpr zor::ProcInputTable kInputTable{
    pc::cell::DATA,       pc::cell::QVANNO,        pc::cell::DATTRMAP, pc::cell::RATTRMAP, "QVANNO",
    {kMessageSet, 30}, {kMessageSet, 31}, {kMessageSet, 112}, {kMessageSet, 72}, {854, 103}};

// When the host asks for it (information item 45), every variable of the input must have a
// descriptor.
bool variablesDescribed(zor::DataSet* data) {
    int32_t validate = 0;
    zor::xoinfo(data, zor::kInfoValidateVariables, &validate);
    if (validate == 0) return true;
    int32_t variableCount = 0;
    zor::xoinfo(data, zor::kInfoVariableCount, &variableCount);
    for (int32_t v = 1; v <= variableCount; ++v) {
        zor::VariableInfo* info = nullptr;
        if (zor::xvname(data, v, &info) == kStatusNoVariable || info == nullptr) {
            // Named when the host gives its descriptor; else by its number.
            std::string name = "number " + std::to_string(v);
            if (info != nullptr && info->name != nullptr && info->nameLength > 0)
                name.assign(info->name, static_cast<size_t>(info->nameLength));
            zor::xpmlog(kMessageSet, kMsgBadVariable, static_cast<int32_t>(name.size()), name.data());
            return false;
        }
    }
    return true;
}

}  // namespace

bool checkProcOptions(Run& run) {
    const StatementNode* proc = run.procStatement;
    run.state.varGetHandle = nullptr;
    zor::DataSet* data = zor::statementCell(proc, pc::cell::DATA)->value.dataSet;
    if (data != nullptr && !variablesDescribed(data)) return false;
    zor::ProcInput found;
    const zor::ProcInputVerdict verdict = zor::checkProcInput(proc, kInputTable, &run.state, found);
    run.observationCount = found.observationCount;
    run.outputSettings = found.outputSettings;
    run.annotationDataSet = found.annotationDataSet;
    if (verdict == zor::ProcInputVerdict::Finished) run.returnCode = kReturnDone;
    return verdict == zor::ProcInputVerdict::Usable;
}

bool readNameRule(Run& run) {
    bool anyNames = false;
    if (zor::readNameRule(&anyNames) != 0) return false;
    run.census.nameLiterals = anyNames ? 1 : 0;
    return true;
}

}  // namespace qvpanel
