// QVPANEL statement translators: a plot statement becomes one statement of the prototype
// layout on the plot stream, and the PANELBY statement the head of the panel layout; what the
// rest of the run needs (data columns, roles, class variables, sort requests, legend names) is
// recorded in the run's ProcedureState.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/category_sections.h"
#include "common/procedure_state.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace qvpanel {

using zor::KxObject;
using zor::ProcedureState;
using zor::StatementNode;

// Translates one plot statement onto plotStream. The state's stmtFlags hold the statement's
// flags plus the driver's; isPrimary is nonzero for the census's primary plot. Returns 0, or
// nonzero after the problem was reported (the driver then fails the step).
int32_t parsePlot(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary);

// The template statement that parsePlot writes for a plot statement keyword (upper case, no
// blanks: "VBARPARM" gives "BarChartParm"), or empty for a keyword it does not translate
// (REFLINE, DROPLINE and the fit plots have translators of their own).
std::string_view plotTemplateStatement(std::string_view keyword);

// Puts an input variable into a template role: checks that it may play the role, writes the
// role text and the variable's name onto stream, registers the variable as a data column with
// the axis it feeds, and records the first axis type and date/time format of each axis. role is
// the template role with its leading blank and trailing "=" (" X="), one of the codes XLU YLU
// XLL YLL XHIGH YHIGH XLOW YLOW, or " " (register only). keyword is the blank-padded statement
// keyword, or nullptr. Returns 0, or 1 when the variable has no descriptor or was refused
// (860/12 logged for a character variable in a numeric role).
int32_t processVariable(KxObject* stream, const char* role, int32_t roleLength, int32_t variable,
                        ProcedureState* state, const char* keyword);

// Writes the response role of a summarised category chart: the summary column "_<Stat><index>_
// <name>_" of the variable (statistic statCode 1..5 or 11..15, index statementIndex), registers
// the variable as a data column and records the column for response ordering. keyword is the
// blank-padded statement keyword, "HLIMIT", or COLAXISTABLE/ROWAXISTABLE (role " VALUE=").
// Returns 0, or 1 (no descriptor; a character variable, 854/6).
int32_t processCatRespVariable(KxObject* stream, int32_t variable, ProcedureState* state, const char* keyword,
                               int32_t statCode, int32_t statementIndex);

// Writes the head of the panel layout statement for the PANELBY statement onto stream and
// registers its class variables and sort requests. Returns 0, or 1 after 860/20 or 860/66.
int32_t parsePanelBy(StatementNode* statement, ProcedureState* state, KxObject* stream);

// Axis-role bits kept per numeric variable in state->columnUsage.
using zor::ColumnUsage;
using zor::kUsageX;
using zor::kUsageY;

}  // namespace qvpanel
