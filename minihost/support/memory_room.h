// How much memory the process can still have, for work whose size a user's option decides (a
// raised bin or cell limit): such work is refused at once, naming what it would take, when it
// cannot fit, rather than taking the machine's memory until an allocation fails.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace minihost::support {

// Bytes the process can still have: the least of the memory the system has available and the
// room its address-space and data-size limits leave. nullopt when none of them can be read.
std::optional<uint64_t> memoryRoom();

// A size in words for messages: "512 KB", "38 MB", "8.5 GB", "1.2 TB".
std::string bytesInWords(double bytes);

}  // namespace minihost::support
