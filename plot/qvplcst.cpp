#include "plot/qvplcst.h"

#include <cstring>
#include <limits>

#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/parse_glue.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplot_cells.h"

namespace qvplot {
namespace {

constexpr int32_t kWorkBufferFlags = 0x2000;
constexpr int32_t kCharTextFlags = 0x3000;

// The object in a cell, made on first use through the root object's create method. NULL when
// the host gives none (nothing is then collected).
zor::KxObject* cellObject(zor::OptionCell* cell, const char* className) {
    if (cell->kind == zor::OPTION_OBJECT) return static_cast<zor::KxObject*>(cell->value.object);
    zor::KxObject* root = zor::xobgscm();
    if (!root) return nullptr;
    zor::MethodArg args[] = {zor::argText(zor::A_packageName, "collection"), zor::argText(zor::A_className, className),
                             zor::argObjectOut(zor::A_createdObject)};
    zor::kxCall(root, zor::M_create, args);
    zor::KxObject* created = zor::cellObject(args[2]);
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
    zor::KxObject* list = cellObject(zor::statementCell(statement, cells::inset::cell::PAIRS), "list");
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
    zor::KxObject* map = cellObject(zor::statementCell(statement, cells::axis::cell::RANGES_PAIRS), "associativearray");
    if (!map) return;
    const double largest = std::numeric_limits<double>::max();
    double low = rangeBound(zor::statementCell(statement, cells::axis::cell::RANGES_LOW),
                            zor::statementCell(statement, cells::axis::cell::RANGES_LOW_MARK), -largest);
    double high = rangeBound(zor::statementCell(statement, cells::axis::cell::RANGES_HIGH),
                             zor::statementCell(statement, cells::axis::cell::RANGES_HIGH_MARK), largest);
    zor::MethodArg args[] = {zor::argDouble(0, low), zor::argDouble(0, high)};
    zor::kxCall(map, zor::M_add, args);
}

void reject(zor::ParseControl* pc, int32_t message) {
    if (message) zor::xpmlog(854, message);
    pc->parseError = zor::CALLBACK_PARSE_ERROR;
}

// SYMBOLCHAR CHAR='hhhh'x: four hexadecimal digits between the quotes, the suffix letter after
// them. The whole token is kept in lower case as the cell's text (kind 3).
void symbolChar(zor::ParseControl* pc, zor::ParseToken* token, zor::OptionCell* cell) {
    if (token->tokenKind != zor::term::QS) {
        reject(pc, 107);
        return;
    }
    zor::HostPool* pool = zor::controlBlock()->temporaryPool;
    const int32_t length = zor::wzstlen(token->tokenText);
    char* work = length > 0 ? static_cast<char*>(zor::vmalcp_handler(pool, length, kWorkBufferFlags)) : nullptr;
    if (!work) {
        reject(pc, 0);
        return;
    }
    // Without the suffix letter: the text between the quotes, unquoted in place.
    std::memcpy(work, token->tokenText, static_cast<size_t>(length - 1));
    const int32_t digits = zor::wzstrpq(work, length - 1);
    if (digits != 4) {
        reject(pc, 108);
    } else if (!(zor::hostCharClass(static_cast<unsigned char>(work[0])) & zor::kClassHexDigit) ||
               !(zor::hostCharClass(static_cast<unsigned char>(work[1])) & zor::kClassHexDigit) ||
               !(zor::hostCharClass(static_cast<unsigned char>(work[2])) & zor::kClassHexDigit) ||
               !(zor::hostCharClass(static_cast<unsigned char>(work[3])) & zor::kClassHexDigit)) {
        reject(pc, 107);
    } else {
        const int32_t kept = token->tokenLength;
        char* text = static_cast<char*>(zor::vmalcp_handler(pool, kept, kCharTextFlags));
        if (!text) {
            reject(pc, 0);
        } else {
            std::memcpy(text, token->tokenText, static_cast<size_t>(kept));
            zor::wzstrlo(text, kept);
            cell->data = text;
            cell->value.word = kept;
            cell->kind = zor::OPTION_NAMES;
        }
    }
    zor::vmfree_handler(pool, work, length, zor::kFreeSized);
}

}  // namespace

int32_t qvplcst(void*, zor::ParseToken* token, zor::ParseAction* action) {
    zor::ParseControl* pc = zor::currentParseControl();
    if (!pc || pc->parseError != 0 || !pc->currentStatement) return 0;
    zor::StatementNode* statement = pc->currentStatement;
    switch (action->actionKind) {
        case kCallbackInsetPair: insetPair(statement); break;
        case kCallbackSymbolChar: symbolChar(pc, token, zor::statementCell(statement, action->actionCell)); break;
        case kCallbackAxisRange: axisRange(statement); break;
        default: break;
    }
    return 0;
}

}  // namespace qvplot
