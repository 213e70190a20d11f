#include "minihost/output/render_record.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <regex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "host/page_layout.h"
#include "minihost/support/resident_memory.h"
#include "minihost/data/table.h"
#include "minihost/support/text_util.h"
#include "minihost/objects/text_handles.h"
#include "minihost/output/draw/cairo_backend.h"
#include "minihost/output/draw/axis_text.h"
#include "minihost/output/draw/graph_drawer.h"
#include "minihost/output/draw/panel_page.h"
#include "minihost/output/draw/parallel.h"
#include "minihost/output/draw/style.h"
#include "minihost/output/draw/text_check.h"
#include "minihost/output/draw/value_text.h"
#include "minihost/output/json_text.h"
#include "minihost/output/left_out_notes.h"
#include "minihost/output/picture_writer.h"
#include "minihost/output/settings.h"
#include "minihost/output/template_class.h"
#include "minihost/supervisor/host.h"

namespace minihost::output {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

namespace {

// Rows of the data counted by one thread at least.
constexpr int64_t kRowsPerCountPart = int64_t{1} << 16;

ComputedColumnHook& hook() {
    static ComputedColumnHook h;
    return h;
}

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

// Whether the statement gives the option, looked up without counting it as read: which computed
// columns a plot has is asked wherever a plot is looked at (a legend naming it too), and says
// nothing of whether the drawing shows what the option asks.
bool hasOption(const Statement& s, std::string_view name) { return tmpl::peekOption(s.items, name) != nullptr; }

bool isDensityKernel(const Statement& s) {
    for (const tmpl::Item& item : s.items)
        if (!item.isOption() && item.value.kind == ValueKind::Call && tmpl::equalsIgnoreCase(item.value.text, "kernel"))
            return true;
    return false;
}

// ---- value resolution against the render's dynamics ----

struct Resolved {
    enum Kind { Absent, Number, Text } kind = Absent;
    double number = 0;
    std::string text;
};

class Dynamics {
public:
    Dynamics(const tmpl::TemplateTree& tree, const std::vector<DynamicValue>& given) {
        for (const DynamicValue& d : given) {
            const bool declared = tree.isDynamic(d.name);
            ignored_.push_back(!declared);
            if (declared) values_[lower(d.name)] = d;  // a name given twice: the last wins
        }
    }
    const DynamicValue* find(std::string_view name) const {
        auto it = values_.find(lower(name));
        return it == values_.end() || !it->second.hasValue() ? nullptr : &it->second;
    }
    bool ignored(std::size_t k) const { return ignored_[k]; }
    std::vector<DynamicValue> resolvedValues() const {
        std::vector<DynamicValue> out;
        for (const auto& [name, v] : values_) out.push_back(v);
        return out;
    }

