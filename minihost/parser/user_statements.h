// The statements of the last parse as the user wrote them: each statement's keyword and place,
// and its options with their spelling, place and the words of their values. What the drawing
// leaves out is named in these words, at the statement that asked for it.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "minihost/supervisor/host.h"

namespace minihost::parser {

struct UserOption {
    std::string name;  // as written, upper case (an alias as the user spelled it)
    bool assigned = false;  // written NAME=...; false: a word alone (MINOR)
    SourcePosition at;
    // The words, numbers and unquoted texts of its value, upper case, in order.
    std::vector<std::string> values;
    // For each of those, where the option word that gives it is written: the option word
    // inside the parentheses before it (SYMBOL of MARKERATTRS=(SYMBOL=STAR)), else this option.
    std::vector<SourcePosition> valueOptionAt;
    // Option words inside its parentheses (COLOR and SIZE of LABELATTRS=(COLOR=RED SIZE=9PT)).
    std::vector<std::string> inner;
    int terminal = 0;  // the grammar's keyword it is (an alias and its name alike)
};

struct UserStatement {
    std::string keyword;  // upper case; "PROC QVPLOT" for the PROC statement
    SourcePosition at;    // line 0 for the PROC statement: where the step's messages point
    std::vector<UserOption> options;
    // Its words that are neither keywords nor inside parentheses, as written, in order: the
    // variables of a BY statement (those after DESCENDING too).
    std::vector<std::string> names;
    // Its quoted texts that are no option's value (the plot names of a KEYLEGEND), unquoted
    // and in upper case, each with where it is written.
    std::vector<std::pair<std::string, SourcePosition>> texts;
};

// The user's statement a statement node of the last parse stands for (null: none).
const UserStatement* userStatement(const void* node);
// The statement node the module is translating now (null when no step is being translated).
const void* statementBeingTranslated();

// Where the option word that gave `value` (a word of an option's value, compared case-blind)
// is written in the user's statement, else where it stands as a quoted text of its own;
// nullopt when neither has that word.
std::optional<SourcePosition> optionGivingValue(const UserStatement& user, std::string_view value);

// Called after a step's statements are read without a mistake, before the module translates
// them, with every statement as the user wrote it (an empty function removes it): the checks
// of what the statements and the program around them say together.
void setStepReadObserver(std::function<void(const std::deque<UserStatement>&)> observer);

}  // namespace minihost::parser
