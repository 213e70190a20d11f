// Inside the fit-plot translator: the option cells and flags of REG, LOESS and PBSPLINE, the
// working values one statement shares between its sections, and the sections themselves.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "plot/qvplotp_fit.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

namespace fcell {
inline constexpr int X = 2;
inline constexpr int Y = 3;
inline constexpr int NAME = 9;
inline constexpr int LEGENDLABEL = 10;
inline constexpr int MARKER_COLOR = 11;
inline constexpr int MARKER_SYMBOL = 12;
inline constexpr int MARKER_SIZE = 13;
inline constexpr int LINE_COLOR = 14;
inline constexpr int LINE_PATTERN = 15;
inline constexpr int LINE_THICKNESS = 16;
inline constexpr int GROUP = 17;
inline constexpr int DATALABEL = 18;
inline constexpr int CURVELABELLOC = 23;
inline constexpr int CURVELABELPOS = 24;
inline constexpr int CURVELABEL = 26;
inline constexpr int TRANSPARENCY = 29;
inline constexpr int ALPHA = 34;
inline constexpr int DEGREE = 37;
inline constexpr int SMOOTH = 38;
inline constexpr int WEIGHT = 39;
inline constexpr int REWEIGHT = 40;
inline constexpr int INTERPOLATION = 41;
inline constexpr int MAXPOINTS = 42;
inline constexpr int FREQ = 43;
inline constexpr int NKNOTS = 44;
inline constexpr int CLM_TEXT = 45;
inline constexpr int CLI_TEXT = 46;
inline constexpr int CLM_STYLE = 47;
inline constexpr int CLI_STYLE = 48;
inline constexpr int MARKER_STYLE = 53;
inline constexpr int LINE_STYLE = 54;
inline constexpr int MARKER_UNIT = 67;
inline constexpr int LINE_UNIT = 68;
inline constexpr int CLM_LINE_UNIT = 69;
inline constexpr int CLI_LINE_UNIT = 70;
inline constexpr int CLM_LINE = 89;   // CLMLINEATTRS= style; 90 colour, 91 thickness, 92 pattern,
                                      // 93 CLMFILLATTRS= style, 94 fill colour
inline constexpr int CLI_LINE = 95;   // the same for CLI, 95 to 100
inline constexpr int DATALABEL_STYLE = 111;
inline constexpr int DATALABEL_COLOR = 112;
inline constexpr int DATALABEL_SIZE = 113;
inline constexpr int DATALABEL_FAMILY = 114;
inline constexpr int DATALABEL_WEIGHT = 115;
inline constexpr int DATALABEL_FONTSTYLE = 116;
inline constexpr int CURVELABEL_STYLE = 117;
inline constexpr int CURVELABEL_COLOR = 118;
inline constexpr int CURVELABEL_SIZE = 119;
inline constexpr int CURVELABEL_FAMILY = 120;
inline constexpr int CURVELABEL_WEIGHT = 121;
inline constexpr int CURVELABEL_FONTSTYLE = 122;
inline constexpr int DATALABELPOS = 128;
inline constexpr int ATTRID = 130;
inline constexpr int DATALABEL_UNIT = 132;
inline constexpr int CURVELABEL_UNIT = 133;
inline constexpr int CLM_FILL_TRANSPARENCY = 191;
inline constexpr int CLI_FILL_TRANSPARENCY = 192;
inline constexpr int SPLITCHAR = 205;
inline constexpr int SPLITJUSTIFY = 206;
inline constexpr int MARKERFILL_STYLE = 207;
inline constexpr int MARKEROUTLINE_STYLE = 208;
inline constexpr int MARKERFILL_COLOR = 209;
inline constexpr int MARKEROUTLINE_COLOR = 210;
inline constexpr int MARKEROUTLINE_THICKNESS = 211;
inline constexpr int MARKEROUTLINE_UNIT = 212;
inline constexpr int TIP = 216;
inline constexpr int TIPFORMAT = 217;
inline constexpr int TIPLABEL = 218;
inline constexpr int TIPLABEL_KINDS = 219;
inline constexpr int CLMTRANSPARENCY = 242;
}  // namespace fcell

namespace fflag {
inline constexpr int DATALABEL = 2;
inline constexpr int CURVELABEL = 3;
inline constexpr int CLM = 8;
inline constexpr int CLI = 9;
inline constexpr int X2AXIS = 18;
inline constexpr int Y2AXIS = 19;
inline constexpr int NOMARKERS = 26;
inline constexpr int CLM_OUTLINE = 46;
inline constexpr int CLM_NOOUTLINE = 47;
inline constexpr int CLM_FILL = 48;
inline constexpr int CLM_NOFILL = 49;
inline constexpr int NAME_LITERALS = 55;
inline constexpr int SPLITCHARNODROP = 57;
inline constexpr int NOLEGFIT = 58;
inline constexpr int NOLEGCLM = 59;
inline constexpr int NOLEGCLI = 60;
inline constexpr int FILLEDOUTLINEDMARKERS = 64;
inline constexpr int JITTER = 65;
inline constexpr int CLI_OUTLINE = 93;
inline constexpr int CLI_NOOUTLINE = 94;
inline constexpr int CLI_FILL = 95;
inline constexpr int CLI_NOFILL = 96;
}  // namespace fflag

// Working values of one fit statement, shared by its sections.
struct FitWork {
    StatementNode* statement = nullptr;
    ProcedureState* state = nullptr;
    KxObject* stream = nullptr;
    int32_t isPrimary = 0;
    const char* keyword = nullptr;  // 32 characters, blank-padded
    std::string_view keywordText;   // trimmed

    int32_t groupVariable = 0;         // GROUP= after the agreement check, 0 without a group
    zor::TextHandle fitName = nullptr;  // NAME=, or the generated name of a grouped fit, or none
    std::string generatedFitName;
    std::string attrIdText;  // ATTRID= when the DATTRMAP= data set is usable
    // The attribute counter moved on for this statement: a new generated attribute variable may
    // take its value.
    bool attrCounterAdvanced = false;
    BandLabel predictionBandLabel;
    BandLabel confidenceBandLabel;
    char predictionBandName[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    char confidenceBandName[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::string yVarName;
    std::string responseLabel;
    std::string groupKeyName;  // the group variable's name, upper-cased by the group roles
};

// Sections (0, or the role writer's nonzero result that ends the translation).
int32_t writeFitScatter(FitWork& w);    // ScatterPlot of the observations
int32_t writeFitStatement(FitWork& w);  // RegressionPlot, LoessPlot, PBSplinePlot
int32_t writeScatterGroupRole(FitWork& w);
int32_t writeFitGroupRole(FitWork& w);

// Small writers shared by the sections.
void putColour(KxObject* stream, std::string_view colour);  // the 8-character colour code
void putDecimal(KxObject* stream, int64_t value);
std::string_view fontWeightWord(int32_t code);  // "normal" or "bold"
std::string_view fontStyleWord(int32_t code);   // "normal" or "italic"
std::string_view justifyWord(int32_t code);     // "Left", "Right", "Center", else empty
// The name of a variable as written in a role: a name literal in name-literal mode.
void putVariableName(FitWork& w, std::string_view name);

}  // namespace qvplot
