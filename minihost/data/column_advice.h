// The warning a column read as text gets when most of its values would read as numbers, dates
// or date-times: why it is text, and the one sidecar entry that reads the whole column, or which
// values no entry reads and must be changed.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "minihost/data/table.h"
#include "minihost/data/value_kinds.h"

namespace minihost::data {

struct ColumnAdviceFiles {
    std::string csv;      // the data file, as messages name it
    std::string sidecar;  // its sidecar
    bool sidecarExists = false;
};

// The warning for column `column` (named `name`) from what its values were counted as; nullopt
// when nothing is to be said (a column of texts, a range attribute map's bound). `known`: the
// words its sidecar entry lists as missing already, kept in a "missing" list advised.
std::optional<Table::ColumnNote> adviseTextColumn(size_t column, const std::string& name, const KindTally& tally,
                                                  const ColumnAdviceFiles& files, const std::vector<std::string>& known = {});

}  // namespace minihost::data
