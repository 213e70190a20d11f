#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "minihost/output/draw/graph_drawer_impl.h"

namespace minihost::output::draw::drawer {

void GraphDrawer::drawPanels(const Statement& layout, const Box& box) {
    panelLayout_ = &layout;
    const json* panels = in_.record && in_.record->contains("panels") ? &(*in_.record)["panels"] : nullptr;
    if (!panels || !panels->is_object()) return;
    std::vector<int> cols;
    std::vector<std::string> names;
    for (const json& v : panels->value("classVars", json::array())) {
        names.push_back(v.get<std::string>());
        cols.push_back(ctx_.columnNamed(names.back()));
    }
    const json cells = panels->value("cells", json::array());
    const json drawn = panels->value("cellsDrawn", json::array());
    const int64_t columns = std::max<int64_t>(1, panels->value("columns", int64_t{1}));
    const int64_t rows = std::max<int64_t>(1, panels->value("rows", int64_t{1}));
    // The cell content: the prototype layout's statements, or the panel's own.
    std::vector<const Statement*> content;
    const Statement* proto = &layout;
    for (const Statement& c : layout.children)
        if (c.keyword == Keyword::Layout && c.layoutKind == LayoutKind::Prototype) proto = &c;
    for (const Statement& c : proto->children) content.push_back(&c);
    // Headers: "name = value" or the value alone (headerLabelDisplay=value), in the look
    // headerLabelAttrs= and headerBackgroundColor= give.
    const bool valuesOnly = upperText(ctx_.word(layout.option("headerlabeldisplay"))) == "VALUE";
    headerText_ = TextStyle{};
    headerText_.size = 9;
    headerFill_ = 0xE6E9EE;
    if (const Value* attrs = layout.option("headerlabelattrs")) {
        if (const Value* c = axisOption(attrs, "color"))
            if (auto rgb = colourOf(*c)) headerText_.colour = *rgb;
        headerText_.bold = upperText(ctx_.word(axisOption(attrs, "weight"))) == "BOLD";
        headerText_.italic = upperText(ctx_.word(axisOption(attrs, "style"))) == "ITALIC";
        if (const Value* size = axisOption(attrs, "size")) headerText_.size = std::clamp(pixels(*size, 9), 4.0, 12.0);
    }
    if (const Value* back = layout.option("headerbackgroundcolor"))
        if (auto rgb = colourOf(*back)) headerFill_ = *rgb;
    // A lattice: columns by the first class variable's values, rows by the second's, a header
    // over each column and beside each row instead of one over each cell.
    const bool lattice = layout.layoutKind == LayoutKind::DataLattice && names.size() == 2;
    std::vector<std::string> latticeColumns, latticeRows;
    const auto valueText = [](const json& v) {
        return v.is_number() ? numberText(v.get<double>()) : v.is_string() ? v.get<std::string>() : std::string(".");
    };
    const auto indexIn = [](std::vector<std::string>& list, const std::string& v) {
        auto it = std::find(list.begin(), list.end(), v);
        if (it != list.end()) return static_cast<int64_t>(it - list.begin());
        list.push_back(v);
        return static_cast<int64_t>(list.size() - 1);
    };
    Box grid = box;
    if (lattice) {
        for (const json& tuple : cells)
            if (tuple.is_array() && tuple.size() >= 2) {
                indexIn(latticeColumns, valueText(tuple[0]));
                indexIn(latticeRows, valueText(tuple[1]));
            }
        grid.y += 14;
        grid.h -= 14;
        grid.w -= 15;
    }
    const int64_t gridColumns = lattice ? std::max<int64_t>(1, static_cast<int64_t>(latticeColumns.size())) : columns;
    const int64_t gridRows = lattice ? std::max<int64_t>(1, static_cast<int64_t>(latticeRows.size())) : rows;
    const double w = grid.w / static_cast<double>(gridColumns), h = grid.h / static_cast<double>(gridRows);
    struct CellMask {
        Mask mask;
        Box box;
        std::string header;
        int64_t slot;
    };
    std::vector<CellMask> cellMasks;
    const bool skipEmpty = panels->value("skipEmptyCells", false);
    // The drawn cells' tuples, and each row's cell among them (markPanelRows).
    std::vector<const json*> tuples;
    for (const json& index : drawn) {
        const int64_t k = index.get<int64_t>() - 1;
        if (k >= 0 && k < static_cast<int64_t>(cells.size())) tuples.push_back(&cells[static_cast<std::size_t>(k)]);
    }
    const OutputTable& table = ctx_.table();
    const auto tableRows = static_cast<std::size_t>(table.rows);
    const auto matches = [&](const json& tuple, int64_t r) {
        bool match = true;
        for (std::size_t v = 0; v < cols.size() && v < tuple.size() && match; ++v) {
            if (cols[v] < 0) continue;
            if (tuple[v].is_number()) match = ctx_.cellNumber(cols[v], r) == tuple[v].get<double>();
            else if (tuple[v].is_null()) match = ctx_.cellMissing(cols[v], r);
            else match = ctx_.cellText(cols[v], r) == tuple[v].get<std::string>();
        }
        return match;
    };
    // Tuples by the key a row's class values give (each value "M" missing, "N" and its bits,
    // "T" and its text), when every tuple value has its column's kind; otherwise rows are
    // matched against the tuples one by one.
    const auto valueKey = [](std::string& key, bool numeric, bool missing, double number, const std::string& text) {
        if (missing) {
            key += numeric ? "M" : "T";
        } else if (numeric) {
            if (number == 0) number = 0;
            char bits[sizeof number];
            std::memcpy(bits, &number, sizeof number);
            key += 'N';
            key.append(bits, sizeof bits);
        } else {
            key += 'T';
            key += text;
        }
        key += '\0';
    };
    bool keyed = !cols.empty();
    std::unordered_map<std::string, int64_t> tupleOfKey;
    for (std::size_t t = 0; keyed && t < tuples.size(); ++t) {
        const json& tuple = *tuples[t];
        std::string tupleKey;
        bool matchable = true;
        for (std::size_t v = 0; v < cols.size() && keyed; ++v) {
            if (cols[v] < 0 || v >= tuple.size()) {
                keyed = false;
                break;
            }
            const bool numeric = ctx_.numericColumn(cols[v]);
            const json& value = tuple[v];
            if (value.is_null()) {
                valueKey(tupleKey, numeric, true, 0, {});
            } else if (numeric && value.is_number()) {
                const double number = value.get<double>();
                if (isMissing(number) || std::isnan(number)) matchable = false;  // equal to no row
                valueKey(tupleKey, true, false, number, {});
            } else if (!numeric && value.is_string()) {
                const std::string& text = value.get_ref<const std::string&>();
                valueKey(tupleKey, false, text.empty(), 0, text);
            } else {
                keyed = false;
            }
        }
        if (keyed && matchable) tupleOfKey.try_emplace(tupleKey, static_cast<int64_t>(t));
    }
    const auto cellOfRow = [&](int64_t r) -> int64_t {
        if (!keyed) {
            for (std::size_t t = 0; t < tuples.size(); ++t)
                if (matches(*tuples[t], r)) return static_cast<int64_t>(t);
            return -1;
        }
        std::string rowKey;
        for (int c : cols) {
            if (ctx_.numericColumn(c)) {
                const double number = ctx_.cellNumber(c, r);
                valueKey(rowKey, true, isMissing(number), number, {});
            } else {
                const std::string text = ctx_.cellText(c, r);
                valueKey(rowKey, false, text.empty(), 0, text);
            }
        }
        auto it = tupleOfKey.find(rowKey);
        return it == tupleOfKey.end() ? -1 : it->second;
    };
    std::vector<std::shared_ptr<std::vector<bool>>> masks;
    std::vector<char> rowsSeen(tuples.size(), 0);
    for (std::size_t t = 0; t < tuples.size(); ++t) masks.push_back(std::make_shared<std::vector<bool>>(tableRows, false));
    markPanelRows(cols, cellOfRow, masks, rowsSeen);
    int64_t slot = 0;
    for (std::size_t t = 0; t < tuples.size(); ++t) {
        const json& tuple = *tuples[t];
        // SkipEmptyCells=true: a cell without rows takes no place on the page.
        if (skipEmpty && !rowsSeen[t]) continue;
        std::string header;
        for (std::size_t v = 0; v < names.size() && v < tuple.size(); ++v) {
            if (!header.empty()) header += ", ";
            header += valuesOnly ? valueText(tuple[v]) : names[v] + " = " + valueText(tuple[v]);
        }
        int64_t column = slot % columns, row = slot / columns;
        if (lattice && tuple.size() >= 2) {
            column = indexIn(latticeColumns, valueText(tuple[0]));
            row = indexIn(latticeRows, valueText(tuple[1]));
            header.clear();
        }
        const Box cell{grid.x + w * static_cast<double>(column), grid.y + h * static_cast<double>(row), w, h};
        cellMasks.push_back({masks[t], cell, lattice ? std::string() : header.empty() ? " " : header,
                             lattice ? row * gridColumns + column : slot});
        ++slot;
    }
    // rowDataRange=union: the cells of one row of the page share the y range of their rows;
    // columnDataRange=union: the cells of one column share the x range.
    const auto unionOf = [&](const char* option) {
        const Value* v = layout.option(option);
        return v && upperText(tmpl::toText(*v)) == "UNION";
    };
    const bool rowUnion = unionOf("rowdatarange"), columnUnion = unionOf("columndatarange");
    const auto sharedMask = [&](auto same, int64_t of) {
        auto shared = std::make_shared<std::vector<bool>>(static_cast<std::size_t>(ctx_.table().rows), false);
        for (const CellMask& other : cellMasks)
            if (same(other.slot) == same(of))
                for (std::size_t r = 0; r < shared->size(); ++r)
                    if ((*other.mask)[r]) (*shared)[r] = true;
        return shared;
    };
    sharePanelDomain_ = true;
    for (const CellMask& c : cellMasks) panelCells_.push_back(c.mask);
    for (const CellMask& c : cellMasks) {
        Mask yDomain = rowUnion ? sharedMask([&](int64_t s) { return s / columns; }, c.slot) : nullptr;
        Mask xDomain = columnUnion ? sharedMask([&](int64_t s) { return s % columns; }, c.slot) : nullptr;
        panelDomainX_ = xDomain;
        panelDomainY_ = yDomain;
        panelInset_ = panelInset(layout, *c.mask);
        drawOverlay(*proto, content, c.box, c.mask, c.header);
        if (lattice) {
            // The first row's cells carry their column's header above, the last column's their
            // row's header at the right.
            const int64_t column = c.slot % gridColumns, row = c.slot / gridColumns;
            const auto label = [&](std::size_t v, const std::vector<std::string>& values, int64_t at) {
                const std::string value = at < static_cast<int64_t>(values.size()) ? values[static_cast<std::size_t>(at)] : ".";
                return valuesOnly ? value : names[v] + " = " + value;
            };
            if (row == 0) panelHeader(label(0, latticeColumns, column), {lastPlot_.x, box.y + 1, lastPlot_.w, 13}, false);
            if (column == gridColumns - 1)
                panelHeader(label(1, latticeRows, row), {box.x + box.w - 14, lastPlot_.y, 13, lastPlot_.h}, true);
        }
        panelInset_ = {};
        panelDomainX_.reset();
        panelDomainY_.reset();
    }
    sharePanelDomain_ = false;
    panelDomain_.reset();
    panelLayout_ = nullptr;
    panelCells_.clear();
    panelSums_.clear();
}

// Marks each row in the mask of its cell among the drawn ones (and the cell as holding rows).
// Rows of one cell come in runs (the procedure sorts by the class variables), worked out once
// for every page of the table: each distinct set of class bytes finds its cell once
// (cellOfRow of its first row), and a run marks its stretch of rows at once.
void GraphDrawer::markPanelRows(const std::vector<int>& cols, const std::function<int64_t(int64_t)>& cellOfRow,
                                std::vector<std::shared_ptr<std::vector<bool>>>& masks, std::vector<char>& rowsSeen) const {
    const std::shared_ptr<const ClassRuns> runs = classRuns(ctx_.table(), cols);
    std::vector<int64_t> cellOfKey(runs->keyFirstRow.size(), -2);  // -2: not looked up yet
    for (const ClassRuns::Run& run : runs->runs) {
        int64_t& cell = cellOfKey[static_cast<std::size_t>(run.key)];
        if (cell == -2) cell = cellOfRow(runs->keyFirstRow[static_cast<std::size_t>(run.key)]);
        if (cell < 0) continue;
        std::vector<bool>& mask = *masks[static_cast<std::size_t>(cell)];
        std::fill(mask.begin() + run.first, mask.begin() + run.past, true);
        rowsSeen[static_cast<std::size_t>(cell)] = 1;
    }
}

// The panel layout's inset=(variables) with its insetOpts=: one line per variable, "name =
// value" (the value alone with contentDisplay=VALUE), the value of the cell's first row.
GraphDrawer::PanelInset GraphDrawer::panelInset(const Statement& layout, const std::vector<bool>& mask) const {
    PanelInset inset;
    const Value* vars = layout.option("inset");
    if (!vars) return inset;
    const Value* opts = layout.option("insetopts");
    const bool valueOnly = upperText(ctx_.word(axisOption(opts, "contentdisplay"))) == "VALUE";
    int64_t row = -1;
    for (std::size_t r = 0; r < mask.size(); ++r)
        if (mask[r]) {
            row = static_cast<int64_t>(r);
            break;
        }
    if (row < 0) return inset;
    for (const std::string& name : tickList(vars)) {
        const int col = ctx_.columnNamed(name);
        if (col < 0) continue;
        const std::string value = ctx_.cellMissing(col, row) ? "." : ctx_.cellText(col, row);
        inset.lines.emplace_back(valueOnly ? value : name + " = " + value, "LEFT");
    }
    inset.halign = upperText(ctx_.word(axisOption(opts, "halign")));
    inset.valign = upperText(ctx_.word(axisOption(opts, "valign")));
    if (inset.halign.empty() && inset.valign.empty()) inset.halign = "RIGHT";
    inset.border = upperText(ctx_.word(axisOption(opts, "border"))) == "TRUE";
    return inset;
}

// Plots whose shapes sum rows (bars per category and group, waterfall steps).
bool GraphDrawer::sumsRows(const Statement& s) {
    return s.keyword == Keyword::BarChart || s.keyword == Keyword::BarChartParm || s.keyword == Keyword::WaterfallChart;
}

// The shapes of a summing plot in every panel cell (those holding a row of `within` only, when
// given), together: the domain its axes take. Over all cells it is worked out once.
PlotShapes GraphDrawer::panelSumDomain(const Statement& s, const std::vector<bool>* within, std::size_t rank,
                                       bool cycle, const std::vector<const Statement*>& statements) {
    if (!within)
        for (const auto& [statement, shapes] : panelSums_)
            if (statement == &s) return shapes;
    PlotShapes all;
    for (const Mask& cell : panelCells_) {
        if (within) {
            const auto first = std::find(cell->begin(), cell->end(), true);
            const std::size_t row = static_cast<std::size_t>(first - cell->begin());
            if (first == cell->end() || row >= within->size() || !(*within)[row]) continue;
        }
        PlotShapes one = plotShapes(ctx_, s, *cell, rank, cycle, statements);
        if (all.shapes.empty() && all.legend.empty()) {
            std::vector<Shape> shapes = std::move(one.shapes);
            all = std::move(one);
            all.shapes = std::move(shapes);
        } else {
            all.shapes.insert(all.shapes.end(), std::make_move_iterator(one.shapes.begin()),
                              std::make_move_iterator(one.shapes.end()));
        }
    }
    if (!within) panelSums_.emplace_back(&s, all);
    return all;
}

}  // namespace minihost::output::draw::drawer
