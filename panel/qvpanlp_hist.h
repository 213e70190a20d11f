// Sections of the QVPANEL plot translator for the distribution plots and the binned heat map:
// the fixed reference line before a histogram, the hidden histogram of a density plot, the bin
// options whose left-out values the panel statistics supply, FREQ=, the histogram scale and
// boundary and the density curve. parsePlot (qvpanlp.cpp) calls them at their places.
#pragma once
#include <cstdint>
#include <string>

#include "common/procedure_state.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace qvpanel {

// Before the template statement: HISTOGRAM's zero reference line; DENSITY's hidden histogram
// when the driver asked for it. Returns 0, or the role writer's nonzero result.
int32_t writeLeadingStatements(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream);

// The hidden, fully transparent histogram on a DENSITY statement's variable, with the shared bin
// dynamics. Returns 0, or the role writer's nonzero result (the statement is then left open).
int32_t genHiddenHist(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream);

// HISTOGRAM's and HEATMAP's bin options: a given value, else the dynamic the statistics fill;
// records the bin requests in binOption and bin2D.
void writeBinOptions(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream);

// FREQ=: a data column only for the summarised statements (the first FREQ= variable weights
// their statistics), the " Freq=" role for the others. Returns 0, or 1 after its message.
int32_t writeFrequency(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream);

// SCALE= and BOUNDARY= of a histogram and the density curve of DENSITY, which extends the
// statement's default legend label.
void writeDistributionOptions(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream,
                              std::string& legendLabelText);

}  // namespace qvpanel
