#include "panel/qvpncst.h"

#include <cstring>

#include "host/parse_glue.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace qvpanel {
namespace {

constexpr int32_t kWorkBufferFlags = 0x2000;
constexpr int32_t kCharTextFlags = 0x3000;
constexpr int32_t kMessageSet = 860;
constexpr int32_t kNotHexadecimal = 96;
constexpr int32_t kNotFourCharacters = 97;

void reject(zor::ParseControl* pc, int32_t message) {
    if (message) zor::xpmlog(kMessageSet, message);
    pc->parseError = zor::CALLBACK_PARSE_ERROR;
}

bool isHexDigit(char c) { return (zor::hostCharClass(static_cast<unsigned char>(c)) & zor::kClassHexDigit) != 0; }

// CHAR='hhhh'x: the token is the quoted value followed by its one-letter suffix. Without the
// suffix and the quotes four hexadecimal digits must remain; the whole token is then kept in
// lower case as the cell's text (kind 3).
void symbolChar(zor::ParseControl* pc, const zor::ParseToken* token, zor::OptionCell* cell) {
    if (token->tokenKind != zor::term::QS) {
        reject(pc, kNotHexadecimal);
        return;
    }
    zor::HostPool* pool = zor::controlBlock()->temporaryPool;
    const int32_t length = zor::wzstlen(token->tokenText);
    char* work = length > 1 ? static_cast<char*>(zor::vmalcp_handler(pool, length, kWorkBufferFlags)) : nullptr;
    if (!work) {
        reject(pc, 0);
        return;
    }
    std::memcpy(work, token->tokenText, static_cast<size_t>(length - 1));
    const int32_t characters = zor::wzstrpq(work, length - 1);
    if (characters != 4) {
        reject(pc, kNotFourCharacters);
    } else if (!isHexDigit(work[0]) || !isHexDigit(work[1]) || !isHexDigit(work[2]) || !isHexDigit(work[3])) {
        reject(pc, kNotHexadecimal);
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

int32_t qvpncst(void*, zor::ParseToken* token, zor::ParseAction* action) {
    zor::ParseControl* pc = zor::currentParseControl();
    if (!pc || pc->parseError != 0 || action->actionKind != kCallbackSymbolChar || !pc->currentStatement) return 0;
    symbolChar(pc, token, zor::statementCell(pc->currentStatement, action->actionCell));
    return 0;
}

}  // namespace qvpanel
