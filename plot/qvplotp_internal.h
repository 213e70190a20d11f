// Inside the plot-statement translator: the plot-kind properties the keyword dispatch derives,
// the working state one translation shares between its sections, the option cells the sections
// read, and small helpers for cells, text, collections and variable descriptors.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/kx_calls.h"
#include "common/distribution_sections.h"
#include "common/plot_sections.h"
#include "common/template_text.h"
#include "plot/qvplot_cells.h"
#include "plot/qvplotp.h"
#include "zor/records.h"

namespace qvplot {

// Option cells and flags of the plot statements, as the grammar names them.
namespace pcell = cells::plot::cell;

namespace pflag = cells::plot::flag;

// Properties the keyword dispatch derives from the statement keyword; the sections consult
// these instead of comparing the keyword again.
struct PlotKind {
    int elementClass = 0;  // 1 marker plot, 2 line plot, 3 filled plot
    int fillStyleKind = 1;  // 2 for BAND (confidence style)
    bool isHorizontal = false;
    bool isPreSummarised = false;
    bool isSummarisedCategory = false;
    bool isBarChart = false;
    bool isBasicBar = false;
    bool isLineChart = false;
    bool isDotChart = false;
    bool isBoxPlot = false;
    bool followsCategoryChart = false;
    bool isScatter = false;
    bool isSeries = false;
    bool isSpline = false;
    bool isStep = false;
    bool isBand = false;
    bool isDistribution = false;
    bool isHistogram = false;
    bool isDensity = false;
    bool isWaterfall = false;
    bool isPolygon = false;
    bool isFringe = false;
    bool isBlock = false;
    bool inInnerMargin = false;
    bool isEllipseParm = false;
    bool isEllipse = false;
    bool isLineParm = false;
    bool isVector = false;
    bool isHighLow = false;
    bool isHeatMapParm = false;
    bool isHeatMap = false;
    bool isText = false;
};

// Working state of one translation: starts empty at every call and is shared by the sections.
struct PlotWork {
    StatementNode* statement = nullptr;
    ProcedureState* state = nullptr;
    KxObject* stream = nullptr;
    int32_t isPrimary = 0;
    const char* keyword = nullptr;  // 32 characters, blank-padded
    std::string_view templateName;  // statement name written by the dispatch
    PlotKind kind;

