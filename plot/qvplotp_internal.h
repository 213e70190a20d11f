// Inside the plot-statement translator: the plot-kind properties the keyword dispatch derives,
// the working state one translation shares between its sections, the option cells the sections
// read, and small helpers for cells, text, collections and variable descriptors.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/kx_calls.h"
#include "common/template_text.h"
#include "plot/qvplotp.h"
#include "zor/records.h"

namespace qvplot {

// Option cells and flags of the plot statements that the translator's sections read.
namespace pcell {
inline constexpr int X = 2;                 // X=, CATEGORY=, the positional variable of most charts
inline constexpr int Y = 3;                 // Y=, RESPONSE=, BLOCK=, the box plots' variable
inline constexpr int SLOPE_UPPER = 4;       // SLOPE= (LINEPARM, ELLIPSEPARM) and UPPER= (BAND)
inline constexpr int LOWER = 5;             // LOWER= (BAND)
inline constexpr int NAME = 9;
inline constexpr int LEGENDLABEL = 10;
inline constexpr int GROUP = 17;            // GROUP= and COLORGROUP=
inline constexpr int TRANSPARENCY = 29;
inline constexpr int ALPHA = 34;
inline constexpr int URL = 62;
inline constexpr int STAT = 63;             // STAT= of DOT, VBAR, HBAR, VLINE, HLINE
inline constexpr int LIMITS = 64;
inline constexpr int LIMITSTAT = 65;
inline constexpr int NUMSTD = 66;
inline constexpr int BARWIDTH = 77;
inline constexpr int ARROWHEADSHAPE = 78;
inline constexpr int ARROWPOS_DIR = 79;     // ARROWHEADPOS= / ARROWDIRECTION=
inline constexpr int XORIGIN = 80;
inline constexpr int YORIGIN = 81;
inline constexpr int ERRORBAR_STYLE = 82;   // ERRORBARATTRS= / LIMITATTRS=
inline constexpr int ERRORBAR_COLOR = 83;
inline constexpr int ERRORBAR_THICKNESS = 84;
inline constexpr int ERRORBAR_PATTERN = 85;
inline constexpr int ERRORBAR_UNIT = 86;
inline constexpr int NBINS = 123;
inline constexpr int BINSTART = 124;
inline constexpr int BINWIDTH = 125;
inline constexpr int DISCRETEOFFSET = 129;
inline constexpr int ATTRID = 130;
inline constexpr int BAND_TYPE = 131;
inline constexpr int SIZE = 160;            // BUBBLE SIZE=
inline constexpr int LIMITUPPER = 168;
inline constexpr int LIMITLOWER = 169;
inline constexpr int HIGHLOW_TYPE = 177;
inline constexpr int HIGH = 179;
inline constexpr int LOW = 180;
inline constexpr int CATEGORYORDER = 189;
inline constexpr int BLOCK_POSITION = 197;
inline constexpr int POLYGON_ID = 225;
inline constexpr int COLORRESPONSE = 241;
inline constexpr int COLORMODEL_NAME = 243;
inline constexpr int COLORMODEL_LIST = 244;
inline constexpr int TEXT_VAR = 263;
inline constexpr int JITTERWIDTH = 264;
inline constexpr int SEGPOINTS = 286;
inline constexpr int XVALUES = 289;
inline constexpr int YVALUES = 290;
inline constexpr int RATTRID = 292;
inline constexpr int NXBINS = 297;
inline constexpr int XBINSTART = 298;
inline constexpr int XBINSIZE = 299;
inline constexpr int NYBINS = 300;
inline constexpr int YBINSTART = 301;
inline constexpr int YBINSIZE = 302;
inline constexpr int SEMIMAJOR = 305;
inline constexpr int SEMIMINOR = 306;
inline constexpr int CAPSCALE = 314;        // CAPSCALE=, ERRORCAPSCALE=, LIMITCAPSCALE=
}  // namespace pcell

namespace pflag {
inline constexpr int DATALABEL = 2;
inline constexpr int CURVELABEL = 3;
inline constexpr int BY_UNIFORM = 7;
inline constexpr int VALUES = 13;
inline constexpr int NOVALUES = 14;
inline constexpr int LABEL = 15;
inline constexpr int NOLABEL = 16;
inline constexpr int X2AXIS = 18;
inline constexpr int Y2AXIS = 19;
inline constexpr int NOMISSING = 25;        // NOMISSINGGROUP / NOMISSINGCLASS / NOMISSINGCOLOR
inline constexpr int NOEXTEND = 27;
inline constexpr int NOARROWHEADS = 30;
inline constexpr int NOSTATLABEL = 33;
inline constexpr int INTEGER_NOCAPS = 40;   // INTEGER (integer response); NOCAPS of VBOX/HBOX
inline constexpr int SHOWBINS = 41;
inline constexpr int SMOOTHCONNECT = 44;
inline constexpr int OUTLINE = 46;
inline constexpr int NOOUTLINE = 47;
inline constexpr int FILL = 48;
inline constexpr int NOFILL = 49;
inline constexpr int CLIP = 51;
inline constexpr int HIDDEN_HISTOGRAM = 52;
inline constexpr int BREAK = 53;
inline constexpr int NAME_LITERALS = 55;
inline constexpr int MANY_HISTOGRAMS = 62;
inline constexpr int JITTER = 65;
inline constexpr int NOLIMITCAPS = 68;
inline constexpr int TIPNONE = 70;
inline constexpr int STATLABEL = 78;
inline constexpr int SHOWXBINS = 81;
inline constexpr int SHOWYBINS = 82;
inline constexpr int XENDLABELS = 83;
inline constexpr int YENDLABELS = 84;
inline constexpr int DISCRETEX = 85;
inline constexpr int DISCRETEY = 86;
inline constexpr int NOZEROBARS = 87;
inline constexpr int JITTER_UNIFORM = 92;
}  // namespace pflag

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
int32_t writeTransparencyAndAlpha(PlotWork& w); // TRANSPARENCY=, ALPHA=
int32_t writeUrlToLegendLabel(PlotWork& w);     // URL= ... LEGENDLABEL=
int32_t writePlotName(PlotWork& w);             // NAME= and the legend registries
void advanceStyleIndex(PlotWork& w);

// Sections of the later options (each acts only where its options and the plot kind apply).
int32_t genHiddenHist(PlotWork& w);
int32_t writeHeatMapColourRoles(PlotWork& w);
int32_t writeDataTips(PlotWork& w);
int32_t writeGroupRoles(PlotWork& w);
int32_t writeMarkerOptions(PlotWork& w);
int32_t writeLineOptions(PlotWork& w);
int32_t writeDataLabelPlacement(PlotWork& w);
int32_t writeLabelFormatsAndCurveLabels(PlotWork& w);
int32_t writeDisplayAndFill(PlotWork& w);     // display list (before the transparency)
int32_t writeFillAndEllipseType(PlotWork& w); // fill and fill-pattern attributes, ELLIPSE TYPE=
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
// Limit column "_ERRORUPPER<n>_" or "_ERRORLOWER<n>_".
std::string limitColumnName(bool upper, int32_t position);

// ---- attribute groups: an option with a style element name and/or a member list ----
enum class AttrKind : uint8_t { Color, FillColor, Symbol, Size, Thickness, Pattern, Family, Weight, Style };
struct AttrMember {
    AttrKind kind;
    int cell;
    int unitCell = 0;  // Size and Thickness
};
using AttrMembers = std::initializer_list<AttrMember>;
bool anyGiven(const StatementNode* s, AttrMembers members);
bool attrGroupGiven(const StatementNode* s, int styleCell, AttrMembers members);
// Writes one member with its leading text; returns 1 after reporting a symbol that is not a name.
int32_t writeAttrMember(PlotWork& w, const AttrMember& member);
// Writes the keyword, the style element name (or fallbackStyle when none is given), and, when a
// member is given, "(", the given members in order and the closing text. Returns 0, or 1.
int32_t writeAttrGroup(PlotWork& w, std::string_view keyword, int styleCell, AttrMembers members,
                       std::string_view closing, std::string_view fallbackStyle = {});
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
bool keywordStarts(const char* keyword, std::string_view prefix);

bool flag(const ProcedureState* state, int n);
void setFlagOn(ProcedureState* state, int n);
void clearFlag(ProcedureState* state, int n);

zor::VariableInfo* variableInfo(ProcedureState* state, int32_t variable);
std::string_view nameOf(const zor::VariableInfo* info);
std::string_view labelOf(const zor::VariableInfo* info);  // empty when none
std::string_view labelOrName(const zor::VariableInfo* info);

void logText(int32_t set, int32_t number, std::string_view insert);

}  // namespace qvplot
