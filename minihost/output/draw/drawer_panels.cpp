#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minihost/output/draw/graph_drawer_impl.h"

namespace minihost::output::draw::drawer {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::LayoutKind;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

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
    const double w = box.w / static_cast<double>(columns), h = box.h / static_cast<double>(rows);
    struct CellMask {
        Mask mask;
        Box box;
        std::string header;
        int64_t slot;
    };
    std::vector<CellMask> cellMasks;
    const bool skipEmpty = panels->value("skipEmptyCells", false);
    int64_t slot = 0;
    for (const json& index : drawn) {
        const int64_t k = index.get<int64_t>() - 1;
        if (k < 0 || k >= static_cast<int64_t>(cells.size())) continue;
        const json& tuple = cells[static_cast<std::size_t>(k)];
        auto maskOwned = std::make_shared<std::vector<bool>>(static_cast<std::size_t>(ctx_.table().rows), false);
        std::vector<bool>& mask = *maskOwned;
        for (int64_t r = 0; r < ctx_.table().rows; ++r) {
            bool match = true;
            for (std::size_t v = 0; v < cols.size() && v < tuple.size() && match; ++v) {
                if (cols[v] < 0) continue;
                if (tuple[v].is_number()) match = ctx_.cellNumber(cols[v], r) == tuple[v].get<double>();
                else if (tuple[v].is_null()) match = ctx_.cellMissing(cols[v], r);
                else match = ctx_.cellText(cols[v], r) == tuple[v].get<std::string>();
            }
            mask[static_cast<std::size_t>(r)] = match;
        }
        // SkipEmptyCells=true: a cell without rows takes no place on the page.
        if (skipEmpty && std::find(mask.begin(), mask.end(), true) == mask.end()) continue;
        std::string header;
        for (std::size_t v = 0; v < names.size() && v < tuple.size(); ++v) {
            if (!header.empty()) header += ", ";
            header += names[v] + " = " +
                      (tuple[v].is_number() ? numberText(tuple[v].get<double>())
                                            : tuple[v].is_string() ? tuple[v].get<std::string>() : ".");
        }
        const Box cell{box.x + w * static_cast<double>(slot % columns), box.y + h * static_cast<double>(slot / columns), w, h};
        cellMasks.push_back({maskOwned, cell, header.empty() ? " " : header, slot});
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
    for (const CellMask& c : cellMasks) panelCells_.push_back(c.mask);
    for (const CellMask& c : cellMasks) {
        Mask yDomain = rowUnion ? sharedMask([&](int64_t s) { return s / columns; }, c.slot) : nullptr;
        Mask xDomain = columnUnion ? sharedMask([&](int64_t s) { return s % columns; }, c.slot) : nullptr;
        panelDomainX_ = xDomain;
        panelDomainY_ = yDomain;
        panelInset_ = panelInset(layout, *c.mask);
        drawOverlay(*proto, content, c.box, c.mask, c.header);
        panelInset_ = {};
        panelDomainX_.reset();
        panelDomainY_.reset();
    }
    panelLayout_ = nullptr;
    panelCells_.clear();
    panelSums_.clear();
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
