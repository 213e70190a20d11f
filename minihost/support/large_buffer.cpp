#include "minihost/support/large_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace minihost::support {

namespace {

// Bytes a large buffer of `bytes` takes: whole huge pages.
std::size_t roundedBytes(std::size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

}  // namespace

void* allocateLargeBuffer(std::size_t bytes) {
    if (bytes < kLargeBufferFrom) {
        void* p = std::malloc(bytes == 0 ? 1 : bytes);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePageBytes) throw std::bad_alloc();
    const std::size_t rounded = roundedBytes(bytes);
#if __has_include(<sys/mman.h>)
    // Mapped of its own, never from the library's heap: a buffer there, placed on a huge-page
    // boundary, leaves gaps the heap cannot hand out again, and what a freed one held stays
    // resident; a mapping goes back to the system whole when the buffer is freed. Mapped a huge
    // page longer than needed, then cut to the boundary.
    const std::size_t span = rounded + kHugePageBytes;
    void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(std::uintptr_t{kHugePageBytes} - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (const std::uintptr_t end = aligned + rounded; end < start + span)
        ::munmap(reinterpret_cast<void*>(end), start + span - end);
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Huge pages for the whole ones the buffer fills; its last part stays in small pages, resident
    // only as far as it is written (a huge page there would be resident whole, up to 2 MiB more).
    // Advice only: ignored where huge pages are off.
    if (const std::size_t whole = bytes / kHugePageBytes * kHugePageBytes; whole > 0) ::madvise(p, whole, MADV_HUGEPAGE);
#endif
    return p;
#else
    void* p = std::aligned_alloc(kHugePageBytes, rounded);
    if (p == nullptr) throw std::bad_alloc();
    std::memset(p, 0, rounded);  // cleared, as a fresh mapping is
    return p;
#endif
}

void freeLargeBuffer(void* buffer, std::size_t bytes) noexcept {
    if (buffer == nullptr) return;
#if __has_include(<sys/mman.h>)
    if (bytes >= kLargeBufferFrom) {
        ::munmap(buffer, roundedBytes(bytes));
        return;
    }
#endif
    std::free(buffer);
}

}  // namespace minihost::support
