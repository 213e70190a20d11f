/*
 * Checks a SYMBOLCHAR CHAR= value during parsing and hands the shared checker the statement cell
 * named by the action, acting only while a statement is open and no parse error is set.
 */
#include "panel/qvpncst.h"

#include "common/symbol_char.h"
#include "host/parse_glue.h"

namespace qvpanel {
namespace {

// SYMBOLCHAR CHAR='hhhh'x, failures from this procedure's message set.
constexpr zor::SymbolCharMessages kSymbolCharMessages{860, 96, 97};

}  // namespace

int32_t qvpncst(void*, zor::ParseToken* token, zor::ParseAction* action) {
    zor::ParseControl* pc = zor::currentParseControl();
    if (!pc || pc->parseError != 0 || action->actionKind != kCallbackSymbolChar || !pc->currentStatement) return 0;
    zor::checkSymbolChar(pc, token, zor::writableCell(pc->currentStatement, action->actionCell), kSymbolCharMessages);
    return 0;
}

}  // namespace qvpanel
