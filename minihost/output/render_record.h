// The renderer's recording side: resolves a compiled template against the data and the
// dynamic values of one render (dynamics, titles, panels and pages, plot roles and columns,
// legends, axes) and records it: a final graph as <out>/step<N>/graph<K>.json, an intermediate
// render as an output item whose table carries the data columns (and the computed columns the
// statistics add) plus one line of <out>/step<N>/renders.jsonl.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "minihost/output/table/computed_names.h"
#include "minihost/output/table/output_table.h"
#include "minihost/output/table/pending_output.h"
#include "minihost/output/template/template_compiler.h"
#include "minihost/supervisor/host.h"

namespace minihost::output {

class CompiledTemplate;

// What a plot resolved to, handed to the computed-column hook.
struct PlotContext {
    const tmpl::Statement* statement = nullptr;
    SourcePosition at;  // the user's statement that asked for the plot (line 0: none)
    std::string keyword;  // that statement's keyword, as notes name it (empty: the template's)
    std::string id;
    std::map<std::string, int> roleColumns;       // role -> column index in the data
    std::vector<ComputedColumn> computed;         // the columns the plot produces
    const std::vector<DynamicValue>* dynamics = nullptr;  // resolved (declared) values
    // includeMissingDiscrete=true on the graph: a missing category is a category of its own;
    // otherwise rows whose category is missing are left out of statistics by category.
    bool missingCategories = false;
};

// Adds a plot's computed columns to `out` (which starts with the data columns, without their
// rows) and returns the names it added. The statistics family installs it; without one no
// computed column is added and records list none as computed.
using ComputedColumnHook = std::function<std::vector<std::string>(const PlotContext& plot, const OutputTable& data,
                                                                  TableBuilder& out)>;
void setComputedColumnHook(ComputedColumnHook hook);

struct RenderRequest {
    const CompiledTemplate* compiled = nullptr;
    // A built table: the render's table shares its rows.
    std::shared_ptr<const OutputTable> data;
    std::vector<DynamicValue> dynamics;
    RenderFlags flags;
    std::string name;
    std::string label;
    zor::TextHandle path = nullptr;
    std::string groupData;  // path of the item rendered by renderGroup ("" for rows)
};

struct RenderResult {
    int32_t status = 0;                   // 0, or 0x80008007 when the template cannot be rendered
    bool intermediate = false;
    std::shared_ptr<const OutputTable> table;  // intermediate: the item table
    int32_t pageCount = 1;
    std::string record;                   // graph record (final) or renders.jsonl line (intermediate)
};

// Renders and records; sets the settings block's panelPageCount.
RenderResult render(const RenderRequest& request);

// One renders.jsonl line for an intermediate table output.
std::string tableOutputLine(const std::string& path, const std::string& tableTemplate, const RenderFlags& flags,
                            const OutputTable& table);

}  // namespace minihost::output
