// QVPANEL's box plots VBOX and HBOX: their category bookkeeping and the box options, written
// by the shared box-option writers with QVPANEL's cells.
#include "panel/qvpanlp_box.h"

#include "common/box_options.h"
#include "common/option_cells.h"
#include "common/plot_sections.h"
#include "common/template_text.h"
#include "host/services.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_driver.h"

namespace qvpanel {

namespace pl = cells::plot;

namespace {

constexpr int32_t kMsgOtherBoxCategory = 75;
constexpr int32_t kMsgDefaultCategoryFormat = 50;

const zor::BoxOptionCells kBoxCells = ZOR_BOX_OPTION_CELLS(cells);

bool isBox(const zor::StatementNode* s) { return zor::startsAny(s->keyword, {"VBOX", "HBOX"}); }

}  // namespace

int32_t checkBoxCategory(const zor::StatementNode* statement, const zor::ProcedureState* state) {
    if (!isBox(statement)) return 0;
    const int32_t category = zor::stmt::cellVariable(statement, pl::cell::X);
    if (category == 0 || state->catVarNum == 0 || state->catVarNum == category) return 0;
    zor::xpmlog(kMessageSet, kMsgOtherBoxCategory);
    return 1;
}

void recordBoxCategory(const zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream) {
    if (!isBox(statement)) return;
    const int32_t category = zor::stmt::cellVariable(statement, pl::cell::X);
    zor::VariableInfo* info = zor::describeVariable(state, category);
    if (info == nullptr) return;
    state->catVarNum = category;
    state->catVarName = zor::textHandle(zor::variableName(info));
    state->primaryXType = info->type;
    zor::defaultCategoryFormat(stream, info, kMessageSet, kMsgDefaultCategoryFormat);
}

void writeBoxStatistics(const zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream) {
    zor::writeBoxStatisticOptions(stream, statement, state, kBoxCells);
}

int32_t writeBoxDisplay(zor::StatementNode* statement, zor::ProcedureState* state, zor::KxObject* stream) {
    if (!isBox(statement)) return 0;
    // NOCAPS shares its flag with the integer-response mark the driver reads after the statement:
    // a box's caps say nothing about its response axis.
    const bool noCaps = zor::stateFlag(state, pl::flag::NOCAPS);
    zor::clearStateFlag(state, pl::flag::NOCAPS);
    return zor::writeBoxDisplayOptions(stream, statement, state, kBoxCells, noCaps);
}

}  // namespace qvpanel
