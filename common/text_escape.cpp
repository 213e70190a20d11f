// Escapes, unique names and name literals of template source.
#include "common/text_escape.h"

#include <string>

#include "common/procedure_state.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

// Puts user text and names into template source and sends it out through the stream's write
// method. Both CleanChars forms first ask holdsEscaped, pass plain text on unchanged, and
// otherwise go byte by byte through escapeOf; one hands pieces to a callback, the other fills a
// temporary pool buffer and returns a text handle. Name literals are built whole in memory and end
// in writeText. defaultName writes nothing to a stream: it edits the caller's name field and keeps
// its counts in the registry of the shared procedure state, so its result depends on earlier
// calls.
int32_t writeText(KxObject* stream, const char* text, int64_t length) {
    MethodArg cells[] = {argData(A_dataItem, text), argInt64(A_byteCount, length)};
    return kxCall(stream, M_write, cells);
}

namespace {

// An empty result means the character stands for itself; both CleanChars loops rely on that to
// tell plain bytes from escaped ones.
std::string_view escapeOf(char c) {
    switch (c) {
        case '"': return kEscapeQuote;
        case '&': return kEscapeAmpersand;
        case '%': return kEscapePercent;
        default: return {};
    }
}

// Whether the text holds a character that is escaped. The presence test goes through the
// host's encoding-aware search; the escaping itself works on bytes.
bool holdsEscaped(const char* text, int32_t length) {
    StringMethods* methods = wztxgsmh(text, length);
    bool any = false;
    for (char c : {'"', '&', '%'}) {
        if (methods != nullptr && methods->find != nullptr) {
            if (methods->find(text, length, &c, 1) >= 0) any = true;
        } else if (zor_memchr(text, c, length) >= 0) {
            any = true;
        }
    }
    return any;
}

}  // namespace

void CleanChars(const char* text, int32_t length, const std::function<void(std::string_view)>& out) {
    if (text == nullptr || length <= 0) return;
    if (!holdsEscaped(text, length)) {
        out(std::string_view(text, static_cast<size_t>(length)));
        return;
    }
    // The runs between escaped characters as they are, each escaped character by its escape.
    int32_t from = 0;
    for (int32_t i = 0; i < length; ++i) {
        const std::string_view escape = escapeOf(text[i]);
        if (escape.empty()) continue;
        // Two escaped characters in a row leave no run between them, so no empty piece is handed
        // out.
        if (i > from) out(std::string_view(text + from, static_cast<size_t>(i - from)));
        out(escape);
        from = i + 1;
    }
    if (length > from) out(std::string_view(text + from, static_cast<size_t>(length - from)));
}

TextHandle CleanChars(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) return qmttxt(text, 0);
    if (!holdsEscaped(text, length)) return qmttxt(text, length);

    int32_t count = 0;
    for (int32_t i = 0; i < length; ++i)
        if (!escapeOf(text[i]).empty()) ++count;
    if (count == 0) return qmttxt(text, length);

    // Sized in 64 bits, as escapes can multiply the length. The sum also counts the replaced
    // characters, so it is slightly generous: for a"b& it gives 4 + 24 * 2 = 52 bytes, of which 50
    // are written.
    const int64_t size = static_cast<int64_t>(length) + int64_t{kEscapeLength} * count;
    HostPool* pool = controlBlock()->temporaryPool;
    auto* buffer = static_cast<char*>(vmalcp_handler(pool, size, 0x2002));
    if (buffer == nullptr) return nullptr;
    int64_t written = 0;
    for (int32_t i = 0; i < length; ++i) {
        std::string_view escape = escapeOf(text[i]);
        if (escape.empty()) {
            buffer[written++] = text[i];
        } else {
            for (char e : escape) buffer[written++] = e;
        }
    }
    TextHandle handle = qmttxt(buffer, static_cast<int32_t>(written));
    // The buffer is freed with the size it was allocated with, and only after the handle has been
    // made from it.
    vmfree_handler(pool, buffer, size, 0);
    return handle;
}

int32_t defaultName(char* nameField, ProcedureState* state) {
    // The key is the name without its padding, so the blanks of the field play no part in the
    // lookup.
    const int32_t length = wzstrip(nameField, kNameFieldWidth);
    TextHandle key = qmttxt(nameField, length);

    MethodArg contains[] = {argHandle(0, key), argIntOut(0)};
    int32_t status = kxCall(state->nameRegistry, M_containsKey, contains);
    if (status < 0) return status;
    if (cellInt(contains[1]) == 0) {
        MethodArg add[] = {argHandle(0, key), argInt(0, 1)};
        return kxCall(state->nameRegistry, M_add, add);
    }

    MethodArg get[] = {argHandle(0, key), argIntOut(0)};
    status = kxCall(state->nameRegistry, M_get, get);
    if (status < 0) return status;
    const int32_t count = cellInt(get[1]);

    // The count in decimal; all its digits, so that counts beyond 999 stay distinct.
    char digits[12];
    // An int32_t needs at most 11 characters, sign included, which the 12 bytes hold.
    const int32_t digitCount = wzcichr(count, digits);
    char work[kNameFieldWidth];
    wzstcat(work, kNameFieldWidth, -1, 2, nameField, length, digits, digitCount);

    // The count read is the suffix, and the next one is stored: the second "Fit" reads 1, becomes
    // Fit1 and stores 2; the third becomes Fit2. The field is overwritten only after this call
    // succeeds, which keeps it unchanged on failure.
    MethodArg set[] = {argHandle(0, key), argInt(0, count + 1)};
    status = kxCall(state->nameRegistry, M_set, set);
    if (status < 0) return status;
    for (int32_t i = 0; i < kNameFieldWidth; ++i) nameField[i] = work[i];
    return status;
}

int32_t writeNameLiteral(KxObject* stream, const char* name, int32_t length) {
    if (name == nullptr || length <= 0) return writeText(stream, "", 0);
    // Built without a fixed work area, so a name made of many quotes is written whole.
    std::string literal;
    // The worst case is a name made only of quotes: two characters for each, plus the opening
    // quote and the closing quote with its n.
    literal.reserve(static_cast<size_t>(length) * 2 + 3);
    literal.push_back('\'');
    for (int32_t i = 0; i < length; ++i) {
        literal.push_back(name[i]);
        if (name[i] == '\'') literal.push_back('\'');
    }
    literal += "'n";
    return writeText(stream, literal);
}

int32_t scriptVVNVar(KxObject* stream, TextHandle name) {
    // These starting values make a handle without text end as an empty name, for which no literal
    // is written.
    const char* text = nullptr;
    int32_t length = 0;
    qmtgstr(nullptr, name, &text, &length);
    return writeNameLiteral(stream, text, length);
}

}  // namespace zor
