// Slot contexts: the session environment, its named-slot table and that table's child table,
// each with a pool and a block table of slot values (supervisor internals).
#pragma once
#include <cstdint>

#include "zor/records.h"

namespace minihost::slots {

inline constexpr int kBlockCount = 16;       // block-table entries
inline constexpr int kBlockWords = 512;      // words per block
inline constexpr int32_t kTitleStoreIndex = (15 << 16) | 18;  // block 15, word 18 of the table

struct RunContexts {
    zor::SlotContext* env = nullptr;
    zor::SlotContext* table = nullptr;  // env+16
    zor::SlotContext* child = nullptr;  // table+16, initially empty
};

// Makes the three contexts of a run (pools of run lifetime) and the initial slot "__GCB_GRAPH"
// in the named-slot table.
RunContexts createRunContexts();
// Calls every clean-up gate as gate(holding context, slot value), contexts in the order env,
// table, child and slots in creation order; then forgets the contexts.
void runGatesAndForget();

// Slot value word at index (block index >> 16, word index & 0xFFFF); NULL when out of range.
void** slotWord(zor::SlotContext* context, int32_t index);

}  // namespace minihost::slots
