// Splitting a loop over many items among a few threads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "minihost/support/in_parts.h"
#include "minihost/output/draw/base/row_set.h"

namespace minihost::output::draw {

using support::inParts;
using support::partsFor;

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
