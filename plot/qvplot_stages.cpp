// Stages of the QVPLOT run between the titles and the joining of the template: the
// bar-parameter range, the UNIFORM= step, the attribute maps and the annotation.
#include "host/services.h"
#include "plot/qvplot_driver.h"
#include "annotation/qvanno.h"
#include "common/attr_maps.h"
#include "common/barparm.h"
#include "plot/qvplot_translators.h"

namespace qvplot {

namespace {
bool byGroups(const Run& run) { return statementFlag(run.procStatement, proc::kFlagBy); }
}  // namespace

void runLaterRangeSteps(Run& run) {
    if (byGroups(run) && cellOrdinal(run.procStatement, proc::kCellUniform) > 1 && run.state.stackedBarParm != 0) {
        zor::calcBarParmRange(&run.state, &run.ranges, 1);
    }
}

void writeAttributeMapsAndAnnotation(Run& run) {
    zor::ProcedureState& st = run.state;
    KxObject* stream = run.streams.attrMapStream;
    if (st.hasDiscreteAttrMap)
        zor::processAttrMapDataSet(run.kxRoot, cellOf(run.procStatement, proc::kCellDattrmap).value.dataSet, &st,
                                   stream);
    if (st.hasRangeAttrMap)
        zor::processRangeAttrMapDataSet(run.kxRoot, cellOf(run.procStatement, proc::kCellRattrmap).value.dataSet,
                                        &st, stream);
    if (run.census.anyNameLiterals) zor::setStateFlag(&st, zor::kFlagNameLiterals);
    if (st.uniformGroupMode != 0)
        zor::createAttrMapsFromVars(&st, stream, statementFlag(run.procStatement, proc::kFlagCycleAttrs) ? 128 : 0);
    if (run.annotationDataSet != nullptr)
        zor::processAnnoDataSet(run.kxRoot, run.annotationDataSet, &st, run.streams.annotationStream);
}

}  // namespace qvplot
