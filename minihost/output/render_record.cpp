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

#include "minihost/data/table.h"
#include "minihost/support/text_util.h"
#include "minihost/objects/text_handles.h"
#include "minihost/output/draw/figure/figure.h"
#include "minihost/output/draw/fonts/text_measure.h"
#include "minihost/output/draw/values/axis_text.h"
#include "minihost/output/draw/pages/graph_drawer.h"
#include "minihost/output/draw/context/panel_page.h"
#include "minihost/output/draw/base/parallel.h"
#include "minihost/output/draw/looks/style.h"
#include "minihost/output/draw/check/text_check.h"
#include "minihost/output/draw/values/value_text.h"
#include "minihost/output/json_text.h"
#include "minihost/output/left_out_notes.h"
#include "minihost/output/picture_writer.h"
#include "minihost/output/render_dynamics.h"
#include "minihost/output/settings.h"
#include "minihost/output/template_class.h"
#include "minihost/output/typed_page.h"
#include "minihost/supervisor/host.h"

namespace minihost::output {

using nlohmann::json;
using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;
using page::Panels;
using page::layoutGrids;
using page::pageHeadings;
using page::resolvePanels;

namespace {

ComputedColumnHook& hook() {
    static ComputedColumnHook h;
    return h;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}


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
            writeValue(t.cell(i, k), t.columns()[k], out);
        }
        out += ']';
    }
    out += ']';
}

// True for a value the render's table pads short columns with (missing, blank text).
bool emptyValue(const OutputTable& t, int64_t row, const TableColumn& c) {
    const char* v = t.cell(row, c);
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
            writeValue(t.cell(i, c), c, out);
        }
        out += "]}";
    }
    out += ']';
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
    // The text engine is set up here, on the run's own thread, before any picture is laid out or
    // drawn beside it (the step's budget left it the threads it starts); a step that draws
    // nothing never loads it.
    draw::startTextEngine();
    // What reading and summarising the step's data left free is given back before the pictures
    // take memory of their own.
    giveBackFreeMemory();
    auto picture = std::make_unique<draw::GraphPicture>(input);
    // A graph the drawer failed on keeps its empty frame; the step fails.
    if (!picture->failure().empty()) stepPictureFailed("graph" + std::to_string(k), picture->failure());
    OutputStep& step = outputStep();
    for (const std::string& element : picture->placeholders())
        if (step.reportedPlaceholders.insert(element).second) logMessage(msg::m990_31, {element});
    noteLeftOut(picture->figure(), origins, step.reportedPlaceholders, &step.optionsLeftOut, &step.optionsTaken,
                &step.statementsLeftOut, &step.statementsListed, &step.statementsTaken);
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
    // A page too crowded for its texts (they overlap or leave their region) is named once,
    // as is one with an axis whose tick texts could not be thinned evenly.
    if (!draw::textFaults(picture->figure(), 1).empty() || !picture->figure().tickTextsLeftOut.empty())
        logMessage(msg::m990_73, {"graph" + std::to_string(k)});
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
    // The computed rows, taken; empty when no plot computed.
    std::unique_ptr<TableBuilder> take() { return std::move(table_); }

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

// Rows of the data counted by one thread at least.
constexpr int64_t kRowsPerCountPart = int64_t{1} << 16;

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

// Whether any row of `data` holds a value in the double at `offset`: read until the first one.
bool anyPresent(const OutputTable& data, int32_t offset) {
    for (int64_t i = 0; i < data.rows(); ++i) {
        double v;
        std::memcpy(&v, data.row(i) + offset, sizeof v);
        if (!isMissing(v)) return true;
    }
    return false;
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

// Plots whose statistics say themselves why they compute no values (990/70).
bool notesItsOwnValues(Keyword keyword) {
    switch (keyword) {
        case Keyword::BoxPlot:
        case Keyword::Histogram:
        case Keyword::DensityPlot:
        case Keyword::RegressionPlot:
        case Keyword::LoessPlot:
        case Keyword::PBSplinePlot:
        case Keyword::Ellipse: return true;
        default: return false;
    }
}

// A plot whose marks are placed by a column of numbers holding no value in any row draws
// nothing: why (naming the column; one the procedure worked out, as a sum or mean per category,
// by its label, which names the user's variable), or "" when it draws.
std::string withoutValues(const Statement& s, const OutputTable& data, const std::map<std::string, int>& roleColumns) {
    if (data.rows() == 0) return {};
    std::vector<int> columns;
    for (const char* role : {"X", "Y", "Response", "Upper", "Lower", "High", "Low", "Size"})
        if (const auto it = roleColumns.find(role); it != roleColumns.end()) columns.push_back(it->second);
    // A band's limits are columns too.
    for (const char* limit : {"LimitUpper", "LimitLower"})
        if (const Value* v = s.option(limit); v && v->kind == ValueKind::Identifier)
            if (const int k = data.findColumn(v->text); k >= 0) columns.push_back(k);
    for (const int k : columns) {
        const TableColumn& c = data.columns()[static_cast<std::size_t>(k)];
        if (c.type != zor::kColumnDouble || anyPresent(data, c.offset)) continue;
        const bool workedOut = ((c.flags & zor::kColumnFlagStatistic) != 0 || c.name.rfind('_', 0) == 0) && !c.label.empty();
        return "no observation has a value of " + (workedOut ? c.label : c.name);
    }
    return {};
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
    // A plot that draws nothing for want of values says so, once in a step (a plot is rendered
    // for each panel of a page and each BY group).
    if (drawn && !notesItsOwnValues(s.keyword))
        if (const std::string why = withoutValues(s, data, ctx.roleColumns); !why.empty())
            if (step.reportedPlaceholders.insert("990/70 " + why + " " + s.keywordText + " " + std::to_string(s.ordinal)).second)
                logMessageAt(ctx.at, msg::m990_70, {ctx.keyword.empty() ? s.keywordText : ctx.keyword, why});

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

// Builds the render's table from its columns: when plots computed columns, the data columns read
// the data's own rows and the computed ones their own rows beside them (nothing is copied: the
// data may be millions of rows, the computed ones a few hundred); else the data's own rows (and
// what is kept worked out from them), shared.
std::shared_ptr<const OutputTable> fillRows(const OutputTable& data, std::unique_ptr<TableBuilder> computed,
                                            TableBuilder table) {
    if (computed && computed->columns().size() > data.columns().size()) {
        computed->attributes = std::move(table.attributes);
        return std::make_shared<const OutputTable>(std::move(*computed).buildBeside(data, data.columns().size()));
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
    // The rows of an earlier render's table (a group's data) are read row by row by the
    // statistics: its computed columns are joined to its rows first.
    const std::shared_ptr<const OutputTable> dataRows = inOnePart(request.data);
    const OutputTable& data = *dataRows;
    const tmpl::TemplateTree& tree = compiled->tree();
    const Dynamics dyn(tree, request.dynamics);
    const std::vector<DynamicValue> resolvedDynamics = dyn.resolvedValues();
    result.intermediate = request.flags.intermediate();

    // The table the render yields: the data columns as given, each with its own row count, then
    // the columns the plots compute. Plots compute into a table of their own (the data columns
    // without rows, then theirs: a few hundred rows), which the render's table then reads beside
    // the data's own rows, shared (never a copy of them). Without computed columns the table's
    // rows are the data's own, shared.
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
    std::shared_ptr<const OutputTable> table = fillRows(data, computed.take(), std::move(columns));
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
