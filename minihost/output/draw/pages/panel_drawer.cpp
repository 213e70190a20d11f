#include "minihost/output/draw/pages/panel_drawer.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "minihost/output/draw/base/drawer_names.h"
#include "minihost/output/draw/pages/grid_layout.h"
#include "minihost/output/draw/pages/panel_cells.h"
#include "minihost/output/draw/texts/text_fit.h"
#include "minihost/output/draw/texts/text_look.h"

namespace minihost::output::draw::drawer {

void PanelDrawer::draw(const Statement& layout, const Box& box, const PanelPage* panels) {
    if (!panels) return;
    panelLayout_ = &layout;
    std::vector<int> cols;
    const std::vector<std::string>& names = panels->classVars;
    for (const std::string& name : names) cols.push_back(ctx_.columnNamed(name));
    const int64_t columns = std::max<int64_t>(1, panels->columns);
    const int64_t rows = std::max<int64_t>(1, panels->rows);
    // The cell content: the prototype layout's statements, or the panel's own.
    std::vector<const Statement*> content;
    const Statement* proto = &layout;
    for (const Statement& c : layout.children)
        if (c.keyword == Keyword::Layout && c.layoutKind == LayoutKind::Prototype) proto = &c;
    for (const Statement& c : proto->children) content.push_back(&c);
    // Headers: "name = value" or the value alone (headerLabelDisplay=value), none with
    // headerLabelDisplay=none, in the look headerLabelAttrs= and headerBackgroundColor= give.
    const std::string display = upperText(ctx_.word(ctx_.option(layout, "headerlabeldisplay")));
    const bool valuesOnly = display == "VALUE", noHeaders = display == "NONE";
    readHeaderLook(layout);
    // A lattice: columns by the column variable's values, rows by the row variable's (a lattice
    // of one row or one column has one of them), a header along each column and each row
    // instead of one over each cell.
    LatticeHeaders heads = latticeHeaders(layout, names.size(), noHeaders, ctx_);
    const bool lattice = heads.lattice;
    domainRows_ = rowsInCells(*panels, cols);
    PageCells page = pageCells(*panels, cols, names, heads, valuesOnly, noHeaders);
    std::vector<PanelCell>& cellMasks = page.cells;
    const std::vector<std::string>& latticeColumns = page.latticeColumns;
    const std::vector<std::string>& latticeRows = page.latticeRows;
    // Strips as deep as the most lines a header of theirs takes at about the cells' size.
    if (lattice) {
        const auto deepest = [&](int v, const std::vector<std::string>& values, double length) {
            std::size_t lines = 1;
            double size = headerText_.size;
            for (const std::string& value : values) {
                TextStyle st = headerText_;
                const std::string text = valuesOnly ? value : names[static_cast<std::size_t>(v)] + " = " + value + kHeaderShorter + value;
                lines = std::max(lines, headerLines(text, st, length - 4).size());
                size = std::min(size, st.size);
            }
            return headerStripDepth(lines, size) + 1;
        };
        const double across = static_cast<double>(std::max<std::size_t>(1, latticeColumns.size()));
        const double down = static_cast<double>(std::max<std::size_t>(1, latticeRows.size()));
        if (heads.columnVar >= 0) heads.columnStrip = deepest(heads.columnVar, latticeColumns, box.w * 0.85 / across - kPanelGap);
        if (heads.rowVar >= 0) heads.rowStrip = deepest(heads.rowVar, latticeRows, box.h * 0.8 / down - kPanelGap);
    }
    const Box grid = heads.grid(box);
    // The grid of the page: a lattice's is as wide and high as the values its cells show; a
    // lattice paged in blocks keeps the page's columns and rows (as many as the lattice has)
    // on every page, its last blocks too.
    int64_t gridColumns = lattice ? std::max<int64_t>(1, static_cast<int64_t>(latticeColumns.size())) : columns;
    int64_t gridRows = lattice ? std::max<int64_t>(1, static_cast<int64_t>(latticeRows.size())) : rows;
    if (lattice && panels->latticeColumns > 0) {
        gridColumns = std::max(gridColumns, std::min(columns, panels->latticeColumns));
        gridRows = std::max(gridRows, std::min(rows, panels->latticeRows));
    }
    // start=BottomLeft: the rows of the page are filled from the bottom up.
    if (upperText(ctx_.word(ctx_.option(layout, "start"))) == "BOTTOMLEFT")
        for (PanelCell& c : cellMasks) c.row = std::max<int64_t>(0, gridRows - 1 - c.row);
    // rowDataRange=union: the cells of one row of the page share the y range of their rows;
    // columnDataRange=union: the cells of one column share the x range.
    const auto unionOf = [&](const char* option) {
        const Value* v = ctx_.option(layout, option);
        return v && upperText(tmpl::toText(*v)) == "UNION";
    };
    const bool rowUnion = unionOf("rowdatarange"), columnUnion = unionOf("columndatarange");
    // columnWeight= and rowWeight=proportional: columns as wide (rows as high) as their axis
    // ranges are long. Where every column (row) of the page shows one range, equal widths
    // (heights) are those: the option is drawn. Cells of ranges of their own keep equal sizes,
    // and the option stays unread (named as not drawn).
    const auto weighed = [&](const char* option, bool ownRanges) {
        const tmpl::Item* item = tmpl::peekOption(layout.items, option);
        if (item && !ownRanges && upperText(ctx_.word(&item->value)) == "PROPORTIONAL") ctx_.option(layout, option);
    };
    weighed("columnweight", columnUnion);
    weighed("rowweight", rowUnion);
    const auto sharedMask = [&](auto same, const PanelCell& of) {
        std::vector<const RowSet*> sets;
        for (const PanelCell& other : cellMasks)
            if (same(other) == same(of)) sets.push_back(other.mask.get());
        return std::make_shared<const RowSet>(RowSet::unite(sets));
    };
    if (lattice) shareLatticeRanges(cellMasks, heads, cols, latticeColumns, latticeRows, rowUnion, columnUnion);
    for (const PanelCell& c : cellMasks) panelCells_.push_back(c.mask);
    // The rows fixing a cell's x and y ranges.
    const auto rowsOfRanges = [&](const PanelCell& c) -> std::pair<Mask, Mask> {
        return {c.domainX ? c.domainX
                : columnUnion ? sharedMask([](const PanelCell& p) { return p.column; }, c)
                              : nullptr,
                c.domainY ? c.domainY
                : rowUnion ? sharedMask([](const PanelCell& p) { return p.row; }, c)
                           : nullptr};
    };
    // The room of the axes along the page's edges, then every cell in its place.
    // Cell headers as deep as the most lines one of them takes at the cells' width.
    headerDepth_ = 14;
    if (!lattice && !noHeaders) {
        const double across = static_cast<double>(std::max<int64_t>(1, gridColumns));
        const double width = (grid.w * 0.85 - kPanelGap * (across - 1)) / across - 4;
        std::size_t lines = 1;
        double size = headerText_.size;
        for (const PanelCell& c : cellMasks) {
            TextStyle st = headerText_;
            lines = std::max(lines, headerLines(c.header, st, width).size());
            size = std::min(size, st.size);
        }
        headerDepth_ = headerStripDepth(lines, size) + 1;
    }
    const double cellHeader = lattice || noHeaders ? 0 : headerDepth_;
    const PanelRoom room = panelAxesRoom(*proto, content, cellMasks,
                                         {grid.x, grid.y, grid.w / static_cast<double>(gridColumns),
                                          grid.h / static_cast<double>(gridRows)},
                                         cellHeader > 0, rowsOfRanges);
    // rowgutter= and columngutter=: the gaps between the rows and the columns of cells.
    const auto gutter = [&](const char* option) {
        const Value* v = ctx_.option(layout, option);
        return v ? pixels(*v, kPanelGap) : kPanelGap;
    };
    placePanelCells(cellMasks, grid, gridColumns, gridRows, cellHeader, room, gutter("columngutter"), gutter("rowgutter"));
    for (const PanelCell& c : cellMasks) {
        auto [domainX, domainY] = rowsOfRanges(c);
        CellPage cell(*this, c.axes, std::move(domainX), std::move(domainY), panelInset(layout, *c.mask));
        parts_.overlay(*proto, content, c.box, c.mask, c.header, cell);
    }
    if (lattice) drawLatticeHeaders(heads, cellMasks, box, names, valuesOnly, latticeColumns, latticeRows);
    pageAxisSetups_.clear();
    panelDomain_.reset();
    domainRows_.reset();
    panelLayout_ = nullptr;
    panelCells_.clear();
    panelSums_.clear();
}

namespace {
// The rows of a table holding a value in every one of some class columns; null: every row.
struct RowsInCellsKind {
    using Key = std::vector<int>;
    using Value = RowSet;
};
}  // namespace

// The rows falling in a cell of some page: with includeMissingClass=false, the rows without a
// missing class value (a missing number, a blank text; as the page's cells were made), else
// every row (null, also when no row has a missing class value). Rows of one set of class bytes
// come in runs, each set looked at once. The set is the same for every page drawn from these
// rows: worked out once and kept with them, so that what is collected over it once (the ranges
// the cells share) serves every page.
Mask PanelDrawer::rowsInCells(const PanelPage& panels, const std::vector<int>& cols) const {
    if (!panels.missingClassLeftOut || cols.empty() ||
        std::any_of(cols.begin(), cols.end(), [](int c) { return c < 0; }))
        return nullptr;
    return memoised<RowsInCellsKind>(ctx_.table(), cols, [&]() -> Mask {
        const std::shared_ptr<const ClassRuns> runs = classRuns(ctx_.table(), cols);
        std::vector<char> kept(runs->keyFirstRow.size(), 0);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const int64_t row = runs->keyFirstRow[k];
            kept[k] = std::none_of(cols.begin(), cols.end(), [&](int c) { return ctx_.cellMissing(c, row); });
        }
        if (std::find(kept.begin(), kept.end(), 0) == kept.end()) return nullptr;
        std::vector<RowSet::Run> taken;
        for (const ClassRuns::Run& run : runs->runs)
            if (kept[static_cast<std::size_t>(run.key)] && run.past > run.first) taken.push_back({run.first, run.past});
        return std::make_shared<const RowSet>(RowSet::ofRuns(std::move(taken)));
    });
}

