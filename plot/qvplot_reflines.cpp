// REFLINE and DROPLINE of QVPLOT: the shared line translators with QVPLOT's cells, its four
// axes (AXIS= Y, Y2, X, X2 and the X2AXIS/Y2AXIS flags) and its messages.
#include "common/line_statements.h"
#include "plot/qvplot_cells.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

namespace {
namespace pc = cells::plot::cell;
namespace pf = cells::plot::flag;

constexpr zor::LineStatementCalls kPlotLineCalls{
    &processVariable,
    zor::LineStatementCells{pc::REFLINE_VALUES, pc::AXIS, pc::DISCRETEOFFSET, pc::DISCRETETHICKNESS, pc::DATASKIN,
                            pc::NAME, pc::LEGENDLABEL, pc::TRANSPARENCY, pc::LABEL_REFLINE, pc::LABEL_REFLINE_LIST,
                            pc::LABELLOC_REFLINE, pc::LABELPOS_REFLINE, pc::SPLITCHAR, pc::SPLITJUSTIFY,
                            pc::LABELATTRS, pc::LABELATTRS, pc::LABELATTRS_COLOR, pc::LABELATTRS_SIZE,
                            pc::LABELATTRS_SIZE_UNIT, pc::LABELATTRS_FAMILY, pc::LABELATTRS_WEIGHT,
                            pc::LABELATTRS_STYLE, pc::LINEATTRS, pc::LINEATTRS_COLOR, pc::LINEATTRS_PATTERN,
                            pc::LINEATTRS_THICKNESS, pc::LINEATTRS_THICKNESS_UNIT, pc::X, pc::Y, pc::DROPTO,
                            pc::LABEL_DROPLINE, pf::NOCLIP, pf::LABEL_REFLINE, pf::SPLITCHARNODROP, pf::X2AXIS,
                            pf::Y2AXIS},
    3,  // X and X2
    2,
    4,
    " DataSkin=",
    false,
    {854, 67},
    {854, 93}};
}  // namespace

int32_t parseRefline(StatementNode* statement, ProcedureState* state, KxObject* plotStream) {
    return zor::parseReferenceLine(kPlotLineCalls, statement, state, plotStream);
}

int32_t parseDropline(StatementNode* statement, ProcedureState* state, KxObject* plotStream) {
    return zor::parseDropLine(kPlotLineCalls, statement, state, plotStream);
}

}  // namespace qvplot
