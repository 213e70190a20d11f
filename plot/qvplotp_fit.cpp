// The fit-plot translator's frame: GROUP= agreement across fit statements, the fit name, the
// attribute-map ID and the band level text, then the bands, the observation scatter and the fit
// statement in that order; plus the writers its sections share.
#include <algorithm>
#include <cstring>

#include "common/attr_text.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_fit_internal.h"

namespace qvplot {

using namespace zor;

// ---------------------------------------------------------------------------------------------
// Shared writers
// ---------------------------------------------------------------------------------------------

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

std::string_view fontWeightWord(int32_t code) { return code == 2 ? "bold" : "normal"; }
std::string_view fontStyleWord(int32_t code) { return code == 2 ? "italic" : "normal"; }

std::string_view justifyWord(int32_t code) {
    switch (code) {
        case 1: return "Left";
        case 2: return "Right";
        case 3: return "Center";
        default: return {};
    }
}

void putVariableName(FitWork& w, std::string_view name) {
    if (flag(w.state, zor::kFlagNameLiterals))
        writeNameLiteral(w.stream, name.data(), static_cast<int32_t>(name.size()));
    else
        put(w.stream, name);
}

namespace {

void appendLabel(BandLabel& label, std::string_view text) {
    const auto room = static_cast<size_t>(kBandLabelCapacity - label.length);
    const size_t n = std::min(room, text.size());
    std::memcpy(label.text + label.length, text.data(), n);
    label.length = static_cast<int16_t>(label.length + static_cast<int16_t>(n));
}

// Step 2: a fit statement's GROUP= must name the group variable of the first grouped fit
// statement of the run; another one is dropped with a warning.
void checkGroupAgreement(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    w.groupVariable = cellVariable(s, fcell::GROUP);
    if (w.groupVariable == 0) return;
    if (st->fitAttrCounter != 0 && st->fitAttrCounter != w.groupVariable) {
        const std::string_view keyword = w.keywordText.substr(0, std::min<size_t>(w.keywordText.size(), 8));
        xpmlog(854, 57, static_cast<int32_t>(keyword.size()), keyword.data(), static_cast<int32_t>(keyword.size()),
               keyword.data());
        drop(s, fcell::GROUP);
        w.groupVariable = 0;
    }
}

// Step 3: NAME=, or for a grouped statement a generated unique name made from the keyword.
void chooseFitName(FitWork& w) {
    StatementNode* s = w.statement;
    if (given(s, fcell::NAME)) {
        w.fitName = textHandle(cellText(s, fcell::NAME));
    } else if (w.groupVariable != 0) {
        char field[kNameFieldWidth];
        vzmp(w.keywordText.data(), static_cast<int32_t>(std::min<size_t>(w.keywordText.size(), 32)), field,
             kNameFieldWidth);
        defaultName(field, w.state);
        w.generatedFitName.assign(field, static_cast<size_t>(wzstrip(field, kNameFieldWidth)));
        w.fitName = textHandle(w.generatedFitName);
    }
}

// Step 4: the ATTRID= of a usable DATTRMAP= data set; otherwise a grouped statement moves the
// attribute-variable counter on.
void chooseAttrId(FitWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    if (st->hasDiscreteAttrMap != 0 && given(s, fcell::ATTRID)) {
        w.attrIdText = std::string(cellText(s, fcell::ATTRID));
    } else if (w.groupVariable != 0) {
        st->attrVarCounter += 1;
        w.attrCounterAdvanced = true;
    }
}

// Step 5: the level text both band labels start with.
void startBandLabels(FitWork& w) {
    std::string level = "95% ";
    if (given(w.statement, fcell::ALPHA)) {
        char buffer[32];
        const int32_t n = xpsstr(buffer, 32, "%g%% ", 100.0 - 100.0 * cellNumber(w.statement, fcell::ALPHA));
        level.assign(buffer, static_cast<size_t>(std::clamp(n, 0, 32)));
    }
    appendLabel(w.predictionBandLabel, level);
    appendLabel(w.confidenceBandLabel, level);
}

// Texts the statement would write bare that the grammar also takes as quoted strings: each must
// be a plain name, or the statement is refused before anything is written (990/27).
int32_t checkBareNames(const StatementNode* s) {
    struct Bare {
        int cell;
        std::string_view option;
    };
    static constexpr Bare kBare[] = {
        {fcell::MARKERATTRS_SYMBOL, "SYMBOL="}, {fcell::CLMATTRS, "CLMATTRS="}, {fcell::CLIATTRS, "CLIATTRS="}};
    for (const Bare& b : kBare)
        if (given(s, b.cell) && !isPlainName(cellText(s, b.cell))) return notAName(cellText(s, b.cell), b.option);
    return 0;
}

void writeBands(FitWork& w) {
    ProcedureState* st = w.state;
    const bool clm = flag(st, fflag::CLM);
    const bool cli = flag(st, fflag::CLI);
    if (!clm && !cli) return;
    // The bands of a grouped fit never get legend entries.
    if (w.groupVariable != 0) {
        setFlagOn(st, fflag::NOLEGCLM);
        setFlagOn(st, fflag::NOLEGCLI);
    }
    // A grouped prediction band drawn as an outline only goes over the confidence band.
    const bool predictionLast =
        w.groupVariable != 0 && cli && !flag(st, fflag::CLIATTRS_NOOUTLINE) && !flag(st, fflag::CLIATTRS_FILL);
    auto prediction = [&] {
        if (cli) scriptCLI(st, w.statement, w.stream, &w.predictionBandLabel, w.predictionBandName, w.fitName);
    };
    auto confidence = [&] {
        if (clm) scriptCLM(st, w.statement, w.stream, &w.confidenceBandLabel, w.confidenceBandName, w.fitName);
    };
    if (predictionLast) {
        confidence();
        prediction();
    } else {
        prediction();
        confidence();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------------------------

int32_t translateFitPlot(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary) {
    FitWork w;
    w.statement = statement;
    w.state = state;
    w.stream = plotStream;
    w.isPrimary = isPrimary;
    w.keyword = statement->keyword;
    w.keywordText = keywordOf(statement);
    if (int32_t rc = checkBareNames(statement); rc != 0) return rc;

    state->subpixelMode = kSubpixelPreferred;
    checkGroupAgreement(w);
    chooseFitName(w);
    chooseAttrId(w);
    startBandLabels(w);

    writeBands(w);
    if (!flag(state, fflag::NOMARKERS))
        if (int32_t rc = writeFitScatter(w); rc != 0) return rc;
    if (int32_t rc = writeFitStatement(w); rc != 0) return rc;
    state->styleIndex += 1;
    return 0;
}

}  // namespace qvplot

namespace qvplot {

// The driver's entry for REG, LOESS and PBSPLINE.
int32_t parseComposite(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary) {
    return translateFitPlot(statement, state, plotStream, isPrimary);
}

}  // namespace qvplot