    std::string attrIdText;       // ATTRID= when the DATTRMAP= data set is usable
    std::string rangeAttrIdText;  // RATTRID= when the RATTRMAP= data set is usable
    std::string yVarName;
    std::string responseLabel;
    std::string analysisLabel;
    std::string legendLabelText;
    bool frequencyResponse = false;
    bool percentResponse = false;
    int32_t responseIndex = 0;
    int32_t laterScatterX = 0;
    int32_t laterScatterY = 0;
    bool upperLimitConstant = false;
    bool lowerLimitConstant = false;
    int32_t polygonIdVar = 0;
    bool highLowBar = false;
    LimitsSpec* limits = nullptr;  // the statement's error-limit request, or none
    int32_t limitsPosition = 0;     // its 1-based position in catLimits, 0 without one
    bool colorResponsePresent = false;
    bool groupRoleGiven = false;
    bool curveLabelWritten = false;
    bool boxNoCaps = false;  // NOCAPS of a box plot, taken off flag 40 (the integer-response flag)
    bool markerCharacters = false;  // MARKERCHAR= named a variable
    bool cycledLineStyle = false;   // a VLINE/HLINE took a cycled "GraphData%d" line style
    int32_t dataLabelPosition = 0;  // DATALABELPOS= ordinal or the position forced by limits; 0 none
    bool dataLabelVariable = false; // a category chart's DATALABEL= names a variable
    int32_t colorStatCode = 0;      // COLORSTAT= code (11..15) of the colour request, 0 without one
    bool colorByFrequency = false;  // a basic bar coloured by the frequency or percent of its bars
    bool bandCurveLabel = false;    // BAND wrote CURVELABELUPPER= or CURVELABELLOWER=
};

// ---- sections (each returns 0, or the nonzero result that ends the translation) ----
int32_t writeRoleVariables(PlotWork& w);        // X=/CATEGORY=, Y=/RESPONSE=/BLOCK=
int32_t writeKindRoles(PlotWork& w);            // SLOPE=, UPPER=, LOWER=, origins, first-scatter check
int32_t writeKindOptions(PlotWork& w);          // options after " /" that belong to plot kinds
int32_t writeCategoryStatistics(PlotWork& w);   // STAT=, LIMITS=, error-bar roles
int32_t writeAxesAndSwitches(PlotWork& w);      // X2AXIS, Y2AXIS, orientation, TIP=NONE ...
int32_t writeUrlToLegendLabel(PlotWork& w);     // URL= ... LEGENDLABEL=
int32_t writePlotName(PlotWork& w);             // NAME= and the legend registries
void advanceStyleIndex(PlotWork& w);

// Sections of the later options (each acts only where its options and the plot kind apply).
int32_t genHiddenHist(PlotWork& w);
// QVPLOT's cells of the distribution sections shared with QVPANEL.
extern const zor::DistributionCells kDistributionCells;
int32_t writeHeatMapColourRoles(PlotWork& w);
int32_t writeDataTips(PlotWork& w);
int32_t writeGroupRoles(PlotWork& w);
int32_t writeMarkerOptions(PlotWork& w);
int32_t writeLineOptions(PlotWork& w);
int32_t writeDataLabelPlacement(PlotWork& w);
int32_t writeLabelFormatsAndCurveLabels(PlotWork& w);
int32_t writeDisplayTransparencyAndFill(PlotWork& w);  // display list, TRANSPARENCY=, ALPHA=, fill, ELLIPSE TYPE=
int32_t writeWeightFreqDistribution(PlotWork& w);
int32_t writeColourResponse(PlotWork& w);
int32_t writeDataLabels(PlotWork& w);
int32_t writeBoxOptions(PlotWork& w);
int32_t writeBubbleGroupBaseline(PlotWork& w);
int32_t writeHighLowBarFillWaterfall(PlotWork& w);
int32_t writeBlockFringePolygon(PlotWork& w);
int32_t writeBaselineBubbleText(PlotWork& w);
int32_t writeErrorBarOverlay(PlotWork& w);
int32_t writeStatisticsTables(PlotWork& w);
using zor::limitColumnName;
// The category sections' view of the statement, with QVPLOT's cells and messages.
zor::CategorySection categoryOf(PlotWork& w);

// ---- attribute groups: an option with a style element name and/or a member list ----
using zor::AttrKind;
using zor::AttrMember;
using zor::AttrMembers;
using zor::anyGiven;
using zor::attrGroupGiven;
// Writes one member with its leading text; returns 1 after reporting a symbol that is not a name.
inline int32_t writeAttrMember(PlotWork& w, const AttrMember& member) {
    return zor::writeAttrMember(w.statement, w.stream, member);
}
// Writes the keyword, the style element name (or fallbackStyle when none is given), and, when a
// member is given, "(", the given members in order and the closing text. Returns 0, or 1.
inline int32_t writeAttrGroup(PlotWork& w, std::string_view keyword, int styleCell, AttrMembers members,
                              std::string_view closing, std::string_view fallbackStyle = {}) {
    return zor::writeAttrGroup(w.statement, w.stream, keyword, styleCell, members, closing, fallbackStyle);
}
// The shared sections' view of the statement, with QVPLOT's cells and messages.
zor::PlotSection sectionOf(PlotWork& w);
// Logs 990/27 for a value that cannot be written bare; returns 1.
int32_t notAName(std::string_view value, std::string_view option);
// Writes a variable name bare, or as a name literal in name-literal mode (flag 55).
void writeVariableName(PlotWork& w, std::string_view name);

// ---- helpers (the shared template-text writers and object calls, and the plot's own) ----
using zor::catalogueText;
using zor::formatG;
using zor::given;
using zor::handleText;
using zor::isPlainName;
using zor::keywordOf;
using zor::put;
using zor::putEscaped;
using zor::putQuoted;
using zor::sameText;
using zor::textHandle;
using zor::putNumber;
using zor::unitText;
using zor::kx::elementCount;
using zor::kx::listAddAddress;
using zor::kx::listAddInt;
using zor::kx::listIndexOf;
using zor::kx::mapAddHandles;
using zor::kx::mapContains;
using zor::kx::mapGetHandle;
namespace kx = zor::kx;

inline std::string formatNumber(double value) { return formatG(value); }  // "%g" in 32 characters

void drop(StatementNode* s, int cell);
int32_t cellVariable(const StatementNode* s, int cell);  // first variable number, 0 when none
bool cellIsNumber(const StatementNode* s, int cell);
double cellNumber(const StatementNode* s, int cell);
int32_t cellCode(const StatementNode* s, int cell);      // an enumerated code (0 when absent)
std::string_view cellText(const StatementNode* s, int cell);  // text or name value
using zor::keywordStarts;

bool flag(const ProcedureState* state, int n);
void setFlagOn(ProcedureState* state, int n);
void clearFlag(ProcedureState* state, int n);

zor::VariableInfo* variableInfo(ProcedureState* state, int32_t variable);
std::string_view nameOf(const zor::VariableInfo* info);
std::string_view labelOf(const zor::VariableInfo* info);  // empty when none
std::string_view labelOrName(const zor::VariableInfo* info);

void logText(int32_t set, int32_t number, std::string_view insert);

}  // namespace qvplot
