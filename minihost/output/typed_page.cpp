#include "minihost/output/typed_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "host/page_layout.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/base/parallel.h"
#include "minihost/output/draw/values/value_text.h"
#include "minihost/output/json_text.h"
#include "minihost/output/settings.h"
#include "minihost/support/text_util.h"

namespace minihost::output::page {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string formatG(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// Hashes agreeing with Level's equality: every missing number one value, -0 the same as 0.
struct LevelHash {
    std::size_t operator()(const Level& l) const {
        if (!l.numeric) return std::hash<std::string>()(l.text);
        if (isMissing(l.number)) return 0x9e3779b9u;
        return std::hash<double>()(l.number == 0 ? 0.0 : l.number);
    }
};
struct LevelsHash {
    std::size_t operator()(const std::vector<Level>& tuple) const {
        std::size_t h = tuple.size();
        for (const Level& l : tuple) h = h * 1000003u ^ LevelHash()(l);
        return h;
    }
};

bool levelLess(const Level& a, const Level& b) {
    if (a.numeric && b.numeric) {
        if (isMissing(a.number) != isMissing(b.number)) return isMissing(a.number);
        if (isMissing(a.number)) return false;
        return a.number < b.number;
    }
    return a.text < b.text;
}

// A cell's class value as the page holds it: a number that is missing (or not finite) is the
// missing value.
draw::PanelValue panelValue(const Level& l) {
    draw::PanelValue v;
    if (!l.numeric) {
        v.kind = draw::PanelValue::Text;
        v.text = l.text;
    } else if (std::isfinite(l.number) && !isMissing(l.number)) {
        v.kind = draw::PanelValue::Number;
        v.number = l.number;
    }
    return v;
}

json panelValueJson(const draw::PanelValue& v) {
    if (v.kind == draw::PanelValue::Number) return v.number;
    if (v.kind == draw::PanelValue::Text) return v.text;
    return nullptr;
}

json levelJson(const Level& l) { return panelValueJson(panelValue(l)); }

// A class value of a row; values that the column's format shows alike (`levels`) are one
// value, the one standing for their level.
Level levelAt(const OutputTable& t, int64_t row, const TableColumn& c, const draw::FormattedLevels* levels) {
    Level l;
    const char* v = t.cell(row, c);
    if (isNumericType(c.type)) {
        l.numeric = true;
        l.number = numericValue(v, c.type, c.length);
        if (levels && !isMissing(l.number)) l.number = levels->representative(l.number);
    } else {
        l.text = textValue(v, c.type, c.length);
    }
    return l;
}

// Names of a class-variable option: an identifier, a string, or a list of them.
std::vector<std::string> classNames(const Dynamics& dyn, const Value* v) {
    std::vector<std::string> out;
    if (!v) return out;
    if (v->kind == ValueKind::List) {
        for (const tmpl::Item& item : v->items) {
            Resolved r = dyn.resolve(item.value);
            if (r.kind == Resolved::Text && !r.text.empty()) out.push_back(r.text);
        }
    } else {
        Resolved r = dyn.resolve(*v);
        if (r.kind == Resolved::Text && !r.text.empty()) out.push_back(r.text);
    }
    return out;
}

const Statement* findPanelLayout(const Statement& graph) {
    const Statement* found = nullptr;
    tmpl::forEachStatement(graph, [&](const Statement& s) {
        if (!found && s.keyword == Keyword::Layout &&
            (s.layoutKind == tmpl::LayoutKind::DataPanel || s.layoutKind == tmpl::LayoutKind::DataLattice))
            found = &s;
    });
    return found;
}


// What the cells depend on besides the table's rows.
struct PanelCellsKey {
    std::vector<int> cols;
    std::vector<std::string> orders;
    bool lattice = false, sparse = false, dropMissing = false;
    auto operator<=>(const PanelCellsKey&) const = default;
};
struct PanelCellsKind {
    using Key = PanelCellsKey;
    using Value = PanelCells;
};


// The data order of a class variable's values over the whole table: the procedure sorts the
// rows by the class variables in turn, so within each value of the variables before it a
// variable's values come in the order asked, but a value that the first groups lack first
// appears late. The values (in order of first appearance) are put in an order that keeps every
// "follows" seen within a group; where the groups disagree, the value seen first goes first.
std::vector<Level> mergedDataOrder(std::vector<Level> levels,
                                   const std::vector<std::pair<std::size_t, std::size_t>>& follows) {
    if (follows.empty()) return levels;
    const std::size_t n = levels.size();
    std::vector<std::vector<std::size_t>> after(n);
    std::vector<std::size_t> before(n, 0);
    for (const auto& [a, b] : follows) {
        after[a].push_back(b);
        ++before[b];
    }
    std::vector<bool> placed(n, false);
    std::vector<Level> out;
    out.reserve(n);
    // The first value (in order of appearance) nothing unplaced comes before, or on a cycle of
    // disagreeing groups the first unplaced value.
    std::set<std::size_t> ready;
    for (std::size_t k = 0; k < n; ++k)
        if (before[k] == 0) ready.insert(k);
    std::size_t next = 0;
    while (out.size() < n) {
        std::size_t k;
        if (!ready.empty()) {
            k = *ready.begin();
            ready.erase(ready.begin());
        } else {
            while (placed[next]) ++next;
            k = next;
        }
        if (placed[k]) continue;
        placed[k] = true;
        out.push_back(std::move(levels[k]));
        for (std::size_t b : after[k])
            if (!placed[b] && --before[b] == 0) ready.insert(b);
    }
    return out;
}

std::shared_ptr<const PanelCells> findCells(const OutputTable& data, const PanelCellsKey& key,
                                            const ClassRuns& runs) {
    const std::vector<int>& cols = key.cols;
    const std::vector<std::string>& orders = key.orders;
    auto missingLevel = [](const Level& l) {
        return l.numeric ? isMissing(l.number) : l.text.find_first_not_of(' ') == std::string::npos;
    };
    auto out = std::make_shared<PanelCells>();
    std::vector<std::vector<Level>>& cells = out->cells;
    std::vector<std::vector<Level>> levels(cols.size());
    // One pass over the runs of rows with the same class bytes: each run's first row makes its
    // tuple and looks it and its levels up.
    std::vector<std::vector<Level>> present;
    std::unordered_set<std::vector<Level>, LevelsHash> presentIndex;
    std::vector<std::unordered_map<Level, std::size_t, LevelHash>> levelIndex(cols.size());
    // For the data order of a later class variable: which of its values follows which within
    // one value of the variables before it (by their positions in levels[v]), and the value last
    // seen after each such prefix.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> follows(cols.size());
    std::vector<std::unordered_map<std::vector<Level>, std::size_t, LevelsHash>> lastAfter(cols.size());
    std::vector<Level> tuple, last;
    std::vector<std::shared_ptr<const draw::FormattedLevels>> formatted;
    for (int c : cols) formatted.push_back(draw::formattedLevels(data, c));
    for (const ClassRuns::Run& run : runs.runs) {
        const int64_t i = run.first;
        tuple.clear();
        bool missing = false;
        for (std::size_t v = 0; v < cols.size(); ++v) {
            tuple.push_back(levelAt(data, i, data.columns()[static_cast<std::size_t>(cols[v])], formatted[v].get()));
            missing = missing || missingLevel(tuple.back());
        }
        if (i > 0 && tuple == last) continue;
        last = tuple;
        if (key.dropMissing && missing) continue;
        for (std::size_t v = 0; v < cols.size(); ++v) {
            const auto [at, added] = levelIndex[v].try_emplace(tuple[v], levels[v].size());
            if (added) levels[v].push_back(tuple[v]);
            if (v == 0 || orders[v] != "data") continue;
            std::vector<Level> prefix(tuple.begin(), tuple.begin() + static_cast<std::ptrdiff_t>(v));
            const auto [seen, first] = lastAfter[v].try_emplace(std::move(prefix), at->second);
            if (!first && seen->second != at->second) follows[v].emplace_back(seen->second, at->second);
            seen->second = at->second;
        }
        if (presentIndex.insert(tuple).second) present.push_back(tuple);
    }
    for (std::size_t v = 0; v < levels.size(); ++v) {
        if (orders[v] == "data") {
            levels[v] = mergedDataOrder(std::move(levels[v]), follows[v]);
            continue;
        }
        if (orders[v].ends_with("formatted")) {
            // By the values as shown (left-trimmed text; missing values first).
            const draw::ValueFormat format = draw::tableColumnFormat(data.columns()[static_cast<std::size_t>(cols[v])]);
            std::vector<std::pair<std::string, Level>> shown;
            for (Level& l : levels[v])
                shown.emplace_back(l.numeric && isMissing(l.number) ? std::string()
                                   : l.numeric                      ? draw::valueText(format, l.number)
                                                                    : l.text.substr(std::min(l.text.find_first_not_of(' '), l.text.size())),
                                   std::move(l));
            std::stable_sort(shown.begin(), shown.end(), [&](const auto& a, const auto& b) {
                if (missingLevel(a.second) != missingLevel(b.second)) return missingLevel(a.second);
                return a.first < b.first;
            });
            for (std::size_t k = 0; k < shown.size(); ++k) levels[v][k] = std::move(shown[k].second);
        } else {
            std::stable_sort(levels[v].begin(), levels[v].end(), levelLess);
        }
        if (orders[v].starts_with("descending")) std::reverse(levels[v].begin(), levels[v].end());
    }
    std::vector<std::unordered_map<Level, std::ptrdiff_t, LevelHash>> rankIndex(levels.size());
    for (std::size_t v = 0; v < levels.size(); ++v)
        for (std::size_t k = 0; k < levels[v].size(); ++k)
            rankIndex[v].try_emplace(levels[v][k], static_cast<std::ptrdiff_t>(k));
    auto rank = [&](std::size_t v, const Level& l) {
        auto it = rankIndex[v].find(l);
        return it == rankIndex[v].end() ? static_cast<std::ptrdiff_t>(levels[v].size()) : it->second;
    };
    if (key.lattice || key.sparse) {
        // Every crossing of the present levels.
        std::vector<std::size_t> at(cols.size(), 0);
        bool any = std::all_of(levels.begin(), levels.end(), [](const auto& l) { return !l.empty(); });
        while (any) {
            std::vector<Level> crossing;
            for (std::size_t v = 0; v < cols.size(); ++v) crossing.push_back(levels[v][at[v]]);
            cells.push_back(std::move(crossing));
            std::size_t v = cols.size();
            while (v > 0) {
                --v;
                if (++at[v] < levels[v].size()) break;
                at[v] = 0;
                if (v == 0) any = false;
            }
        }
    } else {
        cells = std::move(present);
        std::stable_sort(cells.begin(), cells.end(), [&](const auto& a, const auto& b) {
            for (std::size_t v = 0; v < cols.size(); ++v) {
                const auto ra = rank(v, a[v]), rb = rank(v, b[v]);
                if (ra != rb) return ra < rb;
            }
            return false;
        });
    }
    json cellList = json::array();
    for (const auto& cell : cells) {
        json t = json::array();
        for (const Level& l : cell) t.push_back(levelJson(l));
        cellList.push_back(std::move(t));
    }
    out->text = stableJson(cellList);
    return out;
}

// The cells of `data` for `key`, kept with the table: every page of a graph renders the same
// table and reads them again.
std::shared_ptr<const PanelCells> panelCells(const OutputTable& data, const PanelCellsKey& key) {
    return memoised<PanelCellsKind>(data, key, [&] { return findCells(data, key, *classRuns(data, key.cols)); });
}

// The grids of the gridded and lattice layouts the page places (at its top, or as cells of
// another such layout): each one's cells (its layouts, plots and legends) and their places in
// its columns=, at least 1 and at most its cells (one when not given or not a number).
void describeGrids(const Statement& layout, const Dynamics& dyn, std::vector<draw::LayoutGrid>& grids) {
    if (layout.keyword != Keyword::Layout ||
        (layout.layoutKind != tmpl::LayoutKind::Gridded && layout.layoutKind != tmpl::LayoutKind::Lattice))
        return;
    draw::LayoutGrid grid;
    grid.layout = &layout;
    for (const Statement& c : layout.children)
        if (c.keyword == Keyword::Layout || c.info().cls == tmpl::StatementClass::Plot) grid.cells.push_back({&c});
    grid.columnsOption = tmpl::peekOption(layout.items, "columns");
    const auto n = static_cast<double>(grid.cells.size());
    if (const auto given = dyn.number(layout, "columns"); given && *given >= 1 && !grid.cells.empty())
        grid.columns = static_cast<int64_t>(std::min(*given, n));
    grid.place();
    grids.push_back(std::move(grid));
    for (const Statement& c : layout.children) describeGrids(c, dyn, grids);
}

std::string pieceText(const Dynamics& dyn, const Value& v) {
    Resolved r = dyn.resolve(v);
    if (r.kind == Resolved::Number) return isMissing(r.number) ? std::string(".") : formatG(r.number);
    return r.text;
}

// A title or footnote: its pieces before the slash (dynamics put in) and its halign= as written.
draw::PageHeading heading(const Statement& s, const Dynamics& dyn) {
    draw::PageHeading h;
    h.statement = &s;
    const std::size_t end = s.hasSlash() ? s.slashAt : s.items.size();
    for (std::size_t k = 0; k < end; ++k)
        if (!s.items[k].isOption()) h.text += pieceText(dyn, s.items[k].value);
    if (const tmpl::Item* halign = tmpl::peekOption(s.items, "halign")) h.halign = tmpl::toText(halign->value);
    return h;
}

}  // namespace

Panels resolvePanels(const Statement& graph, const Dynamics& dyn, const OutputTable& data) {
    Panels p;
    const Statement* layout = findPanelLayout(graph);
    if (!layout) return p;
    const bool lattice = layout->layoutKind == tmpl::LayoutKind::DataLattice;
    std::vector<std::string> vars;
    if (lattice) {
        for (const char* option : {"columnvar", "rowvar"})
            for (auto& n : classNames(dyn, layout->option(option))) vars.push_back(n);
    } else {
        vars = classNames(dyn, layout->option("classvars"));
    }
    // Each class variable's order: "sortorder=" is one order for all, or a list of role=order
    // entries (_cls_<k> for the k-th class variable of a data panel, columnvar and rowvar for a
    // lattice). _InternalData and Data keep the data order (the procedure has sorted the data).
    std::vector<std::string> orders(vars.size(), "ascending");
    if (const Value* so = layout->option("sortorder")) {
        auto orderOf = [](std::string text) {
            text = lower(text);
            if (text == "_internaldata" || text == "data") return std::string("data");
            // AscendingFormatted, DescendingFormatted: by the values as shown.
            const bool formatted = text.ends_with("formatted");
            if (text.rfind("descending", 0) == 0) return std::string(formatted ? "descendingformatted" : "descending");
            return std::string(formatted ? "ascendingformatted" : "ascending");
        };
        if (so->kind == ValueKind::List) {
            std::vector<std::string> roles;
            if (lattice) {
                for (const char* option : {"columnvar", "rowvar"})
                    if (!classNames(dyn, layout->option(option)).empty()) roles.push_back(option);
            } else {
                for (std::size_t k = 0; k < vars.size(); ++k) roles.push_back("_cls_" + std::to_string(k + 1));
            }
            for (const tmpl::Item& item : so->items) {
                Resolved r = dyn.resolve(item.value);
                if (!item.isOption() || r.kind != Resolved::Text) continue;
                for (std::size_t k = 0; k < roles.size() && k < orders.size(); ++k)
                    if (lower(item.name) == roles[k]) orders[k] = orderOf(r.text);
            }
        } else if (Resolved r = dyn.resolve(*so); r.kind == Resolved::Text) {
            std::fill(orders.begin(), orders.end(), orderOf(r.text));
        }
    }
    bool sparse = false;
    if (const Value* sp = layout->option("sparse")) sparse = sp->isIdentifier("true");
    // includeMissingClass=false leaves out every cell with a missing class value.
    bool dropMissing = false;
    if (const Value* im = layout->option("includemissingclass")) dropMissing = im->isIdentifier("false");

    draw::PanelPage& rec = p.layout.emplace();
    rec.lattice = lattice;
    rec.classVars = vars;
    rec.sortOrders = orders;
    rec.sparse = sparse;
    // How the panels share their data ranges, and whether cells without data are left out.
    const auto rangeOf = [&](const char* option) {
        const Value* v = layout->option(option);
        return v ? lower(tmpl::toText(*v)) : std::string("auto");
    };
    rec.rowDataRange = rangeOf("rowdatarange");
    rec.columnDataRange = rangeOf("columndatarange");
    const Value* skip = layout->option("skipemptycells");
    rec.skipEmptyCells = skip != nullptr && skip->isIdentifier("true");
    rec.missingClassLeftOut = dropMissing;

    std::vector<int> cols;
    std::vector<std::string> absent;
    for (const std::string& v : vars) {
        const int k = data.findColumn(v);
        if (k < 0) absent.push_back(v);
        cols.push_back(k);
    }
    static const auto noCells = std::make_shared<const PanelCells>(PanelCells{{}, "[]"});
    p.cells = noCells;
    if (absent.empty() && !vars.empty()) p.cells = panelCells(data, {cols, orders, lattice, sparse, dropMissing});
    const std::vector<std::vector<Level>>& cells = p.cells->cells;
    const int64_t n = static_cast<int64_t>(cells.size());
    // The grid the template asks for. A count it leaves open is one the panel module leaves to
    // the host when every panel goes on one page (host/page_layout.h, the same rule both use).
    const auto given = [&](const char* option) {
        const auto v = dyn.number(*layout, option);
        return v && *v >= 1 ? static_cast<int64_t>(std::min(*v, 1e6)) : int64_t{0};
    };
    const zor::PageGrid grid = zor::pageGrid(n, given("rows"), given("columns"), zor::PageFill::OnePage);
    const int64_t columns = grid.columns, rows = grid.rows;
    const int64_t perPage = std::max<int64_t>(columns * rows, 1);
    p.pageCount = static_cast<int32_t>(std::min<int64_t>(zor::panelPages(n, perPage), 1000000));
    // A lattice of a column and a row variable is paged in blocks: each page shows `columns`
    // of its column values by `rows` of its row values, the blocks across first, then down.
    // Its cells run by column value, the row values inside.
    const bool blocks = lattice && vars.size() == 2 && n > 0;
    int64_t latticeColumns = 0, latticeRows = 0, blocksAcross = 1;
    if (blocks) {
        std::unordered_set<Level, LevelHash> rowValues;
        for (const auto& cell : cells) rowValues.insert(cell[1]);
        latticeRows = std::max<int64_t>(1, static_cast<int64_t>(rowValues.size()));
        latticeColumns = (n + latticeRows - 1) / latticeRows;
        blocksAcross = (latticeColumns + columns - 1) / columns;
        p.pageCount = static_cast<int32_t>(std::min<int64_t>(zor::latticePages(latticeColumns, latticeRows, columns, rows), 1000000));
    }
    if (auto pn = dyn.number(*layout, "panelnumber"); pn && *pn >= 1) p.page = static_cast<int32_t>(*pn);

    rec.missingClassVars = absent;
    rec.columns = columns;
    rec.rows = rows;
    rec.cellsPerPage = perPage;
    rec.cellCount = n;
    if (blocks) {
        rec.latticeColumns = latticeColumns;
        rec.latticeRows = latticeRows;
    }
    rec.page = p.page;
    rec.pageCount = p.pageCount;
    const auto drawCell = [&](int64_t k) {
        draw::PanelTuple& t = rec.drawnCells.emplace_back();
        for (const Level& l : cells[static_cast<std::size_t>(k)]) t.push_back(panelValue(l));
        rec.drawn.push_back(k);
    };
    if (!lattice) {
        rec.everyCell.reserve(cells.size());
        for (const auto& cell : cells) {
            draw::PanelTuple& t = rec.everyCell.emplace_back();
            for (const Level& l : cell) t.push_back(panelValue(l));
        }
    }
    if (blocks) {
        const int64_t page = static_cast<int64_t>(p.page) - 1;
        const int64_t firstColumn = (page % blocksAcross) * columns, firstRow = (page / blocksAcross) * rows;
        for (int64_t c = firstColumn; c < std::min(latticeColumns, firstColumn + columns); ++c)
            for (int64_t r = firstRow; r < std::min(latticeRows, firstRow + rows); ++r)
                if (const int64_t k = c * latticeRows + r; k < n) drawCell(k);
    } else {
        const int64_t first = (static_cast<int64_t>(p.page) - 1) * perPage;
        for (int64_t k = first; k >= 0 && k < std::min(n, first + perPage); ++k) drawCell(k);
    }
    return p;
}

std::vector<draw::LayoutGrid> layoutGrids(const Statement& graph, const Dynamics& dyn) {
    std::vector<draw::LayoutGrid> grids;
    for (const Statement& c : graph.children) describeGrids(c, dyn, grids);
    return grids;
}

draw::PageHeadings pageHeadings(const Statement& graph, const Dynamics& dyn) {
    draw::PageHeadings out;
    // A heading made of dynamics only, none of them given a value (the BY line of a run without
    // one), is no line at all: it takes no room.
    const auto unset = [&](const Statement& s) {
        const std::size_t end = s.hasSlash() ? s.slashAt : s.items.size();
        bool any = false;
        for (std::size_t k = 0; k < end; ++k) {
            if (s.items[k].isOption()) continue;
            const Value& v = s.items[k].value;
            if (v.kind != ValueKind::Identifier || !v.dynamicRef || dyn.resolve(v).kind != Resolved::Absent) return false;
            any = true;
        }
        return any;
    };
    tmpl::forEachStatement(graph, [&](const Statement& s) {
        if (s.keyword != Keyword::EntryTitle && s.keyword != Keyword::EntryFootnote) return;
        if (unset(s)) return;
        (s.keyword == Keyword::EntryTitle ? out.titles : out.footnotes).push_back(heading(s, dyn));
    });
    return out;
}

}  // namespace minihost::output::page
