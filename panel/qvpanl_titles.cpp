// Titles, footnotes and the data-preparation passes of a QVPANEL step: EntryTitle and
// EntryFootnote statements (a line holding '#' becomes a dynamic resolved per BY group), the
// axis tables that waited for the category information, the data object bound to the input
// variables, the BY-group pre-pass, the attribute maps, the annotation and the percent options.
#include "annotation/qvanno.h"
#include "common/attr_maps.h"
#include "common/bygroup.h"
#include "common/kx_calls.h"
#include "common/line_statements.h"
#include "common/prepared_data.h"
#include "common/proc_input.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "common/titles.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"
#include "host/titles.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_translators.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace pc = cells::proc;

namespace {

// The BY-group pre-pass mode: 1 group values, 2 axis ranges, 3 both, 0 none.
int32_t prePassMode(const Run& run) {
    const PanelCensus& c = run.census;
    const bool by = statementFlag(run.procStatement, pc::flag::BY);
    if (by && c.hasBasicBar == 0) return 3;
    if (c.hasHistogram) return 2;
    if (c.hasParmBar || c.hasBox || c.hasFit) return c.hasBasicBar ? 1 : 3;
    // NOCLIP reference values widen the data range of their axis, so the pass measures the
    // data when there are any (a basic bar chart's range is its summarised responses instead).
    const int32_t ranges = c.hasBasicBar == 0 && zor::holdsRefValues(&run.state) ? 2 : 0;
    if (by || run.state.uniformGroupMode != 0) return 1 | ranges;
    return ranges;
}

}  // namespace

bool writeTitlesAndPrepareData(Run& run) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    const StatementNode* proc = run.procStatement;
    const bool by = statementFlag(proc, pc::flag::BY);

    zor::writeTitleLines(run.streams.titleStream, zor::kTitleKind, run.titleDynamics);
    if (by) zor::put(run.streams.titleStream, " EntryTitle __byline__ / textattrs=(size=GraphLabelText:fontsize);");
    zor::writeTitleLines(run.streams.footnoteStream, zor::kFootnoteKind, run.titleDynamics);

    if (c.axisTablesRegistered) {
        for (StatementNode* s = proc->next; s != nullptr; s = s->next) {
            if (!keywordIs(s, "COLAXISTABLE") && !keywordIs(s, "ROWAXISTABLE")) continue;
            int32_t left = 0;
            int32_t right = 0;
            st.stmtFlags = s->flags;
            parseAxisTable(s, &st, run.streams.plotStream, nullptr, c.hasSummarisedCategory, c.horizontal, &left,
                           &right);
        }
    }

    if (c.hasSummarisedCategory == 0 || by) {
        zor::kxCall(st.dataObject, zor::M_endColumns);
        st.varGetHandle = zor::setupDataIDColumns(st.inputDataSet, st.dataObject, &st, zor::kBindDataColumns);
        if (const int32_t mode = prePassMode(run); mode != 0) zor::process_bygroup(run.kxRoot, &st, &run.ranges, mode);
    }

    // A map writer that could not write a reference a plot uses leaves the template broken.
    if (!zor::writeAttributeMaps(run.kxRoot, cellOf(proc, pc::cell::DATTRMAP).value.dataSet,
                                 cellOf(proc, pc::cell::RATTRMAP).value.dataSet, &st, run.streams.attrMapStream,
                                 c.nameLiterals != 0, statementFlag(proc, pc::flag::CYCLEATTRS) ? 128 : 0))
        return false;
    if (run.annotationDataSet != nullptr)
        zor::readAnnoDataSetOnce(run.kxRoot, run.annotationDataSet, &st, run.streams.annotationStream);

    st.pctLevel = cellGiven(proc, pc::cell::PCTLEVEL) ? cellOrdinal(proc, pc::cell::PCTLEVEL) : 1;
    return zor::readPercentDecimals(proc, pc::cell::PCTNDEC, &st);
}

}  // namespace qvpanel
