// QVPANEL's fit plots REG, LOESS and PBSPLINE: the shared fit-plot translator with QVPANEL's
// cells, messages and texts.
#include "common/fit_plots.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_translators.h"
#include "panel/qvpanlp.h"

namespace qvpanel {

namespace {

const zor::FitPlotCalls kFitCalls{
    processVariable,
    ZOR_FIT_PLOT_CELLS(cells),
    // No CURVELABELLOC=, so the curve label is never placed inside and its message is never logged.
    {{kMessageSet, 63},
     {kMessageSet, 37},
     {kMessageSet, 38},
     {kMessageSet, 11},
     {kMessageSet, 39},
     {kMessageSet, 40},
     {kMessageSet, 41},
     {kMessageSet, 42},
     {kMessageSet, 29},
     {0, 0},
     {kMessageSet, 88},
     {kMessageSet, 91},
     {kMessageSet, 73},
     {kMessageSet, 74}},
    /*curveLabelLocationCell=*/0,
    /*x2AxisFlag=*/0,
    /*y2AxisFlag=*/0,
    &ProcedureState::fitGroupVarNum,
    /*dataLabelAttrsFirst=*/true,
    /*dataLabelFamilyBeforeSize=*/false,
    /*curveLabelFamilyBeforeSize=*/true,
    /*groupRoleBeforeLineAttrs=*/true,
    /*groupedFitMakesGroupsUniform=*/true,
    /*fitRecordsPrimaryVars=*/true,
    /*markerOutlineThicknessField=*/8,
};

}  // namespace

int32_t parseComposite(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary) {
    return zor::translateFitPlot(kFitCalls, statement, state, plotStream, isPrimary);
}

}  // namespace qvpanel
