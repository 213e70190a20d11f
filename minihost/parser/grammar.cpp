/*
 * Answers a table-driven parser's questions from the generated tables: which production a
 * nonterminal takes on a terminal, and what an action does. One int space holds every symbol: 1 to
 * T are terminals, codes above T nonterminals, negative codes actions. load checks the tables and
 * builds the name and keyword lists; accepts and leadingActions then both rest on lookup, passing
 * symbol - T - 1 as its zero-based index.
 */
#include "minihost/parser/grammar.h"

#include <cstdlib>

#include "minihost/support/text_util.h"

namespace minihost::parser {

bool Grammar::load(const zor::GrammarDescriptor* desc) {
    d = desc;
    T = d->terminalCount;
    L = d->parseTableLength;
    const auto& tb = d->tables;
    const void* ptrs[] = {tb.prdlst, tb.prdndx, tb.lhstbl, tb.prslst, tb.prsndx, tb.actmap, tb.argndx, tb.argtbl,
                          tb.symtbl, tb.symndx, tb.symmap, tb.delcost, tb.inscost, tb.insndx, tb.instbl};
    for (const void* p : ptrs)
        if (!p) return false;
    if (d->formatVersion != zor::kGrammarFormatVersion || d->firstNonterminalCode != T + 1 ||
        d->tokenClassCount != zor::kGrammarTokenClassCount || d->costInfinity != zor::kGrammarCostInfinity ||
        T <= zor::term::EQUALS || L <= 0)
        return false;
    names.clear();
    keywords.clear();
    for (int t = 1; t <= T; ++t) {
        int off = tb.symndx[t - 1];
        if (off < 0) return false;
        // The byte at off is the length and the text starts one byte later.
        int len = tb.symtbl[off];
        std::string name(reinterpret_cast<const char*>(tb.symtbl + off + 1), static_cast<size_t>(len));
        names.push_back(name);
        if (t >= zor::term::FIRST_KEYWORD && t < T) {
            std::string key = name;
            if (!key.empty() && key.back() == '$') key.pop_back();
            // Terminals may share a spelling; their codes stay in ascending order, and the parser
            // takes the first one accepted.
            keywords[support::upperCase(key)].push_back(t);
        }
    }
    return true;
}

int Grammar::lookup(int i, int t) const {
    if (i < 0) return -1;
    int k = d->tables.prsndx[i] + t;
    if (k < 0 || k >= L) return -1;
    int v = d->tables.prslst[k];
    if (v == 0) return -1;
    int p = std::abs(v) - 1;
    // Rows of different nonterminals can overlap in prslst, so an entry counts only if its
    // production belongs to i. An entry of -8 means production 7.
    if (d->tables.lhstbl[p] != i) return -1;
    return p;
}

std::string Grammar::name(int code) const {
    if (code >= 1 && code <= T) return names[static_cast<size_t>(code - 1)];
    // With T = 50, code 51 gives N0 and code -1 gives @0.
    if (code > T) return "N" + std::to_string(code - T - 1);
    return "@" + std::to_string(-code - 1);
}

bool Grammar::accepts(int symbol, int terminal) const {
    if (symbol <= 0) return false;
    if (!isNonterminal(symbol)) return symbol == terminal;
    return lookup(symbol - T - 1, terminal) >= 0;
}

ActionRec Grammar::action(int a) const {
    ActionRec r;
    const auto& tb = d->tables;
    r.kind = tb.actmap[a];
    int off = tb.argndx[a];
    // A negative offset means no arguments; otherwise the count comes first, then the values.
    if (off >= 0) {
        int n = tb.argtbl[off];
        for (int k = 1; k <= n; ++k) r.args.push_back(tb.argtbl[off + k]);
    }
    return r;
}

void Grammar::leadingActions(int symbol, int terminal, std::vector<ActionRec>& out, int depth) const {
    if (depth > 30 || !isNonterminal(symbol)) return;
    const int p = lookup(symbol - T - 1, terminal);
    if (p < 0) return;
    const auto& tb = d->tables;
    const int off = tb.prdndx[p];
    for (int k = tb.prdlst[off]; k >= 1; --k) {  // the last symbol listed is read first
        const int s = tb.prdlst[off + k];
        if (s < 0) {
            out.push_back(action(-s - 1));
            continue;
        }
        leadingActions(s, terminal, out, depth + 1);
        // Only the first grammar symbol is followed.
        return;
    }
}

}  // namespace minihost::parser
