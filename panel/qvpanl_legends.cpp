// KEYLEGEND / DISCRETELEGEND of QVPANEL: the shared DiscreteLegend writer with QVPANEL's cells.
// Where a legend goes is the driver's business (it files each legend with its POSITION=), so
// the statement itself carries no placement options.
#include "common/legend_statements.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_translators.h"

namespace qvpanel {

namespace {
namespace lc = cells::legend::cell;
namespace lf = cells::legend::flag;

constexpr zor::LegendCalls kPanelLegendCalls{ZOR_LEGEND_CELLS(lc, lf, 0, 0), nullptr, nullptr, {860, 104}, {860, 120}};
}  // namespace

int32_t parseLegend(StatementNode* statement, zor::ProcedureState* state, KxObject* stream) {
    return zor::parseDiscreteLegend(kPanelLegendCalls, statement, state, stream, {0, 0});
}

void checkLegendNames(StatementNode* first, const zor::ProcedureState* state) {
    zor::checkLegendNames(kPanelLegendCalls, first, state);
}

}  // namespace qvpanel
