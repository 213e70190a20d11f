// The statements of the last parse as the user wrote them: each statement's keyword and place,
// and its options with their spelling, place and the words of their values. What the drawing
// leaves out is named in these words, at the statement that asked for it.
#pragma once
#include <string>
#include <vector>

#include "minihost/supervisor/host.h"

namespace minihost::parser {

struct UserOption {
    std::string name;  // as written, upper case (an alias as the user spelled it)
    bool assigned = false;  // written NAME=...; false: a word alone (MINOR)
    SourcePosition at;
    // The words, numbers and unquoted texts of its value, upper case, in order.
    std::vector<std::string> values;
    // Option words inside its parentheses (COLOR and SIZE of LABELATTRS=(COLOR=RED SIZE=9PT)).
    std::vector<std::string> inner;
};

struct UserStatement {
    std::string keyword;  // upper case; "PROC QVPLOT" for the PROC statement
    SourcePosition at;    // line 0 for the PROC statement: where the step's messages point
    std::vector<UserOption> options;
};

// The user's statement a statement node of the last parse stands for (null: none).
const UserStatement* userStatement(const void* node);
// The statement node the module is translating now (null when no step is being translated).
const void* statementBeingTranslated();

}  // namespace minihost::parser
