// QVPLOT's fit plots REG, LOESS and PBSPLINE: the shared fit-plot translator with QVPLOT's
// cells, messages and texts.
#include "plot/qvplotp_fit.h"

#include "common/fit_plots.h"
#include "plot/qvplot_cells.h"

namespace qvplot {

namespace {

const zor::FitPlotCalls kFitCalls{
    processVariable,
    ZOR_FIT_PLOT_CELLS(cells),
    {{854, 57},
     {854, 32},
     {854, 33},
     {854, 7},
     {854, 34},
     {854, 35},
     {854, 36},
     {860, 42},
     {854, 15},
     {854, 82},
     {854, 94},
     {854, 100},
     {854, 80},
     {854, 81}},
    cells::plot::cell::CURVELABELLOC,
    cells::plot::flag::X2AXIS,
    cells::plot::flag::Y2AXIS,
    &ProcedureState::fitAttrCounter,
    /*dataLabelAttrsFirst=*/false,
    /*dataLabelFamilyBeforeSize=*/true,
    /*curveLabelFamilyBeforeSize=*/false,
    /*groupRoleBeforeLineAttrs=*/false,
    /*groupedFitMakesGroupsUniform=*/false,
    /*fitRecordsPrimaryVars=*/false,
    /*markerOutlineThicknessField=*/32,
};

}  // namespace

int32_t translateFitPlot(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary) {
    return zor::translateFitPlot(kFitCalls, statement, state, plotStream, isPrimary);
}

// The driver's entry for REG, LOESS and PBSPLINE.
int32_t parseComposite(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary) {
    return translateFitPlot(statement, state, plotStream, isPrimary);
}

}  // namespace qvplot
