/*
 * Splits a text at its inline escape functions, either to write it as quoted and bare template
 * pieces or to look for combining marks. Both entry points walk the text with a Scanner: next()
 * finds a function's start, closeAfter() its end, and the walk resumes just past that end. Plain
 * text gathers in a buffer that putPiece() quotes and writes, so the buffer must be flushed before
 * a bare function to keep the output in text order.
 */
#include "common/rich_text.h"

#include <string>
#include <string_view>

#include "common/text_escape.h"
#include "host/services.h"

namespace zor {

namespace {

constexpr std::string_view kLiteralEscape = "(*ESC*)";

// Scans a text for escape functions. Each call of next() finds the following function start:
// the position of the escape (where the plain text ends) and of the function-open character.
struct Scanner {
    const OutputContext* context;
    const char* text;
    int32_t length;

    int32_t charLength(int32_t position) const {
        // Never below 1, so the loops that step by this length always advance.
        const int32_t n = wzsxchr(text, position);
        return n < 1 ? 1 : n;
    }

    // From `from`, the next escape start: escapeAt is where the escape begins, openAt the
    // function-open character. False at the end of the text.
    bool next(int32_t from, int32_t* escapeAt, int32_t* openAt) const {
        int32_t i = from;
        while (i < length) {
            const int32_t n = charLength(i);
            // Only single-byte characters are compared; a byte inside a longer character that
            // happens to equal the escape or a brace is stepped over.
            if (n == 1) {
                const char c = text[i];
                if (c == context->escapeChar && i + 1 < length && charLength(i + 1) == 1 &&
                    text[i + 1] == context->functionOpen) {
                    *escapeAt = i;
                    *openAt = i + 1;
                    return true;
                }
                // Nine bytes are the 7 of the literal, the function-open character and at least
                // one more; testing this first also keeps the reads below inside the text.
                if (c == '(' && length - i >= 9 && std::string_view(text + i, 7) == kLiteralEscape &&
                    text[i + 7] == context->functionOpen) {
                    *escapeAt = i;
                    *openAt = i + 7;
                    return true;
                }
            }
            i += n;
        }
        return false;
    }

    // The function-close character at or after `from`, or -1.
    int32_t closeAfter(int32_t from) const {
        // The first closing character ends the function; nested opening characters are not
        // counted.
        for (int32_t i = from; i < length; i += charLength(i))
            if (charLength(i) == 1 && text[i] == context->functionClose) return i;
        return -1;
    }
};

bool canStandBare(std::string_view function) {
    // The first and last bytes are the function's own delimiters and are skipped, so an opening
    // brace found here is an inner one.
    for (size_t i = 1; i + 1 < function.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(function[i]);
        if (c == '"' || c == ';' || c == '{' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

void putPiece(KxObject* stream, const std::string& plain) {
    if (plain.empty()) return;
    writeText(stream, " \"");
    TextHandle escaped = CleanChars(plain.data(), static_cast<int32_t>(plain.size()));
    const char* chars = nullptr;
    int32_t n = 0;
    // If no escaped characters come back, the piece is still written as an empty pair of quotes.
    if (escaped != nullptr) qmtgstr(nullptr, escaped, &chars, &n);
    if (chars != nullptr && n > 0) writeText(stream, chars, n);
    writeText(stream, "\"");
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// With ^ as escape and braces as delimiters, a^{b}c gives escapeAt 1, openAt 2 and closeAt 4, and
// is written as "a" {b} "c", each piece after a blank.
void parseRichText(const OutputContext* context, KxObject* stream, const char* text, int32_t length, bool* unclosed) {
    if (text == nullptr || length <= 0 || context == nullptr) return;
    const Scanner scan{context, text, length};
    std::string plain;
    int32_t position = 0;
    int32_t escapeAt = 0;
    int32_t openAt = 0;
    while (scan.next(position, &escapeAt, &openAt)) {
        plain.append(text + position, static_cast<size_t>(escapeAt - position));
        const int32_t closeAt = scan.closeAfter(openAt + 1);
        if (closeAt < 0) {
            // The text before the unclosed function is its own piece; the function's bytes
            // (without the escape) follow as plain text.
            if (unclosed != nullptr) *unclosed = true;
            else xpmlog(854, 17, 0, "");
            putPiece(stream, plain);
            // Replaces the buffer, whose old content has just been written; setting position to
            // the end then keeps the tail from being appended twice.
            plain.assign(text + openAt, static_cast<size_t>(length - openAt));
            position = length;
            break;
        }
        const std::string_view function(text + openAt, static_cast<size_t>(closeAt - openAt + 1));
        if (canStandBare(function)) {
            putPiece(stream, plain);
            plain.clear();
            writeText(stream, " ");
            writeText(stream, function);
        } else {
            // Copied from the escape onward, not from the brace, and left in the buffer so that it
            // joins the text on both sides in one quoted piece.
            plain.append(text + escapeAt, static_cast<size_t>(closeAt + 1 - escapeAt));
        }
        position = closeAt + 1;
    }
    if (position < length) plain.append(text + position, static_cast<size_t>(length - position));
    putPiece(stream, plain);
}

int32_t checkForDia(const OutputContext* context, const char* text, int32_t length) {
    if (text == nullptr || length <= 0 || context == nullptr) return 0;
    const Scanner scan{context, text, length};
    int32_t position = 0;
    int32_t escapeAt = 0;
    int32_t openAt = 0;
    while (scan.next(position, &escapeAt, &openAt)) {
        const int32_t closeAt = scan.closeAfter(openAt + 1);
        if (closeAt < 0) return 0;
        // A copy, because wzstrup works in place and the caller's text is const.
        std::string function(text + openAt, static_cast<size_t>(closeAt - openAt + 1));
        wzstrup(function.data(), static_cast<int32_t>(function.size()));
        if (function.size() > 7 && contains(function, "UNICODE")) {
            for (std::string_view mark : {"BAR", "BAR2", "HAT", "TILDE", "PRIME", "'030", "'031", "'032", "'033", "20DD"})
                if (contains(function, mark)) return 1;
            // Here the fourth digit decides: '0342' counts as a mark, while '0345' does not and
            // the scan goes on.
            const size_t at = function.find("'034");
            if (at != std::string::npos && at + 4 < function.size()) {
                const char digit = function[at + 4];
                if (digit >= '0' && digit <= '4') return 1;
            }
        }
        position = closeAt + 1;
    }
    return 0;
}

}  // namespace zor
