// Template text through the template compiler. A compile error is an ordinary outcome; a crash or
// sanitizer finding is a fault, and so is a template that compiles but whose text (toText) does
// not compile back to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(bytes), size);
    const CompileResult first = compileTemplate(source);
    if (!first) return 0;
    const std::string text = toText(*first.tree);
    const CompileResult second = compileTemplate(text);
    if (!second) fail(("does not compile back: " + second.error->reason).c_str(), text);
    if (second.tree->name != first.tree->name || second.tree->dynamics != first.tree->dynamics ||
        !sameStatement(first.tree->define, second.tree->define))
        fail("compiles back to another tree", text);
    if (toText(*second.tree) != text) fail("text of the second tree differs", text);
    return 0;
}
