#include "minihost/support/resident_memory.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "minihost/support/in_parts.h"

namespace minihost::support {

namespace {
constexpr uintptr_t kPage = 4096;

// The whole pages of [from, from + bytes), as addresses [first, past): the first and last pages
// of a block may be shared with other blocks.
struct Pages {
    uintptr_t first, past;
};
[[maybe_unused]] Pages wholePages(const void* from, size_t bytes) {
    const auto start = reinterpret_cast<uintptr_t>(from);
    return {(start + kPage - 1) / kPage * kPage, (start + bytes) / kPage * kPage};
}
}

Task makeResidentInBackground(const void* from, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    static std::atomic<bool> unsupported{false};
    if (unsupported.load(std::memory_order_relaxed)) return Task();
    const Pages whole = wholePages(from, bytes);
    const uintptr_t first = whole.first, past = whole.past;
    if (past <= first) return Task();
    // No thread to be had: the pages are made resident as they are written.
    return Task::startBeside([first, past] {
        if (madvise(reinterpret_cast<void*>(first), past - first, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
            unsupported.store(true, std::memory_order_relaxed);
    });
#else
    (void)from;
    (void)bytes;
    return Task();
#endif
}

void makeResident(const void* from, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const Pages whole = wholePages(from, bytes);
    const uintptr_t first = whole.first, past = whole.past;
    if (past <= first) return;
    const auto pages = static_cast<int64_t>((past - first) / kPage);
    const int parts = partsFor(pages, int64_t{16 << 20} / static_cast<int64_t>(kPage));
    if (parts < 2) return;
    inParts(0, pages, parts, [first](int, int64_t a, int64_t b) {
        madvise(reinterpret_cast<void*>(first + static_cast<uintptr_t>(a) * kPage),
                static_cast<size_t>(b - a) * kPage, MADV_POPULATE_WRITE);
    });
#else
    (void)from;
    (void)bytes;
#endif
}

}  // namespace minihost::support
