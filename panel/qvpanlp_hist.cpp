/*
 * Writes the parts of a panel plot statement that concern histograms, density curves, binned heat
 * maps and FREQ=, as template text put piece by piece on the stream. Options come from the
 * statement's cells and flags; most variables go through processVariable, which writes the role
 * and registers the column. Bin values the user left out can go out as dynamics such as _nbins_,
 * for the statistics to fill. A hidden histogram is written through to its semicolon before the
 * plot's own statement starts, and the shared state carries the frequency variable and bin
 * requests onward.
 */
#include "panel/qvpanlp_hist.h"

#include <algorithm>
#include <string_view>

#include "common/category_sections.h"
#include "common/distribution_sections.h"
#include "common/kx_calls.h"
#include "common/option_cells.h"
#include "common/plot_sections.h"
#include "common/template_text.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanlp.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace pl = cells::plot;
using zor::put;

namespace {

constexpr int32_t kMsgCharacterInNumericRole = 12;
constexpr int32_t kMsgOtherFreqVariable = 61;

// Filled by position, so the order must follow the fields of DistributionCells; KERNEL at the end
// is a flag, not a cell.
const zor::DistributionCells kDistributionCells{
    pl::cell::NBINS,          pl::cell::BINSTART,           pl::cell::BINWIDTH,
    pl::cell::SCALE_HISTOGRAM, pl::cell::BOUNDARY,          pl::cell::TYPE_DENSITY_C,
    pl::cell::TYPE_DENSITY_WEIGHT, pl::cell::TYPE_DENSITY_MU, pl::cell::TYPE_DENSITY_SIGMA,
    pl::flag::KERNEL};
const zor::DistributionMessages kDistributionMessages{
    {kMessageSet, 35}, {kMessageSet, 36}, {kMessageSet, 16}, {kMessageSet, 17}, {kMessageSet, 13}, {kMessageSet, 113}};

// The statements the panel statistics summarise: their FREQ= variable weights the statistics.
bool summarised(const zor::StatementNode* s) {
    return keywordIs(s, "VBAR") || keywordIs(s, "HBAR") || keywordIs(s, "VLINE") || keywordIs(s, "HLINE") ||
           keywordIs(s, "DOT");
}

}  // namespace

int32_t writeLeadingStatements(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream) {
    if (keywordIs(statement, "HISTOGRAM")) put(stream, "ReferenceLine y=0 / lineattrs=GraphAxisLines;");
    if (keywordIs(statement, "DENSITY") && zor::stateFlag(state, zor::kFlagHiddenHistogram))
        return genHiddenHist(statement, state, stream);
    return 0;
}

int32_t genHiddenHist(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream) {
    put(stream, "Histogram");
    if (const int32_t x = zor::stmt::cellVariable(statement, pl::cell::X); x != 0)
        if (int32_t rc = processVariable(stream, " X=", 3, x, state, statement->keyword); rc != 0) return rc;
    put(stream, " / dataTransparency=1 nbins=_nbins_ binstart=_binstart_ binwidth=_binwidth_ binaxis=false");
    // The statement is a DENSITY, so its scale is read from SCALE_DENSITY, not from the
    // SCALE_HISTOGRAM cell held in kDistributionCells.
    if (zor::given(statement, pl::cell::SCALE_DENSITY))
        zor::writeHistogramScale(stream, state, zor::stmt::cellCode(statement, pl::cell::SCALE_DENSITY));
    if (const int32_t group = zor::stmt::cellVariable(statement, pl::cell::GROUP); group != 0)
        if (int32_t rc = processVariable(stream, " Group=", 7, group, state, nullptr); rc != 0) return rc;
    if (const int32_t freq = zor::stmt::cellVariable(statement, pl::cell::FREQ); freq != 0)
        if (int32_t rc = processVariable(stream, " Freq=", 6, freq, state, nullptr); rc != 0) return rc;
    put(stream, ";");
    return 0;
}