// The cells of the page in their places: the rows of each cell drawn (by its tuple of class
// values), its header and its column and row (in a lattice, the places of its values among
// those of the page's columns and rows).
PanelDrawer::PageCells PanelDrawer::pageCells(const PanelPage& panels, const std::vector<int>& cols,
                                              const std::vector<std::string>& names, const LatticeHeaders& heads,
                                              bool valuesOnly, bool noHeaders) const {
    PageCells page;
    std::vector<std::string>& latticeColumns = page.latticeColumns;
    std::vector<std::string>& latticeRows = page.latticeRows;
    const bool lattice = heads.lattice;
    const int64_t columns = std::max<int64_t>(1, panels.columns);
    const auto indexIn = [](std::vector<std::string>& list, const std::string& v) {
        auto it = std::find(list.begin(), list.end(), v);
        if (it != list.end()) return static_cast<int64_t>(it - list.begin());
        list.push_back(v);
        return static_cast<int64_t>(list.size() - 1);
    };
    const bool skipEmpty = panels.skipEmptyCells;
    // The drawn cells' tuples, and each row's cell among them (markPanelRows).
    const std::vector<PanelTuple>& tuples = panels.drawnCells;
    const OutputTable& table = ctx_.table();
    const auto tableRows = static_cast<std::size_t>(table.rows());
    const PanelCellFinder finder(ctx_, cols, tuples);
    std::vector<ValueFormat> formats;
    for (int c : cols) formats.push_back(ctx_.columnFormat(c));
    const auto cellOfRow = [&finder](int64_t r) { return finder.cellOf(r); };
    // A table without rows: every cell takes every (no) row, as an overlay outside a panel.
    std::vector<Mask> masks;
    std::vector<char> rowsSeen(tuples.size(), 0);
    std::vector<std::vector<RowSet::Run>> runs = panelRows(cols, cellOfRow, tuples.size());
    for (std::size_t t = 0; t < tuples.size(); ++t) {
        rowsSeen[t] = runs[t].empty() ? 0 : 1;
        masks.push_back(std::make_shared<const RowSet>(tableRows == 0 ? RowSet() : RowSet::ofRuns(std::move(runs[t]))));
    }
    int64_t slot = 0;
    for (std::size_t t = 0; t < tuples.size(); ++t) {
        const PanelTuple& tuple = tuples[t];
        // SkipEmptyCells=true: a cell without rows takes no place on the page.
        if (skipEmpty && !rowsSeen[t]) continue;
        // "name = value, ..." and, for a header too narrow for that, the values alone (see
        // panelHeader): a header never drops a value.
        std::string header = panelCellHeader(names, formats, tuple, valuesOnly);
        int64_t column = slot % columns, row = slot / columns;
        if (lattice) {
            const auto place = [&](int v, std::vector<std::string>& values) -> int64_t {
                if (v < 0) return 0;
                const auto k = static_cast<std::size_t>(v);
                return indexIn(values, panelValueText(k < tuple.size() ? tuple[k] : PanelValue{}, formats[k]));
            };
            column = place(heads.columnVar, latticeColumns);
            row = place(heads.rowVar, latticeRows);
            header.clear();
        }
        PanelCell cell;
        cell.mask = masks[t];
        cell.header = lattice || noHeaders ? std::string() : header.empty() ? " " : header;
        cell.column = column;
        cell.row = row;
        cell.latticeColumn = column;
        cell.latticeRow = row;
        page.cells.push_back(std::move(cell));
        ++slot;
    }
    return page;
}

