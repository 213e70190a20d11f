// The renderer's computed columns: for a box plot, histogram, density plot, regression, loess
// or penalized-spline fit, ellipse or binned heat map whose columns are not in the data, the
// statistics are computed from the plot's role columns and appended to the render's table in
// the plot's column order (prefix + id + "__" + role), each column with its own ___NOBS___.
#pragma once
#include <string>
#include <vector>

#include "minihost/output/render_record.h"

namespace minihost::stats {

// The hook installed by registerStatsClasses(); returns the names of the columns added.
std::vector<std::string> computeColumns(const output::PlotContext& plot, const output::OutputTable& data,
                                        output::TableBuilder& out);

// Work a raised limit lets through (`count` items of `bytesEach` bytes) that the memory the
// process can have does not hold is refused at once: 990/198 naming the limit ("BINLIMIT=n"),
// what makes the items, the memory they would take and what can be had, then std::bad_alloc (the
// step ends as out of memory). Returns when it fits or the memory cannot be told.
void refuseBeyondMemory(const std::string& limit, const std::string& what, double count, const std::string& items,
                        double bytesEach, const std::string& option);

}  // namespace minihost::stats
