// Stages of the QVPLOT run between the titles and the joining of the template: the
// bar-parameter range, the UNIFORM= step, the attribute maps and the annotation.
#include "common/attr_maps.h"
#include "host/services.h"
#include "plot/qvplot_driver.h"
#include "annotation/qvanno.h"
#include "common/attr_maps.h"
#include "common/barparm.h"
#include "plot/qvplot_translators.h"

namespace qvplot {

namespace {
bool byGroups(const Run& run) { return statementFlag(run.procStatement, cells::proc::flag::BY); }
}  // namespace

void runLaterRangeSteps(Run& run) {
    if (byGroups(run) && cellOrdinal(run.procStatement, cells::proc::cell::UNIFORM) > 1 && run.state.stackedBarParm != 0) {
        zor::calcBarParmRange(&run.state, &run.ranges, 1);
    }
}

bool writeAttributeMapsAndAnnotation(Run& run) {
    zor::ProcedureState& st = run.state;
    const StatementNode* proc = run.procStatement;
    // A map writer that could not write a reference a plot uses leaves the template broken.
    if (!zor::writeAttributeMaps(run.kxRoot, cellOf(proc, cells::proc::cell::DATTRMAP).value.dataSet,
                                 cellOf(proc, cells::proc::cell::RATTRMAP).value.dataSet, &st, run.streams.attrMapStream,
                                 run.census.anyNameLiterals, statementFlag(proc, cells::proc::flag::CYCLEATTRS) ? 128 : 0))
        return false;
    if (run.annotationDataSet != nullptr)
        zor::readAnnoDataSetOnce(run.kxRoot, run.annotationDataSet, &st, run.streams.annotationStream);
    return true;
}

}  // namespace qvplot
