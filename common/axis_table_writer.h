// The AxisTable statement of an axis-table statement, shared by both procedures: its value,
// X and Y roles and its options, and the opening of the inner margin that holds it. What differs
// between the procedures (their grammar's cells, their variable-role writers, a message and two
// defaults) comes from the calling procedure's AxisTableProcedure record.
#pragma once
#include <cstdint>

#include "common/option_cells.h"
#include "common/procedure_state.h"
#include "common/shared_statements.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

// The cells of an axis-table statement in a procedure's grammar; 0 for an option the grammar
// does not have.
struct AxisTableCells {
    int variables, x, y, position, title, cls, labelPos, name;
    stmt::TextAttrCells titleAttrs, labelAttrs, valueAttrs;
    int colorGroup, attrId, stat, textGroup, textGroupId;
    int valueHalign, valueJustify, labelHalign, labelJustify, titleHalign, titleJustify;
    int classDisplay, classOrder, label;
    int pad, padUnit, padLeft, padLeftUnit, padRight, padRightUnit, padTop, padTopUnit, padBottom, padBottomUnit;
    int indent, indentUnit, indentWeight;
};

// The axis-table cells both grammars name alike, from a procedure's generated cell namespace;
// the pad, title alignment and indent cells follow as the grammar numbers them.
#define ZOR_AXIS_TABLE_CELLS(c)                                                                                   \
    c::VARIABLES, c::X, c::Y, c::POSITION, c::TITLE, c::CLASS, c::LABELPOS, c::NAME,                               \
        {c::TITLEATTRS, c::TITLEATTRS_COLOR, c::TITLEATTRS_SIZE, c::TITLEATTRS_SIZE_UNIT, c::TITLEATTRS_FAMILY,    \
         c::TITLEATTRS_WEIGHT, c::TITLEATTRS_STYLE},                                                               \
        {c::LABELATTRS, c::LABELATTRS_COLOR, c::LABELATTRS_SIZE, c::LABELATTRS_SIZE_UNIT, c::LABELATTRS_FAMILY,    \
         c::LABELATTRS_WEIGHT, c::LABELATTRS_STYLE},                                                               \
        {c::VALUEATTRS, c::VALUEATTRS_COLOR, c::VALUEATTRS_SIZE, c::VALUEATTRS_SIZE_UNIT, c::VALUEATTRS_FAMILY,    \
         c::VALUEATTRS_WEIGHT, c::VALUEATTRS_STYLE},                                                               \
        c::COLORGROUP, c::ATTRID, c::STAT, c::TEXTGROUP, c::TEXTGROUPID, c::VALUEHALIGN, c::VALUEJUSTIFY,          \
        c::LABELHALIGN, c::LABELJUSTIFY, c::TITLEHALIGN, c::TITLEJUSTIFY, c::CLASSDISPLAY, c::CLASSORDER, c::LABEL, \
        c::PAD, c::PAD_UNIT, c::PAD_LEFT, c::PAD_LEFT_UNIT, c::PAD_RIGHT, c::PAD_RIGHT_UNIT, c::PAD_TOP,           \
        c::PAD_TOP_UNIT, c::PAD_BOTTOM, c::PAD_BOTTOM_UNIT

// The statement flags of an axis-table statement.
struct AxisTableFlags {
    int label, noLabel, noMissingClass, separator, noStatLabel, dropOnMissing, statLabel, noMissingChar;
};
#define ZOR_AXIS_TABLE_FLAGS(f)                                                                                   \
    ::zor::AxisTableFlags {                                                                                       \
        f::LABEL, f::NOLABEL, f::NOMISSINGCLASS, f::SEPARATOR, f::NOSTATLABEL, f::DROPONMISSING, f::STATLABEL,     \
            f::NOMISSINGCHAR                                                                                      \
    }

// A procedure's writer of the statistic column role of a summarised entry (processCatRespVariable).
using CatResponseFn = int32_t (*)(KxObject* stream, int32_t variable, ProcedureState* state, const char* keyword,
                                  int32_t statCode, int32_t columnIndex);

struct AxisTableProcedure {
    ProcessVariableFn processVariable;
    CatResponseFn processCatRespVariable;
    AxisTableCells cells;
    AxisTableFlags flags;
    MessageRef categoryStatistic;  // the category variable listed with a statistic other than FREQ or PCT
    bool rowLabelAtMax;            // without LABELPOS= a row-side table's label goes to the max end
    bool textGroupOfGroup;         // a text group's class is the chart's group variable (else itself)
};

// One axis-table statement being written.
struct AxisTable {
    StatementNode* s;
    ProcedureState* st;
    const char* keyword;
    bool xTable;         // along the X (column) axis
    bool categoryChart;  // the primary plot is a summarised category chart
    bool horizontal;     // its categories run along the Y (row) axis
    bool secondary;      // on the secondary axis
};

// Positions of an axis table.
inline constexpr int32_t kAxisTableTop = 1, kAxisTableBottom = 2, kAxisTableLeft = 3, kAxisTableRight = 4;

// "InnerMargin / align=<side>", " opaque=true" unless that side's axis has colour bands,
// " Separator=true" with SEPARATOR, and "; ".
void openAxisTableMargin(const AxisTableProcedure& p, const AxisTable& t, KxObject* out, int32_t side);

// " AxisTable" for one listed variable with its value, X and Y roles, " /", its options and ";".
// Returns nonzero when a variable role failed: the statement then stops where it failed.
int32_t writeAxisTable(const AxisTableProcedure& p, const AxisTable& t, KxObject* out, int32_t variable);

}  // namespace zor