// How panel headers look: headerLabelAttrs= and headerBackgroundColor= of the layout, and
// headerBorder=false for strips without their outline.
void PanelDrawer::readHeaderLook(const Statement& layout) {
    headerText_ = TextStyle{};
    headerText_.size = 9;
    headerFill_ = 0xE6E9EE;
    if (const Value* attrs = ctx_.option(layout, "headerlabelattrs")) {
        if (const Value* c = optionWithin(ctx_, attrs, "color"))
            if (auto rgb = colourOf(ctx_, *c)) headerText_.colour = *rgb;
        headerText_.bold = upperText(ctx_.word(optionWithin(ctx_, attrs, "weight"))) == "BOLD";
        headerText_.italic = upperText(ctx_.word(optionWithin(ctx_, attrs, "style"))) == "ITALIC";
        if (const Value* size = optionWithin(ctx_, attrs, "size")) headerText_.size = std::clamp(pixels(*size, 9), 4.0, 72.0);
        if (const Value* family = optionWithin(ctx_, attrs, "family")) headerText_.family = fontFace(ctx_.word(family));
    }
    if (const Value* back = ctx_.option(layout, "headerbackgroundcolor"))
        if (auto rgb = colourOf(ctx_, *back)) headerFill_ = *rgb;
    headerBorder_ = upperText(ctx_.word(ctx_.option(layout, "headerborder"))) != "FALSE";
}

