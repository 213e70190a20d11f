// The words of a grammar as its users write them: every statement with its options, how each
// option's values are written, and what the description's "doc" directives say of them. From
// these, the host's table of every procedure's statement and option words (for the messages
// that name another procedure's statement) and the user's guide's table of options are
// written, so that neither is kept by hand.
#pragma once
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "description.h"

namespace grammargen {

struct OptionEntry {
    std::vector<std::string> spellings;  // the keyword first, then its other spellings ("$" removed)
    bool takesValue = false;             // written KW=value
    bool valueOptional = false;          // written KW or KW=value
    bool beforeSlash = false;            // one of the statement's values before its "/"
    std::string values;                  // how its values are written
};

struct StatementEntry {
    std::vector<std::string> keywords;   // the statement's keywords ("PROC" for the PROC statement)
    std::string required;                // how what comes before its "/" is written ("" when nothing)
    std::vector<OptionEntry> options;    // in the grammar's order, each keyword once
};

// Every statement of a description (the PROC statement first), with its options.
std::vector<StatementEntry> collectVocabulary(const Description& d);

// One procedure: its name and its statements.
using Vocabulary = std::pair<std::string, std::vector<StatementEntry>>;

// C++ source of the host's word table (namespace minihost::parser, kProcedureWords): one row per
// procedure, statement keyword and option spelling.
void emitWords(const std::vector<Vocabulary>& procedures, std::ostream& out);

// The user's guide's option tables (Markdown): per procedure, per statement, each option with
// its values, its meaning and its default.
void emitOptionTable(const std::vector<std::pair<Vocabulary, const Description*>>& procedures, std::ostream& out);

}  // namespace grammargen
