// SYMBOLCHAR and SYMBOLIMAGE: marker symbols drawn from a character or from an image file, as
// SymbolChar and SymbolImage statements of the template's symbol section. Both procedures use
// this translator; their grammars give the two statements the same cells.
#include <string>
#include <string_view>

#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/pools.h"
#include "host/services.h"
#include "common/shared_statements.h"

namespace zor {

namespace {

// Cells of SYMBOLCHAR and SYMBOLIMAGE.

constexpr const char* kLetters[] = {"alpha", "beta",  "gamma", "delta",   "epsilon", "zeta", "eta",     "theta",
                                    "iota",  "kappa", "lambda", "mu",     "nu",      "xi",   "omicron", "pi",
                                    "rho",   "sigma", "tau",   "upsilon", "phi",     "chi",  "psi",     "omega"};

const OptionCell& cell(const StatementNode* s, int k) { return *statementCell(s, k); }

std::string_view text(const StatementNode* s, int k) {
    const OptionCell& c = cell(s, k);
    if (c.data == nullptr || c.value.count <= 0) return {};
    return {static_cast<const char*>(c.data), static_cast<size_t>(c.value.count)};
}

// The hexadecimal character text the grammar callback kept: a quote, four hexadecimal digits, a
// quote and the letter x. It is written bare, so nothing else is let through.
bool isHexCharacter(std::string_view t) {
    if (t.size() != 7 || (t[0] != '\'' && t[0] != '"') || t[5] != t[0] || t[6] != 'x') return false;
    for (size_t i = 1; i <= 4; ++i) {
        const char c = t[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

int32_t refuse(std::string_view value, std::string_view option) {
    xpmlog(990, 27, static_cast<int32_t>(value.size()), value.data(), static_cast<int32_t>(option.size()),
                option.data());
    return 1;
}

}  // namespace

int32_t parseSymbolStmt(const ProcedureCalls& calls, StatementNode* statement, KxObject* symbolStream) {
    const SharedCells& k = calls.cells;
    StatementNode* s = statement;
    KxObject* out = symbolStream;

    // NAME= is checked before anything is written, so a refused statement leaves no text.
    std::string name;
    if (cell(s, k.symbolName).kind == OPTION_TEXT) {
        OptionCell& c = *writableCell(s, k.symbolName);
        if (c.data != nullptr && c.value.count > 0) wzstrup(static_cast<char*>(c.data), c.value.count);
        name = std::string(text(s, k.symbolName));
        if (!isPlainName(name)) return refuse(name, "NAME=");
    }

    if (cell(s, k.symbolImage).kind == OPTION_NAMES) {
        put(out, "SymbolImage image=");
        putQuoted(out, text(s, k.symbolImage));
    } else if (cell(s, k.symbolCharText).kind == OPTION_NAMES) {
        OptionCell& c = *writableCell(s, k.symbolCharText);
        const std::string character(text(s, k.symbolCharText));
        // The text came from the host's temporary pool; it goes back there now.
        if (c.data != nullptr) {
            vmfree_handler(controlBlock()->temporaryPool, c.data, c.value.count,
                                c.value.count < 0 ? 4 : 0);
            c.data = nullptr;
            c.kind = OPTION_NOT_GIVEN;
        }
        if (!isHexCharacter(character)) return refuse(character, "CHAR=");
        put(out, "SymbolChar char=");
        put(out, character);
    } else if (given(s, k.symbolCharLetter)) {
        put(out, "SymbolChar char=");
        const int32_t value = static_cast<int32_t>(cell(s, k.symbolCharLetter).value.number);
        if (value >= 1 && value <= 48) {
            put(out, kLetters[(value - 1) / 2]);
            if (value % 2 == 0) put(out, "_u");
        }
    }
    if (!name.empty()) {
        put(out, " NAME=");
        put(out, name);
    }
    put(out, " / ");
    const std::pair<int, std::string_view> placement[] = {{k.symbolHOffset, " hOffset="},
                                                          {k.symbolVOffset, " vOffset="},
                                                          {k.symbolScale, " scale="},
                                                          {k.symbolRotate, " rotate="}};
    for (const auto& [number, lead] : placement) {
        if (!given(s, number)) continue;
        put(out, lead);
        putNumber(out, cell(s, number).value.number);
    }

    const bool style = cell(s, k.symbolTextAttrs).kind == OPTION_TEXT || cell(s, k.symbolTextAttrs).kind == OPTION_NAMES;
    const bool family = cell(s, k.symbolFamily).kind == OPTION_TEXT;
    const bool weight = cell(s, k.symbolWeight).kind == OPTION_NUMBER;
    const bool fontStyle = cell(s, k.symbolStyle).kind == OPTION_NUMBER;
    if (style || family || weight || fontStyle) {
        put(out, " textattrs=");
        if (style) {
            const std::string_view styleName = text(s, k.symbolTextAttrs);
            if (!isPlainName(styleName)) return refuse(styleName, "TEXTATTRS=");
            put(out, styleName);
        }
        if (family || weight || fontStyle) {
            put(out, "(");
            if (family) {
                put(out, " Family=");
                putQuoted(out, text(s, k.symbolFamily));
            }
            if (weight) {
                put(out, " Weight=");
                put(out, static_cast<int32_t>(cell(s, k.symbolWeight).value.number) == 2 ? "bold" : "normal");
            }
            if (fontStyle) {
                put(out, " Style=");
                put(out,
                    static_cast<int32_t>(cell(s, k.symbolStyle).value.number) == 2 ? "italic" : "normal");
            }
            put(out, ")");
        }
    }
    put(out, ";");
    return 0;
}

}  // namespace zor
