// The names of the computed columns a plot statement's statistics add to the render's table:
// prefix + the plot's id + "__" + role, worked out from the statement alone. The renderer names
// the columns it makes by them, and the drawer finds them in the table by them.
#pragma once
#include <string>
#include <vector>

#include "minihost/output/template/template_compiler.h"

namespace minihost::output {

// A computed column a plot statement produces: prefix + id + "__" + role.
struct ComputedColumn {
    std::string name;
    std::string role;
};

// The plot's id: NAME= upper-cased with every non-alphanumeric character as '_', or the
// statement keyword upper-cased followed by its ordinal among statements of that keyword. Its
// read of NAME= is noted in `reads` (null: not noted).
std::string plotId(const tmpl::Statement& plot, tmpl::OptionReadLog* reads = nullptr);
// The computed columns of one plot statement in column order (none for plots the renderer
// computes nothing for); its option reads noted in `reads` (null: not noted).
std::vector<ComputedColumn> computedColumns(const tmpl::Statement& plot, tmpl::OptionReadLog* reads = nullptr);
// A histogram's data labels of another scale than its bins' (DataLabelType=Count over bins in
// percent): that scale's word, else "" (labels in the bins' own scale, or none).
std::string histogramLabelScale(const tmpl::Statement& histogram);
// Every computed column of the template's plots, in template order.
std::vector<ComputedColumn> computedColumns(const tmpl::TemplateTree& tree);

}  // namespace minihost::output
