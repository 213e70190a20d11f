// Inside the fit-plot translator: the option cells and flags of REG, LOESS and PBSPLINE, the
// working values one statement shares between its sections, and the sections themselves.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "plot/qvplotp_fit.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

namespace fcell = cells::plot::cell;

namespace fflag = cells::plot::flag;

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
