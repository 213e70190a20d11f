// Option sections of a plot statement that both procedures write alike: attribute groups (a
// style element name and/or a member list), the group roles with their attribute-map
// references, the marker character and marker attributes, filled outlined markers, and the line
// and outline attributes with the cycled style elements. Each procedure hands its cells, its
// messages and the few places where it differs through a PlotSectionCalls record.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/procedure_state.h"
#include "common/shared_statements.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

// ---- variable descriptors ----
// The input data set's descriptor of a variable, or none.
VariableInfo* describeVariable(ProcedureState* state, int32_t variable);
std::string_view variableName(const VariableInfo* info);
std::string_view variableLabel(const VariableInfo* info);  // empty when none
// The procedure's message for a character variable where a number is needed: the variable's
// name, then the role as the user wrote it (with its leading blank: " X=", " HISTOGRAM").
void logCharacterInNumericRole(int32_t messageSet, int32_t messageNumber, const VariableInfo* info,
                               std::string_view role);

// A numeric category variable without a format is given BEST6 for the rest of the run (the
// format name taken from the stream's pool), with the procedure's note.
void defaultCategoryFormat(KxObject* stream, VariableInfo* info, int32_t messageSet, int32_t messageNumber);

// ---- attribute groups ----
enum class AttrKind : uint8_t { Color, FillColor, Symbol, Size, Thickness, Pattern, Family, Weight, Style };
struct AttrMember {
    AttrKind kind;
    int cell;
    int unitCell = 0;  // Size and Thickness
    int32_t field = 32;  // characters of a Size or Thickness ("%g"; a longer text has fewer digits)
};
using AttrMembers = std::initializer_list<AttrMember>;

bool anyGiven(const StatementNode* s, AttrMembers members);
bool attrGroupGiven(const StatementNode* s, int styleCell, AttrMembers members);
// Writes one member with its leading text; returns 1 after reporting a symbol that is not a name
// (990/27).
int32_t writeAttrMember(const StatementNode* s, KxObject* stream, const AttrMember& member);
// Writes the keyword, the style element name (or fallbackStyle when none is given), and, when a
// member is given, "(", the given members in order and the closing text. Returns 0, or 1.
int32_t writeAttrGroup(const StatementNode* s, KxObject* stream, std::string_view keyword, int styleCell,
                       AttrMembers members, std::string_view closing, std::string_view fallbackStyle = {});
// "GraphData<index>".
std::string styleElementName(int32_t index);

// ---- list cells ----
// Item `index` (0-based) of a text list cell, empty when none.
std::string_view listItemText(const StatementNode* s, int cell, int32_t index);
// Number of items of a number list cell, and item `index` truncated to an integer.
int32_t numberListCount(const StatementNode* s, int cell);
int32_t numberListItem(const StatementNode* s, int cell, int32_t index);
// A four-character item that reads AUTO in any case.
bool isAutoItem(std::string_view item);

// ---- what the sections read of a procedure ----
struct PlotSectionCells {
    int group, groupLineColor, groupLinePattern, groupMarkerColor, groupMarkerSymbol;
    int lineColorId, linePatternId, markerColorId, markerSymbolId;
    int markerChar, markerAttrs, markerColor, markerSymbol, markerSize, markerSizeUnit;
    int markerFill, markerFillColor, markerOutline, markerOutlineColor, markerOutlineThickness,
        markerOutlineThicknessUnit;
    int lineAttrs, lineColor, linePattern, lineThickness, lineThicknessUnit;
    int flagMarkers, flagFilledOutlinedMarkers;
    int flagOutline, flagNoOutline, flagFill, flagNoFill, flagFillPattern, flagValues, flagNoValues, flagLabel,
        flagNoLabel;
    int transparency, alpha, fillAttrs, fillColor, fillTransparency, fillPatternAttrs, fillPatternColor,
        fillPatternPattern, ellipseType;
    int colorResponse;
    int response, tip, tipBox, tipHeatMap, tipBarBasic, tipFormat, tipLabel, tipLabelKind;
};

