// Splitting a loop over many items among a few threads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "minihost/output/draw/row_set.h"

namespace minihost::output::draw {

// How many parts `items` items make when each part has at least `perPart` of them: one to four,
// never more than the machine runs at once.
inline int partsFor(int64_t items, int64_t perPart) {
    const int64_t most = std::min<int64_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(std::clamp<int64_t>(perPart > 0 ? items / perPart : 1, 1, most));
}

// Calls fn(part, first, past the last) for `parts` consecutive stretches of [from, to): part 0
// on the calling thread, each other part on a thread of its own; returns when all are done.
template <class F>
void inParts(int64_t from, int64_t to, int parts, const F& fn) {
    parts = std::max(parts, 1);
    const int64_t length = to - from;
    auto first = [&](int k) { return from + length * k / parts; };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(parts - 1));
    for (int k = 1; k < parts; ++k) workers.emplace_back([&fn, k, a = first(k), b = first(k + 1)] { fn(k, a, b); });
    fn(0, from, first(1));
    for (std::thread& w : workers) w.join();
}

// Calls fn(part, first, past the last) for the stretches between consecutive `bounds`: part 0
// on the calling thread, each other part on a thread of its own; returns when all are done.
template <class F>
void inParts(const std::vector<int64_t>& bounds, const F& fn) {
    const int parts = std::max(static_cast<int>(bounds.size()) - 1, 1);
    if (bounds.size() < 2) return;
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(parts - 1));
    for (int k = 1; k < parts; ++k)
        workers.emplace_back([&fn, k, a = bounds[static_cast<std::size_t>(k)], b = bounds[static_cast<std::size_t>(k) + 1]] { fn(k, a, b); });
    fn(0, bounds[0], bounds[1]);
    for (std::thread& w : workers) w.join();
}

// The stretches of [0, rows) a loop over the rows `set` takes is split into: the parts'
// bounds (first 0, last `rows`), each part but the last with an equal share of the rows taken,
// at least `perPart` of them (partsFor). One part: {0, rows}.
inline std::vector<int64_t> partBounds(const RowSet& set, int64_t rows, int64_t perPart) {
    const int64_t count = set.countBelow(rows);
    const int parts = partsFor(count, perPart);
    std::vector<int64_t> bounds{0};
    if (set.every()) {
        for (int k = 1; k < parts; ++k) bounds.push_back(rows * k / parts);
    } else {
        // The row at which each part's share is reached.
        int64_t seen = 0;
        int k = 1;
        for (const RowSet::Run& run : set.runs()) {
            const int64_t past = std::min(run.past, rows);
            for (; k < parts && run.first < past; ++k) {
                const int64_t want = count * k / parts;
                if (seen + (past - run.first) <= want) break;
                bounds.push_back(run.first + (want - seen));
            }
            seen += std::max<int64_t>(0, past - run.first);
        }
    }
    bounds.push_back(rows);
    return bounds;
}

}  // namespace minihost::output::draw
