// A stand-in procedure module for the runner's tests. Its entry reads what a real procedure
// reads from the host (the title store through the named-slot table, options and settings
// through the service tables), writes a description of it to the log and records it, then ends
// the step as the DEBUG option says: "exit=N" (xexit with N), "return" (returns without the
// exit service), "throw" (a C++ exception), "file=PATH" (writes a line to a flat-file stream
// named PATH, as a TMPLOUT= file is written, logs the statuses, then xexit(0)), "append=PATH"
// (appends a line to the file PATH through a memory stream, as a TMPLOUT= file is continued,
// logs the status, then xexit(0)), anything else xexit(0).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace fake {

const void* mcn_main(void* gcbAnchor, void* pidbAnchor);

// One description per step the entry ran in this process, in order.
std::vector<std::string>& observed();

// Called by the entry, when set, after it has described the step: in-process tests do there
// what the host's families would do while a step runs.
std::function<void()>& duringStep();

}  // namespace fake
