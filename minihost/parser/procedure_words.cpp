/*
 * Looks words up in the generated table, scanning it from the start on each call. Comparison is
 * exact, so callers pass words in upper case. The functions that return lists keep the table's
 * order, drop repeats and hand back views of the table's own strings, not copies.
 */
#include "minihost/parser/procedure_words.h"

#include <algorithm>

namespace minihost::parser {

bool knowsProcedure(std::string_view procedure) {
    return std::any_of(kProcedureWords, kProcedureWords + kProcedureWordCount,
                       [&](const ProcedureWord& w) { return procedure == w.procedure; });
}

std::vector<std::string_view> proceduresWithStatement(std::string_view statement, std::string_view procedure) {
    std::vector<std::string_view> out;
    // A row with an empty word stands for the statement itself; rows for its options are passed
    // over.
    for (const ProcedureWord* w = kProcedureWords; w != kProcedureWords + kProcedureWordCount; ++w)
        if (*w->word == '\0' && statement == w->statement && procedure != w->procedure &&
            std::find(out.begin(), out.end(), w->procedure) == out.end())
            out.emplace_back(w->procedure);
    return out;
}

// An empty word asks whether the statement itself exists, as foreignOptionHint does.
bool hasOption(std::string_view procedure, std::string_view statement, std::string_view word) {
    return std::any_of(kProcedureWords, kProcedureWords + kProcedureWordCount, [&](const ProcedureWord& w) {
        return procedure == w.procedure && statement == w.statement && word == w.word;
    });
}

std::vector<std::string_view> statementsWithOption(std::string_view procedure, std::string_view word) {
    std::vector<std::string_view> out;
    for (const ProcedureWord* w = kProcedureWords; w != kProcedureWords + kProcedureWordCount; ++w)
        if (procedure == w->procedure && word == w->word && std::find(out.begin(), out.end(), w->statement) == out.end())
            out.emplace_back(w->statement);
    return out;
}

}  // namespace minihost::parser
