// Service numbering shared by both sides. Include with the entry macros undefined; the list
// is expanded into whatever each side needs (module stubs, host declarations, table filling).
#pragma once
#include <cstdint>

#include "zor/forward.h"
#include "zor/kx.h"
#include "zor/records.h"

#define ZOR_UNPAREN(...) __VA_ARGS__

namespace zor {

// Number of vectors (1-based vector numbers; index 0 unused) and the largest table size.
inline constexpr int kServiceVectorCount = 11;
inline constexpr int kServiceSlotsPerVector = 64;

// Host settings read by number through xyrcgef.
inline constexpr int32_t kSettingDebugModules = 4163;  // DEBUGMODULES
inline constexpr int32_t kSettingNameRule = 4429;      // NAMERULE

struct ServiceId {
    const char* name;
    int vector;
    int slot;
};

inline constexpr ServiceId kServiceIds[] = {
#define ZOR_SERVICE(name, v, s, ret, params, args) {#name, v, s},
#define ZOR_SERVICE_VA(name, v, s, ret, params, args) {#name, v, s},
#include "zor/services.def"
#undef ZOR_SERVICE
#undef ZOR_SERVICE_VA
};

consteval bool serviceIdsAreUnique() {
    for (const auto& a : kServiceIds) {
        if (a.vector <= 0 || a.vector >= kServiceVectorCount || a.slot < 0 || a.slot >= kServiceSlotsPerVector)
            return false;
        int same = 0;
        for (const auto& b : kServiceIds)
            if (a.vector == b.vector && a.slot == b.slot) ++same;
        if (same != 1) return false;
    }
    return true;
}
static_assert(serviceIdsAreUnique(), "every service needs its own (vector, slot) within range");

}  // namespace zor