// The PlotSectionCells of a procedure from its generated cell-name namespace.
#define ZOR_PLOT_SECTION_CELLS(ns)                                                                                   \
    ::zor::PlotSectionCells {                                                                                        \
        ns::plot::cell::GROUP, ns::plot::cell::GROUPLC, ns::plot::cell::GROUPLP, ns::plot::cell::GROUPMC,            \
            ns::plot::cell::GROUPMS, ns::plot::cell::LCATTRID, ns::plot::cell::LPATTRID, ns::plot::cell::MCATTRID,   \
            ns::plot::cell::MSATTRID, ns::plot::cell::MARKERCHAR, ns::plot::cell::MARKERATTRS,                       \
            ns::plot::cell::MARKERATTRS_COLOR, ns::plot::cell::MARKERATTRS_SYMBOL, ns::plot::cell::MARKERATTRS_SIZE, \
            ns::plot::cell::MARKERATTRS_SIZE_UNIT, ns::plot::cell::MARKERFILLATTRS,                                  \
            ns::plot::cell::MARKERFILLATTRS_COLOR, ns::plot::cell::MARKEROUTLINEATTRS,                               \
            ns::plot::cell::MARKEROUTLINEATTRS_COLOR, ns::plot::cell::MARKEROUTLINEATTRS_THICKNESS,                  \
            ns::plot::cell::MARKEROUTLINEATTRS_THICKNESS_UNIT, ns::plot::cell::LINEATTRS,                            \
            ns::plot::cell::LINEATTRS_COLOR, ns::plot::cell::LINEATTRS_PATTERN, ns::plot::cell::LINEATTRS_THICKNESS, \
            ns::plot::cell::LINEATTRS_THICKNESS_UNIT, ns::plot::flag::MARKERS,                                       \
            ns::plot::flag::FILLEDOUTLINEDMARKERS, ns::plot::flag::OUTLINE, ns::plot::flag::NOOUTLINE,               \
            ns::plot::flag::FILL, ns::plot::flag::NOFILL, ns::plot::flag::FILLPATTERN, ns::plot::flag::VALUES,       \
            ns::plot::flag::NOVALUES, ns::plot::flag::LABEL_BLOCK, ns::plot::flag::NOLABEL,                          \
            ns::plot::cell::TRANSPARENCY, ns::plot::cell::ALPHA, ns::plot::cell::FILLATTRS,                          \
            ns::plot::cell::FILLATTRS_COLOR, ns::plot::cell::FILLATTRS_TRANSPARENCY,                                 \
            ns::plot::cell::FILLPATTERNATTRS, ns::plot::cell::FILLPATTERNATTRS_COLOR,                                \
            ns::plot::cell::FILLPATTERNATTRS_PATTERN, ns::plot::cell::TYPE_ELLIPSE, ns::plot::cell::COLORRESPONSE,   \
            ns::plot::cell::Y,                                                                                       \
            ns::plot::cell::TIP, ns::plot::cell::TIP_BOX, ns::plot::cell::TIP_HEATMAP, ns::plot::cell::TIP_BARBASIC, \
            ns::plot::cell::TIPFORMAT, ns::plot::cell::TIPLABEL, ns::plot::cell::TIPLABEL_KIND                       \
    }

struct PlotSectionMessages {
    MessageRef groupAgreement;       // a later category statement with or without GROUP= against the earlier ones
    MessageRef stackedLineGroup;     // VLINE/HLINE GROUP= while groups are stacked (note)
    MessageRef otherGroupVariable;   // a summarised statement names another group variable
    MessageRef unknownGroupId;       // ATTRID= not among the DATTRMAP= IDs
    MessageRef otherGroupReference;  // the GROUP= variable is tied to another reference
    MessageRef markerCharWithAttrs;  // MARKERCHAR= with marker attributes
    MessageRef blockDrawsNothing;    // BLOCK told to draw nothing: everything is drawn
    MessageRef drawsNothing;         // NOFILL with NOOUTLINE: no display list
    MessageRef meanEllipseName;      // catalogue texts naming the ellipse in its legend label
    MessageRef predictedEllipseName;
    MessageRef variableTipItem;  // a TIPFORMAT=/TIPLABEL= item of variable tips that is neither a value nor AUTO
    MessageRef keywordTipItem;   // the same for keyword tips
    MessageRef characterColourResponse;  // a character COLORRESPONSE= (insert " COLORRESPONSE")
};

