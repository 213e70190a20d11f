// The template source file (TMPLOUT=): the assembled template written as a template-definition
// step a user can run again, one statement per line with nested layouts indented.
#pragma once
#include <cstdint>

#include "zor/kx.h"

namespace zor {

struct OptionCell;

// Message written when the file cannot be created or written (set 860, no inserts).
inline constexpr int32_t kMsgSetProcedure = 860;
inline constexpr int32_t kMsgTemplateFileFailed = 45;

// Writes "proc template;", the template text one statement per line and "run;" to the file named
// by the TMPLOUT= cell (its value word holds the path length, its pointer the path), through a
// flat-file stream created on the root object. The path goes to the host as given. Returns the
// status of the stream's release (or of the failed creation); the run does not depend on it.
int32_t generate_source(KxObject* root, const OptionCell* fileCell, const char* text, int32_t length);

}  // namespace zor
