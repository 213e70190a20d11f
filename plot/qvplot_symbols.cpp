// SYMBOLCHAR and SYMBOLIMAGE: marker symbols drawn from a character or from an image file, as
// SymbolChar and SymbolImage statements of the template's symbol section. Both procedures use
// this translator; their grammars give the two statements the same cells.
#include <string>
#include <string_view>

#include "common/text_escape.h"
#include "host/pools.h"
#include "host/services.h"
#include "plot/qvplot_cells.h"
#include "plot/qvplot_later.h"

namespace qvplot {

namespace {

using zor::KxObject;
using zor::OptionCell;
using zor::StatementNode;

// Cells of SYMBOLCHAR and SYMBOLIMAGE.
namespace symbol = cells::symbol::cell;

// Translates one symbol statement into template text on the symbol stream: the source of the
// symbol, its name, its placement and its text attributes, closed by a semicolon. The small
// helpers read option cells and write pieces of text. Values reach the template in two ways: text
// that may hold anything goes through putQuoted, while names and hexadecimal characters are
// written bare and must first pass isPlainName or isHexCharacter. A refused value is logged and
// makes parseSymbolStmt return 1 instead of 0.
constexpr const char* kLetters[] = {"alpha", "beta",  "gamma", "delta",   "epsilon", "zeta", "eta",     "theta",
                                    "iota",  "kappa", "lambda", "mu",     "nu",      "xi",   "omicron", "pi",
                                    "rho",   "sigma", "tau",   "upsilon", "phi",     "chi",  "psi",     "omega"};

void put(KxObject* stream, std::string_view text) {
    zor::writeText(stream, text.data(), static_cast<int64_t>(text.size()));
}

const OptionCell& cell(const StatementNode* s, int k) { return *zor::statementCell(s, k); }
bool given(const StatementNode* s, int k) { return cell(s, k).kind != zor::OPTION_NOT_GIVEN; }

// The view points into the cell's own memory, so it is valid only while that text is neither freed
// nor changed. A null pointer or a count of zero or less gives an empty view.
std::string_view text(const StatementNode* s, int k) {
    const OptionCell& c = cell(s, k);
    if (c.data == nullptr || c.value.count <= 0) return {};
    return {static_cast<const char*>(c.data), static_cast<size_t>(c.value.count)};
}

void putNumber(KxObject* stream, double value) {
    char buffer[32];
    const int32_t n = zor::xpsstr(buffer, 32, "%g", value);
    // The returned length is held between 0 and 32, so a negative result writes nothing and the
    // view cannot run past the buffer.
    put(stream, std::string_view(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 32 ? 32 : n))));
}

// Outside text between double quotes, escaped for a quoted template string.
void putQuoted(KxObject* stream, std::string_view value) {
    put(stream, "\"");
    if (!value.empty()) {
        zor::TextHandle escaped = zor::CleanChars(value.data(), static_cast<int32_t>(value.size()));
        const char* chars = nullptr;
        int32_t length = 0;
        // If the escaping gives no text, only the pair of quotes is written, so the template still
        // holds a complete string.
        if (escaped != nullptr) zor::qmtgstr(nullptr, escaped, &chars, &length);
        if (chars != nullptr && length > 0) put(stream, std::string_view(chars, static_cast<size_t>(length)));
    }
    put(stream, "\"");
}