    Resolved resolve(const Value& v) const {
        Resolved r;
        switch (v.kind) {
            case ValueKind::Identifier:
                if (v.dynamicRef) {
                    const DynamicValue* d = find(v.text);
                    if (!d) return r;  // an unset dynamic counts as absent
                    if (d->type == 66) {
                        r.kind = Resolved::Text;
                        r.text = d->text;
                    } else {
                        r.kind = Resolved::Number;
                        r.number = d->number;
                    }
                    return r;
                }
                r.kind = Resolved::Text;
                r.text = v.text;
                return r;
            case ValueKind::Number:
                r.kind = Resolved::Number;
                r.number = v.number;
                return r;
            case ValueKind::Missing:
                r.kind = Resolved::Number;
                r.number = missingDouble();
                return r;
            case ValueKind::String:
            case ValueKind::NameLiteral:
            case ValueKind::RichText:
                r.kind = Resolved::Text;
                r.text = v.text;
                return r;
            default:
                r.kind = Resolved::Text;
                r.text = tmpl::toText(v);
                return r;
        }
    }
    std::optional<double> number(const Statement& s, std::string_view option) const {
        const Value* v = s.option(option);
        if (!v) return std::nullopt;
        Resolved r = resolve(*v);
        if (r.kind == Resolved::Number) return r.number;
        if (r.kind == Resolved::Text) {
            char* end = nullptr;
            const double d = std::strtod(r.text.c_str(), &end);
            if (end && *end == '\0' && !r.text.empty()) return d;
        }
        return std::nullopt;
    }

private:
    std::map<std::string, DynamicValue> values_;
    std::vector<bool> ignored_;
};

json resolvedJson(const Resolved& r) {
    if (r.kind == Resolved::Number) return jsonNumber(r.number);
    if (r.kind == Resolved::Text) return r.text;
    return nullptr;
}

// ---- data values ----

// One value of a record: texts, whole numbers for integer types, doubles or null.
void writeValue(const char* v, const TableColumn& c, std::string& out) {
    if (isTextType(c.type) || c.type == 66)
        appendJsonString(textValue(v, c.type, c.length), out);
    else if (c.type == 3 || c.type == 4 || c.type == 2)
        appendJsonInteger(static_cast<int64_t>(numericValue(v, c.type, c.length)), out);
    else
        appendJsonNumber(numericValue(v, c.type, c.length), out);
}

// The first `count` rows of a table's first `columns` columns as the record's JSON array, each
// row an array of its values, written without making a node per value.
void writeRows(const OutputTable& t, std::size_t columns, int64_t count, std::string& out) {
    out += '[';
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        out += '[';
        for (std::size_t k = 0; k < columns; ++k) {
            if (k > 0) out += ',';
            writeValue(t.row(i) + t.columns()[k].offset, t.columns()[k], out);
        }
        out += ']';
    }
    out += ']';
}

// True for a value the render's table pads short columns with (missing, blank text).
bool emptyValue(const OutputTable& t, int64_t row, const TableColumn& c) {
    const char* v = t.row(row) + c.offset;
    if (isTextType(c.type)) return textValue(v, c.type, c.length).empty();
    if (isNumericType(c.type)) return isMissing(numericValue(v, c.type, c.length));
    return false;
}

// The computed columns of the render's table (those after the first `dataColumns`), each as
// {"name", "values"}: its own row count of values, blank texts and missing values included (the
// columns of one plot keep the same length); a column without a count, its values up to its last
// one that is not padding. They are few (fit points, bins, box statistics) and are written whole
// whatever the record's row limit.
void writeComputed(const OutputTable& t, std::size_t dataColumns, std::string& out) {
    out += '[';
    for (std::size_t k = dataColumns; k < t.columns().size(); ++k) {
        const TableColumn& c = t.columns()[k];
        // Past its own row count a computed column holds only empty values.
        int64_t count = t.rows();
        if (const std::optional<double> own = attributeNumber(c, kNobsAttribute); own && *own >= 0)
            count = std::min(count, static_cast<int64_t>(*own));
        else
            while (count > 0 && emptyValue(t, count - 1, c)) --count;
        if (k > dataColumns) out += ',';
        out += "{\"name\":";
        appendJsonString(c.name, out);
        out += ",\"values\":[";
        for (int64_t i = 0; i < count; ++i) {
            if (i > 0) out += ',';
            writeValue(t.row(i) + c.offset, c, out);
        }
        out += "]}";
    }
    out += ']';
}

// The render's table from the data rows and the computed columns: `computed` holds the data
// columns (without their rows) followed by the computed ones. Rows: the larger count; short
// columns padded with their empty value.
void joinComputed(const OutputTable& data, const TableBuilder& computed, TableBuilder& table) {
    table.setLayout(computed.columns(), computed.rowLength());
    const int64_t count = std::max(data.rows(), computed.rows());
    const int32_t rowLength = computed.rowLength();
    const auto bytes = static_cast<std::size_t>(count * rowLength);
    RowBytes rows;
    rows.reserve(bytes);
    support::makeResident(rows.data(), bytes);
    rows.assign(bytes, 0);
    const std::vector<TableColumn>& columns = table.columns();
    const std::size_t dataColumns = data.columns().size();
    for (int64_t i = 0; i < count; ++i) {
        char* row = rows.data() + i * rowLength;
        if (i < computed.rows()) {
            std::memcpy(row, computed.row(i), static_cast<std::size_t>(rowLength));
        } else {
            for (std::size_t k = dataColumns; k < columns.size(); ++k)
                writeEmptyValue(row + columns[k].offset, columns[k].type, columns[k].length);
        }
        if (i < data.rows()) std::memcpy(row, data.row(i), static_cast<std::size_t>(data.rowLength()));
    }
    table.setRows(count, std::move(rows));
}

const char* typeName(int32_t type) {
    switch (type) {
        case 66: return "text";
        case 5: return "double";
        case 3: return "int32";
        case 4: return "int64";
        default: return "none";
    }
}

json dynamicJson(const DynamicValue& d, bool ignored) {
    json j;
    j["name"] = d.name;
    j["type"] = typeName(d.type);
    if (d.type == 66) j["value"] = d.text;
    else if (d.type == 3 || d.type == 4) j["value"] = static_cast<int64_t>(d.number);
    else if (d.type == 5) j["value"] = jsonNumber(d.number);
    else j["value"] = nullptr;
    j["ignored"] = ignored;
    return j;
}

// ---- panels ----

struct Level {
    bool numeric = false;
    double number = 0;
    std::string text;
    bool operator==(const Level& o) const {
        if (numeric != o.numeric) return false;
        if (numeric) {
            if (isMissing(number) || isMissing(o.number)) return isMissing(number) && isMissing(o.number);
            return number == o.number;
        }
        return text == o.text;
    }
};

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
    const char* v = t.row(row) + c.offset;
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

// The cells of a data panel or lattice over one table, in page order, with their text in the
// record. Every page of a graph renders the same table: they are worked out for its first page
// and read by the others, so a page costs what its own cells cost.
struct PanelCells {
    std::vector<std::vector<Level>> cells;
    std::string text;  // the cells as the record's JSON array
};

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

// The count of rows whose doubles at some offsets are all present, by the offsets.
struct PresentRowsKind {
    using Key = std::vector<int32_t>;
    using Value = int64_t;
};

// The rows of `data` whose doubles at `offsets` are all present, kept with the table: every page
// of a panel graph counts the same rows. Long tables are counted in parts at once.
int64_t presentRows(const OutputTable& data, const std::vector<int32_t>& offsets) {
    auto count = memoised<PresentRowsKind>(data, offsets, [&] {
        const int parts = draw::partsFor(data.rows(), kRowsPerCountPart);
        std::vector<int64_t> counts(static_cast<std::size_t>(parts), 0);
        draw::inParts(0, data.rows(), parts, [&](int part, int64_t from, int64_t to) {
            int64_t present = 0;
            for (int64_t i = from; i < to; ++i) {
                const char* row = data.row(i);
                bool ok = true;
                for (const int32_t offset : offsets) {
                    double v;
                    std::memcpy(&v, row + offset, sizeof v);
                    if (isMissing(v)) ok = false;
                }
                if (ok) ++present;
            }
            counts[static_cast<std::size_t>(part)] = present;
        });
        return std::make_shared<const int64_t>(std::accumulate(counts.begin(), counts.end(), int64_t{0}));
    });
    return *count;
}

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

struct Panels {
    // The page of the graph's panel layout; none without one.
    std::optional<draw::PanelPage> layout;
    int32_t pageCount = 1;
    int32_t page = 1;
    // Every cell, written into the record's "cells" as text. The page holds the values of the
    // cells drawn on it only, which is all the drawer reads.
    std::shared_ptr<const PanelCells> cells;
};

// The page as the record's "panels" object, but for its "cells": every cell is written into
// them from the cells' text (Panels::cells).
json panelPageJson(const draw::PanelPage& page) {
    json rec;
    rec["layout"] = page.lattice ? "datalattice" : "datapanel";
    rec["classVars"] = page.classVars;
    rec["sortOrder"] = page.sortOrders.empty() ? std::string("ascending") : page.sortOrders.front();
    rec["sortOrders"] = page.sortOrders;
    rec["sparse"] = page.sparse;
    rec["rowDataRange"] = page.rowDataRange;
    rec["columnDataRange"] = page.columnDataRange;
    rec["skipEmptyCells"] = page.skipEmptyCells;
    rec["missingClassVars"] = page.missingClassVars;
    rec["columns"] = page.columns;
    rec["rows"] = page.rows;
    rec["cellsPerPage"] = page.cellsPerPage;
    rec["cellCount"] = page.cellCount;
    if (page.latticeColumns > 0) {
        rec["latticeColumns"] = page.latticeColumns;
        rec["latticeRows"] = page.latticeRows;
    }
    rec["cells"] = json::array();  // its place: every cell is written there from their text
    json drawn = json::array();
    for (const int64_t k : page.drawn) drawn.push_back(k + 1);
    rec["cellsDrawn"] = std::move(drawn);
    return rec;
}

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
    // The grid the template asks for; the rule the panel module chose its page by (host/page_layout.h).
    const auto given = [&](const char* option) {
        const auto v = dyn.number(*layout, option);
        return v && *v >= 1 ? static_cast<int64_t>(std::min(*v, 1e6)) : int64_t{0};
    };
    const zor::PageGrid grid = zor::templatePageGrid(n, given("rows"), given("columns"));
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

// ---- grids ----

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

std::vector<draw::LayoutGrid> layoutGrids(const Statement& graph, const Dynamics& dyn) {
    std::vector<draw::LayoutGrid> grids;
    for (const Statement& c : graph.children) describeGrids(c, dyn, grids);
    return grids;
}

// The grids as the record's "grids": each layout's kind, columns and rows, and its cells'
// statements and places (from 1).
json gridsJson(const std::vector<draw::LayoutGrid>& grids) {
    json out = json::array();
    for (const draw::LayoutGrid& g : grids) {
        json grid;
        grid["layout"] = std::string(tmpl::layoutKindName(g.layout->layoutKind));
        grid["columns"] = g.columns;
        grid["rows"] = g.rows;
        json cells = json::array();
        for (const draw::LayoutGrid::Cell& c : g.cells) {
            json cell;
            cell["statement"] = std::string(c.statement->info().name);
            if (c.statement->keyword == Keyword::Layout)
                cell["layout"] = std::string(tmpl::layoutKindName(c.statement->layoutKind));
            cell["row"] = c.row + 1;
            cell["column"] = c.column + 1;
            cells.push_back(std::move(cell));
        }
        grid["cells"] = std::move(cells);
        out.push_back(std::move(grid));
    }
    return out;
}

// ---- roles ----

struct RoleSpec {
    const char* name;
    bool numeric;
};
constexpr RoleSpec kRoles[] = {
    {"X", false},      {"Y", false},         {"Category", false},   {"Response", true},
    {"Group", false},  {"ColorResponse", true}, {"ColorGroup", false}, {"Freq", true},
    {"Weight", true},  {"Upper", true},       {"Lower", true},       {"High", true},
    {"Low", true},     {"Size", true},        {"Text", false},       {"URL", false},
};

// The value standing for a role: the option, or for histograms and density plots without X=
// their first positional value.
const Value* roleValue(const Statement& s, const RoleSpec& role) {
    if (const Value* v = s.option(role.name)) return v;
    if (std::string_view(role.name) == "X" && (s.keyword == Keyword::Histogram || s.keyword == Keyword::DensityPlot) &&
        s.positionalCount() > 0) {
        const Value* v = s.positional(0);
        if (v && (v->kind == ValueKind::Identifier || v->kind == ValueKind::NameLiteral)) return v;
    }
    return nullptr;
}

bool isStyleElement(std::string_view element) {
    static const char* const kElements[] = {
        "GraphFit", "GraphFit2", "GraphConfidence", "GraphConfidence2", "GraphPredictionLimits",
        "GraphAxisLines", "GraphValueText", "GraphLabelText", "GraphDataText", "GraphBackground",
        "GraphWalls", "GraphOutlines"};
    for (const char* e : kElements)
        if (tmpl::equalsIgnoreCase(e, element)) return true;
    const std::string u = support::upperCase(element);
    if (u.rfind("GRAPHDATA", 0) == 0 && u.size() > 9) {
        const std::string digits = u.substr(9);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            const int k = std::stoi(digits);
            return k >= 1 && k <= 12;
        }
    }
    return false;
}

