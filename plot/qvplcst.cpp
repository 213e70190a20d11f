#include "plot/qvplcst.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "common/kx_calls.h"
#include "common/symbol_char.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/parse_glue.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplot_cells.h"

namespace qvplot {
namespace {

// The object in a cell, made on first use through the root object's create method. NULL when
// the statement has no such cell or the host gives none (nothing is then collected).
zor::KxObject* cellObject(zor::OptionCell* cell, const char* className) {
    if (cell == nullptr) return nullptr;
    if (cell->kind == zor::OPTION_OBJECT) return static_cast<zor::KxObject*>(cell->value.object);
    zor::KxObject* created = zor::kx::create(zor::xobgscm(), "collection", className);
    if (created) {
        cell->value.object = created;
        cell->kind = zor::OPTION_OBJECT;
    }
    return created;
}

void appendText(zor::KxObject* list, const zor::OptionCell* cell) {
    if (cell->kind != zor::OPTION_TEXT || !cell->data) return;
    zor::TextHandle handle = zor::qmttxt(static_cast<const char*>(cell->data), cell->value.count);
    zor::MethodArg args[] = {zor::argHandle(0, handle)};
    zor::kxCall(list, zor::M_add, args);
}

// One INSET pair: label (cell 6) and value (cell 7) appended to the list in cell 4.
void insetPair(zor::StatementNode* statement) {
    zor::KxObject* list = cellObject(zor::writableCell(statement, cells::inset::cell::PAIRS), "list");
    if (!list) return;
    appendText(list, zor::statementCell(statement, cells::inset::cell::PAIR_LABEL));
    appendText(list, zor::statementCell(statement, cells::inset::cell::PAIR_VALUE));
}

// A bound of a RANGES= pair: its marker says plain (0), written with a minus sign (1) or
// MIN/MAX (2 and above: the most negative or the largest finite double).
double rangeBound(const zor::OptionCell* value, const zor::OptionCell* marker, double open) {
    int m = static_cast<int>(marker->value.number);
    if (m >= 2) return open;
    return m == 1 ? -value->value.number : value->value.number;
}

void axisRange(zor::StatementNode* statement) {
    zor::KxObject* map = cellObject(zor::writableCell(statement, cells::axis::cell::RANGES_PAIRS), "associativearray");
    if (!map) return;
    const double largest = std::numeric_limits<double>::max();
    double low = rangeBound(zor::statementCell(statement, cells::axis::cell::RANGES_LOW),
                            zor::statementCell(statement, cells::axis::cell::RANGES_LOW_MARK), -largest);
    double high = rangeBound(zor::statementCell(statement, cells::axis::cell::RANGES_HIGH),
                             zor::statementCell(statement, cells::axis::cell::RANGES_HIGH_MARK), largest);
    zor::MethodArg args[] = {zor::argDouble(0, low), zor::argDouble(0, high)};
    zor::kxCall(map, zor::M_add, args);
}

// SYMBOLCHAR CHAR='hhhh'x, failures from this procedure's message set.
constexpr zor::SymbolCharMessages kSymbolCharMessages{854, 107, 108};

}  // namespace

int32_t qvplcst(void*, zor::ParseToken* token, zor::ParseAction* action) {
    zor::ParseControl* pc = zor::currentParseControl();
    if (!pc || pc->parseError != 0 || !pc->currentStatement) return 0;
    zor::StatementNode* statement = pc->currentStatement;
    switch (action->actionKind) {
        case kCallbackInsetPair: insetPair(statement); break;
        case kCallbackSymbolChar: zor::checkSymbolChar(pc, token, zor::writableCell(statement, action->actionCell), kSymbolCharMessages); break;
        case kCallbackAxisRange: axisRange(statement); break;
        default: break;
    }
    return 0;
}

namespace {

bool keywordIs(const zor::StatementNode* statement, std::string_view keyword) {
    const std::string_view written(statement->keyword, sizeof statement->keyword);
    return written.substr(0, keyword.size()) == keyword &&
           (keyword.size() == written.size() || written[keyword.size()] == ' ' || written[keyword.size()] == '\0');
}

void releaseCellObject(zor::OptionCell* cell) {
    if (cell == nullptr || cell->kind != zor::OPTION_OBJECT) return;
    zor::kxRelease(static_cast<zor::KxObject*>(cell->value.object));
    cell->value.object = nullptr;
    cell->kind = zor::OPTION_NOT_GIVEN;
}

}  // namespace

void releaseCallbackObjects(zor::StatementNode* first) {
    for (zor::StatementNode* s = first; s != nullptr; s = s->next) {
        if (keywordIs(s, "INSET")) {
            releaseCellObject(zor::writableCell(s, cells::inset::cell::PAIRS));
        } else {
            for (std::string_view axis : {"XAXIS", "YAXIS", "X2AXIS", "Y2AXIS"})
                if (keywordIs(s, axis)) releaseCellObject(zor::writableCell(s, cells::axis::cell::RANGES_PAIRS));
        }
    }
}

}  // namespace qvplot
