// The fit plots REG, LOESS and PBSPLINE of both procedures: one statement becomes up to four
// template statements on the plot stream (the prediction and confidence bands, the observation
// scatter and the fit itself), with the group, name and legend registrations the rest of the run
// reads. Each procedure hands its cells, its messages and the few places where its text differs
// through a FitPlotCalls record.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"
#include "common/shared_statements.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

// The option cells and flags of the fit statements.
struct FitPlotCells {
    int x, y, name, legendLabel, group, attrId, alpha, transparency;
    int clm, cli, clmAttrs, cliAttrs, clmLineAttrs, cliLineAttrs, clmThicknessUnit, cliThicknessUnit,
        clmFillTransparency, cliFillTransparency, clmTransparency;
    int markerAttrs, markerColor, markerSymbol, markerSize, markerSizeUnit;
    int markerFill, markerFillColor, markerOutline, markerOutlineColor, markerOutlineThickness,
        markerOutlineThicknessUnit;
    int tip, tipFormat, tipLabel, tipLabelKind;
    int dataLabel, dataLabelAttrs, dataLabelColor, dataLabelSize, dataLabelSizeUnit, dataLabelFamily, dataLabelWeight,
        dataLabelStyle, dataLabelPos, splitChar, splitJustify;
    int lineAttrs, lineColor, linePattern, lineThickness, lineThicknessUnit;
    int smooth, degree, weight, reweight, interpolation, maxPoints, freq, nKnots;
    int curveLabel, curveLabelPos, curveLabelAttrs, curveLabelColor, curveLabelSize, curveLabelSizeUnit,
        curveLabelFamily, curveLabelWeight, curveLabelStyle;
    int flagClm, flagCli, flagClmOutline, flagClmNoOutline, flagClmFill, flagClmNoFill, flagCliOutline,
        flagCliNoOutline, flagCliFill, flagCliNoFill, flagNoLegClm, flagNoLegCli, flagNoLegFit, flagNoMarkers,
        flagCurveLabel, flagDataLabel, flagSplitCharNoDrop, flagFilledOutlinedMarkers, flagJitter;
};

// The FitPlotCells of a procedure from its generated cell-name namespace.
#define ZOR_FIT_PLOT_CELLS(ns)                                                                                         \
    ::zor::FitPlotCells {                                                                                              \
        ns::plot::cell::X, ns::plot::cell::Y, ns::plot::cell::NAME, ns::plot::cell::LEGENDLABEL,                       \
            ns::plot::cell::GROUP, ns::plot::cell::ATTRID, ns::plot::cell::ALPHA, ns::plot::cell::TRANSPARENCY,        \
            ns::plot::cell::CLM, ns::plot::cell::CLI, ns::plot::cell::CLMATTRS, ns::plot::cell::CLIATTRS,              \
            ns::plot::cell::CLMATTRS_CLMLINEATTRS, ns::plot::cell::CLIATTRS_CLILINEATTRS,                              \
            ns::plot::cell::CLMATTRS_CLMLINEATTRS_THICKNESS_UNIT,                                                      \
            ns::plot::cell::CLIATTRS_CLILINEATTRS_THICKNESS_UNIT, ns::plot::cell::CLMFILLATTRS_TRANSPARENCY,           \
            ns::plot::cell::CLIFILLATTRS_TRANSPARENCY, ns::plot::cell::CLMTRANSPARENCY, ns::plot::cell::MARKERATTRS,   \
            ns::plot::cell::MARKERATTRS_COLOR, ns::plot::cell::MARKERATTRS_SYMBOL, ns::plot::cell::MARKERATTRS_SIZE,   \
            ns::plot::cell::MARKERATTRS_SIZE_UNIT, ns::plot::cell::MARKERFILLATTRS,                                    \
            ns::plot::cell::MARKERFILLATTRS_COLOR, ns::plot::cell::MARKEROUTLINEATTRS,                                 \
            ns::plot::cell::MARKEROUTLINEATTRS_COLOR, ns::plot::cell::MARKEROUTLINEATTRS_THICKNESS,                    \
            ns::plot::cell::MARKEROUTLINEATTRS_THICKNESS_UNIT, ns::plot::cell::TIP, ns::plot::cell::TIPFORMAT,         \
            ns::plot::cell::TIPLABEL, ns::plot::cell::TIPLABEL_KIND, ns::plot::cell::DATALABEL,                        \
            ns::plot::cell::DATALABELATTRS, ns::plot::cell::DATALABELATTRS_COLOR, ns::plot::cell::DATALABELATTRS_SIZE, \
            ns::plot::cell::DATALABELATTRS_SIZE_UNIT, ns::plot::cell::DATALABELATTRS_FAMILY,                           \
            ns::plot::cell::DATALABELATTRS_WEIGHT, ns::plot::cell::DATALABELATTRS_STYLE, ns::plot::cell::DATALABELPOS, \
            ns::plot::cell::SPLITCHAR, ns::plot::cell::SPLITJUSTIFY, ns::plot::cell::LINEATTRS,                        \
            ns::plot::cell::LINEATTRS_COLOR, ns::plot::cell::LINEATTRS_PATTERN, ns::plot::cell::LINEATTRS_THICKNESS,   \
            ns::plot::cell::LINEATTRS_THICKNESS_UNIT, ns::plot::cell::SMOOTH, ns::plot::cell::DEGREE_REG,              \
            ns::plot::cell::WEIGHT, ns::plot::cell::REWEIGHT, ns::plot::cell::INTERPOLATION,                           \
            ns::plot::cell::MAXPOINTS, ns::plot::cell::FREQ, ns::plot::cell::NKNOTS, ns::plot::cell::CURVELABEL,       \
            ns::plot::cell::CURVELABELPOS, ns::plot::cell::CURVELABELATTRS, ns::plot::cell::CURVELABELATTRS_COLOR,     \
            ns::plot::cell::CURVELABELATTRS_SIZE, ns::plot::cell::CURVELABELATTRS_SIZE_UNIT,                           \
            ns::plot::cell::CURVELABELATTRS_FAMILY, ns::plot::cell::CURVELABELATTRS_WEIGHT,                            \
            ns::plot::cell::CURVELABELATTRS_STYLE, ns::plot::flag::CLM, ns::plot::flag::CLI,                           \
            ns::plot::flag::CLMATTRS_OUTLINE, ns::plot::flag::CLMATTRS_NOOUTLINE, ns::plot::flag::CLMATTRS_FILL,       \
            ns::plot::flag::CLMATTRS_NOFILL, ns::plot::flag::CLIATTRS_OUTLINE, ns::plot::flag::CLIATTRS_NOOUTLINE,     \
            ns::plot::flag::CLIATTRS_FILL, ns::plot::flag::CLIATTRS_NOFILL, ns::plot::flag::NOLEGCLM,                  \
            ns::plot::flag::NOLEGCLI, ns::plot::flag::NOLEGFIT, ns::plot::flag::NOMARKERS, ns::plot::flag::CURVELABEL, \
            ns::plot::flag::DATALABEL, ns::plot::flag::SPLITCHARNODROP, ns::plot::flag::FILLEDOUTLINEDMARKERS,         \
            ns::plot::flag::JITTER                                                                                     \
    }

