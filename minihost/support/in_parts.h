// Splitting a loop over many items among a few threads of the budget (executor.h).
#pragma once
#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "minihost/support/executor.h"

namespace minihost::support {

// How many parts `items` items make when each part has at least `perPart` of them: one to four,
// never more than the machine runs at once. The parts do not depend on the thread budget, so a
// run on fewer threads cuts its loops as any other run and gives the same results.
inline int partsFor(int64_t items, int64_t perPart) {
    const int64_t most = std::min<int64_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(std::clamp<int64_t>(perPart > 0 ? items / perPart : 1, 1, most));
}

// Calls fn(part, first, past the last) for the stretches between consecutive `bounds`: part 0
// on the calling thread, each other part on a thread of the budget when one can be had (else on
// the calling thread too); returns when all are done. An exception a part throws (out of memory,
// say) is thrown again here once every part is done; those of later parts are kept as unclaimed
// errors.
template <class F>
void inParts(const std::vector<int64_t>& bounds, const F& fn) {
    if (bounds.size() < 2) return;
    const int parts = static_cast<int>(bounds.size()) - 1;
    auto run = [&fn, &bounds](int k) {
        fn(k, bounds[static_cast<std::size_t>(k)], bounds[static_cast<std::size_t>(k) + 1]);
    };
    if (parts == 1) {
        run(0);
        return;
    }
    TaskGroup others;
    std::exception_ptr first;
    for (int k = 1; k < parts; ++k) others.run([&run, k] { run(k); });
    try {
        run(0);
    } catch (...) {
        first = std::current_exception();
    }
    try {
        others.wait();
    } catch (...) {
        if (!first) throw;  // part 0's comes first
        keepUnclaimedError(std::current_exception());
    }
    if (first) std::rethrow_exception(first);
}

// The same for `parts` consecutive stretches of [from, to) of about equal length.
template <class F>
void inParts(int64_t from, int64_t to, int parts, const F& fn) {
    parts = std::max(parts, 1);
    std::vector<int64_t> bounds;
    for (int k = 0; k <= parts; ++k) bounds.push_back(from + (to - from) * k / parts);
    inParts(bounds, fn);
}

// The items i of [0, count) for which holds(i) is true, in ascending order. Many items are
// looked at in parts side by side, so holds must only read.
template <class Holds>
std::vector<int64_t> itemsWhere(int64_t count, const Holds& holds) {
    const int parts = partsFor(count, int64_t{1} << 20);
    std::vector<std::vector<int64_t>> found(static_cast<std::size_t>(parts));
    inParts(0, count, parts, [&](int k, int64_t from, int64_t to) {
        std::vector<int64_t>& out = found[static_cast<std::size_t>(k)];
        for (int64_t i = from; i < to; ++i)
            if (holds(i)) out.push_back(i);
    });
    std::vector<int64_t> all = std::move(found[0]);
    for (std::size_t k = 1; k < found.size(); ++k) all.insert(all.end(), found[k].begin(), found[k].end());
    return all;
}

// The first item i of [0, count) for which holds(i) is true; -1 when there is none. Looked at
// in parts side by side as itemsWhere does, each part stopping at its first such item.
template <class Holds>
int64_t firstItemWhere(int64_t count, const Holds& holds) {
    const int parts = partsFor(count, int64_t{1} << 20);
    std::vector<int64_t> first(static_cast<std::size_t>(parts), -1);
    inParts(0, count, parts, [&](int k, int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i)
            if (holds(i)) {
                first[static_cast<std::size_t>(k)] = i;
                return;
            }
    });
    for (int64_t i : first)
        if (i >= 0) return i;
    return -1;
}

}  // namespace minihost::support