void checkStyles(const Value& v, OutputStep& step) {
    if (v.kind == ValueKind::StyleRef && !isStyleElement(v.text)) {
        if (step.reportedStyles.insert(support::upperCase(v.text)).second) logMessage(msg::m990_12, {v.text});
    }
    for (const tmpl::Item& item : v.items) checkStyles(item.value, step);
}

json optionsJson(const Statement& s) {
    json out = json::object();
    for (const tmpl::Item& item : s.items)
        if (item.isOption()) out[lower(item.name)] = tmpl::toText(item.value);  // the last counts
    return out;
}

json positionalJson(const Statement& s, const Dynamics& dyn) {
    json out = json::array();
    for (const tmpl::Item& item : s.items)
        if (!item.isOption()) out.push_back(resolvedJson(dyn.resolve(item.value)));
    return out;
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

json headingJson(const draw::PageHeading& h) {
    json t;
    t["text"] = h.text;
    t["options"] = optionsJson(*h.statement);
    return t;
}

// Axis options of the layouts: viewmin/viewmax and type, looked for inside the option list.
void axisValues(const Value& v, const Dynamics& dyn, json& axis) {
    for (const tmpl::Item& item : v.items) {
        if (item.isOption()) {
            const std::string n = lower(item.name);
            if (n == "viewmin" || n == "viewmax" || n == "type") {
                Resolved r = dyn.resolve(item.value);
                if (r.kind != Resolved::Absent) axis[n] = resolvedJson(r);
            }
        }
        axisValues(item.value, dyn, axis);
    }
}

}  // namespace

