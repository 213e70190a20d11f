// Module side of statement parsing: the procedure environment (ParseControl) anchored in the
// task context, and the hand-over of a grammar descriptor to the host parser.
#pragma once
#include <cstdint>

#include "zor/parse.h"

namespace zor {

// The ParseControl of the running step (task context +72 -> +80 -> +160), or NULL.
ParseControl* currentParseControl();

// Sets up the procedure environment: a cleared ParseControl from the default pool, anchored in
// the task context; the print and log context and line sizes; the SYN and SEM trace bytes
// from the DEBUG option. First call of both drivers.
void xinit();

// Makes the descriptor's gates and token anchor once, then runs the host parser on the step.
// Returns what the host parser returns.
int32_t xsparse(GrammarDescriptor* descriptor, void* extra);

// Set-up entry points: a gate for the token reader, for the semantic routine, the token anchor.
void xsctok(GrammarDescriptor* descriptor, void* routine);
void xscsem(GrammarDescriptor* descriptor, void* routine);
void xsctrak(GrammarDescriptor* descriptor, void* anchor);

}  // namespace zor
