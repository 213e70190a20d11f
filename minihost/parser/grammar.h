// A module's grammar as the parser reads it: the tables the grammar generator wrote (and nothing
// else about the grammar), with the terminals' names and the keywords they spell. Shared by the
// parser's grammar walk and by the wording of its messages.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "zor/parse.h"

namespace minihost::parser {

// An action of the grammar: its kind and its arguments.
struct ActionRec {
    int kind = 0;
    std::vector<int> args;
    int arg(size_t i, int dflt = 0) const { return i < args.size() ? args[i] : dflt; }
};

struct Grammar {
    const zor::GrammarDescriptor* d = nullptr;
    int T = 0;
    int L = 0;
    std::map<std::string, std::vector<int>> keywords;  // upper-case text (alias without "$") -> codes
    std::vector<std::string> names;                    // terminal t at t-1

    // Reads the descriptor's tables; false when one is missing or they do not fit together.
    bool load(const zor::GrammarDescriptor* desc);
    // The production for nonterminal index i on terminal t, or -1.
    int lookup(int i, int t) const;
    bool isNonterminal(int code) const { return code > T; }
    // A terminal's name as the grammar spells it; N<i> for a nonterminal, @<a> for an action.
    std::string name(int code) const;
    // Whether `symbol` (a terminal or nonterminal) takes `terminal` next.
    bool accepts(int symbol, int terminal) const;
    // Action a, decoded.
    ActionRec action(int a) const;
    // Actions the parser runs before it reads `terminal` where `symbol` is expected, in order.
    void leadingActions(int symbol, int terminal, std::vector<ActionRec>& out, int depth = 0) const;
};

}  // namespace minihost::parser
