// Splitting a loop over many items among a few threads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace minihost::data {

// How many parts `items` items make when each part has at least `perPart` of them: one to four,
// never more than the machine runs at once.
inline int partsFor(int64_t items, int64_t perPart) {
    const int64_t most = std::min<int64_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(std::clamp<int64_t>(perPart > 0 ? items / perPart : 1, 1, most));
}

// Calls fn(part, first, past the last) for the stretches between consecutive `bounds`: part 0
// on the calling thread, each other part on a thread of its own; returns when all are done.
template <class F>
void inParts(const std::vector<int64_t>& bounds, const F& fn) {
    if (bounds.size() < 2) return;
    const int parts = static_cast<int>(bounds.size()) - 1;
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(parts - 1));
    for (int k = 1; k < parts; ++k)
        workers.emplace_back([&fn, k, a = bounds[static_cast<std::size_t>(k)], b = bounds[static_cast<std::size_t>(k) + 1]] { fn(k, a, b); });
    fn(0, bounds[0], bounds[1]);
    for (std::thread& w : workers) w.join();
}

// The same for `parts` consecutive stretches of [from, to) of about equal length.
template <class F>
void inParts(int64_t from, int64_t to, int parts, const F& fn) {
    parts = std::max(parts, 1);
    std::vector<int64_t> bounds;
    for (int k = 0; k <= parts; ++k) bounds.push_back(from + (to - from) * k / parts);
    inParts(bounds, fn);
}

}  // namespace minihost::data
