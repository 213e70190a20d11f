// The notes on what a picture leaves out (990/60 options, 990/61 statements, 990/73 labels of
// the data with no room), in the words of the user's step: an option is named as the user
// wrote it, at the statement that asked for it; what the procedure wrote into its template on
// its own is not the user's and is not named.
#pragma once
#include <set>
#include <string>

#include "minihost/objects/text_origins.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/settings.h"
#include "minihost/parser/user_statements.h"
#include "minihost/supervisor/host.h"

namespace minihost::output {

// The user's option that asked for a template option (its names from the outermost list in,
// and its value as written), among the options of the user's statement; null when none did.
// `shown`: the option as the note names it (LABELLOC=, MINOR, LABELATTRS=(WEIGHT=)); `whole`:
// the depth in `path` of a list left out whole (a member asked for through it names the list).
const parser::UserOption* askedBy(const parser::UserStatement& user, const std::vector<std::string>& path,
                                  const std::string& value, std::string& shown, std::size_t whole);

// Where the user's statement that wrote the template text at `at` stands in the program; line 0
// (the step's own position) when the procedure wrote that text outside any statement.
SourcePosition userStatementAt(const objects::TextOrigins& origins, std::size_t at);
// Where the option is written that gave `value` in that statement (SYMBOL= of
// MARKERATTRS=(SYMBOL=STAR) for STAR), else where the statement is.
SourcePosition userOptionAt(const objects::TextOrigins& origins, std::size_t at, const std::string& value);

// The keyword of the user's statement that wrote the template text at `at` (LOESS for the
// LoessPlot it wrote), the words every note about a statement names it in; `written` (the
// template's keyword) when the procedure wrote that text outside any statement.
std::string userKeyword(const objects::TextOrigins& origins, std::size_t at, const std::string& written);

// Logs, once per step (`reported` holds what was named), what the figure leaves out. Without
// `origins` (a template not written by a procedure) the template's own names are given. With
// `stepLeftOut` and `stepTaken` the user's options left out are not named here but added to
// the step's list, and the options drawn to the step's set (the step names those no graph drew);
// with `stepStatements` (each once: `stepListed` holds their keys) and `stepStatementsTaken`
// the statements left out and those drawn the same way.
void noteLeftOut(const draw::Figure& figure, const objects::TextOrigins& origins, std::set<std::string>& reported,
                 std::vector<OutputStep::OptionLeftOut>* stepLeftOut = nullptr, std::set<std::string>* stepTaken = nullptr,
                 std::vector<OutputStep::StatementLeftOut>* stepStatements = nullptr,
                 std::set<std::string>* stepListed = nullptr, std::set<std::string>* stepStatementsTaken = nullptr);

}  // namespace minihost::output