void PanelDrawer::shareLatticeRanges(std::vector<PanelCell>& cells, const LatticeHeaders& heads, const std::vector<int>& cols,
                                     const std::vector<std::string>& latticeColumns,
                                     const std::vector<std::string>& latticeRows, bool rowUnion, bool columnUnion) const {
    // In a lattice a row or column shares the range of the whole lattice row or column: the
    // rows of every cell holding its value, on this page or another, so that it keeps one
    // range on every page.
    std::unordered_map<std::string, Mask> latticeShares;
    const auto latticeMask = [&](int v, const std::vector<std::string>& values, int64_t at) -> Mask {
        if (v < 0 || at < 0 || at >= static_cast<int64_t>(values.size())) return nullptr;
        const std::string& value = values[static_cast<std::size_t>(at)];
        const std::string key = std::to_string(v) + '\0' + value;
        if (auto known = latticeShares.find(key); known != latticeShares.end()) return known->second;
        const int col = cols[static_cast<std::size_t>(v)];
        if (col < 0) return nullptr;
        const std::shared_ptr<const ClassRuns> runs = classRuns(ctx_.table(), {col});
        std::vector<char> same(runs->keyFirstRow.size(), 0);
        for (std::size_t k = 0; k < same.size(); ++k) {
            const int64_t r = runs->keyFirstRow[k];
            const std::string shown = ctx_.cellMissing(col, r)     ? missingValueText()
                                      : ctx_.numericColumn(col) ? valueText(ctx_.columnFormat(col), ctx_.cellNumber(col, r))
                                                                : ctx_.cellText(col, r);
            same[k] = shown == value;
        }
        // Of those, the rows in a cell of some page (a missing value of the other class
        // variable left out has none).
        std::vector<RowSet::Run> taken;
        for (const ClassRuns::Run& run : runs->runs) {
            if (!same[static_cast<std::size_t>(run.key)] || run.past <= run.first) continue;
            if (!domainRows_) {
                taken.push_back({run.first, run.past});
                continue;
            }
            for (const int64_t r : domainRows_->within(run.first, run.past)) {
                if (!taken.empty() && taken.back().past == r) ++taken.back().past;
                else taken.push_back({r, r + 1});
            }
        }
        return latticeShares[key] = std::make_shared<const RowSet>(RowSet::ofRuns(std::move(taken)));
    };
    for (PanelCell& c : cells) {
        if (rowUnion) c.domainY = latticeMask(heads.rowVar, latticeRows, c.latticeRow);
        if (columnUnion) c.domainX = latticeMask(heads.columnVar, latticeColumns, c.latticeColumn);
    }
}

// Rows of one cell come in runs (the procedure sorts by the class variables), worked out once
// for every page of the table: each distinct set of class bytes finds its cell once
// (cellOfRow of its first row), and a run goes to its cell whole.
std::vector<std::vector<RowSet::Run>> PanelDrawer::panelRows(const std::vector<int>& cols,
                                                             const std::function<int64_t(int64_t)>& cellOfRow,
                                                             std::size_t cells) const {
    std::vector<std::vector<RowSet::Run>> rows(cells);
    const std::shared_ptr<const ClassRuns> runs = classRuns(ctx_.table(), cols);
    std::vector<int64_t> cellOfKey(runs->keyFirstRow.size(), -2);  // -2: not looked up yet
    for (const ClassRuns::Run& run : runs->runs) {
        int64_t& cell = cellOfKey[static_cast<std::size_t>(run.key)];
        if (cell == -2) cell = cellOfRow(runs->keyFirstRow[static_cast<std::size_t>(run.key)]);
        if (cell < 0 || static_cast<std::size_t>(cell) >= cells || run.past <= run.first) continue;
        rows[static_cast<std::size_t>(cell)].push_back({run.first, run.past});
    }
    return rows;
}

