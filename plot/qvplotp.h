// QVPLOT plot-statement translators: one plot statement of the step becomes one statement of the
// graph template on the plot stream, and what the rest of the run needs (data columns, roles,
// summary requests, legend names) is recorded in the run's ProcedureState.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/category_sections.h"
#include "common/procedure_state.h"
#include "common/shared_statements.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace qvplot {

using zor::KxObject;
using zor::ProcedureState;
using zor::StatementNode;

// Translates one plot statement (SCATTER ... BLOCK, not the fit plots) onto plotStream. The
// state's stmtFlags hold the statement's flags plus the driver's; isPrimary is nonzero for the
// census's primary plot. Returns 0, or nonzero after the problem was reported in the log (the
// driver then fails the step). On return stmtFlags flag 40 tells whether the response is
// integer-valued (a box plot's NOCAPS, which shares that flag, is cleared before returning).
int32_t parsePlot(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary);

// Translates a fit plot (REG, LOESS, PBSPLINE) with its bands onto plotStream; same contract.
int32_t parseComposite(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary);

// Puts an input variable into a template role: checks that it may play the role, writes the
// role text and the variable reference onto stream, registers the variable as a data column
// with the axes it is used on, and records the first axis type, format and date/time class
// seen on each axis. role is the template role with its leading blank and trailing "="
// (" X="), one of the special names XLU YLU XLL YLL XHIGH YHIGH XLOW YLOW, or " " (register
// only). keyword is the blank-padded statement keyword, or nullptr for auxiliary roles.
// Returns 0, or 1 when the variable has no descriptor or was refused (854/6 logged).
int32_t processVariable(KxObject* stream, const char* role, int32_t roleLength, int32_t variable,
                        ProcedureState* state, const char* keyword);

// Writes the response role of a summarised category chart: the summary column "_<Stat><index>_
// <name>_" of the variable, registers the variable as a data column and records the column for
// response ordering (lastStatColumn, sortStat*). keyword is the blank-padded 32-character
// statement keyword ("HLIMIT" for the error-bar overlay of HLINE, XAXISTABLE or YAXISTABLE for
// axis tables); statCode 1..5 or 11..15. Returns 0, or 1 (no descriptor; character, 854/6).
int32_t processCatRespVariable(KxObject* stream, int32_t variable, ProcedureState* state, const char* keyword,
                               int32_t statCode, int32_t columnIndex);

// What the statement functions shared with QVPANEL take from QVPLOT: its processVariable and the
// plot flags X2AXIS and Y2AXIS.
extern const zor::ProcedureCalls kQvplotCalls;

// Axis-role bits and the error-limit request: the records both procedures share.
using zor::ColumnUsage;
using zor::kUsageX;
using zor::kUsageX2;
using zor::kUsageY;
using zor::kUsageY2;
using zor::kLimitColumnField;
using zor::kLimitStatClm;
using zor::kLimitStatStdDev;
using zor::kLimitStatStdErr;
using zor::kLimitsBoth;
using zor::kLimitsLower;
using zor::kLimitsUpper;
using zor::LimitsSpec;

}  // namespace qvplot
