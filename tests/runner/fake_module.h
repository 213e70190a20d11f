// A stand-in procedure module for the runner's tests. Its entry reads what a real procedure
// reads from the host (the title store through the named-slot table, options and settings
// through the service tables), writes a description of it to the log and records it, then ends
// the step as the DEBUG option says: "exit=N" (xexit with N), "return" (returns without the
// exit service), "throw" (a C++ exception), anything else xexit(0).
#pragma once
#include <string>
#include <vector>

namespace fake {

const void* mcn_main(void* gcbAnchor, void* pidbAnchor);

// One description per step the entry ran in this process, in order.
std::vector<std::string>& observed();

}  // namespace fake