PanelDrawer::LatticeHeaders PanelDrawer::latticeHeaders(const Statement& layout, std::size_t classVars, bool noHeaders,
                                                        const DrawContext& ctx) {
    LatticeHeaders h;
    if (layout.layoutKind != LayoutKind::DataLattice) return h;
    const bool byColumn = ctx.option(layout, "columnvar") != nullptr, byRow = ctx.option(layout, "rowvar") != nullptr;
    // The page lists the column variable first, then the row variable.
    if ((!byColumn && !byRow) || classVars != static_cast<std::size_t>(byColumn) + static_cast<std::size_t>(byRow))
        return h;
    h.lattice = true;
    h.columnVar = byColumn ? 0 : -1;
    h.rowVar = byRow ? (byColumn ? 1 : 0) : -1;
    if (noHeaders) return h;
    const std::string columnAt = upperText(ctx.word(ctx.option(layout, "columnheaders")));
    const std::string rowAt = upperText(ctx.word(ctx.option(layout, "rowheaders")));
    h.top = byColumn && columnAt != "BOTTOM";
    h.bottom = byColumn && (columnAt == "BOTTOM" || columnAt == "BOTH");
    h.right = byRow && rowAt != "LEFT";
    h.left = byRow && (rowAt == "LEFT" || rowAt == "BOTH");
    return h;
}

Box PanelDrawer::LatticeHeaders::grid(const Box& box) const {
    Box g = box;
    if (top) {
        g.y += columnStrip;
        g.h -= columnStrip;
    }
    if (bottom) g.h -= columnStrip;
    if (left) {
        g.x += rowStrip + 1;
        g.w -= rowStrip + 1;
    }
    if (right) g.w -= rowStrip + 1;
    return g;
}

// A header a column along the plot areas of its cells, a header a row beside them.
void PanelDrawer::drawLatticeHeaders(const LatticeHeaders& heads, const std::vector<PanelCell>& cells, const Box& box,
                                     const std::vector<std::string>& names, bool valuesOnly,
                                     const std::vector<std::string>& columnValues,
                                     const std::vector<std::string>& rowValues) {
    const auto label = [&](int v, const std::vector<std::string>& values, int64_t at) {
        const std::string value = at < static_cast<int64_t>(values.size()) ? values[static_cast<std::size_t>(at)] : ".";
        return valuesOnly ? value : names[static_cast<std::size_t>(v)] + " = " + value + kHeaderShorter + value;
    };
    std::vector<char> columnDone(columnValues.size(), 0), rowDone(rowValues.size(), 0);
    for (const PanelCell& c : cells) {
        const Box& plot = c.axes.plot;
        const auto column = static_cast<std::size_t>(c.latticeColumn), row = static_cast<std::size_t>(c.latticeRow);
        if (heads.columnVar >= 0 && column < columnDone.size() && !columnDone[column]) {
            columnDone[column] = 1;
            const std::string text = label(heads.columnVar, columnValues, c.latticeColumn);
            if (heads.top) panelHeader(text, {plot.x, box.y + 1, plot.w, heads.columnStrip - 1}, false);
            if (heads.bottom) panelHeader(text, {plot.x, box.y + box.h - heads.columnStrip, plot.w, heads.columnStrip - 1}, false);
        }
        if (heads.rowVar >= 0 && row < rowDone.size() && !rowDone[row]) {
            rowDone[row] = 1;
            const std::string text = label(heads.rowVar, rowValues, c.latticeRow);
            if (heads.right) panelHeader(text, {box.x + box.w - heads.rowStrip, plot.y, heads.rowStrip - 1, plot.h}, true);
            if (heads.left) panelHeader(text, {box.x + 1, plot.y, heads.rowStrip - 1, plot.h}, true, true);
        }
    }
}

