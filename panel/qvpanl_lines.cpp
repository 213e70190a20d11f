// REFLINE and DROPLINE of QVPANEL: the shared line translators with QVPANEL's cells, its two
// axes (AXIS= Y or X) and its messages; and the widening of the view ranges by the reference
// values they recorded.
#include "common/line_statements.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_translators.h"
#include "panel/qvpanlp.h"

namespace qvpanel {

namespace {
namespace pc = cells::plot::cell;
namespace pf = cells::plot::flag;

constexpr zor::LineStatementCalls kPanelLineCalls{
    &processVariable,
    zor::LineStatementCells{pc::REFLINE_VALUES, pc::AXIS, pc::DISCRETEOFFSET, pc::DISCRETETHICKNESS, pc::DATASKIN,
                            pc::NAME, pc::LEGENDLABEL, pc::TRANSPARENCY, pc::LABEL_REFLINE, pc::LABEL_REFLINE_LIST,
                            0, pc::LABELPOS_REFLINE, pc::SPLITCHAR, pc::SPLITJUSTIFY, pc::LABELATTRS,
                            pc::LABELATTRS_DROPLINE, pc::LABELATTRS_COLOR, pc::LABELATTRS_SIZE,
                            pc::LABELATTRS_SIZE_UNIT, pc::LABELATTRS_FAMILY, pc::LABELATTRS_WEIGHT,
                            pc::LABELATTRS_STYLE, pc::LINEATTRS, pc::LINEATTRS_COLOR, pc::LINEATTRS_PATTERN,
                            pc::LINEATTRS_THICKNESS, pc::LINEATTRS_THICKNESS_UNIT, pc::X, pc::Y, pc::DROPTO,
                            pc::LABEL_DROPLINE, pf::NOCLIP, pf::LABEL_REFLINE, pf::SPLITCHARNODROP, 0, 0},
    2,  // X
    0,
    0,
    " dataskin=",
    true,
    {860, 71},
    {860, 87}};
}  // namespace

int32_t parseRefline(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream) {
    return zor::parseReferenceLine(kPanelLineCalls, statement, state, plotStream);
}

int32_t parseDropline(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream) {
    return zor::parseDropLine(kPanelLineCalls, statement, state, plotStream);
}

void evalRefValues(zor::ProcedureState* state, zor::AxisRanges* ranges) { zor::widenByRefValues(state, ranges); }

}  // namespace qvpanel