struct PlotSectionCalls {
    ProcessVariableFn processVariable;
    PlotSectionCells cells;
    PlotSectionMessages messages;
    // The GROUP= variable's name joins groupVarSet like the per-attribute group roles' names.
    bool groupVarSetHoldsGroup;
    // The line section hands out the next style element itself as it names a cycled one;
    // otherwise the procedure advances styleIndex after the statement.
    bool lineSectionAdvancesStyle;
    // An ELLIPSE or ELLIPSEPARM of a cycled set without fill attributes names the set's style
    // element for its fill.
    bool cycledEllipseFill;
    // Characters of the outline thickness of filled outlined markers.
    int32_t markerOutlineThicknessField;
};

// One plot statement as the shared sections see it: what the keyword dispatch found, and what
// the sections hand on to the later ones.
struct PlotSection {
    const PlotSectionCalls* calls = nullptr;
    StatementNode* statement = nullptr;
    ProcedureState* state = nullptr;
    KxObject* stream = nullptr;
    int elementClass = 0;  // 1 marker plot, 2 line plot, 3 area plot
    int fillStyleKind = 1;  // 2: fill attributes without a style name take "GraphConfidence"
    bool isLineChart = false;  // VLINE, HLINE
    bool isDotChart = false;
    bool isDensity = false;
    bool isEllipse = false;        // ELLIPSE
    bool isEllipseOrParm = false;  // ELLIPSE or ELLIPSEPARM
    bool isHighLow = false;
    bool isBoxPlot = false;
    bool isBlock = false;
    bool inInnerMargin = false;  // a BLOCK placed in an inner margin
    bool isSummarisedCategory = false;
    bool followsCategoryChart = false;
    bool isWaterfall = false;
    std::string_view attrIdText;       // ATTRID= when the DATTRMAP= data set is usable
    std::string_view rangeAttrIdText;  // RATTRID= when the RATTRMAP= data set is usable
    bool percentResponse = false;  // a summarised statement without a response shows percents
    double* limitsAlpha = nullptr;  // alpha of the statement's error-limit request, none without one
    std::string legendLabelText;    // the statement's default legend label, appended to here

    bool groupGiven = false;
    bool markerCharGiven = false;
    bool cycledLineStyle = false;
    bool colourRolesDone = false;  // HEATMAPPARM wrote its colour response
};

// GROUP= (COLORGROUP=) and the per-attribute group roles. Returns 0, or 1 after a message.
int32_t writeGroupRoles(PlotSection& p);
// MARKERCHAR= and the marker attributes with their defaults. Returns 0, or the role writer's
// nonzero result.
int32_t writeMarkerAttributes(PlotSection& p);
// FILLEDOUTLINEDMARKERS with the marker fill and outline groups.
void writeFilledOutlinedMarkers(PlotSection& p);
// The line attributes with the cycled styles, and the outline of bars and TEXT.
void writeLineAttributes(PlotSection& p);
// The reference of a name under the range attribute map named by id, or an empty text when the
// role is written unbound (no id; an unknown ID, 854/122; the name already tied to another
// reference, 854/123 with reportedName).
std::string rangeReference(ProcedureState* st, std::string_view id, std::string_view upperName,
                           std::string_view reportedName);
// HEATMAPPARM's colour response or colour group, joined to an attribute map when it can be; the
// option used is cleared in the statement so that later sections skip it. Returns 0, or 1.
int32_t writeHeatMapColourRoles(PlotSection& p);
// The data tips: TIP= variables or keywords with TIPFORMAT= and TIPLABEL= (TIP=NONE is the
// procedure's). Variable tips of summarised statements are recorded in tipVars.
void writeDataTips(PlotSection& p);
// The display list, TRANSPARENCY=, ALPHA=, the fill and fill-pattern attributes and the type of
// an ELLIPSE. Returns 0, or 1 after a fill pattern that is not a name (990/27).
int32_t writeDisplayTransparencyAndFill(PlotSection& p);

}  // namespace zor
