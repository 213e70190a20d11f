/*
 * Writes the histogram and density options of a plot statement as template text into a stream.
 * Each function reads the statement's cells through the numbers in DistributionCells, so both
 * procedures can use it with their own cell layouts and messages. Besides the text, the functions
 * leave traces in the ProcedureState: the bin request and the integer-response flag. The density
 * curve also builds up the legend label that the caller passes in.
 */
#include "common/distribution_sections.h"

#include "common/option_cells.h"
#include "common/template_text.h"
#include "host/services.h"

namespace zor {

namespace {

void putOption(KxObject* stream, std::string_view option, double value) {
    put(stream, option);
    putNumber(stream, value);
}

}  // namespace

void writeSharedHistogramBins(const StatementNode* s, ProcedureState* st, KxObject* stream, const DistributionCells& c) {
    if (given(s, c.nbins)) {
        // Only the kept count is cut to a whole number; the template text gets the value as given.
        st->binOption = static_cast<int32_t>(stmt::cellNumber(s, c.nbins));
        putOption(stream, " nbins=", stmt::cellNumber(s, c.nbins));
    } else {
        put(stream, " nbins=_nbins_");
    }
    if (given(s, c.binStart)) {
        putOption(stream, " binstart=", stmt::cellNumber(s, c.binStart));
        // A count already kept wins over the -1. NBINS=20 with BINSTART=5 leaves 20, while
        // BINSTART=5 alone turns 0 into -1. Nothing here resets binOption to 0.
        if (st->binOption == 0) st->binOption = -1;
    } else {
        put(stream, " binstart=_binstart_");
    }
    if (given(s, c.binWidth)) {
        putOption(stream, " binwidth=", stmt::cellNumber(s, c.binWidth));
        if (st->binOption == 0) st->binOption = -1;
    } else {
        put(stream, " binwidth=_binwidth_");
    }
    put(stream, " binaxis=false");
}

void noteBinWidthNotPositive(const StatementNode* s, const DistributionCells& c, const DistributionMessages& m) {
    if (!given(s, c.binWidth)) return;
    const double width = stmt::cellNumber(s, c.binWidth);
    // Written as a negated test so that a NaN, which compares false with everything, is reported
    // too.
    if (!(width > 0)) xpmlog(m.binWidthNotPositive.set, m.binWidthNotPositive.number, width);
}

void writeHistogramScale(KxObject* stream, ProcedureState* st, int32_t code) {
    switch (code) {
        case 1: put(stream, " scale=percent"); break;
        case 2:
            put(stream, " scale=count");
            setStateFlag(st, kFlagIntegerResponse);
            break;
        case 3: put(stream, " scale=proportion"); break;
        default: break;
    }
}

void writeScaleAndBoundary(const StatementNode* s, ProcedureState* st, KxObject* stream, bool density,
                           const DistributionCells& c, const DistributionMessages& m) {
    // A density never gets scale text from here; at most it gets the note, and only when the
    // many-histograms flag is set and the hidden-histogram flag is not.
    if (given(s, c.scale)) {
        if (!density)
            writeHistogramScale(stream, st, stmt::cellCode(s, c.scale));
        else if (stateFlag(st, kFlagManyHistograms) && !stateFlag(st, kFlagHiddenHistogram)) {
            xpmlog(m.densityScaleIgnored.set, m.densityScaleIgnored.number);
        }
    }
    if (given(s, c.boundary)) put(stream, stmt::cellCode(s, c.boundary) == 2 ? " boundary=lower" : " boundary=upper");
}

// The kernel flag picks the branch, and the normal curve is the fallback. The label is appended
// to, not replaced: the caption comes first, then each accepted parameter, as in ", c=0.5". The
// weight function goes into the template but not into the label.
void writeDensityCurve(const StatementNode* s, ProcedureState* st, KxObject* stream, const DistributionCells& c,
                       const DistributionMessages& m, std::string& legendLabelText) {
    if (stateFlag(st, c.flagKernel)) {
        legendLabelText += catalogueText(m.kernelCaption.set, m.kernelCaption.number, 32);
        put(stream, " kernel(");
        if (given(s, c.kernelC)) {
            const double value = stmt::cellNumber(s, c.kernelC);
            // The first test also catches NaN; exactly 100 is accepted. A refused value is logged
            // and left out of both template and label, so C=0 still writes a kernel curve, without
            // " c=".
            if (!(value > 0) || value > 100) {
                xpmlog(m.kernelCNotValid.set, m.kernelCNotValid.number);
            } else {
                putOption(stream, " c=", value);
                legendLabelText += ", c=" + formatG(value, 32);
            }
        }
        if (given(s, c.kernelWeight)) {
            const int32_t weight = stmt::cellCode(s, c.kernelWeight);
            put(stream, weight == 2   ? " weightFunction=quadratic"
                        : weight == 3 ? " weightFunction=triangular"
                                      : " weightFunction=normal");
        }
        put(stream, ")");
        return;
    }
    legendLabelText += catalogueText(m.normalCaption.set, m.normalCaption.number, 32);
    put(stream, " normal(");
    if (given(s, c.mu)) {
        const double mu = stmt::cellNumber(s, c.mu);
        putOption(stream, " mu=", mu);
        legendLabelText += ", (*ESC*){unicode mu}=" + formatG(mu, 32);
    }
    if (given(s, c.sigma)) {
        const double sigma = stmt::cellNumber(s, c.sigma);
        // A refused sigma drops only its own option: a given mu stays, and the curve is still
        // written.
        if (!(sigma > 0)) {
            xpmlog(m.sigmaNotPositive.set, m.sigmaNotPositive.number);
        } else {
            putOption(stream, " sigma=", sigma);
            legendLabelText += ", (*ESC*){unicode sigma}=" + formatG(sigma, 32);
        }
    }
    put(stream, ")");
}

}  // namespace zor
