// The driver's entry for the fit plots, bound to the fit translator for these tests.
#include "plot/qvplotp_fit.h"

namespace qvplot {

int32_t parseComposite(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary) {
    return translateFitPlot(statement, state, plotStream, isPrimary);
}

}  // namespace qvplot
