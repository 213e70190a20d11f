// Memory for the few buffers that grow with the rows of a data set: the values of a column, a
// row order, the codes of a column's rows, the rows an output captures, a figure's ops and a
// polyline run's points (an annotation data set's rows); the host's pool blocks of this size
// (a template's text) are placed alike by the pools. From kLargeBufferFrom
// bytes on, a buffer is a mapping of its own (given back whole when freed), placed on huge-page
// boundaries with the advice to back it with huge pages: one fault and one clearing per 2 MiB
// instead of per 4 KiB, which on a virtual machine is most of what touching fresh memory costs. A smaller buffer is plain malloc. Every other
// allocation of the process keeps the library's own allocator.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace minihost::support {

// The size from which a buffer is placed on huge pages. A huge page is resident whole once
// touched, so such a buffer may cost up to 2 MiB more than it uses: at 4 MiB, a third at most.
inline constexpr std::size_t kLargeBufferFrom = std::size_t{4} << 20;
// The boundary a large buffer starts on and the unit its size is rounded up to.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// A buffer of `bytes` (never NULL: std::bad_alloc when there is no memory), released with
// freeLargeBuffer given the same size. A smaller buffer's contents are not cleared; from
// kLargeBufferFrom on, it is fresh memory of the system, cleared.
void* allocateLargeBuffer(std::size_t bytes);
void freeLargeBuffer(void* buffer, std::size_t bytes) noexcept;

// The allocator of those buffers for standard containers: values are made as the standard
// allocator makes them.
template <class T>
struct LargeBufferAllocator {
    using value_type = T;
    LargeBufferAllocator() = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateLargeBuffer(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { freeLargeBuffer(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const noexcept {
        return true;
    }
};

// The same, except that values made without a value are left unset: resize then makes room for
// values about to be written (clearing them first would touch every byte twice).
template <class T>
struct UnclearedBufferAllocator : LargeBufferAllocator<T> {
    UnclearedBufferAllocator() = default;
    template <class U>
    UnclearedBufferAllocator(const UnclearedBufferAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const UnclearedBufferAllocator<U>&) const noexcept {
        return true;
    }
};

// A growing buffer of values (values made by resize are cleared).
template <class T>
using LargeVector = std::vector<T, LargeBufferAllocator<T>>;
// A growing buffer whose values made by resize are left unset until written.
template <class T>
using UnclearedVector = std::vector<T, UnclearedBufferAllocator<T>>;

// Room for `n` values in all, the values held copied over by one copy of their bytes. Under an
// allocator other than the standard one, the vector's own growth (reserve, insert, copy) moves
// value by value: a loop over every byte of all the values held.
template <class T>
void reserveValues(UnclearedVector<T>& to, std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (n <= to.capacity()) return;
    const std::size_t held = to.size();
    UnclearedVector<T> grown;
    grown.reserve(n);
    grown.resize(held);  // left unset: the values held are copied over it
    if (held > 0) std::memcpy(grown.data(), to.data(), held * sizeof(T));
    to.swap(grown);
}

// Appends the n values at `from` (which must not lie in `to`) to `to` by one copy of their bytes
// (the vector's own insert copies value by value, as above: a loop over every byte of each row
// or text appended). Room grows by doubling, as the vector's would.
template <class T>
void appendValues(UnclearedVector<T>& to, const T* from, std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (n == 0) return;
    const std::size_t at = to.size();
    if (n > to.max_size() - at) throw std::length_error("appendValues: too many values");
    if (to.capacity() - at < n) reserveValues(to, std::max(at + n, std::min(to.max_size(), 2 * to.capacity())));
    to.resize(at + n);  // left unset: the values appended are copied over it
    std::memcpy(to.data() + at, from, n * sizeof(T));
}

// Gives back the room beyond the values held, which are copied by one copy of their bytes (the
// vector's own shrink_to_fit copies value by value, as above).
template <class T>
void shrinkValues(UnclearedVector<T>& values) {
    if (values.capacity() == values.size()) return;
    UnclearedVector<T> exact;
    reserveValues(exact, values.size());
    appendValues(exact, values.data(), values.size());
    values.swap(exact);
}

// A buffer of `n` values of a trivial type, not cleared, released with its owner.
struct LargeBufferFree {
    std::size_t bytes = 0;  // as allocated
    void operator()(void* buffer) const noexcept { freeLargeBuffer(buffer, bytes); }
};
template <class T>
using LargeArray = std::unique_ptr<T[], LargeBufferFree>;
template <class T>
LargeArray<T> makeLargeArray(std::size_t n) {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return LargeArray<T>(static_cast<T*>(allocateLargeBuffer(n * sizeof(T))), LargeBufferFree{n * sizeof(T)});
}

}  // namespace minihost::support
