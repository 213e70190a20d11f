// Helpers shared by the template compiler tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "minihost/output/template/template_compiler.h"

namespace tmpltest {

using namespace minihost::tmpl;

// Compiles text that must be valid; the failure message carries the error record.
inline TemplateTree mustCompile(std::string_view text) {
    CompileResult r = compileTemplate(text);
    if (!r) {
        ADD_FAILURE() << "compile failed at " << r.error->line << ":" << r.error->column << " [" << r.error->keyword
                      << "] " << r.error->reason;
        return {};
    }
    return std::move(*r.tree);
}

// Wraps statements of a graph body into a complete template.
inline std::string inGraph(std::string_view body, std::string_view header = "") {
    return "define statgraph t;" + std::string(header) + "begingraph;" + std::string(body) + "endgraph;end;";
}

// Same statement content and nesting, source positions aside.
inline ::testing::AssertionResult sameStatement(const Statement& a, const Statement& b) {
    if (a.keyword != b.keyword)
        return ::testing::AssertionFailure() << "keyword " << a.keywordText << " vs " << b.keywordText;
    if (!(a.items == b.items)) return ::testing::AssertionFailure() << "items of " << toText(a) << " vs " << toText(b);
    if (a.slashAt != b.slashAt) return ::testing::AssertionFailure() << "slash of " << a.keywordText;
    if (a.ordinal != b.ordinal || a.layoutKind != b.layoutKind)
        return ::testing::AssertionFailure() << "ordinal/layout of " << a.keywordText;
    if (a.children.size() != b.children.size()) return ::testing::AssertionFailure() << "children of " << a.keywordText;
    // The rows a drawing statement carries: the same rows, by their template text.
    const std::size_t rowsA = a.drawRows ? a.drawRows->rows.size() : 0, rowsB = b.drawRows ? b.drawRows->rows.size() : 0;
    if (rowsA != rowsB) return ::testing::AssertionFailure() << "rows of " << toText(a);
    for (std::size_t i = 0; i < rowsA; ++i)
        if (toText(*a.drawRows, a.drawRows->rows[i]) != toText(*b.drawRows, b.drawRows->rows[i]) ||
            a.drawRows->rows[i].ordinal != b.drawRows->rows[i].ordinal)
            return ::testing::AssertionFailure() << "row " << i << " of " << a.keywordText;
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        auto r = sameStatement(a.children[i], b.children[i]);
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tmpltest
