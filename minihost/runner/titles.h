// Title and footnote lines as TITLE/FOOTNOTE statements leave them, and their records in the
// title store layout the modules read.
#pragma once
#include <cstddef>
#include <map>
#include <functional>
#include <vector>

#include "minihost/runner/program.h"
#include "zor/records.h"

namespace minihost::runner {

// Gives suitably aligned memory that outlives the step (never NULL).
using RecordAllocator = std::function<void*(size_t bytes)>;

class TitleLines {
public:
    // TITLEn/FOOTNOTEn: lines n..10 removed, then line n set when the statement has parts.
    void apply(const TitleStatement& statement);
    void clear();

    const std::map<int, std::vector<TitlePart>>& titles() const { return titles_; }
    const std::map<int, std::vector<TitlePart>>& footnotes() const { return footnotes_; }

    // Builds the store records (store, nodes, items, texts and font names) in memory from
    // `allocate`.
    zor::TitleStore* build(const RecordAllocator& allocate) const;

private:
    std::map<int, std::vector<TitlePart>> titles_;
    std::map<int, std::vector<TitlePart>> footnotes_;
};

}  // namespace minihost::runner
