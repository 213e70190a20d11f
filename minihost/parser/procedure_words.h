// The statement and option words of every procedure minihost knows, generated from their grammar
// descriptions by the build (procedure_word_table.cpp). The parser reads a step with the grammar its
// module hands it; this table only lets a message say that a word it refuses belongs to another
// procedure or another statement ("PANELBY is a statement of PROC QVPANEL").
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace minihost::parser {

struct ProcedureWord {
    const char* procedure;  // upper case
    const char* statement;  // "PROC" for the PROC statement
    const char* word;       // an option's spelling; "" for the statement itself
    bool takesValue;        // the option is written WORD=value
};

extern const ProcedureWord kProcedureWords[];
extern const std::size_t kProcedureWordCount;

// Whether `procedure` is one the table knows.
bool knowsProcedure(std::string_view procedure);
// The procedures other than `procedure` that have a statement `statement`.
std::vector<std::string_view> proceduresWithStatement(std::string_view statement, std::string_view procedure);
// Whether `statement` of `procedure` has an option spelt `word`.
bool hasOption(std::string_view procedure, std::string_view statement, std::string_view word);
// The statements of `procedure` that have an option spelt `word`, in the grammar's order.
std::vector<std::string_view> statementsWithOption(std::string_view procedure, std::string_view word);

}  // namespace minihost::parser
