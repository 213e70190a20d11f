// The module's door to the TITLE, FOOTNOTE and NOTE lines the host keeps for the current graph
// environment: the highest line number in use, and one numbered line with its attribute items.
#pragma once
#include <cstdint>

#include "zor/records.h"

namespace zor {

inline constexpr char kTitleKind = 'T';
inline constexpr char kFootnoteKind = 'F';
inline constexpr char kNoteKind = 'N';

// The host's title store of the current task, or NULL when no lines are defined.
TitleStore* titleStore();

// kind 'T' titles, 'F' footnotes, 'N' notes (any other kind: an empty list).
// *number == 0: set to the highest line number defined (notes: the count of notes); the outputs
// are not touched. *number == k > 0: the outputs are cleared, then filled from line k when it is
// defined (notes: the k-th note in list order). Always returns 0.
int32_t ggtitle(char kind, int32_t* number, int64_t* length, const char** text, int64_t* itemBytes,
                TitleItem** items);

}  // namespace zor
