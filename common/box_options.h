// The box-plot options of VBOX and HBOX that both procedures write alike: the percentile,
// extreme, spread and width options that follow FREQ=, and the display list, connect line,
// displayed statistics, part attributes, whisker percentile and cap shape that follow the plot
// name. Each procedure hands its cells through a BoxOptionCells record.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

struct BoxOptionCells {
    int percentile, boxWidth, intBoxWidth, intBoxWidthUnit, connect, displayStats;
    int meanAttrs, meanColor, meanSymbol, meanSize, meanSizeUnit;
    int outlierAttrs, outlierColor, outlierSymbol, outlierSize, outlierSizeUnit;
    int connectAttrs, connectColor, connectThickness, connectPattern, connectThicknessUnit;
    int medianAttrs, medianColor, medianThickness, medianPattern, medianThicknessUnit;
    int whiskerPct, whiskerAttrs, whiskerColor, whiskerThickness, whiskerPattern, whiskerThicknessUnit;
    int capShape;
    int flagExtreme, flagSpread, flagMissing, flagLabelFar, flagNotches, flagNoMean, flagNoMedian, flagFill, flagNoFill,
        flagFillPattern, flagNoOutliers, flagDisplayStats;
};

#define ZOR_BOX_OPTION_CELLS(ns)                                                                                     \
    ::zor::BoxOptionCells {                                                                                          \
        ns::plot::cell::PERCENTILE, ns::plot::cell::BOXWIDTH, ns::plot::cell::INTBOXWIDTH,                           \
            ns::plot::cell::INTBOXWIDTH_UNIT, ns::plot::cell::CONNECT, ns::plot::cell::DISPLAYSTATS,                 \
            ns::plot::cell::MEANATTRS, ns::plot::cell::MEANATTRS_COLOR, ns::plot::cell::MEANATTRS_SYMBOL,            \
            ns::plot::cell::MEANATTRS_SIZE, ns::plot::cell::MEANATTRS_SIZE_UNIT, ns::plot::cell::OUTLIERATTRS,       \
            ns::plot::cell::OUTLIERATTRS_COLOR, ns::plot::cell::OUTLIERATTRS_SYMBOL,                                 \
            ns::plot::cell::OUTLIERATTRS_SIZE, ns::plot::cell::OUTLIERATTRS_SIZE_UNIT, ns::plot::cell::CONNECTATTRS, \
            ns::plot::cell::CONNECTATTRS_COLOR, ns::plot::cell::CONNECTATTRS_THICKNESS,                              \
            ns::plot::cell::CONNECTATTRS_PATTERN, ns::plot::cell::CONNECTATTRS_THICKNESS_UNIT,                       \
            ns::plot::cell::MEDIANATTRS, ns::plot::cell::MEDIANATTRS_COLOR, ns::plot::cell::MEDIANATTRS_THICKNESS,   \
            ns::plot::cell::MEDIANATTRS_PATTERN, ns::plot::cell::MEDIANATTRS_THICKNESS_UNIT,                         \
            ns::plot::cell::WHISKERPCT, ns::plot::cell::WHISKERATTRS, ns::plot::cell::WHISKERATTRS_COLOR,            \
            ns::plot::cell::WHISKERATTRS_THICKNESS, ns::plot::cell::WHISKERATTRS_PATTERN,                            \
            ns::plot::cell::WHISKERATTRS_THICKNESS_UNIT, ns::plot::cell::CAPSHAPE, ns::plot::flag::EXTREME,          \
            ns::plot::flag::SPREAD, ns::plot::flag::MISSING, ns::plot::flag::LABELFAR, ns::plot::flag::NOTCHES,      \
            ns::plot::flag::NOMEAN, ns::plot::flag::NOMEDIAN, ns::plot::flag::FILL, ns::plot::flag::NOFILL,          \
            ns::plot::flag::FILLPATTERN, ns::plot::flag::NOOUTLIERS, ns::plot::flag::DISPLAYSTATS                    \
    }

// PERCENTILE=, EXTREME, SPREAD, LABELFAR, BOXWIDTH= and INTBOXWIDTH=; MISSING asks the category
// statistics for missing categories (catIncludeMissing) and writes nothing.
void writeBoxStatisticOptions(KxObject* stream, const StatementNode* s, ProcedureState* state,
                              const BoxOptionCells& cells);

// The display list (written when a part is switched off or on, or CONNECT= is given; a list
// that would show nothing keeps its caps), CONNECT=, DISPLAYSTATS, the mean, outlier, connect,
// median and whisker attribute groups, WHISKERPCT= and CAPSHAPE=. noCaps is the statement's
// NOCAPS. Returns 0, or 1 after 990/27 for a marker symbol that is not a plain name.
int32_t writeBoxDisplayOptions(KxObject* stream, StatementNode* s, const ProcedureState* state,
                               const BoxOptionCells& cells, bool noCaps);

}  // namespace zor