void writeBinOptions(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream) {
    if (keywordIs(statement, "HISTOGRAM")) {
        zor::noteBinWidthNotPositive(statement, kDistributionCells, kDistributionMessages);
        zor::writeSharedHistogramBins(statement, state, stream, kDistributionCells);
        return;
    }
    // The second test keeps HEATMAPPARM out whatever the first makes of it: it gets no bin options
    // and leaves bin2D alone.
    if (!keywordIs(statement, "HEATMAP") || keywordIs(statement, "HEATMAPPARM")) return;
    struct Bin {
        int cell;
        std::string_view option;
        std::string_view dynamic;  // written when the value is left out; empty: nothing
    };
    // A left-out start writes nothing, but a left-out size writes its dynamic and sets bin2D. With
    // only XBINSIZE=5 given, the loop writes xbinsize with 5, then ybinsize=_ybinsize_, and bin2D
    // becomes 1; with both sizes given bin2D is not touched.
    static constexpr Bin kBins[] = {{pl::cell::XBINSTART, " xbinstart=", ""},
                                    {pl::cell::XBINSIZE, " xbinsize=", " xbinsize=_xbinsize_"},
                                    {pl::cell::YBINSTART, " ybinstart=", ""},
                                    {pl::cell::YBINSIZE, " ybinsize=", " ybinsize=_ybinsize_"}};
    for (const Bin& bin : kBins) {
        if (zor::given(statement, bin.cell)) {
            put(stream, bin.option);
            zor::putNumber(stream, zor::stmt::cellNumber(statement, bin.cell));
        } else if (!bin.dynamic.empty()) {
            put(stream, bin.dynamic);
            state->bin2D = 1;
        }
    }
}

int32_t writeFrequency(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream) {
    const int32_t freq = zor::stmt::cellVariable(statement, pl::cell::FREQ);
    if (freq == 0) return 0;
    if (!summarised(statement)) {
        const int32_t rc = processVariable(stream, " Freq=", 6, freq, state, nullptr);
        // The row filter is marked only once the role was accepted, so a refused variable never
        // filters rows.
        if (rc == 0 && (keywordIs(statement, "HISTOGRAM") || keywordIs(statement, "DENSITY")))
            zor::markRowFilter(state, freq, zor::kUsageFreqFilter);
        return rc;
    }
    zor::VariableInfo* info = zor::describeVariable(state, freq);
    if (info == nullptr) return 1;
    if (info->type == zor::kVarCharacter) {
        zor::logCharacterInNumericRole(kMessageSet, kMsgCharacterInNumericRole, info, " FREQ=");
        return 1;
    }
    // listIndexOf gives 0 for a number not in the list; the test keeps a variable shared by
    // several statements from being added as a column twice.
    if (kx::listIndexOf(state->columnVarNums, freq) == 0) {
        zor::addMirroredColumn(state->dataObject, info);
        kx::listAddInt(state->columnVarNums, freq);
    }
    // The first variable wins. If freqVarNum is 3 and this statement names 5, message 61 is
    // logged, 3 stays, and the result is still 0, so the statement goes on; 5 has already been
    // registered as a column.
    if (state->freqVarNum != 0 && state->freqVarNum != freq)
        zor::xpmlog(kMessageSet, kMsgOtherFreqVariable);
    else
        state->freqVarNum = freq;
    return 0;
}

void writeDistributionOptions(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream,
                              std::string& legendLabelText) {
    const bool density = keywordIs(statement, "DENSITY");
    // Scale and boundary come before the curve; legendLabelText is handed on for DENSITY only, so
    // a histogram leaves it unchanged.
    if (keywordIs(statement, "HISTOGRAM") || density)
        zor::writeScaleAndBoundary(statement, state, stream, density, kDistributionCells, kDistributionMessages);
    if (density) zor::writeDensityCurve(statement, state, stream, kDistributionCells, kDistributionMessages, legendLabelText);
}

}  // namespace qvpanel
