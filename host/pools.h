// Memory from host pools, two integer helpers, and the graphics unit's empty memory entry points.
#pragma once
#include <cstdint>

#include "zor/records.h"

namespace zor {

// Allocation flags the module passes (the host interprets them). Blocks asked for with
// kAllocCleared or kAllocClearedOptions come back zero-filled.
inline constexpr int32_t kAllocCleared = 0x3006;         // parse control record, DEBUG buffer
inline constexpr int32_t kAllocGrammar = 0x2004;         // grammar descriptor
inline constexpr int32_t kAllocClearedOptions = 0x2006;  // graphics-options blocks
// Release flags: the exact size is given (0) or not known (4, with size 0 or negative).
inline constexpr int32_t kFreeSized = 0;
inline constexpr int32_t kFreeUnsized = 4;

// Calls the pool's allocation routine; NULL when the pool has no memory.
void* vmalcp_handler(HostPool* pool, int64_t size, int32_t flags);
void* vmalloc_handler(HostPool* pool, int64_t size, int32_t flags);
// Calls the pool's release routine with the size unchanged.
void vmfree_handler(HostPool* pool, void* block, int64_t size, int32_t flags);

// The larger / smaller of two integers (b when they are equal).
inline int32_t max(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t min(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace zor

// Exported memory entry points of the graphics unit: they take nothing and do nothing.
extern "C" {
__attribute__((visibility("default"))) void gmemget();
__attribute__((visibility("default"))) void gmemzer();
__attribute__((visibility("default"))) void gmemex();
__attribute__((visibility("default"))) void gmemfre();
__attribute__((visibility("default"))) void gmsize();
__attribute__((visibility("default"))) void gmemmsg();
__attribute__((visibility("default"))) void gmemdef();
__attribute__((visibility("default"))) void gmpoolc();
__attribute__((visibility("default"))) void gmalloc();
__attribute__((visibility("default"))) void gmpoold();
__attribute__((visibility("default"))) void gmrealc();
__attribute__((visibility("default"))) void gmfree();
__attribute__((visibility("default"))) void gymzer();
__attribute__((visibility("default"))) void gymfre();
}
