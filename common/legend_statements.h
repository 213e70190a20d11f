// KEYLEGEND / DISCRETELEGEND of both procedures: one DiscreteLegend statement listing plots by
// name (with the companions registered under each name), or every plot of the legend registry.
// The procedures write the same text but for where the legend goes, which each states through
// the placement hooks of its LegendCalls record.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/line_statements.h"
#include "common/option_cells.h"
#include "common/procedure_state.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

// One entry of a registry (an associative array of text handles).
struct RegistryEntry {
    TextHandle key;
    TextHandle value;
};
// The entries of a registry in its iteration order; none for no registry.
std::vector<RegistryEntry> registryEntries(KxObject* map);

// OUTERPAD= with one number, or its sides (left, right, top, bottom), each with its unit cell.
struct OuterPadCells {
    int value, valueUnit;
    int sides[4][2];
};
// " outerpad=" with the number and its unit, or "(" the given sides ")"; nothing when none given.
void writeOuterPad(KxObject* stream, const StatementNode* s, const OuterPadCells& cells);

struct LegendCells {
    int names, across, down, title, type, sortOrder, exclude;
    stmt::TextAttrCells titleAttrs, valueAttrs;
    int lineLength, lineLengthUnit, fillHeight, fillHeightUnit, scale, fillAspect;
    OuterPadCells outerPad;
    int flagBorder, flagNoBorder, flagOpaque, flagNoOpaque, flagAutoItemSize, flagAutoOutline;  // 0: none
};

// Where the driver puts a legend: the number of legend statements of the step and how many
// outside legends came before this one.
struct LegendPlacement {
    int32_t statementCount;
    int32_t outsideIndex;
};

// Writes the placement options of a legend: afterSlash right after " /", afterType after the
// legend type; layoutRequest tells that ACROSS= or DOWN= was given. nullptr: nothing.
using LegendPlacementFn = void (*)(KxObject* stream, const StatementNode* s, const LegendPlacement& placement,
                                   bool layoutRequest);

struct LegendCalls {
    LegendCells cells;
    LegendPlacementFn afterSlash;
    LegendPlacementFn afterType;
    MessageRef badAspect;    // FILLASPECT= of 0 or less
    MessageRef unknownName;  // a name no plot or legend item of the step has (the name, a hint)
};

// One DiscreteLegend statement on stream; nothing when no plot is named and the registry is
// empty. Returns 0.
int32_t parseDiscreteLegend(const LegendCalls& calls, StatementNode* statement, ProcedureState* state,
                            KxObject* stream, const LegendPlacement& placement);

// Once every statement of the step is translated (the names of its plots, legend items and
// bands registered): each name a KEYLEGEND or DISCRETELEGEND from `first` on lists that none of
// them has (compared case-blind, as the drawing finds them) gets the procedure's unknownName
// warning, said at the legend statement, with the closest name or the names there are.
void checkLegendNames(const LegendCalls& calls, StatementNode* first, const ProcedureState* state);

}  // namespace zor

// The LegendCells of a procedure from its legend cell and flag names (lc, lf) and its OPAQUE and
// NOOPAQUE flags (0 when its grammar has none).
#define ZOR_LEGEND_CELLS(lc, lf, opaqueFlag, noOpaqueFlag)                                                         \
    ::zor::LegendCells {                                                                                           \
        lc::NAMES, lc::ACROSS, lc::DOWN, lc::TITLE, lc::TYPE, lc::SORTORDER, lc::EXCLUDE,                          \
            {lc::TITLEATTRS, lc::TITLEATTRS_COLOR, lc::TITLEATTRS_SIZE, lc::TITLEATTRS_SIZE_UNIT,                  \
             lc::TITLEATTRS_FAMILY, lc::TITLEATTRS_WEIGHT, lc::TITLEATTRS_STYLE},                                  \
            {lc::VALUEATTRS, lc::VALUEATTRS_COLOR, lc::VALUEATTRS_SIZE, lc::VALUEATTRS_SIZE_UNIT,                  \
             lc::VALUEATTRS_FAMILY, lc::VALUEATTRS_WEIGHT, lc::VALUEATTRS_STYLE},                                  \
            lc::LINELENGTH, lc::LINELENGTH_UNIT, lc::FILLHEIGHT, lc::FILLHEIGHT_UNIT, lc::SCALE, lc::FILLASPECT,   \
            {lc::OUTERPAD,                                                                                         \
             lc::OUTERPAD_UNIT,                                                                                    \
             {{lc::OUTERPAD_LEFT, lc::OUTERPAD_LEFT_UNIT},                                                         \
              {lc::OUTERPAD_RIGHT, lc::OUTERPAD_RIGHT_UNIT},                                                       \
              {lc::OUTERPAD_TOP, lc::OUTERPAD_TOP_UNIT},                                                           \
              {lc::OUTERPAD_BOTTOM, lc::OUTERPAD_BOTTOM_UNIT}}},                                                   \
            lf::BORDER, lf::NOBORDER, opaqueFlag, noOpaqueFlag, lf::AUTOITEMSIZE, lf::AUTOOUTLINE                  \
    }