struct FitPlotMessages {
    MessageRef otherGroupVariable;                     // GROUP= names another variable than an earlier grouped fit
    MessageRef confidenceBandText;                     // caption of the confidence band (CLM)
    MessageRef predictionBandText;                     // caption of the prediction band (CLI)
    MessageRef bandDrawsNothing;                       // NOOUTLINE with NOFILL in a band's attributes
    MessageRef loessText, regressionText, splineText;  // captions of the fits
    MessageRef smoothText;                             // caption of SMOOTH= in the fit's legend label
    MessageRef groupedCurveLabel;                      // CURVELABEL without a text on a grouped fit
    MessageRef insideAutoPosition;                     // CURVELABELPOS=AUTO inside the plot area (insert "END")
    MessageRef tipItem;                                // a TIPFORMAT=/TIPLABEL= item that is neither a value nor AUTO
    MessageRef splitWithoutPosition;                   // SPLITCHAR= without DATALABELPOS=
    MessageRef unknownGroupId;                         // ATTRID= not among the DATTRMAP= IDs
    MessageRef otherGroupReference;                    // the group key is tied to another reference
};

struct FitPlotCalls {
    ProcessVariableFn processVariable;
    FitPlotCells cells;
    FitPlotMessages messages;
    // Options only one procedure has; 0: none.
    int curveLabelLocationCell;
    int x2AxisFlag, y2AxisFlag;
    // The group variable of the first grouped fit statement of the run.
    int32_t ProcedureState::*fitGroupField;
    // Where the procedures' texts differ: the data labels' attribute group comes before their
    // split and position options; the family before the size in the data-label and curve-label
    // attribute groups; the fit statement's group role before its line attributes (else after
    // INTERPOLATION=).
    bool dataLabelAttrsFirst;
    bool dataLabelFamilyBeforeSize;
    bool curveLabelFamilyBeforeSize;
    bool groupRoleBeforeLineAttrs;
    // A grouped fit that draws its observations makes group values uniform for the rest of the run.
    bool groupedFitMakesGroupsUniform;
    // The fit's X and Y become the primary variables when none is recorded yet.
    bool fitRecordsPrimaryVars;
    // Characters of the markers' outline thickness ("%g"; a longer text has fewer digits).
    int32_t markerOutlineThicknessField;
};

// Translates a REG, LOESS or PBSPLINE statement onto plotStream: the bands its CLM and CLI ask
// for, the scatter of its observations (unless NOMARKERS) and the RegressionPlot, LoessPlot or
// PBSplinePlot. The state's stmtFlags hold the statement's flags plus the driver's; isPrimary
// is nonzero when the statement is the step's primary plot. Returns 0, or the nonzero result of
// the role writer when it refused a variable, or 1 after 990/27 for a text the statement would
// write bare that is not a plain name (the text written so far stays on the stream and the
// running style index does not move).
int32_t translateFitPlot(const FitPlotCalls& calls, StatementNode* statement, ProcedureState* state,
                         KxObject* plotStream, int32_t isPrimary);

}  // namespace zor