PanelRoom PanelDrawer::panelAxesRoom(const Statement& proto, const std::vector<const Statement*>& content,
                                     std::vector<PanelCell>& cells, const Box& measureBox, bool cellHeaders,
                                     const std::function<std::pair<Mask, Mask>(const PanelCell&)>& rowsOfRanges) {
    // The first and last row holding a cell in each column, the first and last column in each row.
    std::unordered_map<int64_t, std::pair<int64_t, int64_t>> rowsOfColumn, columnsOfRow;
    const auto widen = [](auto& map, int64_t key, int64_t value) {
        auto [it, added] = map.try_emplace(key, value, value);
        it->second.first = std::min(it->second.first, value);
        it->second.second = std::max(it->second.second, value);
    };
    for (const PanelCell& c : cells) {
        widen(rowsOfColumn, c.column, c.row);
        widen(columnsOfRow, c.row, c.column);
    }
    PanelRoom room;
    for (PanelCell& c : cells) {
        PanelAxes& a = c.axes;
        a.active = true;
        a.x = c.row == rowsOfColumn[c.column].second;
        a.x2 = cellHeaders || c.row == rowsOfColumn[c.column].first;
        a.y = c.column == columnsOfRow[c.row].first;
        a.y2 = c.column == columnsOfRow[c.row].second;
        a.altColumn = c.column % 2 == 1;
        a.altRow = c.row % 2 == 1;
        const auto left = rowsOfColumn.find(c.column - 1);
        a.xTextsBesideLeft = a.x && left != rowsOfColumn.end() && left->second.second == c.row;
        if (!a.x && !a.x2 && !a.y && !a.y2) continue;
        auto [domainX, domainY] = rowsOfRanges(c);
        CellPage cell(*this, PanelAxes{}, std::move(domainX), std::move(domainY), InsetBox{});
        const PanelRoom taken = parts_.measure(proto, content, measureBox, c.mask, c.header, cell);
        if (a.y) room.left = std::max(room.left, taken.left);
        if (a.y2) room.right = std::max(room.right, taken.right);
        if (a.x) room.bottom = std::max(room.bottom, taken.bottom);
        if (a.x2) room.top = std::max(room.top, taken.top);
    }
    return room;
}

void PanelDrawer::placePanelCells(std::vector<PanelCell>& cells, const Box& grid, int64_t columns, int64_t rows,
                                  double cellHeader, const PanelRoom& room, double columnGap, double rowGap) {
    // Cells stand a gap apart; the top of the grid keeps room for the highest tick text. The x2
    // axis stands along the top of the grid, or over each cell under its header.
    constexpr double kPad = 6;
    const double outerTop = kPad + (cellHeader > 0 ? 0 : room.top), innerTop = cellHeader > 0 ? room.top : 0;
    // Plot areas of one size, gaps never taking more than the room of the grid.
    const EvenTracks across = evenTracks(grid.x, grid.w, static_cast<std::size_t>(std::max<int64_t>(columns, 1)), columnGap,
                                         room.left, room.right);
    const EvenTracks down = evenTracks(grid.y, grid.h, static_cast<std::size_t>(std::max<int64_t>(rows, 1)), rowGap, outerTop,
                                       room.bottom);
    const double cellW = across.size, cellH = down.size;
    for (PanelCell& c : cells) {
        const double left = across.at(static_cast<std::size_t>(c.column));
        const double top = down.at(static_cast<std::size_t>(c.row));
        Box& plot = c.axes.plot;
        plot = {left, top + cellHeader + innerTop, cellW, std::max(0.0, cellH - cellHeader - innerTop)};
        // The cell's overlay reaches out over the room of the axes it shows.
        const double x0 = c.axes.y ? plot.x - room.left : left;
        const double x1 = c.axes.y2 ? plot.x + plot.w + room.right : left + cellW;
        const double y0 = cellHeader == 0 && c.axes.x2 ? plot.y - outerTop : top;
        const double y1 = c.axes.x ? plot.y + plot.h + room.bottom : top + cellH;
        c.box = {x0, y0, x1 - x0, y1 - y0};
        if (c.axes.xTextsBesideLeft && c.column > 0)
            c.axes.xBesideLeftPitch = left - across.at(static_cast<std::size_t>(c.column - 1));
    }
    // A cell showing its X axis above an empty place (a short last row, a lattice cell missing
    // below) has its axis's room under it, and its turned tick texts run down into that room
    // and to the side, under the column beside: there they stop at the box of the nearest
    // cell standing lower in that column (its header and plot area are drawn after them).
    std::unordered_map<int64_t, std::vector<const PanelCell*>> byColumn;
    int64_t lastColumn = 0;
    for (const PanelCell& c : cells) {
        byColumn[c.column].push_back(&c);
        lastColumn = std::max(lastColumn, c.column);
    }
    for (auto& [column, list] : byColumn)
        std::sort(list.begin(), list.end(), [](const PanelCell* a, const PanelCell* b) { return a->row < b->row; });
    // The first cell of `column` below row `row`, when its box reaches higher than `bottom`
    // (null: none).
    const auto lowerCell = [&](int64_t column, int64_t row, double bottom) -> const PanelCell* {
        const auto it = byColumn.find(column);
        if (it == byColumn.end()) return nullptr;
        const auto below = std::upper_bound(it->second.begin(), it->second.end(), row,
                                            [](int64_t r, const PanelCell* c) { return r < c->row; });
        return below != it->second.end() && (*below)->box.y < bottom ? *below : nullptr;
    };
    for (PanelCell& c : cells) {
        if (!c.axes.x) continue;
        const double bottom = c.box.y + c.box.h;
        for (int64_t k = c.column - 1; k >= 0; --k)
            if (const PanelCell* d = lowerCell(k, c.row, bottom)) {
                c.axes.xTextsLeftEnd = d->box.x + d->box.w;
                break;
            }
        for (int64_t k = c.column + 1; k <= lastColumn; ++k)
            if (const PanelCell* d = lowerCell(k, c.row, bottom)) {
                c.axes.xTextsRightEnd = d->box.x;
                break;
            }
    }
}

