// The parser's messages in words: a token as the user wrote it, what the grammar takes where a
// mistake stands (keywords, value kinds, ranges), and the suggestions that follow a message's
// first sentence (a close spelling, the statement or procedure an option belongs to), and where
// a place of the step text stands in the program. It reads the grammar; the parser's walk of it
// and its repairs stay in the parser.
#pragma once
#include <string>
#include <vector>

#include "minihost/parser/grammar.h"
#include "minihost/parser/tokenizer.h"
#include "minihost/supervisor/host.h"

namespace minihost::parser {

class Wording {
public:
    // `procedure`: the name of the procedure whose step is read (upper case), set before any
    // message is worded.
    Wording(const Grammar& grammar, const std::string& procedure) : g_(grammar), procedure_(procedure) {}

    // A token as the user wrote it; the end of the step in words.
    std::string shownText(const Token& t) const;
    // What the user writes for a grammar symbol, in the words of a repair message: a keyword
    // as its name, punctuation quoted, a value class by what it takes.
    std::string terminalWords(int code) const;
    // Keywords the symbol accepts next, in the grammar's order, without repeats.
    std::vector<std::string> acceptedKeywords(int symbol) const;
    // "A, B or C".
    static std::string joinList(const std::vector<std::string>& words);
    // " Did you mean X?" for a close spelling, else " Valid here: A, B or C." (what follows the
    // message's first sentence).
    static std::string validHint(const std::string& word, const std::vector<std::string>& valid);
    // " from A to B" or " of A or more": the range of a range check.
    static std::string rangeWords(const ActionRec& check);
    // What the user may write where `symbol` is expected after "=", in words ("" when it is not
    // one value of a plain kind); `range` ends a number's words (the range the grammar checked
    // the value against, "" for none).
    std::string expectedValue(int symbol, const std::string& range) const;
    // What follows "X is not a statement of PROC P." (`valid`: the statements taken there).
    std::string statementHint(const std::string& word, const std::vector<std::string>& valid) const;
    // What follows "X is not an option of the S statement." where `statement` is the statement
    // keyword read (PROC for the PROC statement) and `symbol` the grammar symbol expected.
    std::string foreignOptionHint(const std::string& word, const std::string& statement, int symbol) const;

private:
    const Grammar& g_;
    const std::string& procedure_;
};

// Where byte `pos` of the step text stands in the program: its line (counted from the
// program's first line) and its byte column.
SourcePosition programPosition(const Tokenizer& tok, size_t pos);

}  // namespace minihost::parser
