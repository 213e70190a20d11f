// XAXISTABLE and YAXISTABLE: one AxisTable statement per VALUE variable, aligned with the primary
// plot's categories or values. Inside tables share one inner margin of the plot stream; outside
// tables get one overlay cell each, handed to the driver with its position in the lattice.
#include <string>

#include "common/attr_text.h"
#include "common/axis_table_writer.h"
#include "common/driver_support.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "common/shared_statements.h"
#include "plot/qvplot_cells.h"
#include "common/kx_calls.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplot_other_internal.h"

namespace qvplot {

using namespace zor;
using namespace other;

namespace {

namespace tc = cells::axistable::cell;
namespace tf = cells::axistable::flag;

// Code 0 must stay free to mean that no position was given, and top and bottom must both sort
// below left and right: parseAxisTable picks the column axis text by testing position <=
// kPosBottom.
constexpr int32_t kPosTop = kAxisTableTop, kPosBottom = kAxisTableBottom, kPosLeft = kAxisTableLeft,
                  kPosRight = kAxisTableRight;

// QVPLOT's side of the shared AxisTable writer.
const AxisTableProcedure kAxisTables{&processVariable,
                                     &processCatRespVariable,
                                     {ZOR_AXIS_TABLE_CELLS(tc), tc::INDENT, tc::INDENT_UNIT, tc::INDENTWEIGHT},
                                     ZOR_AXIS_TABLE_FLAGS(tf),
                                     {854, 133},
                                     true,
                                     false};

void copyAxisText(KxObject* axisStream, KxObject* out) {
    if (axisStream == nullptr) return;
    if (contentLength(axisStream) <= 0) return;
    appendContent(axisStream, out);
}

}  // namespace

// Relies on what getAxisTableInfo stored in the state: the variable names on the column and row
// side and their axis codes, 2 meaning X2 or Y2. The checks run before anything is written, so a
// rejected table leaves the streams and both counts untouched.
void parseAxisTable(StatementNode* statement, ProcedureState* state, KxObject* plotStream, KxObject* cellStreams,
                    int32_t categoryChart, int32_t horizontal, int32_t* leftCount, int32_t* rightCount) {
    // Written after the other statements (in a category chart's cells even later): the text
    // and messages are the table statement's own.
    const zor::TranslatingStatement translating(statement);
    StatementNode* s = statement;
    AxisTable t{s, state, s->keyword, keywordIs(s, "XAXISTABLE"), categoryChart != 0, horizontal != 0, false};

    // An X table aligns with the variable on the column side and a Y table with the one on the row
    // side; with that name empty there is nothing to align with.
    if (t.xTable ? handleText(state->axisTableColCat).empty() : handleText(state->axisTableRowCat).empty()) {
        xpmlog(854, 96, 1, t.xTable ? "X" : "Y");
        return;
    }
    // In a category chart the table must run along the category axis. With horizontal false,
    // YAXISTABLE gives false == false and is refused, while XAXISTABLE passes; a horizontal chart
    // reverses this.
    if (t.categoryChart && t.xTable == t.horizontal) {
        xpmlog(854, 98, 10, s->keyword);
        return;
    }
    const bool inside = cellCode(s, tc::LOCATION) == 1;
    int32_t position = given(s, tc::POSITION) ? cellCode(s, tc::POSITION) : 0;
    // Only an outside table gets its default here: the secondary axis puts it at the top or left,
    // the primary one at the bottom or right. An inside table without a position keeps 0 and
    // settles its side below.
    if (position == 0 && !inside)
        position = t.xTable ? (state->axisTableColAxis == 2 ? kPosTop : kPosBottom)
                            : (state->axisTableRowAxis == 2 ? kPosLeft : kPosRight);
    t.secondary = t.xTable ? (flag(state, tf::X2AXIS) || state->axisTableColAxis == 2)
                           : (flag(state, tf::Y2AXIS) || state->axisTableRowAxis == 2);

    // One margin serves all variables, so it opens before the loop and is closed after it even
    // when a write has failed; otherwise the plot stream would keep an unclosed block.
    if (inside) {
        int32_t side = position;
        if (side == 0) side = t.xTable ? (t.secondary ? kPosTop : kPosBottom) : (t.secondary ? kPosLeft : kPosRight);
        openAxisTableMargin(kAxisTables, t, plotStream, side);
    }

    const OptionCell* list = statementCell(s, tc::VARIABLES);
    const int32_t count = list->kind == OPTION_NAMES && list->data != nullptr ? list->value.count : 0;
    bool failed = false;
    for (int32_t i = 0; i < count && !failed; ++i) {
        const int32_t variable = static_cast<const int32_t*>(list->data)[i];
        KxObject* out = plotStream;
        if (!inside) {
            out = newOutputStream(cellStreams != nullptr ? cellStreams : plotStream);
            if (out == nullptr) break;
            put(out, " Layout Overlay / ");
            KxObject* axisText = position <= kPosBottom
                                     ? (state->axisTableColAxis == 2 && state->axisOptStreamX2 ? state->axisOptStreamX2
                                                                                               : state->axisOptStreamX)
                                     : (state->axisTableRowAxis == 2 && state->axisOptStreamY2 ? state->axisOptStreamY2
                                                                                               : state->axisOptStreamY);
            copyAxisText(axisText, out);
            put(out, " walldisplay=none");
            if (state->catOrder > 3)
                put(out, t.xTable ? " xaxisopts=(discreteOpts=(sortOrder=_InternalData)) "
                                    "x2axisopts=(discreteOpts=(sortOrder=_InternalData))"
                                  : " yaxisopts=(discreteOpts=(sortOrder=_InternalData)) "
                                    "y2axisopts=(discreteOpts=(sortOrder=_InternalData))");
            // The closing semicolon ends the Layout Overlay statement, so the copied axis text,
            // the wall option and the sort order must all be written before this point.
            put(out, t.xTable ? " yaxisopts=(display=none griddisplay=off displaySecondary=none) "
                                "y2axisopts=(display=none griddisplay=off displaySecondary=none);"
                              : " xaxisopts=(display=none griddisplay=off displaySecondary=none) "
                                "x2axisopts=(display=none griddisplay=off displaySecondary=none);");
        }
        failed = writeAxisTable(kAxisTables, t, out, variable) != 0;
        if (!inside) {
            // A cell whose statement ended early is never handed to the driver.
            if (failed) {
                kx::close(out);
                kxRelease(out);
                break;
            }
            put(out, " endlayout;");
            kx::close(out);
            if (cellStreams != nullptr) {
                MethodArg cells[] = {argObject(0, out), argInt(0, position)};
                kxCall(cellStreams, M_add, cells);
            } else {
                kxRelease(out);
            }
        }
    }
    if (inside) {
        put(plotStream, " EndInnerMargin;");
    } else if (position == kPosLeft || position == kPosRight) {
        // Only left and right tables report a count, and only if both pointers are given. Three
        // variables on the left set leftCount to 3 and rightCount to 0; a top or bottom table
        // changes neither.
        if (leftCount != nullptr && rightCount != nullptr) {
            *leftCount = 0;
            *rightCount = 0;
            (position == kPosLeft ? *leftCount : *rightCount) = count;
        }
    }
}

}  // namespace qvplot
