// Tick lists: the distinct category values collected over all BY groups, put in the order the
// category axis asks for and written as one text, so that every BY group's graph shows the same
// categories in the same order.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"
#include "host/value_tree.h"

namespace zor {

// One collected value in the ordering tree. The host's numeric tree insert reads the head and
// the double at byte 24, so the layout is fixed.
struct TickNode {
    TreeNodeHead head;          // +0 links (+0, +8) and balance (+16); bytes 18..23 unused
    double numericValue;        // +24
    const char* rawText;        // +32
    int32_t rawLength;          // +40
    uint8_t unused44[4];
    const char* formattedText;  // +48
    int32_t formattedLength;    // +56 0: the node has no formatted text
    uint8_t unused60[4];
};
ZOR_CHECK_SIZE(TickNode, 64);
ZOR_CHECK_OFFSET(TickNode, numericValue, 24);
ZOR_CHECK_OFFSET(TickNode, rawText, 32);
ZOR_CHECK_OFFSET(TickNode, rawLength, 40);
ZOR_CHECK_OFFSET(TickNode, formattedText, 48);
ZOR_CHECK_OFFSET(TickNode, formattedLength, 56);

// Results of createTickList besides the negative status of a failing method call.
inline constexpr int32_t kTickListDone = 0;
inline constexpr int32_t kTickListNoValues = 1;
inline constexpr int32_t kTickListNoMemory = -1;

// Orders catValuesChar or catValuesNum by catOrder and writes the tick-value list. When values
// were written, *text points to a new buffer from kxRoot's pool and *length is its byte count;
// otherwise both are left as they were.
int32_t createTickList(KxObject* kxRoot, ProcedureState* state, char** text, int32_t* length);

// Comparator of two TickNodes: by formatted text when b has one, else by raw text; on an equal
// prefix the shorter text sorts first.
int32_t compare(const void* a, const void* b, int32_t keyLength, int32_t keyOffset);

}  // namespace zor
