// Option sections of the distribution plots that both procedures write alike: the histogram bins
// that all panels or BY groups share (a given value, else the template dynamic the statistics
// fill), the scale and bin boundary of a histogram, and the density curve (kernel or normal)
// with the legend text it describes itself by. Each procedure hands its cells and messages.
#pragma once
#include <string>

#include "common/procedure_state.h"
#include "common/shared_statements.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

struct DistributionCells {
    int nbins, binStart, binWidth;  // HISTOGRAM
    int scale, boundary;            // HISTOGRAM (SCALE= also DENSITY)
    int kernelC, kernelWeight, mu, sigma;  // DENSITY TYPE=KERNEL( ) / NORMAL( )
    int flagKernel;
};

struct DistributionMessages {
    MessageRef kernelCaption;        // catalogue texts starting the density legend label
    MessageRef normalCaption;
    MessageRef kernelCNotValid;      // C= outside (0, 100]
    MessageRef sigmaNotPositive;     // SIGMA= not above 0
    MessageRef densityScaleIgnored;  // SCALE= on a DENSITY that gets no hidden histogram
    MessageRef binWidthNotPositive;  // BINWIDTH= at or below 0 (its value inserted)
};

// A HISTOGRAM's BINWIDTH= at or below zero (or not a number) gives no bins: the bins are chosen
// as if it were not given, and a note names the value.
void noteBinWidthNotPositive(const StatementNode* s, const DistributionCells& c, const DistributionMessages& m);

// " nbins=", " binstart=", " binwidth=" (a given value, else the dynamic "_nbins_",
// "_binstart_", "_binwidth_") and " binaxis=false"; keeps the run's bin request in binOption
// (NBINS= its count; BINSTART= or BINWIDTH= -1 while no count is asked for).
void writeSharedHistogramBins(const StatementNode* s, ProcedureState* st, KxObject* stream, const DistributionCells& c);

// A histogram's SCALE= code 1 " scale=percent", 2 " scale=count" (setting the integer-response
// flag: the response axis holds counts), 3 " scale=proportion"; nothing for other codes.
void writeHistogramScale(KxObject* stream, ProcedureState* st, int32_t code);

// SCALE= of a histogram (" scale=percent", " scale=count" with the integer-response flag,
// " scale=proportion"), or for a DENSITY statement the note that it is ignored when the step has
// other histograms and this one gets no hidden histogram; then BOUNDARY=.
void writeScaleAndBoundary(const StatementNode* s, ProcedureState* st, KxObject* stream, bool density,
                           const DistributionCells& c, const DistributionMessages& m);

// The density curve " kernel(...)" or " normal(...)", appending its caption and parameters to
// the statement's default legend label.
void writeDensityCurve(const StatementNode* s, ProcedureState* st, KxObject* stream, const DistributionCells& c,
                       const DistributionMessages& m, std::string& legendLabelText);

}  // namespace zor