// ---------------------------------------------------------------- computed columns

std::string plotId(const Statement& plot) {
    if (const Value* name = plot.option("name")) {
        std::string text = name->text.empty() ? tmpl::toText(*name) : name->text;
        std::string id;
        for (char c : text)
            id += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
        // The id is part of computed column names, which a variable descriptor holds in at most
        // 32767 characters: a longer id keeps its head and ends in a digest of the whole.
        constexpr size_t kLongestId = 32000;
        if (id.size() > kLongestId) {
            char digest[20];
            std::snprintf(digest, sizeof digest, "_%016llX",
                          static_cast<unsigned long long>(std::hash<std::string>{}(id)));
            id = id.substr(0, kLongestId - 17) + digest;
        }
        if (!id.empty()) return id;
    }
    return support::upperCase(plot.info().name) + std::to_string(plot.ordinal);
}

std::vector<ComputedColumn> computedColumns(const Statement& s) {
    std::string prefix;
    std::vector<std::string> roles;
    const bool grouped = hasOption(s, "group");
    switch (s.keyword) {
        case Keyword::BoxPlot:
            prefix = "BOX_";
            roles = {"ST"};
            if (hasOption(s, "category") || hasOption(s, "x")) roles.push_back("X");  // the category: CATEGORY= or X=
            if (grouped) roles.push_back("GP");
            roles.push_back("Y");
            break;
        case Keyword::RegressionPlot:
        case Keyword::LoessPlot:
        case Keyword::PBSplinePlot:
            prefix = s.keyword == Keyword::RegressionPlot ? "REGRESSION_" : s.keyword == Keyword::LoessPlot ? "LOESS_" : "PBSPLINE_";
            roles = {"X", "Y"};
            if (hasOption(s, "clm")) roles.insert(roles.end(), {"CLMLL", "CLMLU"});
            if (hasOption(s, "cli")) roles.insert(roles.end(), {"CLILL", "CLILU"});
            if (grouped) roles.push_back("GP");
            break;
        case Keyword::Histogram:
        case Keyword::DensityPlot:
        case Keyword::Ellipse:
            prefix = s.keyword == Keyword::Histogram ? "BIN_" : s.keyword == Keyword::Ellipse ? "ELLIPSE_"
                     : isDensityKernel(s)             ? "KERNEL_"
                                                      : "NORMLD_";
            roles = {"X", "Y"};
            if (grouped) roles.push_back("GP");
            break;
        case Keyword::HeatMap:
            prefix = "BIN2D_";
            roles = {"X", "Y", "CR"};
            break;
        default: return {};
    }
    const std::string id = plotId(s);
    std::vector<ComputedColumn> out;
    for (const std::string& r : roles) out.push_back({prefix + id + "__" + r, r});
    return out;
}

std::vector<ComputedColumn> computedColumns(const tmpl::TemplateTree& tree) {
    std::vector<ComputedColumn> out;
    tmpl::forEachStatement(tree.define, [&](const Statement& s) {
        for (auto& c : computedColumns(s)) out.push_back(std::move(c));
    });
    return out;
}

void setComputedColumnHook(ComputedColumnHook h) { hook() = std::move(h); }

// ---------------------------------------------------------------- render

