// Reading a parsed statement in the drivers of both procedures: its keyword, its option cells
// and its flags.
#pragma once
#include <cstdint>
#include <string_view>

#include "zor/parse.h"

namespace zor {

// Statement keyword test: the blank-padded keyword begins with the literal (so VBAR matches
// VBARPARM); the literal is compared over its own length.
inline bool keywordIs(const StatementNode* statement, std::string_view literal) {
    return literal.size() <= sizeof statement->keyword &&
           std::string_view(statement->keyword, literal.size()) == literal;
}

// Cell access of a statement (a statement without cell k reads it as not given).
inline const OptionCell& cellOf(const StatementNode* statement, int k) { return *statementCell(statement, k); }
inline bool cellGiven(const StatementNode* statement, int k) { return statementCell(statement, k)->kind != OPTION_NOT_GIVEN; }
// The value of a number cell truncated to an integer (ordinals of keywords), or `otherwise`
// when the cell holds no number.
inline int32_t cellOrdinal(const StatementNode* statement, int k, int32_t otherwise = 0) {
    const OptionCell* c = statementCell(statement, k);
    return c->kind == OPTION_NUMBER ? static_cast<int32_t>(c->value.number) : otherwise;
}
inline bool statementFlag(const StatementNode* statement, int n) { return testFlag(statement->flags, n); }

}  // namespace zor
