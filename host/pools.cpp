/*
 * Allocation and release go through function pointers stored in the pool itself, which is also
 * passed as their first argument, so size, flags and a null result travel through unchanged; the
 * pool pointer must not be null.
 */
#include "host/pools.h"

namespace zor {

void* vmalcp_handler(HostPool* pool, int64_t size, int32_t flags) { return pool->alloc(pool, size, flags); }

void* vmalloc_handler(HostPool* pool, int64_t size, int32_t flags) { return pool->alloc(pool, size, flags); }

void vmfree_handler(HostPool* pool, void* block, int64_t size, int32_t flags) { pool->free(pool, block, size, flags); }

}  // namespace zor

extern "C" {
void gmemget() {}
void gmemzer() {}
void gmemex() {}
void gmemfre() {}
void gmsize() {}
void gmemmsg() {}
void gmemdef() {}
void gmpoolc() {}
void gmalloc() {}
void gmpoold() {}
void gmrealc() {}
void gmfree() {}
void gymzer() {}
void gymfre() {}
}