namespace {

json columnsJson(const OutputTable& t, bool withDetails) {
    json cols = json::array();
    for (const TableColumn& c : t.columns()) {
        json j;
        j["name"] = c.name;
        j["type"] = c.type;
        j["length"] = c.length;
        j["nobs"] = jsonNumber(attributeNumber(c, kNobsAttribute).value_or(missingDouble()));
        if (withDetails) {
            j["label"] = c.label;
            j["format"] = c.format;
            j["formatWidth"] = c.width;
            j["formatDecimals"] = c.decimals;
        }
        cols.push_back(std::move(j));
    }
    return cols;
}

json flagsJson(const RenderFlags& f, const CompiledTemplate* compiled) {
    json j;
    auto opt = [](const std::optional<int64_t>& v) { return v ? json(*v) : json(nullptr); };
    j["intermediateOutput"] = opt(f.intermediateOutput);
    j["inputDataInfo"] = opt(f.inputDataInfo);
    j["pageOption"] = opt(f.pageOption);
    j["memoryPool"] = f.memoryPool;
    j["intermediateMode"] = outputStep().intermediateMode;
    if (compiled) {
        j["templateOption"] = opt(compiled->templateOption());
        j["renderOption"] = opt(compiled->renderOption());
    }
    return j;
}

// The pictures of the K-th final graph of the step, in the formats the run asks for. Elements
// drawn only as placeholders are named once in the step's log.
void writeGraphPictures(int k, const draw::GraphInput& input, const objects::TextOrigins& origins) {
    const std::string folder = stepFolder();
    const RunOptions& options = runOptions();
    if (folder.empty() || (!options.writePng && !options.writeSvg)) return;
    auto picture = std::make_unique<draw::GraphPicture>(input);
    // A graph the drawer failed on keeps its empty frame; the step fails.
    if (!picture->failure().empty()) stepPictureFailed("graph" + std::to_string(k), picture->failure());
    OutputStep& step = outputStep();
    for (const std::string& element : picture->placeholders())
        if (step.reportedPlaceholders.insert(element).second) logMessage(msg::m990_31, {element});
    noteLeftOut(picture->figure(), origins, step.reportedPlaceholders);
    for (const auto& [keyword, at] : picture->figure().clustersOverlaid)
        if (step.reportedPlaceholders.insert("990/72 " + std::to_string(at)).second)
            logMessageAt(userStatementAt(origins, at), msg::m990_72, {userKeyword(origins, at, keyword)});
    if (const draw::Figure& f = picture->figure(); f.enlarged && step.reportedPlaceholders.insert("990/48").second)
        logMessage(msg::m990_48, {static_cast<int32_t>(std::lround(f.width)), static_cast<int32_t>(std::lround(f.height))});
    // A PNG drawn at less than the resolution asked for (the page is too large for it) says so.
    if (const draw::Figure& f = picture->figure(); options.writePng && std::isfinite(options.resolution)) {
        const double asked = std::clamp(options.resolution, draw::kMinResolution, draw::kMaxResolution);
        const double drawn = draw::deviceScale(f, options.resolution) * 96;
        if (drawn < asked * (1 - 1e-9) && step.reportedPlaceholders.insert("990/123").second)
            logMessage(msg::m990_123, {"graph" + std::to_string(k), static_cast<int32_t>(std::floor(drawn)),
                                  static_cast<int32_t>(std::lround(asked)), static_cast<int32_t>(draw::kMaxImageSide),
                                  static_cast<int32_t>(draw::kMaxImageSide),
                                  static_cast<int64_t>(draw::kMaxImagePixels)});
    }
    // A page too crowded for its texts (they overlap or leave their region) is named once.
    if (!draw::textFaults(picture->figure(), 1).empty()) logMessage(msg::m990_73, {"graph" + std::to_string(k)});
    // A text with a character no installed font has is named once per graph.
    if (const std::string text = draw::textWithoutGlyphs(picture->figure()); !text.empty())
        logMessage(msg::m990_86, {text, "graph" + std::to_string(k)});
    // A marker symbol no marker draws is drawn as a circle, and named once, with the closest name.
    if (const tmpl::Statement* graph = input.tree ? input.tree->graph() : nullptr)
        for (const auto& [name, close, at] : draw::unknownMarkerSymbols(*graph))
            if (step.reportedPlaceholders.insert("symbol " + name).second)
                logMessageAt(userOptionAt(origins, at, name), msg::m990_107, {name, close.empty() ? std::string() : " Did you mean " + close + "?"});
    // A format no value is shown in is left out, and named once, with the closest known one.
    if (const tmpl::Statement* graph = input.tree ? input.tree->graph() : nullptr)
        for (const auto& [format, close, at] : draw::unknownValueFormats(*graph))
            if (step.reportedPlaceholders.insert("format " + format).second)
                logMessageAt(userOptionAt(origins, at, format), msg::m990_108, {format, close.empty() ? std::string() : " Did you mean " + close + "?"});
    std::string problem;
    auto handle = stepFolderHandle(problem);
    if (!handle) {
        stepFileFailed(folder, problem);
        return;
    }
    writePictureFiles(std::move(picture), std::move(handle), "graph" + std::to_string(k));
}


// ---- the steps of a render ----

// The render's table before its rows: the data columns as given, each with the data's row count
// as its own.
TableBuilder renderTable(const OutputTable& data) {
    TableBuilder table;
    std::vector<TableColumn> columns;
    for (const TableColumn& c : data.columns()) {
        TableColumn copy = c;
        copy.attributes.erase(std::remove_if(copy.attributes.begin(), copy.attributes.end(),
                                             [](const Attribute& a) { return support::equalsCaseBlind(a.name, kNobsAttribute); }),
                              copy.attributes.end());
        copy.attributes.push_back(Attribute{std::string(kNobsAttribute), AttributeValue(static_cast<double>(data.rows()))});
        columns.push_back(std::move(copy));
    }
    table.setLayout(std::move(columns), data.rowLength());
    return table;
}

// The table the plots compute into, made when the first plot computes: the columns of `shape`
// without rows, then the computed ones.
class ComputedTable {
public:
    explicit ComputedTable(const TableBuilder& shape) : shape_(shape) {}
    TableBuilder& get() {
        if (!table_) {
            table_ = std::make_unique<TableBuilder>();
            table_->setLayout(shape_.columns(), shape_.rowLength());
        }
        return *table_;
    }
    const TableBuilder* table() const { return table_.get(); }

private:
    const TableBuilder& shape_;
    std::unique_ptr<TableBuilder> table_;
};

// Style references of every statement: an unknown element is named once in the step's log.
void checkGraphStyles(const Statement& graph, OutputStep& step) {
    tmpl::forEachStatement(graph, [&](const Statement& s) {
        for (const tmpl::Item& item : s.items) checkStyles(item.value, step);
    });
}

draw::PageHeadings pageHeadings(const Statement& graph, const Dynamics& dyn) {
    draw::PageHeadings out;
    tmpl::forEachStatement(graph, [&](const Statement& s) {
        if (s.keyword == Keyword::EntryTitle) out.titles.push_back(heading(s, dyn));
        if (s.keyword == Keyword::EntryFootnote) out.footnotes.push_back(heading(s, dyn));
    });
    return out;
}

// The column of a sorted group, eval(sort(col, RETAIN=ALL)): the values are those of col.
std::optional<std::string> sortedColumn(const Value& var) {
    static const std::regex sortOf(R"(sort\(\s*('(?:[^']|'')*'n|[A-Za-z_][A-Za-z0-9_]*))", std::regex::icase);
    const std::string text = tmpl::toText(var);
    std::smatch m;
    if (!std::regex_search(text, m, sortOf)) return std::nullopt;
    std::string column = m[1].str();
    if (column.front() == '\'') {
        column = column.substr(1, column.size() - 3);
        for (std::size_t at = column.find("''"); at != std::string::npos; at = column.find("''", at + 1))
            column.erase(at, 1);
    }
    return column;
}

using AttributeVariables = std::map<std::string, std::string>;  // upper-case attrvar name -> column name

// Attribute variables: a role naming one draws from the column its declaration names in var=.
AttributeVariables attributeVariables(const Statement& graph, const Dynamics& dyn) {
    AttributeVariables out;
    tmpl::forEachStatement(graph, [&](const Statement& s) {
        if (s.keyword != Keyword::DiscreteAttrVar && s.keyword != Keyword::RangeAttrVar) return;
        const Value* attrvar = s.option("attrvar");
        const Value* var = s.option("var");
        if (!attrvar || !var) return;
        Resolved name = dyn.resolve(*attrvar);
        if (name.kind != Resolved::Text) return;
        std::string column;
        if (var->kind == ValueKind::Eval) {
            std::optional<std::string> sorted = sortedColumn(*var);
            if (!sorted) return;
            column = std::move(*sorted);
        } else {
            Resolved given = dyn.resolve(*var);
            if (given.kind != Resolved::Text) return;
            column = given.text;
        }
        out.try_emplace(support::upperCase(name.text), column);
    });
    return out;
}

// The axes a layout statement sets through its ...axisopts= options.
std::vector<json> layoutAxes(const Statement& layout, const Dynamics& dyn) {
    std::vector<json> out;
    for (const tmpl::Item& item : layout.items) {
        if (!item.isOption()) continue;
        const std::string n = lower(item.name);
        if (n.size() > 8 && n.compare(n.size() - 8, 8, "axisopts") == 0) {
            json axis;
            axis["axis"] = n.substr(0, n.size() - 8);
            axis["layout"] = std::string(tmpl::layoutKindName(layout.layoutKind));
            axis["type"] = "auto";
            axis["viewmin"] = nullptr;
            axis["viewmax"] = nullptr;
            axisValues(item.value, dyn, axis);
            out.push_back(std::move(axis));
        }
    }
    return out;
}

json legendJson(const Statement& s, const Dynamics& dyn) {
    json l;
    l["statement"] = std::string(s.info().name);
    l["entries"] = positionalJson(s, dyn);
    l["options"] = optionsJson(s);
    return l;
}

// A plot's roles as recorded, the data column each role reads, and why the plot is skipped
// ("" when it is drawn).
struct PlotRoles {
    json roles = json::object();
    std::map<std::string, int> roleColumns;  // role -> column index in the data
    std::string skip;
};

// An eval() role: recorded as its text; eval(sort(column, ...)) orders a column, so the
// statistics take the column's values (a grouped fit stays grouped), as the drawer does.
void evalRole(const Value& v, const RoleSpec& role, const OutputTable& data, PlotRoles& out) {
    json r;
    r["eval"] = tmpl::toText(v);
    r["column"] = nullptr;
    out.roles[role.name] = std::move(r);
    const tmpl::Expr* e = v.expression();
    std::string column;
    if (e && e->kind == tmpl::ExprKind::Call && !e->args.empty() && e->args[0].kind == tmpl::ExprKind::Column)
        column = e->args[0].text;
    else if (e && e->kind == tmpl::ExprKind::Column)
        column = e->text;
    if (const int k = column.empty() ? -1 : data.findColumn(column); k >= 0 && !role.numeric) out.roleColumns[role.name] = k;
}

// Resolves each role of the plot to a constant or a data column (directly or through an
// attribute variable). A column missing, or not numeric for a numeric role, skips the plot: the
// first such role says why, and the step's log names the plot and column once.
PlotRoles resolveRoles(const Statement& s, const Dynamics& dyn, const OutputTable& data,
                       const AttributeVariables& attributeVars, OutputStep& step, SourcePosition at,
                       const std::string& keyword) {
    PlotRoles out;
    auto skipFor = [&](const std::string& column, const char* why) {
        if (!out.skip.empty()) return;
        out.skip = "column " + column + why;
        if (step.reportedSkips.insert({support::upperCase(s.keywordText), support::upperCase(column)}).second) logMessageAt(at, msg::m990_11, {keyword, column});
    };
    for (const RoleSpec& role : kRoles) {
        const Value* v = roleValue(s, role);
        if (!v) continue;
        if (v->kind == ValueKind::Eval) {
            evalRole(*v, role, data, out);
            continue;
        }
        json r;
        const bool columnRef = v->kind == ValueKind::Identifier || v->kind == ValueKind::NameLiteral;
        Resolved res = dyn.resolve(*v);
        if (res.kind == Resolved::Absent) continue;
        if (!columnRef || res.kind != Resolved::Text) {
            r["constant"] = resolvedJson(res);
            r["column"] = nullptr;
            out.roles[role.name] = std::move(r);
            continue;
        }
        int k = data.findColumn(res.text);
        if (k < 0) {
            if (auto a = attributeVars.find(support::upperCase(res.text)); a != attributeVars.end()) {
                r["attributeVariable"] = res.text;
                k = data.findColumn(a->second);
            }
        }
        r["column"] = k >= 0 ? json(data.columns()[static_cast<std::size_t>(k)].name) : json(nullptr);
        if (k < 0) skipFor(res.text, " not found");
        else if (role.numeric && !isNumericType(data.columns()[static_cast<std::size_t>(k)].type)) skipFor(res.text, " is not numeric");
        else out.roleColumns[role.name] = k;
        out.roles[role.name] = std::move(r);
    }
    return out;
}

// Rows whose role values are all present: only double columns can be missing.
int64_t rowsUsed(const OutputTable& data, const std::map<std::string, int>& roleColumns) {
    std::vector<int32_t> offsets;
    for (const auto& [role, k] : roleColumns)
        if (data.columns()[static_cast<std::size_t>(k)].type == 5) offsets.push_back(data.columns()[static_cast<std::size_t>(k)].offset);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return presentRows(data, offsets);
}

// The record of one plot. A plot whose computed columns are not all in the data has them computed
// through the statistics hook into `computed` (each with its own ___NOBS___).
json plotJson(const Statement& s, const Dynamics& dyn, const OutputTable& data, const AttributeVariables& attributeVars,
              const std::vector<DynamicValue>& resolvedDynamics, bool missingCategories, ComputedTable& computed,
              OutputStep& step, const objects::TextOrigins& origins) {
    json p;
    p["statement"] = std::string(s.info().name);
    p["ordinal"] = s.ordinal;
    const Value* nameValue = s.option("name");
    p["name"] = nameValue ? resolvedJson(dyn.resolve(*nameValue)) : json(nullptr);
    p["id"] = plotId(s);
    p["options"] = optionsJson(s);

    PlotContext ctx;
    ctx.statement = &s;
    ctx.at = userStatementAt(origins, s.offset);
    ctx.keyword = userKeyword(origins, s.offset, s.keywordText);
    ctx.id = plotId(s);
    ctx.computed = computedColumns(s);
    ctx.dynamics = &resolvedDynamics;
    ctx.missingCategories = missingCategories;
    PlotRoles roles = resolveRoles(s, dyn, data, attributeVars, step, ctx.at, ctx.keyword);
    ctx.roleColumns = std::move(roles.roleColumns);
    const bool drawn = roles.skip.empty();
    p["roles"] = std::move(roles.roles);
    p["skipped"] = drawn ? json(nullptr) : json(roles.skip);
    p["rowsUsed"] = drawn ? rowsUsed(data, ctx.roleColumns) : int64_t{0};

    json expected = json::array();
    bool reuse = !ctx.computed.empty();
    for (const ComputedColumn& c : ctx.computed) {
        expected.push_back(c.name);
        if (data.findColumn(c.name) < 0) reuse = false;
    }
    p["computedColumns"] = std::move(expected);
    p["reused"] = reuse;
    json computedNames = json::array();
    if (drawn && !reuse && !ctx.computed.empty() && hook())
        for (const std::string& n : hook()(ctx, data, computed.get())) computedNames.push_back(n);
    p["computed"] = std::move(computedNames);
    return p;
}

struct GraphParts {
    json plots = json::array();
    json legends = json::array();
    json axes = json::array();
    // The plots skipped (a role's column missing or of the wrong type), which the drawer leaves out.
    std::vector<const Statement*> skipped;
};

// Plots, legends and the layouts' axes, in the order of the statements.
GraphParts graphParts(const Statement& graph, const Dynamics& dyn, const OutputTable& data,
                      const AttributeVariables& attributeVars, const std::vector<DynamicValue>& resolvedDynamics,
                      ComputedTable& computed, OutputStep& step, const objects::TextOrigins& origins) {
    GraphParts out;
    const Value* missing = graph.option("includemissingdiscrete");
    const bool missingCategories = missing && missing->isIdentifier("true");
    tmpl::forEachStatement(graph, [&](const Statement& s) {
        if (s.keyword == Keyword::Layout)
            for (json& axis : layoutAxes(s, dyn)) out.axes.push_back(std::move(axis));
        if (s.info().cls != tmpl::StatementClass::Plot) return;
        if (s.keyword == Keyword::DiscreteLegend || s.keyword == Keyword::ContinuousLegend) {
            out.legends.push_back(legendJson(s, dyn));
            return;
        }
        out.plots.push_back(plotJson(s, dyn, data, attributeVars, resolvedDynamics, missingCategories, computed, step, origins));
        if (!out.plots.back()["skipped"].is_null()) out.skipped.push_back(&s);
    });
    return out;
}

// Builds the render's table from its columns: the data rows joined with the computed columns when
// plots computed some; else the data's own rows (and what is kept worked out from them), shared.
std::shared_ptr<const OutputTable> fillRows(const OutputTable& data, const TableBuilder* computed, TableBuilder table) {
    if (computed && computed->columns().size() > data.columns().size()) {
        joinComputed(data, *computed, table);
        return std::make_shared<const OutputTable>(std::move(table).build());
    }
    return std::make_shared<const OutputTable>(std::move(table).buildSharing(data));
}

json dynamicsJson(const RenderRequest& request, const Dynamics& dyn) {
    json out = json::array();
    for (std::size_t k = 0; k < request.dynamics.size(); ++k) out.push_back(dynamicJson(request.dynamics[k], dyn.ignored(k)));
    return out;
}

json groupDataJson(const RenderRequest& request) {
    return request.groupData.empty() ? json(nullptr) : json(request.groupData);
}

// The renders.jsonl line of an intermediate render.
std::string intermediateLine(const RenderRequest& request, json dynamics, const OutputTable& table) {
    const CompiledTemplate* compiled = request.compiled;
    json line;
    line["path"] = std::string(objects::handleText(request.path));
    line["kind"] = "render";
    line["template"] = compiled->name();
    line["statgraph"] = compiled->tree().name;
    line["flags"] = flagsJson(request.flags, compiled);
    line["dynamics"] = std::move(dynamics);
    line["columns"] = columnsJson(table, false);
    line["rowCount"] = table.rows();
    line["groupData"] = groupDataJson(request);
    return stableJson(line);
}

// The record's "data": the columns of the render's table, the data's row count and how many of
// its rows the record holds. The rows and computed values are written into it later.
json recordDataJson(const OutputTable& table, const OutputTable& data, int64_t rowsHeld) {
    json out;
    json cols = columnsJson(table, true);
    for (std::size_t k = 0; k < data.columns().size(); ++k) {
        auto given = attributeNumber(data.columns()[k], kNobsAttribute);
        cols[k]["inputNobs"] = given ? jsonNumber(*given) : json(nullptr);
    }
    out["columns"] = std::move(cols);
    out["rowCount"] = data.rows();
    out["rowsHeld"] = rowsHeld;
    out["rows"] = json::array();      // written by writeRows, straight from the table
    out["computed"] = json::array();  // written by writeComputed
    return out;
}

// The graph record of a final render, without its rows, computed values and panel cells.
json graphRecord(const RenderRequest& request, const Statement& graph, const Dynamics& dyn, json dynamics, json data,
                 const draw::PageHeadings& headings, json panelRecord, const Panels& panels, const std::vector<draw::LayoutGrid>& grids,
                 GraphParts parts) {
    const CompiledTemplate* compiled = request.compiled;
    json rec;
    rec["step"] = currentStep();
    rec["procedure"] = std::string(currentProcedure());
    json output;
    output["name"] = request.name;
    output["label"] = request.label;
    output["path"] = std::string(objects::handleText(request.path));
    output["groupData"] = groupDataJson(request);
    rec["output"] = std::move(output);
    json tmplJson;
    tmplJson["name"] = compiled->name();
    tmplJson["statgraph"] = compiled->tree().name;
    tmplJson["file"] = "template.txt";
    rec["template"] = std::move(tmplJson);
    rec["flags"] = flagsJson(request.flags, compiled);
    rec["dynamics"] = std::move(dynamics);
    rec["data"] = std::move(data);
    json titles = json::array(), footnotes = json::array();
    for (const draw::PageHeading& h : headings.titles) titles.push_back(headingJson(h));
    for (const draw::PageHeading& h : headings.footnotes) footnotes.push_back(headingJson(h));
    rec["titles"] = std::move(titles);
    rec["footnotes"] = std::move(footnotes);
    rec["page"] = panels.page;
    rec["panelPageCount"] = panels.pageCount;
    rec["panels"] = std::move(panelRecord);
    // Only a graph with gridded or lattice layouts has its grids written.
    if (!grids.empty()) rec["grids"] = gridsJson(grids);
    rec["plots"] = std::move(parts.plots);
    rec["legends"] = std::move(parts.legends);
    rec["axes"] = std::move(parts.axes);
    rec["designWidth"] = 640;
    rec["designHeight"] = 480;
    if (const Value* w = graph.option("designwidth")) rec["designWidth"] = resolvedJson(dyn.resolve(*w));
    if (const Value* h = graph.option("designheight")) rec["designHeight"] = resolvedJson(dyn.resolve(*h));
    return rec;
}

}  // namespace

