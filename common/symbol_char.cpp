/*
 * Validates a quoted hexadecimal character during parsing and stores it for the later statement
 * translator. The check runs on a scratch copy, because unquoting alters the text in place, while
 * the stored value is taken from the untouched token. Failures go through one helper that marks
 * the parse failed.
 */
#include "common/symbol_char.h"

#include <cstring>

#include "host/parse_glue.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {
namespace {

constexpr int32_t kWorkBufferFlags = 0x2000;
constexpr int32_t kCharTextFlags = 0x3000;

void reject(ParseControl* pc, int32_t set, int32_t message) {
    // Message 0 means fail silently, as the allocation failures do.
    if (message) xpmlog(set, message);
    pc->parseError = CALLBACK_PARSE_ERROR;
}

bool isHexDigit(char c) { return (hostCharClass(static_cast<unsigned char>(c)) & kClassHexDigit) != 0; }

}  // namespace

void checkSymbolChar(ParseControl* pc, const ParseToken* token, OptionCell* cell, const SymbolCharMessages& messages) {
    if (cell == nullptr) return;  // a statement without the CHAR= cell: nothing to check or keep
    if (token->tokenKind != term::QS) {
        reject(pc, messages.set, messages.notHexadecimal);
        return;
    }
    HostPool* pool = controlBlock()->temporaryPool;
    const int32_t length = wzstlen(token->tokenText);
    // A length of 0 or 1 also ends as a null pointer, so length - 1 below is at least 1.
    char* work = length > 1 ? static_cast<char*>(vmalcp_handler(pool, length, kWorkBufferFlags)) : nullptr;
    if (!work) {
        reject(pc, messages.set, 0);
        return;
    }
    // Without the suffix letter: the text between the quotes, unquoted in place.
    std::memcpy(work, token->tokenText, static_cast<size_t>(length - 1));
    const int32_t characters = wzstrpq(work, length - 1);
    // For '2A3b'X, six characters are copied and four remain. Testing the count first keeps
    // work[0] to work[3] within the unquoted text.
    if (characters != 4) {
        reject(pc, messages.set, messages.notFourCharacters);
    } else if (!isHexDigit(work[0]) || !isHexDigit(work[1]) || !isHexDigit(work[2]) || !isHexDigit(work[3])) {
        reject(pc, messages.set, messages.notHexadecimal);
    } else {
        const int32_t kept = token->tokenLength;
        char* text = static_cast<char*>(vmalcp_handler(pool, kept, kCharTextFlags));
        if (!text) {
            reject(pc, messages.set, 0);
        } else {
            std::memcpy(text, token->tokenText, static_cast<size_t>(kept));
            // Lowercasing matters later: parseSymbolStmt accepts only a to f and a final x.
            wzstrlo(text, kept);
            cell->data = text;
            cell->value.word = kept;
            cell->kind = OPTION_NAMES;
        }
    }
    // Every path after the scratch allocation must reach this release.
    vmfree_handler(pool, work, length, kFreeSized);
}

}  // namespace zor
