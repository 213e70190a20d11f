// The fit-plot translator's frame: GROUP= agreement across fit statements, the fit name, the
// attribute-map ID and the band level text, then the bands, the observation scatter and the fit
// statement in that order; plus the writers its sections share.
#include <algorithm>
#include <cstring>

#include "common/attr_text.h"
#include "common/fit_plots_internal.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"

namespace zor::fit {

// ---------------------------------------------------------------------------------------------
// Shared writers
// ---------------------------------------------------------------------------------------------

void log(const MessageRef& m) { xpmlog(m.set, m.number); }

void logText(const MessageRef& m, std::string_view insert) {
    xpmlog(m.set, m.number, static_cast<int32_t>(insert.size()), insert.data());
}

void putColour(KxObject* stream, std::string_view colour) {
    char code[kColourTextLength];
    process_color(colour.data(), static_cast<int32_t>(colour.size()), code);
    put(stream, std::string_view(code, kColourTextLength));
}

void putDecimal(KxObject* stream, int64_t value) {
    char buffer[32];
    const int32_t n = xpsstr(buffer, 32, "%ld", static_cast<long>(value));
    put(stream, std::string_view(buffer, static_cast<size_t>(std::clamp(n, 0, 32))));
}

std::string_view justifyWord(int32_t code) {
    switch (code) {
        case 1: return "Left";
        case 2: return "Right";
        case 3: return "Center";
        default: return {};
    }
}

void putAxes(const FitWork& w) {
    if (flag(w, w.calls->x2AxisFlag)) put(w.stream, " xaxis=x2");
    if (flag(w, w.calls->y2AxisFlag)) put(w.stream, " yaxis=y2");
}

void putVariableName(FitWork& w, std::string_view name) {
    if (stateFlag(w.state, kFlagNameLiterals) || !isPlainName(name))
        writeNameLiteral(w.stream, name.data(), static_cast<int32_t>(name.size()));
    else
        put(w.stream, name);
}

void putSplitOptions(FitWork& w, std::string_view label) {
    StatementNode* s = w.statement;
    const FitPlotCells& c = *w.c;
    put(w.stream, " ");
    put(w.stream, label);
    put(w.stream, "Split=true ");
    put(w.stream, label);
    put(w.stream, "SplitChar=\"");
    putEscaped(w.stream, cellText(s, c.splitChar));
    put(w.stream, "\"");
    if (flag(w, c.flagSplitCharNoDrop)) {
        put(w.stream, " ");
        put(w.stream, label);
        put(w.stream, "SplitCharDrop=false");
    }
    if (given(s, c.splitJustify)) {
        put(w.stream, " ");
        put(w.stream, label);
        put(w.stream, "SplitJustify=");
        put(w.stream, justifyWord(cellCode(s, c.splitJustify)));
    }
}

namespace {

void appendLabel(BandLabel& label, std::string_view text) {
    const auto room = static_cast<size_t>(kBandLabelCapacity - label.length);
    const size_t n = std::min(room, text.size());
    std::memcpy(label.text + label.length, text.data(), n);
    label.length = static_cast<int16_t>(label.length + static_cast<int16_t>(n));
}

// A fit statement's GROUP= must name the group variable of the first grouped fit statement of
// the run; another one is dropped with a warning.
void checkGroupAgreement(FitWork& w) {
    StatementNode* s = w.statement;
    w.groupVariable = cellVariable(s, w.c->group);
    if (w.groupVariable == 0) return;
    const int32_t first = w.state->*(w.calls->fitGroupField);
    if (first != 0 && first != w.groupVariable) {
        const std::string_view keyword = w.keywordText.substr(0, std::min<size_t>(w.keywordText.size(), 8));
        const MessageRef& m = w.calls->messages.otherGroupVariable;
        xpmlog(m.set, m.number, static_cast<int32_t>(keyword.size()), keyword.data(),
               static_cast<int32_t>(keyword.size()), keyword.data());
        if (OptionCell* group = writableCell(s, w.c->group)) group->kind = OPTION_NOT_GIVEN;
        w.groupVariable = 0;
    }
}

// NAME=, or for a grouped statement a generated unique name made from the keyword.
void chooseFitName(FitWork& w) {
    StatementNode* s = w.statement;
    if (given(s, w.c->name)) {
        w.fitName = textHandle(cellText(s, w.c->name));
    } else if (w.groupVariable != 0) {
        char field[kNameFieldWidth];
        vzmp(w.keywordText.data(), static_cast<int32_t>(std::min<size_t>(w.keywordText.size(), 32)), field,
             kNameFieldWidth);
        defaultName(field, w.state);
        w.generatedFitName.assign(field, static_cast<size_t>(wzstrip(field, kNameFieldWidth)));
        w.fitName = textHandle(w.generatedFitName);
    }
}

// Logs 990/27 for a value the statement would write bare that is not a plain name; returns 1.
int32_t notAName(std::string_view value, std::string_view option) {
    xpmlog(990, 27, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()),
           option.data());
    return 1;
}

// The ATTRID= of a usable DATTRMAP= data set; otherwise a grouped statement moves the
// attribute-variable counter on.
void chooseAttrId(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    if (st->hasDiscreteAttrMap != 0 && given(s, w.c->attrId)) {
        w.attrIdText = std::string(cellText(s, w.c->attrId));
    } else if (w.groupVariable != 0) {
        st->attrVarCounter += 1;
        w.attrCounterAdvanced = true;
    }
}

// The level text both band labels start with.
void startBandLabels(FitWork& w) {
    std::string level = "95% ";
    if (given(w.statement, w.c->alpha)) {
        char buffer[32];
        const int32_t n = xpsstr(buffer, 32, "%g%% ", 100.0 - 100.0 * cellNumber(w.statement, w.c->alpha));
        level.assign(buffer, static_cast<size_t>(std::clamp(n, 0, 32)));
    }
    appendLabel(w.predictionBandLabel, level);
    appendLabel(w.confidenceBandLabel, level);
}

// Texts the statement would write bare that the grammar also takes as quoted strings: each must
// be a plain name, or the statement is refused before anything is written (990/27).
int32_t checkBareNames(const FitWork& w) {
    const StatementNode* s = w.statement;
    struct Bare {
        int cell;
        std::string_view option;
    };
    const Bare bare[] = {{w.c->markerSymbol, "SYMBOL="}, {w.c->clmAttrs, "CLMATTRS="}, {w.c->cliAttrs, "CLIATTRS="}};
    for (const Bare& b : bare)
        if (given(s, b.cell) && !isPlainName(cellText(s, b.cell))) return notAName(cellText(s, b.cell), b.option);
    // ATTRID= is not among them: the reference name it starts is made a plain name.
    return 0;
}

void writeBands(FitWork& w) {
    ProcedureState* st = w.state;
    const bool clm = flag(w, w.c->flagClm);
    const bool cli = flag(w, w.c->flagCli);
    if (!clm && !cli) return;
    // The bands of a grouped fit never get legend entries.
    if (w.groupVariable != 0) {
        setStateFlag(st, w.c->flagNoLegClm);
        setStateFlag(st, w.c->flagNoLegCli);
    }
    // A grouped prediction band drawn as an outline only goes over the confidence band.
    const bool predictionLast =
        w.groupVariable != 0 && cli && !flag(w, w.c->flagCliNoOutline) && !flag(w, w.c->flagCliFill);
    if (predictionLast) {
        if (clm) writeConfidenceBand(w);
        writePredictionBand(w);
    } else {
        if (cli) writePredictionBand(w);
        if (clm) writeConfidenceBand(w);
    }
}

}  // namespace

}  // namespace zor::fit

namespace zor {

// ---------------------------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------------------------

int32_t translateFitPlot(const FitPlotCalls& calls, StatementNode* statement, ProcedureState* state,
                         KxObject* plotStream, int32_t isPrimary) {
    using namespace fit;
    FitWork w;
    w.calls = &calls;
    w.c = &calls.cells;
    w.statement = statement;
    w.state = state;
    w.stream = plotStream;
    w.isPrimary = isPrimary;
    w.keyword = statement->keyword;
    w.keywordText = keywordOf(statement);
    if (int32_t rc = checkBareNames(w); rc != 0) return rc;

    state->subpixelMode = kSubpixelPreferred;
    checkGroupAgreement(w);
    chooseFitName(w);
    chooseAttrId(w);
    startBandLabels(w);

    writeBands(w);
    if (!flag(w, w.c->flagNoMarkers))
        if (int32_t rc = writeFitScatter(w); rc != 0) return rc;
    if (int32_t rc = writeFitStatement(w); rc != 0) return rc;
    state->styleIndex += 1;
    return 0;
}

}  // namespace zor
