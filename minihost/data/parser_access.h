// Registers the data layer as the statement parser's data access (minihost/parser/data_access.h).
#pragma once

namespace minihost::data {

// Makes the parser open data sets, resolve variables and define BY groups through the data
// layer. resetProgramRun() calls it, so every program run has it.
void installParserDataAccess();

}  // namespace minihost::data
