// From a grammar description to the fifteen parse tables: expansion of the extended BNF into
// productions, FIRST and FOLLOW sets, the LL(1) table with its conflicts, the overlaid row
// layout, the error-repair costs and insertion strings.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "description.h"

namespace grammargen {

struct GrammarError : std::runtime_error {
    explicit GrammarError(const std::vector<std::string>& messages);
    std::vector<std::string> messages;
};

struct ProductionInfo {
    int lhs = 0;                 // nonterminal index
    std::vector<int> rhs;        // symbol codes in reading order
    bool wins = false;
    std::string file;
    int line = 0;
    std::string text;            // the alternative as written
};

struct Tables {
    std::string grammarName;
    int terminalCount = 0;       // T
    int hostParameter = 0;
    std::vector<std::string> terminalNames;     // code t at index t-1
    std::vector<std::string> nonterminalNames;  // index i
    std::vector<ProductionInfo> productions;
    std::vector<std::pair<int, std::vector<int>>> actions;  // (kind, arguments)

    std::vector<int16_t> prdlst, prdndx, lhstbl, prslst, prsndx, actmap, argndx, argtbl, symndx, symmap, insndx,
        instbl;
    std::vector<uint8_t> symtbl, delcost, inscost;

    std::vector<std::string> resolvedConflicts;  // conflicts settled by %wins, for the comment
};

// Builds the tables; throws GrammarError listing every problem found (undefined rules,
// undeclared LL(1) conflicts, table entries that the lookup rule would not find).
Tables buildTables(const Description& description);

// Symbol code as written in messages and comments.
std::string symbolName(const Tables& t, int code);

}  // namespace grammargen
