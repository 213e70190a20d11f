// The PROC statement of a QVPLOT step: the checks of the input data set and of the attribute
// and annotation data sets, the variable-name rule, UNIFORM= with BY groups, the sub-pixel
// mode and the percent options.
#include <cstring>

#include "common/proc_input.h"
#include "host/services.h"
#include "plot/qvplot_driver.h"

namespace qvplot {

namespace {

// The data sets of the PROC statement and the messages of their checks.
constexpr zor::ProcInputTable kProcInput{cells::proc::cell::DATA, cells::proc::cell::QVANNO, cells::proc::cell::DATTRMAP, cells::proc::cell::RATTRMAP,
                                        "QVANNO",         {854, 18},         {860, 31},           {854, 134},
                                        {854, 68},        {854, 103}};

}  // namespace

bool checkProcOptions(Run& run) {
    zor::ProcInput found;
    const zor::ProcInputVerdict verdict = zor::checkProcInput(run.procStatement, kProcInput, &run.state, found);
    run.census.observationCount = found.observationCount;
    run.outputSettings = found.outputSettings;
    run.annotationDataSet = found.annotationDataSet;
    if (verdict == zor::ProcInputVerdict::Usable) return true;
    run.returnCode = verdict == zor::ProcInputVerdict::Failed ? kReturnFailed : kReturnDone;
    return false;
}

bool readNameRule(Run& run) {
    bool anyNames = false;
    if (zor::readNameRule(&anyNames) != 0) {
        run.returnCode = kReturnFailed;
        return false;
    }
    run.census.anyNameLiterals = anyNames;
    return true;
}

void setUniformState(Run& run) {
    if (!cellGiven(run.procStatement, cells::proc::cell::UNIFORM)) return;
    int32_t code = cellOrdinal(run.procStatement, cells::proc::cell::UNIFORM);
    run.census.uniformScaling = code > 1;
    // GROUP, XSCALEGROUP, YSCALEGROUP and ALL share the group values
    if (code == 1 || code == 4 || code == 6 || code == 7) run.state.uniformGroupMode = zor::kUniformGroupValues;
}

void setSubpixelMode(Run& run) {
    bool settingOn = run.outputSettings != nullptr && run.outputSettings->subpixel == 1;
    if (settingOn || statementFlag(run.procStatement, cells::proc::flag::SUBPIXEL))
        run.state.subpixelMode = zor::kSubpixelRequested;
}

bool setPercentOptions(Run& run) {
    const StatementNode* proc = run.procStatement;
    run.state.pctLevel =
        cellGiven(proc, cells::proc::cell::PCTLEVEL) ? cellOrdinal(proc, cells::proc::cell::PCTLEVEL) : 1;
    return zor::readPercentDecimals(proc, cells::proc::cell::PCTNDEC, &run.state);
}

}  // namespace qvplot
