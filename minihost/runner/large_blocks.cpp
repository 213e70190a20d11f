// The command's global allocation functions. A block of 16 MiB or more (a row order, the codes
// of a column's rows, the rows an output takes) is placed on huge-page boundaries with the
// advice to back it with huge pages: one fault and one clearing per 2 MiB instead of per 4 KiB,
// which on a virtual machine is most of what touching fresh memory costs. A smaller block is
// plain malloc: a step may hold many of a few MiB at once, and each would keep up to a huge page
// more than it uses (at 16 MiB, an eighth at most). Every block is released with free, as the
// library's own deallocation functions do, so they pair with these. Sanitizer builds keep their
// own allocator, which checks every block.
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
namespace {
constexpr std::size_t kHugeFrom = std::size_t{16} << 20;
}
void* operator new(std::size_t bytes) { return minihost::data::allocateBytes(bytes, kHugeFrom); }
void* operator new[](std::size_t bytes) { return minihost::data::allocateBytes(bytes, kHugeFrom); }
#endif
