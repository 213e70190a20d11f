// Inside the fit-plot translator: the working values one statement shares between its sections,
// the sections themselves and the small readers and writers they share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fit_plots.h"
#include "common/kx_calls.h"
#include "common/option_cells.h"
#include "common/template_text.h"

namespace zor::fit {

// The label of a band: a 16-bit length and up to 270 characters. The translator puts the level
// text ("95% ") in it; the band writer appends its band text.
struct BandLabel {
    int16_t length = 0;
    char text[270] = {};
};
inline constexpr int32_t kBandLabelCapacity = 270;

// Working values of one fit statement, shared by its sections.
struct FitWork {
    const FitPlotCalls* calls = nullptr;
    const FitPlotCells* c = nullptr;  // &calls->cells
    StatementNode* statement = nullptr;
    ProcedureState* state = nullptr;
    KxObject* stream = nullptr;
    int32_t isPrimary = 0;
    const char* keyword = nullptr;  // 32 characters, blank-padded
    std::string_view keywordText;   // trimmed

    int32_t groupVariable = 0;     // GROUP= after the agreement check, 0 without a group
    TextHandle fitName = nullptr;  // NAME=, or the generated name of a grouped fit, or none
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

    int32_t role(const char* text, int32_t length, int32_t variable, const char* keyword = nullptr) const {
        return calls->processVariable(stream, text, length, variable, state, keyword);
    }
};

// Write one ModelBand statement of the fit statement: the confidence band (CLM) and the
// prediction band (CLI). Each appends its band text to label, fills name with a new unique
// 8-character graph name, and, unless its legend is suppressed, registers a unique legend name
// ("MODELBAND", "MODELBAND1", ...) in legendRegistry mapped to the fit's name (or "<Empty>"
// when the fit statement has no name).
void writeConfidenceBand(FitWork& w);
void writePredictionBand(FitWork& w);

// Sections (0, or the role writer's nonzero result that ends the translation).
int32_t writeFitScatter(FitWork& w);    // ScatterPlot of the observations
int32_t writeFitStatement(FitWork& w);  // RegressionPlot, LoessPlot, PBSplinePlot
int32_t writeScatterGroupRole(FitWork& w);
int32_t writeFitGroupRole(FitWork& w);

// Small readers and writers shared by the sections.
using stmt::cellCode;
using stmt::cellNumber;
using stmt::cellText;
using stmt::cellVariable;
inline bool flag(const FitWork& w, int n) { return n > 0 && stateFlag(w.state, n); }
inline bool cellGiven(const StatementNode* s, int cell) { return cell > 0 && given(s, cell); }
void log(const MessageRef& m);
void logText(const MessageRef& m, std::string_view insert);
void putColour(KxObject* stream, std::string_view colour);  // the 8-character colour code
void putDecimal(KxObject* stream, int64_t value);
std::string_view justifyWord(int32_t code);  // "Left", "Right", "Center", else empty
// SPLITCHAR= with SPLITCHARNODROP and SPLITJUSTIFY= for the data labels or the curve label
// (label "DataLabel" or "CurveLabel").
void putSplitOptions(FitWork& w, std::string_view label);
// The secondary-axis options of the procedures that have them.
void putAxes(const FitWork& w);
// The name of a variable as written in a role: a name literal in name-literal mode or when it
// is not a plain name.
void putVariableName(FitWork& w, std::string_view name);

}  // namespace zor::fit
