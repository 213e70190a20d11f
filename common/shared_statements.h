// The statement functions compiled into both procedures: the colour column of a summarised
// category chart, the axis-table pre-pass, the primary plot's axis-table information and the
// symbol definitions. Each reads what differs between the procedures (its processVariable and its
// plot flags) from the calling procedure's ProcedureCalls record. The messages these functions
// log themselves are the shared code's (set 854 in both procedures); the procedure's own
// messages come from its processVariable.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/procedure_state.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

// A procedure's processVariable: writes the role text and the variable reference onto stream,
// registers the variable as a data column and records its axis use. role " " registers only.
// keyword is the blank-padded statement keyword, or nullptr. Returns 0, or 1 after a message.
using ProcessVariableFn = int32_t (*)(KxObject* stream, const char* role, int32_t roleLength, int32_t variable,
                                      ProcedureState* state, const char* keyword);

// The cells the shared statement functions read, each procedure's taken from its generated
// names (ZOR_SHARED_CELLS below).
struct SharedCells {
    int plotX, plotY;  // a plot statement's X= (or category) and Y= (or response)
    int tableVariables, tableX, tableY, tableClass, tableColorGroup, tableAttrId;  // axis tables
    int symbolImage, symbolCharText, symbolCharLetter, symbolHOffset, symbolVOffset, symbolScale, symbolRotate,
        symbolName, symbolTextAttrs, symbolFamily, symbolWeight, symbolStyle;
};

// The SharedCells of a procedure from its generated cell-name namespace (qvplot::cells, ...).
#define ZOR_SHARED_CELLS(ns)                                                                                       \
    ::zor::SharedCells {                                                                                           \
        ns::plot::cell::X, ns::plot::cell::Y, ns::axistable::cell::VARIABLES, ns::axistable::cell::X,              \
            ns::axistable::cell::Y, ns::axistable::cell::CLASS, ns::axistable::cell::COLORGROUP,                   \
            ns::axistable::cell::ATTRID, ns::symbol::cell::IMAGE, ns::symbol::cell::CHAR_TEXT,                     \
            ns::symbol::cell::CHAR_LETTER, ns::symbol::cell::HOFFSET, ns::symbol::cell::VOFFSET,                   \
            ns::symbol::cell::SCALE, ns::symbol::cell::ROTATE, ns::symbol::cell::NAME, ns::symbol::cell::TEXTATTRS, \
            ns::symbol::cell::TEXTATTRS_FAMILY, ns::symbol::cell::TEXTATTRS_WEIGHT, ns::symbol::cell::TEXTATTRS_STYLE \
    }

// What the shared statement functions take from the procedure that calls them.
struct ProcedureCalls {
    ProcessVariableFn processVariable;
    int x2AxisFlag;  // plot-statement flags that move a plot to the secondary axes; 0: none
    int y2AxisFlag;
    SharedCells cells;
};

// A message of the host's catalogue: its set and number.
struct MessageRef {
    int32_t set, number;
};

// Message set of the shared graph-procedure code.
inline constexpr int32_t kSharedMessageSet = 854;

// Adds a column mirroring the variable to the data object; a short numeric variable is
// presented with the full 8 bytes of a double (its descriptor is restored afterwards).
void addMirroredColumn(KxObject* dataObject, VariableInfo* info);

// The template role a special role name stands for (XLU/YLU limits, XHIGH/YHIGH, XLOW/YLOW);
// empty for any other name.
std::string_view specialRole(std::string_view role);

// ---- summary columns of category charts ----
// Statistic word of a summary column: Sum, Mean, Frequency, Percent, Median.
std::string_view statisticWord(int32_t statCode);
// Summary column name "_<word><index>_<name>_", the name cut to 27 minus the word's length.
std::string summaryColumnName(int32_t statCode, int32_t index, std::string_view variableName);
// Plot kind of a category statement for catPlotKinds: bar, line, dot or other.
int32_t catPlotKindOf(const char* keyword);
// Reference "<ID>_<NAME>" of a name under a range attribute map, every character a name cannot
// hold taken as an underscore (it is written bare), at most 256 characters.
std::string rangeReferenceText(std::string_view id, std::string_view upperName);

// The colour role of a summarised category chart coloured by a variable: the summary column of
// the variable for the colour statistic statCode (11..15) at request position requestIndex, as
// " ColorResponse=" or, under a known range attribute-map ID, as " colorResponse=" with the
// reference. Registers the variable as a data column and appends the plot kind of keyword to
// catPlotKinds. Returns 0, or 1 (no descriptor; a character variable, 854/6). Unknown or
// conflicting range references are reported (854/122, 854/123) and the role is written unbound.
int32_t processCatColorRespVariable(KxObject* stream, int32_t colourVar, ProcedureState* state, const char* keyword,
                                    int32_t statCode, int32_t requestIndex, std::string_view rangeAttrId);

// ---- axis tables ----
// The ID, an underscore and the upper-cased variable name (at most 256 characters). It is
// written bare into the template, so every character a name cannot hold becomes an underscore
// (plainNameForm), whatever the ID and the name rule.
std::string attributeMapKey(const ProcedureState* state, std::string_view id, std::string_view upperName);

// Registers the columns and attribute-map references of one axis-table statement through the
// procedure's processVariable onto a scratch stream (nothing of it reaches the template).
void parseAxisTableVars(const ProcedureCalls& calls, KxObject* kxRoot, StatementNode* statement,
                        ProcedureState* state, int32_t categoryChart, int32_t horizontal);

// Records the primary plot's axis variables, their label lengths and axes.
void getAxisTableInfo(const ProcedureCalls& calls, StatementNode* statement, ProcedureState* state);

// ---- symbols ----
// SYMBOLCHAR or SYMBOLIMAGE into a SymbolChar or SymbolImage statement on symbolStream.
// Returns 0, or 1 after a value that cannot be written bare was refused (990/27).
int32_t parseSymbolStmt(const ProcedureCalls& calls, StatementNode* statement, KxObject* symbolStream);

}  // namespace zor