// The hexadecimal character text the grammar callback kept: a quote, four hexadecimal digits, a
// quote and the letter x. It is written bare, so nothing else is let through.
bool isHexCharacter(std::string_view t) {
    // The length of 7 is tested first, which makes the fixed positions valid. '03b1'x passes;
    // '03b1"x fails because the quotes differ, and '03B1'x fails because only lowercase digits are
    // accepted.
    if (t.size() != 7 || (t[0] != '\'' && t[0] != '"') || t[5] != t[0] || t[6] != 'x') return false;
    for (size_t i = 1; i <= 4; ++i) {
        const char c = t[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// A symbol name is written bare: letters, digits and underscores, not starting with a digit.
bool isPlainName(std::string_view t) {
    if (t.empty()) return false;
    // A digit is accepted only after the first position, so _2 passes and 2a does not. Blanks,
    // quotes and semicolons are refused, which keeps a bare name from ending its statement early.
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

int32_t refuse(std::string_view value, std::string_view option) {
    zor::xpmlog(990, 27, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()),
                option.data());
    return 1;
}

}  // namespace

int32_t parseSymbolStmt(StatementNode* statement, KxObject* symbolStream) {
    StatementNode* s = statement;
    KxObject* out = symbolStream;

    // NAME= is checked before anything is written, so a refused statement leaves no text.
    std::string name;
    if (cell(s, symbol::NAME).kind == zor::OPTION_TEXT) {
        OptionCell& c = *zor::statementCell(s, symbol::NAME);
        // This works on the cell's own text, so the copy is taken afterwards, and the check and
        // the output see the same name.
        if (c.data != nullptr && c.value.count > 0) zor::wzstrup(static_cast<char*>(c.data), c.value.count);
        name = std::string(text(s, symbol::NAME));
        if (!isPlainName(name)) return refuse(name, "NAME=");
    }

    // An image takes precedence over a character text, and that over a letter code.
    if (cell(s, symbol::IMAGE).kind == zor::OPTION_NAMES) {
        put(out, "SymbolImage image=");
        putQuoted(out, text(s, symbol::IMAGE));
    } else if (cell(s, symbol::CHAR_TEXT).kind == zor::OPTION_NAMES) {
        OptionCell& c = *zor::statementCell(s, symbol::CHAR_TEXT);
        // A real copy is needed here, since a view would point at memory that is given back just
        // below. Clearing the cell afterwards keeps later code from reading or freeing the text
        // again.
        const std::string character(text(s, symbol::CHAR_TEXT));
        // The text came from the host's temporary pool; it goes back there now.
        if (c.data != nullptr) {
            zor::vmfree_handler(zor::controlBlock()->temporaryPool, c.data, c.value.count,
                                c.value.count < 0 ? 4 : 0);
            c.data = nullptr;
            c.kind = zor::OPTION_NOT_GIVEN;
        }
        if (!isHexCharacter(character)) return refuse(character, "CHAR=");
        put(out, "SymbolChar char=");
        put(out, character);
    } else if (given(s, symbol::CHAR_LETTER)) {
        put(out, "SymbolChar char=");
        const int32_t value = static_cast<int32_t>(cell(s, symbol::CHAR_LETTER).value.number);
        if (value >= 1 && value <= 48) {
            // Each letter has two codes, odd for the plain form and even for the one with _u: 1
            // gives alpha, 2 gives alpha_u and 48 gives omega_u. The range test keeps the index
            // between 0 and 23.
            put(out, kLetters[(value - 1) / 2]);
            if (value % 2 == 0) put(out, "_u");
        }
    }
    if (!name.empty()) {
        put(out, " NAME=");
        put(out, name);
    }
    put(out, " / ");
    const std::pair<int, std::string_view> placement[] = {{symbol::HOFFSET, " hOffset="},
                                                          {symbol::VOFFSET, " vOffset="},
                                                          {symbol::SCALE, " scale="},
                                                          {symbol::ROTATE, " rotate="}};
    for (const auto& [k, lead] : placement) {
        // The test is on whether the option was given, not on its value, so an explicit 0 is still
        // written.
        if (!given(s, k)) continue;
        put(out, lead);
        putNumber(out, cell(s, k).value.number);
    }

    const bool style =
        cell(s, symbol::TEXTATTRS).kind == zor::OPTION_TEXT || cell(s, symbol::TEXTATTRS).kind == zor::OPTION_NAMES;
    const bool family = cell(s, symbol::TEXTATTRS_FAMILY).kind == zor::OPTION_TEXT;
    const bool weight = cell(s, symbol::TEXTATTRS_WEIGHT).kind == zor::OPTION_NUMBER;
    const bool fontStyle = cell(s, symbol::TEXTATTRS_STYLE).kind == zor::OPTION_NUMBER;
    if (style || family || weight || fontStyle) {
        put(out, " textattrs=");
        if (style) {
            const std::string_view styleName = text(s, symbol::TEXTATTRS);
            if (!isPlainName(styleName)) return refuse(styleName, "TEXTATTRS=");
            put(out, styleName);
        }
        // The parentheses hold only the overrides and follow the style name directly, as in
        // textattrs=MyStyle( Family="Arial" Weight=bold). Without a style name they stand alone.
        // For weight and style, code 2 selects bold or italic and any other code normal.
        if (family || weight || fontStyle) {
            put(out, "(");
            if (family) {
                put(out, " Family=");
                putQuoted(out, text(s, symbol::TEXTATTRS_FAMILY));
            }
            if (weight) {
                put(out, " Weight=");
                put(out, static_cast<int32_t>(cell(s, symbol::TEXTATTRS_WEIGHT).value.number) == 2 ? "bold" : "normal");
            }
            if (fontStyle) {
                put(out, " Style=");
                put(out,
                    static_cast<int32_t>(cell(s, symbol::TEXTATTRS_STYLE).value.number) == 2 ? "italic" : "normal");
            }
            put(out, ")");
        }
    }
    put(out, ";");
    return 0;
}

}  // namespace qvplot
