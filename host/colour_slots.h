// Named-slot lookups of the colour code: the session environment of the current task and the
// value of a named slot.
#pragma once
#include <cstdint>
#include <cstring>

#include "host/services.h"
#include "zor/status.h"

namespace zor {

inline SlotContext* sessionEnv() {
    HostControlBlock* cb = controlBlock();
    return cb != nullptr && cb->task != nullptr ? cb->task->sessionEnv : nullptr;
}

// Looks the slot up in the context (and the contexts the host chains to it). True with the
// slot's value, index and the context that holds it; false when the slot is absent.
inline bool findNamedSlot(SlotContext* context, const char* name, void** value, int32_t* index = nullptr,
                          SlotContext** holder = nullptr) {
    int32_t slot = 0;
    void* owner = nullptr;
    if (xytngl(context, 0, name, static_cast<int32_t>(std::strlen(name)), &slot, &owner) != 0) return false;
    auto* table = owner != nullptr ? static_cast<SlotContext*>(owner) : context;
    if (value != nullptr) *value = table->blockTable[slot >> 16][slot & 0xFFFF];
    if (index != nullptr) *index = slot;
    if (holder != nullptr) *holder = table;
    return true;
}

}  // namespace zor