RenderResult render(const RenderRequest& request) {
    RenderResult result;
    OutputStep& step = outputStep();
    const CompiledTemplate* compiled = request.compiled;
    const Statement* graph = compiled ? compiled->tree().graph() : nullptr;
    if (!graph || !request.data) {
        result.status = zor::HOST_RENDER_ERROR;
        return result;
    }
    const OutputTable& data = *request.data;
    const tmpl::TemplateTree& tree = compiled->tree();
    const Dynamics dyn(tree, request.dynamics);
    const std::vector<DynamicValue> resolvedDynamics = dyn.resolvedValues();
    result.intermediate = request.flags.intermediate();

    // The table the render yields: the data columns as given, each with its own row count, then
    // the columns the plots compute. Plots compute into a table of their own (the data columns
    // without rows, then theirs: a few hundred rows), joined with the data rows once at the end.
    // Without computed columns the table's rows are the data's own, shared.
    TableBuilder columns = renderTable(data);
    ComputedTable computed(columns);

    checkGraphStyles(*graph, step);
    const draw::PageHeadings headings = pageHeadings(*graph, dyn);
    Panels panels = resolvePanels(*graph, dyn, data);
    const std::vector<draw::LayoutGrid> grids = layoutGrids(*graph, dyn);
    result.pageCount = panels.pageCount;
    step.settings.panelPageCount = panels.pageCount;
    const AttributeVariables attributeVars = attributeVariables(*graph, dyn);
    GraphParts parts = graphParts(*graph, dyn, data, attributeVars, resolvedDynamics, computed, step, compiled->origins());

    // From here on the rows are read through the table only.
    std::shared_ptr<const OutputTable> table = fillRows(data, computed.table(), std::move(columns));
    const std::size_t dataColumns = data.columns().size();

    if (result.intermediate) {
        result.record = intermediateLine(request, dynamicsJson(request, dyn), *table);
        result.table = std::move(table);
        writeStepFile("renders.jsonl", result.record + "\n", true);
        return result;
    }

    // The record holds the data rows up to the run's limit (RECORDROWS=) and says how many.
    const int64_t rowsHeld = std::clamp<int64_t>(step.recordRows, 0, data.rows());
    const std::vector<const Statement*> skippedPlots = std::move(parts.skipped);
    json rec = graphRecord(request, *graph, dyn, dynamicsJson(request, dyn), recordDataJson(*table, data, rowsHeld),
                           headings, panels.layout ? panelPageJson(*panels.layout) : json(nullptr), panels,
                           grids, std::move(parts));
    std::vector<JsonHole> holes = {
        {&rec["data"]["rows"], [&table, dataColumns, rowsHeld](std::string& out) { writeRows(*table, dataColumns, rowsHeld, out); }},
        {&rec["data"]["computed"], [&table, dataColumns](std::string& out) { writeComputed(*table, dataColumns, out); }}};
    if (panels.cells)
        holes.push_back({&rec["panels"]["cells"], [&panels](std::string& out) { out += panels.cells->text; }});
    result.record = stableJson(rec, holes);
    const int k = ++step.finalGraphCount;
    writeStepFile("graph" + std::to_string(k) + ".json", result.record);
    writeGraphPictures(k, {&tree, table, &resolvedDynamics, &headings, panels.layout ? &*panels.layout : nullptr, &grids, &skippedPlots},
                       compiled->origins());
    return result;
}

std::string tableOutputLine(const std::string& path, const std::string& tableTemplate, const RenderFlags& flags,
                            const OutputTable& table) {
    json line;
    line["path"] = path;
    line["kind"] = "table";
    line["template"] = tableTemplate;
    line["flags"] = flagsJson(flags, nullptr);
    line["dynamics"] = json::array();
    line["columns"] = columnsJson(table, false);
    line["rowCount"] = table.rows();
    return stableJson(line);
}

}  // namespace minihost::output