// An axis's setup, read once a panel page: a prototype's axes take the panel layout's axis
// options.
AxisSetup PanelDrawer::axisSetup(const Statement& layout, const char* axis, bool categoryWanted) {
    for (const PageAxisSetup& known : pageAxisSetups_)
        if (known.layout == &layout && known.axis == axis && known.categoryWanted == categoryWanted) return known.setup;
    pageAxisSetups_.push_back(
        {&layout, axis, categoryWanted, drawer::axisSetup(ctx_, layout, axis, categoryWanted, panelLayout_)});
    return pageAxisSetups_.back().setup;
}

// The first row of the table a cell takes; -1: none.
int64_t PanelDrawer::firstRow(const RowSet& cell) const {
    const RowSet::Rows rows = cell.within(0, ctx_.table().rows());
    const auto it = rows.begin();
    return it == rows.end() ? -1 : *it;
}

// The panel layout's inset=(variables) with its insetOpts=: one line per variable, "label =
// value" (the value alone with contentDisplay=VALUE; separator= between them), the value of
// the cell's first row, in textAttrs=.
InsetBox PanelDrawer::panelInset(const Statement& layout, const RowSet& mask) const {
    InsetBox inset;
    const Value* vars = ctx_.option(layout, "inset");
    if (!vars) return inset;
    const Value* opts = ctx_.option(layout, "insetopts");
    const bool valueOnly = upperText(ctx_.word(optionWithin(ctx_, opts, "contentdisplay"))) == "VALUE";
    const int64_t row = firstRow(mask);
    if (row < 0) return inset;
    const Value* separator = optionWithin(ctx_, opts, "separator");
    const std::string between = separator ? ctx_.word(separator) : std::string(" = ");
    const Value* textAttrs = optionWithin(ctx_, opts, "textattrs");
    for (const std::string& name : tickList(ctx_, vars)) {
        const int col = ctx_.columnNamed(name);
        if (col < 0) continue;
        const std::string value = ctx_.cellMissing(col, row) ? missingValueText() : ctx_.shownText(col, row);
        TextLine line;
        // A variable is named by its label (its name when it has none).
        const TableColumn& c = ctx_.table().columns()[static_cast<std::size_t>(col)];
        line.text = valueOnly ? value : (c.label.empty() ? name : c.label) + between + value;
        line.halign = "LEFT";
        textAttrsInto(ctx_, line, textAttrs);
        inset.lines.push_back(std::move(line));
    }
    // insetOpts=: the placement (or the places autoAlign= lists), the title, the border and
    // an opaque background.
    inset.halign = upperText(ctx_.word(optionWithin(ctx_, opts, "halign")));
    inset.valign = upperText(ctx_.word(optionWithin(ctx_, opts, "valign")));
    inset.autoAlign = optionWithin(ctx_, opts, "autoalign");
    if (inset.halign.empty() && inset.valign.empty() && !inset.autoAlign) inset.halign = "RIGHT", inset.valign = "TOP";
    if (const Value* title = optionWithin(ctx_, opts, "title")) {
        TextLine line;
        line.text = ctx_.word(title);
        line.bold = true;
        textAttrsInto(ctx_, line, optionWithin(ctx_, opts, "titleattrs"));
        inset.title = std::move(line);
    }
    inset.border = upperText(ctx_.word(optionWithin(ctx_, opts, "border"))) == "TRUE";
    inset.opaque = upperText(ctx_.word(optionWithin(ctx_, opts, "opaque"))) == "TRUE";
    if (const Value* back = optionWithin(ctx_, opts, "backgroundcolor")) inset.background = colourOf(ctx_, *back);
    return inset;
}

// Plots whose shapes sum rows (bars per category and group, waterfall steps) or are made of a
// cell's rows together (histogram bins), once the page's cells are known.
bool PanelDrawer::sumsRows(const Statement& s) const {
    if (panelCells_.empty()) return false;
    // A smooth curve through a series runs through the points of its cell only: the axes take
    // in each cell's curve, not one through the points of every cell.
    if (s.keyword == Keyword::SeriesPlot && tmpl::peekOption(s.items, "splinetype")) return true;
    // A histogram's bars are as wide as its cell's bins: over the rows of several cells, whose
    // bins differ, they would take the closest midpoints of any two, and the axes would not
    // cover each cell's bins whole.
    return s.keyword == Keyword::BarChart || s.keyword == Keyword::BarChartParm || s.keyword == Keyword::WaterfallChart ||
           s.keyword == Keyword::Histogram;
}

