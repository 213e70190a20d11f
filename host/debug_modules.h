// The debugging module list (host setting 4163) and the binary search of fixed-width name
// tables used by the colour-name lookups.
#pragma once
#include <cstdint>

namespace zor {

// 0 when the host's debugging module list does not name the module; else the number after
// "=" of the last word naming it, or 1 when that word has none. A word names the module when
// it equals the name (case-blind) or is a leading part of it ending in "*". One leading "-"
// of the name and the blanks after it are skipped. A nonzero answer switches the print
// destination so that the caller's debugging output reaches the log.
int32_t zbugi(const char* name);

// Binary search of count entries, stride bytes apart, sorted ascending. Each entry starts
// with a name of `width` characters (a negative width: a NUL-terminated name); the key and
// the names compare as blank-padded texts (trailing blanks are not significant).
// Returns the 0-based index of the match, else -(insertion index) - 1 (-1 for an empty table).
int32_t zlkupc2(const char* key, int32_t keyLength, const void* table, int32_t count, int32_t width, int32_t stride);

}  // namespace zor
