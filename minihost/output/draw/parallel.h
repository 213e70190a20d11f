// Splitting a loop over many items among a few threads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "minihost/support/in_parts.h"
#include "minihost/output/template/option_reads.h"
#include "minihost/output/draw/row_set.h"

namespace minihost::output::draw {

using support::partsFor;

// support::inParts for a loop of the drawing: each part runs with the log of option reads of the
// thread that splits the loop, wherever it runs.
template <class F>
void inParts(const std::vector<int64_t>& bounds, const F& fn) {
    tmpl::OptionReadLog* const reads = tmpl::optionReadLog();
    support::inParts(bounds, [&](int part, int64_t from, int64_t to) {
        const tmpl::OptionReadLogOn on(reads);
        fn(part, from, to);
    });
}
// The same for `parts` consecutive stretches of [from, to) of about equal length.
template <class F>
void inParts(int64_t from, int64_t to, int parts, const F& fn) {
    parts = std::max(parts, 1);
    std::vector<int64_t> bounds;
    for (int k = 0; k <= parts; ++k) bounds.push_back(from + (to - from) * k / parts);
    draw::inParts(bounds, fn);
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