// The shapes of a summing plot in every panel cell (those holding a row of `within` only, when
// given), together: the domain its axes take. Over all cells it is worked out once.
PlotShapes PanelDrawer::sumDomain(const Statement& s, const RowSet* within, std::size_t rank, bool cycle,
                                  const std::vector<const Statement*>& statements) {
    if (!within)
        for (const auto& [statement, shapes] : panelSums_)
            if (statement == &s) return shapes;
    PlotShapes all;
    bool first = true;
    for (const Mask& cell : panelCells_) {
        if (within) {
            const int64_t row = firstRow(*cell);
            if (row < 0 || !within->contains(row)) continue;
        }
        PlotShapes one = plotShapes(ctx_, s, *cell, rank, cycle, statements);
        // Line layers read their rows when drawn: each keeps its cell's.
        for (LineLayer& l : one.lineLayers) l.mask = cell;
        // The first cell's shapes are taken whole (their labels, legend and layers); each later
        // cell adds its shapes and layers, whether or not the cells before drew anything.
        if (std::exchange(first, false)) {
            std::vector<Shape> shapes = std::move(one.shapes);
            all = std::move(one);
            all.shapes = std::move(shapes);
        } else {
            all.shapes.insert(all.shapes.end(), std::make_move_iterator(one.shapes.begin()),
                              std::make_move_iterator(one.shapes.end()));
            all.lineLayers.insert(all.lineLayers.end(), std::make_move_iterator(one.lineLayers.begin()),
                                  std::make_move_iterator(one.lineLayers.end()));
            all.placesFirst.insert(all.placesFirst.end(), one.placesFirst.begin(), one.placesFirst.end());
        }
    }
    if (!within) panelSums_.emplace_back(&s, all);
    return all;
}

// A panel header: a strip in the header background holding the text in the header's look,
// shortened with an ellipsis to fit (turned: along a strip at the side, read downwards, or
// upwards with `upwards`).
void PanelDrawer::panelHeader(const std::string& text, const Box& strip, bool turned, bool upwards) {
    const std::string saved = fig_.part;
    fig_.part = "header";
    Paint paint;
    paint.fill = true;
    paint.fillColour = headerFill_;
    paint.stroke = headerBorder_;
    paint.strokeColour = styleElement(ctx_, "GraphOutlines")->color;
    paint.strokeWidth = 0.5;
    fig_.rect(strip.x, strip.y, strip.w, strip.h, paint);
    TextStyle st = headerText_;
    const std::vector<std::string> lines = headerLines(text, st, (turned ? strip.h : strip.w) - 4);
    // Lines one under another, the block centred across the strip (turned: side by side).
    const double step = st.size * kHeaderLineStep;
    const double first = -step * static_cast<double>(lines.size() - 1) / 2;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double off = first + step * static_cast<double>(k);
        if (turned) {
            st.rotate = upwards ? -90 : 90;
            fig_.text(strip.x + strip.w / 2 + (upwards ? st.size : -st.size) * 0.35 + (upwards ? off : -off), strip.y + strip.h / 2,
                      lines[k], st);
        } else {
            fig_.text(strip.x + strip.w / 2, strip.y + strip.h / 2 + st.size * 0.35 + off, lines[k], st);
        }
    }
    fig_.part = saved;
}

std::vector<std::string> headerLines(const std::string& text, TextStyle& st, double width) {
    const std::size_t cut = text.find(kHeaderShorter);
    const std::string full = text.substr(0, cut);
    if (draw::textWidth(full, st) <= width) return {full};
    // Too narrow for the names: the values alone, apart by commas.
    std::string values = full;
    if (cut != std::string::npos) {
        values.clear();
        for (std::size_t at = cut + 1;;) {
            const std::size_t end = text.find(kHeaderValueSep, at);
            if (!values.empty()) values += ", ";
            values += text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    // In a smaller size, never below a readable one; then on lines broken between words.
    const double size = st.size, smallest = std::min(kReadableHeader, size);
    for (st.size = size; st.size >= smallest; st.size -= 0.5)
        if (draw::textWidth(values, st) <= width) return {values};
    st.size = size;
    std::vector<std::string> lines = wrapText(values, st, width);
    if (lines.size() > 2) {
        st.size = smallest;
        lines = wrapText(values, st, width);
    }
    return lines;
}

double headerStripDepth(std::size_t lines, double size) {
    // A line of up to 12 pixels fits 13; a larger text gets the room its size takes.
    return 13 + std::max(0.0, size - 12) * 1.4 + static_cast<double>(lines > 0 ? lines - 1 : 0) * size * kHeaderLineStep;
}

}  // namespace minihost::output::draw::drawer
