// The command's global allocation functions. A block of a few MiB or more (a column, a row
// order, the rows an output takes) is placed on huge-page boundaries with the advice to back it
// with huge pages: one fault and one clearing per 2 MiB instead of per 4 KiB, which on a virtual
// machine is most of what touching fresh memory costs. Smaller blocks are plain malloc. Every
// block is released with free, as the library's own deallocation functions do, so they pair
// with these. Sanitizer builds keep their own allocator, which checks every block.
#include <cstddef>
#include <new>

#include "minihost/data/table.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MINIHOST_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MINIHOST_OWN_ALLOCATOR 0
#endif
#endif
#ifndef MINIHOST_OWN_ALLOCATOR
#define MINIHOST_OWN_ALLOCATOR 1
#endif

#if MINIHOST_OWN_ALLOCATOR
void* operator new(std::size_t bytes) { return minihost::data::allocateColumnBytes(bytes); }
void* operator new[](std::size_t bytes) { return minihost::data::allocateColumnBytes(bytes); }
#endif
