// The expectation model's own reading of a program: its steps, each with its PROC options and
// statements, the titles and OPTIONS in force. It reads the text as a user writes it (words,
// quoted texts, NAME=value, lists in parentheses), not through the host's parser or the
// modules' grammars, so that what the model expects does not inherit their reading.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace expect {

// A value as written: a word (upper case kept in `upper`), a quoted text, or a list in
// parentheses, whose items are values and NAME=value pairs.
struct Value {
    std::string text;    // the word or the quoted text as written (no quotes)
    bool quoted = false;
    bool list = false;
    std::vector<Value> items;                              // a list's values, in order
    std::vector<std::pair<std::string, Value>> named;      // a list's NAME=value pairs (NAME upper case)
    std::optional<std::vector<Value>> after;               // a list right after a word: DATA=name(options)
    std::string upper() const;
    // The value of NAME= inside a list (case-blind); null when absent.
    const Value* find(std::string_view name) const;
};

struct Statement {
    std::string keyword;                                   // upper case
    std::vector<Value> args;                               // values before the slash, in order
    std::vector<std::pair<std::string, Value>> options;    // NAME=value and bare words, in order (NAME upper case)
    int line = 0;
    // The last NAME= (or bare word NAME) of the statement, before or after the slash; null when absent.
    const Value* option(std::string_view name) const;
    bool has(std::string_view name) const { return option(name) != nullptr; }
    // The option's word in upper case, "" when absent.
    std::string word(std::string_view name) const;
};

struct Step {
    std::string procedure;                 // "QVPLOT", "QVPANEL" (upper case)
    Statement proc;                        // the PROC statement itself (DATA=, DATTRMAP=, ...)
    std::vector<Statement> statements;     // the statements of the step, up to RUN
    std::map<int, std::string> titles;     // TITLEn in force when the step runs
    bool byline = true;                    // OPTIONS BYLINE / NOBYLINE in force
    int line = 0;
};

std::vector<Step> readProgram(std::string_view text);

std::string upperCase(std::string_view s);

}  // namespace expect
