// COLAXISTABLE and ROWAXISTABLE: one inner margin of the panel prototype holding one AxisTable
// statement per listed variable, along the column (X) or row (Y) axis, so that every panel
// carries the table. The AxisTable statements come from the writer shared with QVPLOT.
#include <string_view>

#include "common/axis_table_writer.h"
#include "common/driver_support.h"
#include "common/template_text.h"
#include "host/services.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_translators.h"
#include "panel/qvpanlp.h"

namespace qvpanel {

namespace {

namespace tc = cells::axistable::cell;
namespace tf = cells::axistable::flag;

// QVPANEL's side of the shared AxisTable writer: its grammar has no indent options, a row
// table's label goes to the low end unless reversed, and a text group's class is the chart's
// group variable.
const zor::AxisTableProcedure kAxisTables{&processVariable,
                                          &processCatRespVariable,
                                          {ZOR_AXIS_TABLE_CELLS(tc), 0, 0, 0},
                                          ZOR_AXIS_TABLE_FLAGS(tf),
                                          {kMessageSet, 111},
                                          false,
                                          true};

constexpr int32_t kMsgNoCategory = 96, kMsgResponseSide = 98;

}  // namespace

void parseAxisTable(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream, KxObject*,
                    int32_t categoryChart, int32_t horizontal, int32_t*, int32_t*) {
    // Written after the other statements: the text and messages are the table statement's own.
    const zor::TranslatingStatement translating(statement);
    StatementNode* s = statement;
    const bool column = zor::keywordIs(s, "COLAXISTABLE");
    zor::AxisTable t{s, state, s->keyword, column, categoryChart != 0, horizontal != 0, false};
    if (zor::handleText(column ? state->axisTableColCat : state->axisTableRowCat).empty()) {
        zor::xpmlog(zor::kSharedMessageSet, kMsgNoCategory, 3, column ? "COL" : "ROW");
        return;
    }
    if (t.categoryChart && t.xTable == t.horizontal) {
        zor::xpmlog(zor::kSharedMessageSet, kMsgResponseSide, 12, s->keyword);
        return;
    }
    const int32_t side = zor::given(s, tc::POSITION) ? zor::stmt::cellCode(s, tc::POSITION)
                                                     : (column ? zor::kAxisTableBottom : zor::kAxisTableRight);
    zor::openAxisTableMargin(kAxisTables, t, plotStream, side);

    const zor::OptionCell* list = zor::statementCell(s, tc::VARIABLES);
    const int32_t count = list->kind == zor::OPTION_NAMES && list->data != nullptr ? list->value.count : 0;
    for (int32_t i = 0; i < count; ++i)
        if (zor::writeAxisTable(kAxisTables, t, plotStream, static_cast<const int32_t*>(list->data)[i]) != 0) break;
    zor::put(plotStream, " EndInnerMargin;");
}

}  // namespace qvpanel
