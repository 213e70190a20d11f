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

}  // namespace minihost::stats
