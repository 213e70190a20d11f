// Template text through the template compiler. A compile error is an ordinary outcome; a crash or
// sanitizer finding is a fault, and so is a template that compiles but whose text (toText) does
// not compile back to the same tree, or one whose drawing rows read straight from the text
// differ from the rows read through the statements' values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "minihost/output/template/template_compiler.h"

namespace {

using namespace minihost::tmpl;

// Same content and nesting, source positions aside.
bool sameStatement(const Statement& a, const Statement& b) {
    if (a.keyword != b.keyword || !(a.items == b.items) || a.slashAt != b.slashAt || a.ordinal != b.ordinal ||
        a.layoutKind != b.layoutKind || a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!sameStatement(a.children[i], b.children[i])) return false;
    return true;
}

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "template round trip: %s\ntext: %s\n", what, text.c_str());
    std::abort();
}

// The drawing rows of both trees alike: the same rows (numbers to the bit), words and texts.
bool sameRows(const Statement& a, const Statement& b) {
    if (bool(a.drawRows) != bool(b.drawRows) || a.offset != b.offset || a.children.size() != b.children.size()) return false;
    if (a.drawRows) {
        const DrawRows& x = *a.drawRows;
        const DrawRows& y = *b.drawRows;
        if (x.words != y.words || x.text != y.text || x.rows.size() != y.rows.size()) return false;
        for (std::size_t i = 0; i < x.rows.size(); ++i) {
            const DrawRow& r = x.rows[i];
            const DrawRow& s = y.rows[i];
            if (r.keyword != s.keyword || r.quote != s.quote || std::memcmp(r.words, s.words, sizeof r.words) != 0 ||
                r.hasRotate != s.hasRotate || r.ordinal != s.ordinal || r.textLength != s.textLength || r.offset != s.offset ||
                r.textAt != s.textAt || std::memcmp(r.numbers, s.numbers, sizeof r.numbers) != 0)
                return false;
        }
    }
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!sameRows(a.children[i], b.children[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(bytes), size);
    const CompileResult first = compileTemplate(source);
    setDirectDrawRows(false);
    const CompileResult byValues = compileTemplate(source);
    setDirectDrawRows(true);
    if (bool(first) != bool(byValues)) fail("rows read straight from the text compile otherwise", std::string(source));
    if (!first) {
        if (first.error->line != byValues.error->line || first.error->column != byValues.error->column ||
            first.error->reason != byValues.error->reason)
            fail("rows read straight from the text fail otherwise", std::string(source));
        return 0;
    }
    if (!sameStatement(first.tree->define, byValues.tree->define) || !sameRows(first.tree->define, byValues.tree->define))
        fail("rows read straight from the text differ", std::string(source));
    const std::string text = toText(*first.tree);
    const CompileResult second = compileTemplate(text);
    if (!second) fail(("does not compile back: " + second.error->reason).c_str(), text);
    if (second.tree->name != first.tree->name || second.tree->dynamics != first.tree->dynamics ||
        !sameStatement(first.tree->define, second.tree->define))
        fail("compiles back to another tree", text);
    if (toText(*second.tree) != text) fail("text of the second tree differs", text);
    return 0;
}
