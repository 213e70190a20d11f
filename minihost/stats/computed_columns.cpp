#include "minihost/stats/computed_columns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "minihost/support/large_buffer.h"
#include "minihost/support/memory_room.h"
#include "minihost/data/table.h"
#include "minihost/output/draw/values/value_text.h"
#include "minihost/output/settings.h"
#include "minihost/stats/statistics.h"
#include "minihost/supervisor/host.h"

namespace minihost::stats {

using output::OutputTable;
using output::TableBuilder;
using output::PlotContext;
using output::TableColumn;
using tmpl::Keyword;
using tmpl::Statement;
using tmpl::Value;
using tmpl::ValueKind;

namespace {

// ---------------------------------------------------------------- option values

const output::DynamicValue* dynamicValue(const PlotContext& plot, std::string_view name) {
    if (!plot.dynamics) return nullptr;
    for (const output::DynamicValue& d : *plot.dynamics)
        if (support::equalsCaseBlind(d.name, name)) return d.hasValue() ? &d : nullptr;
    return nullptr;
}

std::optional<double> numberOf(const PlotContext& plot, const Value* v) {
    if (!v) return std::nullopt;
    switch (v->kind) {
        case ValueKind::Number: return v->number;
        case ValueKind::Identifier:
            if (const output::DynamicValue* d = dynamicValue(plot, v->text); d && d->type != 66) return d->number;
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::string wordOf(const PlotContext& plot, const Value* v) {
    if (!v) return {};
    std::string text;
    if (v->kind == ValueKind::Identifier && v->dynamicRef) {
        const output::DynamicValue* d = dynamicValue(plot, v->text);
        if (!d || d->type != 66) return {};
        text = d->text;
    } else if (v->kind == ValueKind::Identifier || v->kind == ValueKind::String) {
        text = v->text;
    } else {
        return {};
    }
    return support::upperCase(support::trimBlanks(text));
}

bool flagOf(const PlotContext& plot, const Value* v) {
    if (!v) return false;
    if (auto n = numberOf(plot, v)) return *n != 0 && !isMissing(*n);
    const std::string w = wordOf(plot, v);
    return w == "TRUE" || w == "YES" || w == "ON";
}

// An option of the statement or of its positional call (normal(mu=..), kernel(c=..)).
const Value* optionOf(const Statement& s, std::string_view name) {
    if (const Value* v = s.option(name)) return v;
    for (const tmpl::Item& item : s.items)
        if (!item.isOption() && item.value.kind == ValueKind::Call)
            if (const tmpl::Item* inner = tmpl::findOption(item.value.items, name)) return &inner->value;
    return nullptr;
}

std::optional<double> optionNumber(const PlotContext& plot, std::string_view name) {
    return numberOf(plot, optionOf(*plot.statement, name));
}

bool isKernel(const Statement& s) {
    for (const tmpl::Item& item : s.items)
        if (!item.isOption() && item.value.kind == ValueKind::Call && tmpl::equalsIgnoreCase(item.value.text, "kernel"))
            return true;
    return false;
}

// A count read from a template number, clamped into [lo, hi] before it becomes an int (a
// number beyond the int range, or not a number, never reaches the conversion).
int boundedCount(double v, int lo, int hi) {
    if (isMissing(v) || !(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

// Most points of one computed curve; a larger MAXPOINTS= is brought down to it with a note.
constexpr int kMaxCurvePoints = 10000;
// The reason a plot computes no values when its own message has said so already.
constexpr const char* kNoted = "\x01";

std::string numberText(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

// A number the user wrote: as numberText, but a value below the smallest normal double (held to
// fewer digits than 15) with as few digits as read back the same, as it was written.
std::string writtenNumber(double v) {
    if (v == 0 || std::fabs(v) >= std::numeric_limits<double>::min() || !std::isfinite(v)) return numberText(v);
    char buffer[32];
    for (int digits = 1; digits <= 15; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
        if (std::strtod(buffer, nullptr) == v) return buffer;
    }
    return numberText(v);
}

// The statement as notes name it: as the user wrote it, else as the template does.
const std::string& statementName(const PlotContext& plot) {
    return plot.keyword.empty() ? plot.statement->keywordText : plot.keyword;
}

// Whether a note about a statement (`what`: the message, and its text where that differs) is
// given for the first time in the step: a plot is rendered once for each panel of a page.
bool noteOnce(const std::string& what, const Statement& s) {
    if (!output::outputStepActive()) return true;
    return output::outputStep().reportedPlaceholders.insert(what + " " + s.keywordText + " " + std::to_string(s.ordinal)).second;
}

// ---------------------------------------------------------------- role columns

struct Role {
    const TableColumn* column = nullptr;
    bool numeric() const { return column && output::isNumericType(column->type); }
};

Role role(const PlotContext& plot, const OutputTable& data, std::string_view name) {
    auto it = plot.roleColumns.find(std::string(name));
    if (it == plot.roleColumns.end()) return {};
    return Role{&data.columns()[static_cast<std::size_t>(it->second)]};
}

double number(const OutputTable& t, int64_t row, const Role& r) {
    return output::numericValue(t.row(row) + r.column->offset, r.column->type, r.column->length);
}

bool valueMissing(const OutputTable& t, int64_t row, const Role& r) {
    if (r.numeric()) return isMissing(number(t, row, r));
    return false;
}

// A class value (category or group) of a numeric role: values its column's format shows alike
// are one value, the one standing for their level.
double classNumber(const OutputTable& t, int64_t row, const Role& r) {
    const double v = number(t, row, r);
    if (isMissing(v) || r.column->format.empty()) return v;
    const auto levels = output::draw::formattedLevels(t, static_cast<int>(r.column - t.columns().data()));
    return levels ? levels->representative(v) : v;
}

// The key of a class value (category or group).
std::string classKey(const OutputTable& t, int64_t row, const Role& r) {
    if (r.numeric()) {
        double v = classNumber(t, row, r);
        if (isMissing(v)) return "M";
        if (v == 0) v = 0;
        std::string k(9, 'N');
        std::memcpy(k.data() + 1, &v, 8);
        return k;
    }
    return "T" + output::textValue(t.row(row) + r.column->offset, r.column->type, r.column->length);
}

// A class value that is missing: a missing number or a blank text.
bool classMissing(const OutputTable& t, int64_t row, const Role& r) {
    if (r.numeric()) return isMissing(number(t, row, r));
    return output::textValue(t.row(row) + r.column->offset, r.column->type, r.column->length).empty();
}

// Frequency and weight of a row: nullopt when the row is dropped.
struct RowWeight {
    double f = 1, w = 1;
};
std::optional<RowWeight> rowWeight(const OutputTable& t, int64_t row, const Role& freq, const Role& weight) {
    RowWeight rw;
    if (freq.column) {
        const double v = number(t, row, freq);
        if (isMissing(v) || v < 1) return std::nullopt;
        rw.f = std::trunc(v);
    }
    if (weight.column) {
        const double v = number(t, row, weight);
        if (isMissing(v) || v <= 0) return std::nullopt;
        rw.w = v;
    }
    return rw;
}

// Group numbers of rows, groups numbered in order of first appearance. Rows of one group
// often come in runs: a row whose raw value equals the row before's is in its group without
// a key being made.
class GroupIndex {
public:
    GroupIndex(const OutputTable& t, const Role& group) : t_(t), group_(group) {}

    // The group of a row (0 for every row without a group variable).
    std::size_t operator()(int64_t r) {
        if (!group_.column) {
            if (firstRow_.empty()) firstRow_.push_back(r);
            return 0;
        }
        const char* bytes = t_.row(r) + group_.column->offset;
        const auto length = static_cast<std::size_t>(output::valueLength(group_.column->type, group_.column->length));
        if (lastBytes_ && std::memcmp(bytes, lastBytes_, length) == 0) return last_;
        auto [it, added] = index_.try_emplace(classKey(t_, r, group_), firstRow_.size());
        if (added) firstRow_.push_back(r);
        lastBytes_ = bytes;
        last_ = it->second;
        return last_;
    }
    std::size_t size() const { return firstRow_.size(); }
    int64_t firstRow(std::size_t g) const { return firstRow_[g]; }

private:
    const OutputTable& t_;
    Role group_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<int64_t> firstRow_;
    const char* lastBytes_ = nullptr;
    std::size_t last_ = 0;
};

// The rows a statistic reads, in row order: at millions of rows a buffer of tens of MiB, so a
// large buffer.
using RowList = support::LargeVector<int64_t>;

// Rows of the data split by group value, groups in order of first appearance.
struct Groups {
    std::vector<int64_t> firstRow;
    std::vector<RowList> rows;
};
Groups splitGroups(const OutputTable& t, const RowList& rows, const Role& group) {
    Groups g;
    GroupIndex index(t, group);
    for (int64_t r : rows) {
        const std::size_t k = index(r);
        if (k == g.rows.size()) {
            g.firstRow.push_back(r);
            g.rows.emplace_back();
        }
        g.rows[k].push_back(r);
    }
    return g;
}

// The rows `rows` split by group value, the groups in the order they first come over every row
// of the data, each one there even when none of `rows` is in it. A plot's groups take their
// looks by their places in the data's order, as the plots drawn from the rows do: a computed
// plot keeps a place (a row of missing values) for each group it computes nothing for, so that
// a group it cannot draw does not move the looks of the groups after it.
Groups splitGroupsOverData(const OutputTable& t, const RowList& rows, const Role& group) {
    if (!group.column) return splitGroups(t, rows, group);
    Groups g;
    GroupIndex index(t, group);
    for (int64_t r = 0; r < t.rows(); ++r) {
        if (index(r) == g.rows.size()) {
            g.firstRow.push_back(r);
            g.rows.emplace_back();
        }
    }
    for (int64_t r : rows) g.rows[index(r)].push_back(r);
    return g;
}

// ---------------------------------------------------------------- columns being built

struct NewColumn {
    std::string role;
    bool text = false;
    int32_t length = 8;
    // The format its values are shown in ("" none).
    std::string format;
    int32_t width = 0, decimals = -1;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::vector<output::Attribute> attributes;

    std::size_t size() const { return text ? texts.size() : numbers.size(); }
    void addNumber(double v) { numbers.push_back(v); }
    void addText(std::string v) {
        length = std::max<int32_t>(length, static_cast<int32_t>(v.size()));
        texts.push_back(std::move(v));
    }
};

// A column of a role column's values (numeric as doubles, text as text), in its format.
NewColumn copyColumn(std::string roleName, const Role& source) {
    NewColumn c;
    c.role = std::move(roleName);
    c.text = !source.numeric();
    c.length = c.text ? std::max(source.column->length, 1) : 8;
    if (!c.text && !source.column->format.empty()) {
        c.format = source.column->format;
        c.width = source.column->width;
        c.decimals = source.column->decimals;
    }
    return c;
}
// Copies a class value of a role column (classNumber for numbers).
void copyValue(NewColumn& c, const OutputTable& t, int64_t row, const Role& source) {
    if (c.text) c.addText(output::textValue(t.row(row) + source.column->offset, source.column->type, source.column->length));
    else c.addNumber(classNumber(t, row, source));
}

// A data label's value of one row, numbers as they are (shown in the column's format).
void copyLabel(NewColumn& c, const OutputTable& t, int64_t row, const Role& source) {
    if (c.text) c.addText(output::textValue(t.row(row) + source.column->offset, source.column->type, source.column->length));
    else c.addNumber(number(t, row, source));
}

// The column DataLabel= names (none: no role).
Role dataLabelRole(const PlotContext& plot, const OutputTable& data) {
    const Value* v = plot.statement->option("datalabel");
    if (!v || (v->kind != ValueKind::Identifier && v->kind != ValueKind::NameLiteral)) return {};
    const int k = data.findColumn(v->text);
    return k >= 0 ? Role{&data.columns()[static_cast<std::size_t>(k)]} : Role{};
}

// Appends the columns in the plot's column order and returns the names added.
std::vector<std::string> emit(const PlotContext& plot, std::map<std::string, NewColumn>& built, TableBuilder& out) {
    std::vector<std::string> names;
    for (const output::ComputedColumn& cc : plot.computed) {
        auto it = built.find(cc.role);
        if (it == built.end()) continue;
        NewColumn& c = it->second;
        TableColumn col;
        col.name = cc.name;
        col.type = c.text ? zor::kColumnTextDefined : zor::kColumnDouble;
        col.length = c.text ? std::max(c.length, 1) : 8;
        col.format = c.format;
        col.width = c.width;
        col.decimals = c.decimals;
        // The rows the column holds, missing values included: a reader taking ___NOBS___ rows
        // gets every value, also those after a missing one.
        const double valid = static_cast<double>(c.size());
        col.attributes.push_back({std::string(output::kNobsAttribute), output::AttributeValue(valid)});
        for (const output::Attribute& a : c.attributes) col.attributes.push_back(a);
        if (out.findColumn(col.name) >= 0) continue;  // never two columns of one name
        const TableColumn& added = out.addColumn(std::move(col));
        const int32_t offset = added.offset, length = added.length;
        const auto n = static_cast<int64_t>(c.size());
        while (out.rows() < n) out.appendRow();
        for (int64_t i = 0; i < n; ++i) {
            char* dest = out.writeRow(i) + offset;
            if (c.text) {
                const std::string& v = c.texts[static_cast<std::size_t>(i)];
                std::memset(dest, ' ', static_cast<std::size_t>(length));
                std::memcpy(dest, v.data(), std::min(v.size(), static_cast<std::size_t>(length)));
            } else {
                std::memcpy(dest, &c.numbers[static_cast<std::size_t>(i)], 8);
            }
        }
        names.push_back(cc.name);
    }
    return names;
}

// Rows whose used roles are all present.
RowList usableRows(const OutputTable& t, std::initializer_list<Role> roles) {
    RowList rows;
    rows.reserve(static_cast<std::size_t>(std::max<int64_t>(t.rows(), 0)));
    for (int64_t i = 0; i < t.rows(); ++i) {
        bool ok = true;
        for (const Role& r : roles)
            if (r.column && valueMissing(t, i, r)) ok = false;
        if (ok) rows.push_back(i);
    }
    return rows;
}

// ---------------------------------------------------------------- histogram registry

// Histograms computed earlier in the same render, so an overlaid density curve takes their
// scale: keyed by the render's table.
struct HistogramInfo {
    std::string xColumn;
    std::string binColumn;
    double width;
    std::string scale;
};
struct Registry {
    const TableBuilder* table = nullptr;
    std::vector<HistogramInfo> histograms;
};
Registry& registry() {
    static Registry r;
    return r;
}
std::vector<HistogramInfo>& histogramsOf(const TableBuilder& out) {
    Registry& r = registry();
    if (r.table != &out) {
        r.table = &out;
        r.histograms.clear();
    }
    return r.histograms;
}

// ---------------------------------------------------------------- plots

void boxPlot(const PlotContext& plot, const OutputTable& data, std::map<std::string, NewColumn>& built, std::string& why) {
    const Role y = role(plot, data, "Y");
    if (!y.numeric()) return;
    // The category comes from CATEGORY=, or from X= on a box plot written with X and Y.
    Role category = role(plot, data, "Category");
    if (!category.column) category = role(plot, data, "X");
    const Role group = role(plot, data, "Group");
    const Role freq = role(plot, data, "Freq");
    const Role weight = role(plot, data, "Weight");
    BoxOptions options;
    options.extreme = flagOf(plot, plot.statement->option("extreme"));
    if (auto p = optionNumber(plot, "whiskerPercentile"); p && !isMissing(*p)) options.whiskerPercentile = *p;

    NewColumn st;
    st.role = "ST";
    st.text = true;
    NewColumn x = category.column ? copyColumn("X", category) : NewColumn{};
    NewColumn gp = group.column ? copyColumn("GP", group) : NewColumn{};
    NewColumn value;
    value.role = "Y";
    // DataLabel=: each outlier carries the label column's value of its own row (the statistics'
    // rows none), so the drawing labels an outlier with the observation it stands for.
    const Role label = dataLabelRole(plot, data);
    NewColumn labels = label.column ? copyColumn("DL", label) : NewColumn{};

    // Cells: category x group, in order of first appearance.
    std::map<std::string, std::size_t> index;
    std::vector<int64_t> firstRow;
    std::vector<std::vector<Observation>> cells;
    std::vector<std::vector<int64_t>> cellRows;  // each cell's rows beside its observations
    for (int64_t r = 0; r < data.rows(); ++r) {
        const double v = number(data, r, y);
        if (isMissing(v)) continue;
        // A missing category has a box of its own only where the graph shows missing categories.
        if (category.column && !plot.missingCategories && classMissing(data, r, category)) continue;
        const auto rw = rowWeight(data, r, freq, weight);
        if (!rw) continue;
        std::string key = category.column ? classKey(data, r, category) : std::string();
        key += '\x01';
        if (group.column) key += classKey(data, r, group);
        auto [it, added] = index.try_emplace(key, cells.size());
        if (added) {
            firstRow.push_back(r);
            cells.emplace_back();
            cellRows.emplace_back();
        }
        cells[it->second].push_back({v, rw->f, rw->w});
        cellRows[it->second].push_back(r);
    }
    if (cells.empty()) why = "no observation has a value of " + y.column->name;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const BoxStatistics b = boxStatistics(cells[k], options);
        auto add = [&](const char* status, double v, int64_t labelRow = -1) {
            std::string s(status);
            s.resize(8, ' ');
            st.addText(s);
            st.length = 8;
            if (category.column) copyValue(x, data, firstRow[k], category);
            if (group.column) copyValue(gp, data, firstRow[k], group);
            value.addNumber(v);
            if (!label.column) return;
            if (labelRow >= 0) copyLabel(labels, data, labelRow, label);
            else if (labels.text) labels.addText("");
            else labels.addNumber(missing());
        };
        add("MIN", b.min);
        add("Q1", b.q1);
        add("MEDIAN", b.median);
        add("MEAN", b.mean);
        add("Q3", b.q3);
        add("MAX", b.max);
        add("N", b.n);
        add("STD", b.stdDev);
        // The outliers come in ascending order of value, ties in the order of their rows: the
        // cell's rows sorted so give each outlier its own row.
        std::vector<std::size_t> order;
        if (label.column && !b.outliers.empty()) {
            order.resize(cells[k].size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t z) { return cells[k][a].x < cells[k][z].x; });
        }
        std::size_t next = 0;
        for (const BoxOutlier& o : b.outliers) {
            int64_t row = -1;
            while (next < order.size() && cells[k][order[next]].x != o.value) ++next;
            if (next < order.size()) row = cellRows[k][order[next++]];
            add(o.farOut ? " FAROUT" : " OUTLIER", o.value, row);
        }
    }
    built["ST"] = std::move(st);
    if (label.column) built["DL"] = std::move(labels);
    if (category.column) built["X"] = std::move(x);
    if (group.column) built["GP"] = std::move(gp);
    built["Y"] = std::move(value);
}

double histogramHeight(double count, double total, double width, const std::string& scale) {
    if (!(total > 0)) return missing();
    if (scale == "COUNT") return count;
    if (scale == "PROPORTION") return count / total;
    if (scale == "DENSITY") return width > 0 ? count / (total * width) : missing();
    return 100 * count / total;
}

// What one bin of a histogram takes from its count to its picture (the count, the computed
// columns, the output row and the bar drawn), for one group: checked against the memory the
// process can have when a raised bin limit lets many bins through.
constexpr double kBytesPerBin = 2048;

}  // namespace

void refuseBeyondMemory(const std::string& limit, const std::string& what, double count, const std::string& items,
                        double bytesEach, const std::string& option) {
    const std::optional<uint64_t> room = support::memoryRoom();
    const double needed = count * bytesEach;
    if (!room || needed <= static_cast<double>(*room)) return;
    logMessage(msg::m990_198, {limit, what, numberText(count), items, support::bytesInWords(needed),
                               support::bytesInWords(static_cast<double>(*room)), option});
    markStepOutOfMemory();
    throw std::bad_alloc();
}

namespace {

// The output's bin limit: the most bins of one histogram, however they are asked for.
int histogramBinLimit() {
    if (output::outputStepActive() && output::outputStep().settings.histogramBinLimit > 0)
        return output::outputStep().settings.histogramBinLimit;
    return zor::kDefaultHistogramBinLimit;
}

// The bins of a histogram from NBINS=, BINSTART= and BINWIDTH=, or by the bin rule over n
// values in [lo, hi]. Bins asked for that would pass the output's bin limit (a count above it, a
// width so small or a start so far from the data that the bins from the start to the largest
// value pass it, or a width too small to place a bin at the data at all) are held to the
// limit's bins over the range of the data, with a note naming the option; every value is then
// counted.
BinLayout histogramBins(const PlotContext& plot, double n, double lo, double hi) {
    const auto nbins = optionNumber(plot, "nbins");
    const auto start = optionNumber(plot, "binstart");
    const auto width = optionNumber(plot, "binwidth");
    const int limit = histogramBinLimit();
    BinLayout bins;
    double asked = 0;  // the count the options give the data, before the limit
    if (!nbins && !start && !width) {
        bins = binRule(n, lo, hi);
        asked = bins.count;
    } else {
        const bool countGiven = nbins && *nbins >= 1 && !isMissing(*nbins);
        const bool widthGiven = width && *width > 0 && std::isfinite(*width);
        const bool startGiven = start && !isMissing(*start) && std::isfinite(*start);
        const BinLayout counted = countGiven ? binsOfCount(std::min(*nbins, 1e15), lo, hi) : BinLayout{};
        if (widthGiven) bins.width = *width;
        else if (countGiven) bins.width = counted.width;
        else bins.width = binRule(n, lo, hi).width;
        if (startGiven) bins.firstMidpoint = *start;
        else if (countGiven && !widthGiven) bins.firstMidpoint = counted.firstMidpoint;
        else bins.firstMidpoint = std::floor(lo / bins.width + 0.5) * bins.width;
        // A width so small that the smallest value divided by it overflows: no multiple of the
        // width can be told from the value itself, which is then the first midpoint.
        if (!std::isfinite(bins.firstMidpoint)) bins.firstMidpoint = lo;
        if (countGiven) {
            asked = std::floor(*nbins);
        } else {
            const double lower = bins.firstMidpoint - bins.width / 2;
            asked = std::ceil((hi - lower) / bins.width);
            if (asked != asked) asked = std::numeric_limits<double>::infinity();
            else if (!(asked >= 1)) asked = 1;
            else if (asked < 1e15 && lower + asked * bins.width < hi) ++asked;
        }
        if (asked > limit) {
            std::string option;
            if (countGiven) option = "NBINS=" + writtenNumber(std::floor(*nbins));
            if (!countGiven && startGiven) option = "BINSTART=" + writtenNumber(*start);
            if (!countGiven && widthGiven) option += (option.empty() ? "" : " and ") + ("BINWIDTH=" + writtenNumber(*width));
            const double count = hi > lo ? limit : 1;
            bins = binsOfCount(count, lo, hi);
            bins.count = static_cast<int>(count);
            if (noteOnce("990/117 " + option, *plot.statement))
                logMessageAt(plot.at, msg::m990_117, {option, statementName(plot),
                                                      std::isfinite(asked) ? numberText(asked) : std::string("more than 1e308"),
                                                      int32_t{limit}});
            return bins;
        }
    }
    bins.count = boundedCount(asked, 1, limit);
    return bins;
}

// The midpoint of bin k: where first + k x width overflows (bins over a range wider than a double
// holds), worked out on halves.
double binMidpoint(const BinLayout& bins, int k) {
    const double m = bins.firstMidpoint + k * bins.width;
    if (std::isfinite(m)) return m;
    return 2 * (bins.firstMidpoint / 2 + k * (bins.width / 2));
}

void histogram(const PlotContext& plot, const OutputTable& data, std::map<std::string, NewColumn>& built,
               TableBuilder& out, std::string& why) {
    const Role xr = role(plot, data, "X");
    if (!xr.numeric()) return;
    const Role group = role(plot, data, "Group");
    const Role freq = role(plot, data, "Freq");
    const Role weight = role(plot, data, "Weight");
    std::string scale = wordOf(plot, plot.statement->option("scale"));
    if (scale.empty()) scale = "PERCENT";

    // The rows the histogram uses: a value, a frequency and a weight. One pass gives their range
    // and count, a second their bins, each bin found by arithmetic; no row is stored.
    auto forEachUsedRow = [&](auto&& use) {
        for (int64_t r = 0; r < data.rows(); ++r) {
            const double v = number(data, r, xr);
            if (isMissing(v)) continue;
            if (const auto rw = rowWeight(data, r, freq, weight)) use(r, v, *rw);
        }
    };
    double lo = 0, hi = 0, n = 0;
    bool any = false;
    int largest = std::numeric_limits<int>::min();  // the largest binary exponent of a row's f x w
    int64_t used = 0;
    forEachUsedRow([&](int64_t, double v, const RowWeight& rw) {
        if (!any) lo = hi = v;
        any = true;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        n += rw.f;
        if (std::isfinite(rw.f) && std::isfinite(rw.w)) largest = std::max(largest, std::ilogb(rw.f) + std::ilogb(rw.w));
        ++used;
    });
    if (!any) return;
    // Weights whose sum a double cannot hold are summed in units of a power of two (exact): the
    // shares of the bins (percent, proportion, density) stay as they are; counts are given back
    // in their own units where a double holds them.
    double unit = 1;
    if (largest + 2 + std::ilogb(static_cast<double>(used)) >= std::numeric_limits<double>::max_exponent - 1)
        unit = std::ldexp(1.0, -(largest + 1));
    const BinLayout bins = histogramBins(plot, n, lo, hi);
    // Bins a raised BINLIMIT= lets through may be more than memory holds: refused at once.
    if (bins.count > zor::kDefaultHistogramBinLimit)
        refuseBeyondMemory("BINLIMIT=" + std::to_string(histogramBinLimit()), statementName(plot) + " of " + xr.column->name,
                           bins.count, "bins", kBytesPerBin, "BINLIMIT=");

    const BinFinder findBin(bins);
    // The groups in the order they come over every row of the data, each with its bins (those
    // of a group of no observations stay missing) so that each keeps its place and its look.
    GroupIndex groups(data, group);
    std::vector<std::vector<double>> counts;  // per group, per bin
    std::vector<double> totals;               // per group
    if (group.column)
        for (int64_t r = 0; r < data.rows(); ++r)
            if (groups(r) == counts.size()) {
                counts.emplace_back(static_cast<std::size_t>(bins.count), 0.0);
                totals.push_back(0);
            }
    int64_t outside = 0;
    forEachUsedRow([&](int64_t r, double v, const RowWeight& rw) {
        const std::size_t g = groups(r);
        if (g == counts.size()) {
            counts.emplace_back(static_cast<std::size_t>(bins.count), 0.0);
            totals.push_back(0);
        }
        const double fw = rw.f * (rw.w * unit);
        totals[g] += fw;
        if (const int64_t k = findBin(v); k >= 0) counts[g][static_cast<std::size_t>(k)] += fw;
        else ++outside;
    });
    if (outside > 0) logMessageAt(plot.at, msg::m990_57, {outside, xr.column->name, statementName(plot)});

    // The bins' midpoints read as the variable's values: in its format.
    NewColumn x = copyColumn("X", xr), y;
    y.role = "Y";
    NewColumn gp = group.column ? copyColumn("GP", group) : NewColumn{};
    // Data labels of another scale than the bins' (counts over percentages): each bin's height
    // in that scale.
    const std::string labelScale = output::histogramLabelScale(*plot.statement);
    NewColumn labels;
    labels.role = "DL";
    const auto heightIn = [&](const std::string& in, std::size_t g, int k) {
        double h = histogramHeight(counts[g][static_cast<std::size_t>(k)], totals[g], bins.width, in);
        if (in == "COUNT" && !isMissing(h)) h /= unit;
        return h;
    };
    int64_t overflowed = 0, shown = 0;  // heights a double cannot hold, heights computed
    for (std::size_t g = 0; g < counts.size(); ++g) {
        for (int k = 0; k < bins.count; ++k) {
            x.addNumber(binMidpoint(bins, k));
            double height = heightIn(scale, g, k);
            if (!isMissing(height) && !std::isfinite(height)) {
                height = missing();
                ++overflowed;
            }
            if (!isMissing(height)) ++shown;
            if (!labelScale.empty()) {
                const double l = heightIn(labelScale, g, k);
                labels.addNumber(std::isfinite(l) ? l : missing());
            }
            y.addNumber(height);
            if (group.column) copyValue(gp, data, groups.firstRow(g), group);
        }
    }
    if (overflowed > 0) {
        const std::string beyond = "their weighted counts (frequency times " +
                                   (weight.column ? weight.column->name : std::string("weight")) +
                                   ") are beyond what a double holds";
        // All of them: the plot computes no values (said with the others); some: said here.
        if (shown > 0) logMessageAt(plot.at, msg::m990_99, {overflowed, statementName(plot), beyond});
        else why = "the bins' " + beyond.substr(6);
    }
    built["X"] = std::move(x);
    built["Y"] = std::move(y);
    if (group.column) built["GP"] = std::move(gp);
    if (!labelScale.empty()) built["DL"] = std::move(labels);
    std::string binColumn;
    for (const output::ComputedColumn& c : plot.computed)
        if (c.role == "X") binColumn = c.name;
    histogramsOf(out).push_back({xr.column->name, binColumn, bins.width, scale});
}

// Values whose squares a double holds: a density over values beyond these is computed on the
// values divided by a power of two (exact), and its curve scaled back.
constexpr double kDensityScaleAbove = 0x1p500, kDensityScaleBelow = 0x1p-500;

void densityPlot(const PlotContext& plot, const OutputTable& data, std::map<std::string, NewColumn>& built,
                 TableBuilder& out, std::string& why) {
    const Role xr = role(plot, data, "X");
    if (!xr.numeric()) return;
    const Role group = role(plot, data, "Group");
    const Role freq = role(plot, data, "Freq");
    const Role weight = role(plot, data, "Weight");
    const bool kernel = isKernel(*plot.statement);
    const HistogramInfo* overlaid = nullptr;
    for (const HistogramInfo& h : histogramsOf(out))
        if (support::equalsCaseBlind(h.xColumn, xr.column->name) && out.findColumn(h.binColumn) >= 0) overlaid = &h;

    RowList rows;
    for (int64_t r : usableRows(data, {xr}))
        if (rowWeight(data, r, freq, weight)) rows.push_back(r);
    NewColumn x, y;
    x.role = "X";
    y.role = "Y";
    NewColumn gp = group.column ? copyColumn("GP", group) : NewColumn{};
    const Groups groups = splitGroupsOverData(data, rows, group);
    for (std::size_t g = 0; g < groups.rows.size(); ++g) {
        if (groups.rows[g].empty()) {  // a group of no observations keeps its place
            x.addNumber(missing());
            y.addNumber(missing());
            copyValue(gp, data, groups.firstRow[g], group);
            continue;
        }
        std::vector<Observation> obs;
        double largest = 0;
        for (int64_t r : groups.rows[g]) {
            const RowWeight rw = *rowWeight(data, r, freq, weight);
            obs.push_back({number(data, r, xr), rw.f, rw.w});
            largest = std::max(largest, std::fabs(obs.back().x));
        }
        const double scale = largest > kDensityScaleAbove || (largest > 0 && largest < kDensityScaleBelow)
                                 ? std::ldexp(1.0, std::ilogb(largest))
                                 : 1.0;
        for (Observation& o : obs) o.x /= scale;
        const Moments m = moments(obs);
        double lo = obs.front().x, hi = lo;
        for (const Observation& o : obs) {
            lo = std::min(lo, o.x);
            hi = std::max(hi, o.x);
        }
        double pad = (hi - lo) * 0.05;
        if (!(pad > 0)) pad = lo != 0 ? std::fabs(lo) * 0.05 : 0.05;
        double mu = m.mean, sigma = densitySigma(obs), h = 0;
        const std::string weightFunction = kernel ? wordOf(plot, optionOf(*plot.statement, "weightfunction")) : std::string();
        const KernelWeight kernelWeight = weightFunction == "QUADRATIC"    ? KernelWeight::Quadratic
                                          : weightFunction == "TRIANGULAR" ? KernelWeight::Triangular
                                                                           : KernelWeight::Normal;
        if (kernel) {
            const double c = optionNumber(plot, "c").value_or(1);
            h = kernelBandwidth(obs, c);
        } else {
            if (auto v = optionNumber(plot, "mu"); v && !isMissing(*v)) mu = *v / scale;
            if (auto v = optionNumber(plot, "sigma"); v && !isMissing(*v)) sigma = *v / scale;
        }
        // The curve in the units of the overlaid histogram, per unit of the scaled values: the
        // scale divides the bin width first, so that a width near the largest double does not
        // overflow on the way.
        double factor = 1 / scale;
        if (overlaid) {
            const double width = overlaid->width / scale;
            if (overlaid->scale == "COUNT") factor = m.sumWeights * width;
            else if (overlaid->scale == "PROPORTION") factor = width;
            else if (overlaid->scale != "DENSITY") factor = 100 * width;
        }
        int drawn = 0;
        for (double at : grid(lo - pad, hi + pad, 201)) {
            double d = kernel ? kernelDensity(obs, h, at, kernelWeight) : (isMissing(mu) ? missing() : normalDensity(at, mu, sigma));
            if (!isMissing(d) && !std::isfinite(d)) d = missing();
            drawn += isMissing(d) ? 0 : 1;
            x.addNumber(at * scale);
            y.addNumber(isMissing(d) ? d : d * factor);
            if (group.column) copyValue(gp, data, groups.firstRow[g], group);
        }
        // Why a group's curve is empty: the first such group says it for the plot.
        if (drawn == 0 && why.empty()) {
            const std::string of = group.column ? " in a group" : std::string();
            if (m.n < 2) why = "fewer than 2 observations" + of + " leave no spread for a density";
            else if (hi == lo) why = "the values" + of + " are all equal (" + numberText(lo * scale) + "): a density needs a spread";
            else why = "the spread of the values" + of + " gives no density";
        }
    }
    built["X"] = std::move(x);
    built["Y"] = std::move(y);
    if (group.column) built["GP"] = std::move(gp);
}

// Whether the points hold fewer than two distinct X values.
bool fewerThanTwoX(std::span<const FitPoint> points) {
    return std::all_of(points.begin(), points.end(), [&](const FitPoint& p) { return p.x == points.front().x; });
}

// What a fit statement asks for, read from its options once for all its groups.
struct FitRequest {
    FitOptions options;
    bool spline = false;
    double degreeAsked = 1;
    std::optional<double> splineSmooth;  // SMOOTH= of a spline; the GCV search without it
    bool noObservations = false;         // a local fit over no observations: no curve
};

// The fit's options, each checked; nullopt (and `why` set) when one of them rules the fit out.
std::optional<FitRequest> readFitRequest(const PlotContext& plot, std::string& why) {
    const Statement& s = *plot.statement;
    FitRequest request;
    FitOptions& options = request.options;
    options.clm = s.option("clm") != nullptr;
    options.cli = s.option("cli") != nullptr;
    if (auto a = optionNumber(plot, "alpha"); a && *a > 0 && *a < 1) options.alpha = *a;
    if (auto p = optionNumber(plot, "maxpoints"); p && *p >= 2 && !isMissing(*p)) {
        options.points = boundedCount(*p, 2, kMaxCurvePoints);
        if (*p > kMaxCurvePoints)
            logMessageAt(plot.at, msg::m990_42, {numberText(*p), statementName(plot), int32_t{kMaxCurvePoints}, int32_t{kMaxCurvePoints}});
    }
    const bool spline = s.keyword == Keyword::PBSplinePlot;
    request.spline = spline;
    request.degreeAsked = optionNumber(plot, "degree").value_or(spline ? 3 : 1);
    const int lowestDegree = spline ? 0 : 1;
    const int highestDegree = spline ? kMaxSplineDegree : kMaxPolynomialDegree;
    if ((s.keyword == Keyword::RegressionPlot || spline) &&
        !(request.degreeAsked >= lowestDegree && request.degreeAsked <= highestDegree)) {
        logMessageAt(plot.at, msg::m990_41, {statementName(plot), "DEGREE=" + numberText(request.degreeAsked) + " is outside " +
                                                std::to_string(lowestDegree) + " to " + std::to_string(highestDegree)});
        why = kNoted;
        return std::nullopt;
    }
    // The spline's smoothing value: SMOOTH= when given, else the GCV search.
    if (spline)
        if (auto v = optionNumber(plot, "smooth"); v && !isMissing(*v)) {
            if (!(*v >= 0 && std::isfinite(*v))) {
                logMessageAt(plot.at, msg::m990_41, {statementName(plot), "SMOOTH=" + numberText(*v) + " is negative"});
                why = kNoted;
                return std::nullopt;
            }
            request.splineSmooth = *v;
        }

    // A local fit over no observations: no curve (its columns stay empty).
    if (s.keyword == Keyword::LoessPlot)
        if (auto v = optionNumber(plot, "smooth"); v && !(*v > 0)) {
            logMessageAt(plot.at, msg::m990_41, {statementName(plot), "SMOOTH=" + numberText(*v) + " takes no observations into a local fit: it must be above 0"});
            why = kNoted;
            request.noObservations = true;
        }
    return request;
}

// What the plot has said of its groups' fits: each is said once per plot.
struct FitNotes {
    bool tooFew = false;
    bool singular = false;
    bool loess = false;
    bool limits = false;
};

// The fit of one group's points by the statement's kind: polynomial, local or spline; what
// keeps a curve from being fitted whole is said once per plot. Not ok: no curve.
FitCurve fitGroup(const PlotContext& plot, std::span<const FitPoint> points, const FitRequest& request, bool grouped,
                  FitNotes& notes, std::string& why) {
    const Statement& s = *plot.statement;
    const bool spline = request.spline;
    FitCurve c;
    // A local fit or a spline needs two distinct X values (one observation, or one X):
    // said once per plot and render, as for a polynomial.
    if (s.keyword != Keyword::RegressionPlot && fewerThanTwoX(points)) {
        if (!notes.tooFew) {
            notes.tooFew = true;
            why = kNoted;
            logMessageAt(plot.at, msg::m990_41, {statementName(plot), std::string(spline ? "a spline" : "a local fit") +
                                                    " needs 2 distinct X values and the data" +
                                                    (grouped ? " of a group" : std::string()) + " have 1"});
        }
        return c;
    }
    if (s.keyword == Keyword::RegressionPlot) {
        const int degree = boundedCount(request.degreeAsked, 1, kMaxPolynomialDegree);
        c = polynomialFit(points, degree, request.options);
        if (c.tooFewDistinct && !notes.tooFew) {  // once per plot, not once per group
            notes.tooFew = true;
            why = kNoted;
            logMessageAt(plot.at, msg::m990_41, {statementName(plot), "a polynomial of degree " + std::to_string(degree) + " needs " +
                                                    std::to_string(degree + 1) + " distinct X values and the data" +
                                                    (grouped ? " of a group" : std::string()) + " have " +
                                                    std::to_string(c.distinctX)});
        }
    } else if (s.keyword == Keyword::LoessPlot) {
        const double smooth = optionNumber(plot, "smooth").value_or(0.5);
        const int degree = boundedCount(request.degreeAsked, 1, 2);
        c = loessFit(points, smooth, degree, request.options);
        // A local fit that is singular: none at all, or points made of a lower degree (a
        // weighted mean at degree 0) or left missing. Said once per plot.
        // Once per plot in a step, however many panels render it.
        if ((c.singular || c.lowered > 0 || c.unfitted > 0 || c.noLimits) && !notes.loess &&
            output::outputStep().reportedPlaceholders.insert("990/71 " + std::to_string(s.ordinal)).second) {
            notes.loess = true;
            const std::string of = grouped ? " of a group" : std::string();
            if (c.singular) {
                logMessageAt(plot.at, msg::m990_71, {statementName(plot), "at the data" + of + "; that curve is not drawn"});
                why = kNoted;
            } else {
                std::string what = "at " + std::to_string(c.lowered + c.unfitted) + " of the " +
                                   std::to_string(c.x.size()) + " curve points" + of;
                if (c.lowered > 0) what += "; there the local fit is of a lower degree than " + std::to_string(degree);
                if (c.lowered > 0 && c.unfitted > 0) what += ", or ";
                if (c.unfitted > 0) what += c.lowered > 0 ? "the curve is missing" : "; there the curve is missing";
                if (c.noLimits) what += "; the fit leaves no residual degrees of freedom: no limits are drawn";
                logMessageAt(plot.at, msg::m990_71, {statementName(plot), what});
            }
        }
    } else {
        const double knots = optionNumber(plot, "nknots").value_or(10);
        c = penalizedSplineFit(points, boundedCount(knots, 0, 1000000), request.options,
                               boundedCount(request.degreeAsked, 0, kMaxSplineDegree), request.splineSmooth);
        if (c.singular && !notes.singular) {  // once per plot
            notes.singular = true;
            why = kNoted;
            logMessageAt(plot.at, msg::m990_41, {statementName(plot), "SMOOTH=" + numberText(*request.splineSmooth) + " leaves the spline's coefficients undetermined" +
                                                    (grouped ? " in a group" : std::string())});
        }
    }
    return c;
}

// The limits of a fitted curve: those whose spread a double cannot hold are made missing, and
// limits a polynomial fit leaves all missing (no residual degrees of freedom) are said, once.
void checkFitLimits(const PlotContext& plot, FitCurve& c, std::span<const FitPoint> points, const FitRequest& request,
                    bool grouped, FitNotes& notes) {
    const Statement& s = *plot.statement;
    const FitOptions& options = request.options;
    // Limits whose spread a double cannot hold (data near the ends of the doubles) have no
    // place on an axis: missing, and said once.
    bool beyond = false;
    for (std::vector<double>* limits : {&c.clmLower, &c.clmUpper, &c.cliLower, &c.cliUpper})
        for (double& v : *limits)
            if (!isMissing(v) && !std::isfinite(v)) {
                v = missing();
                beyond = true;
            }
    if (beyond && !notes.limits && noteOnce("990/98", s)) {
        notes.limits = true;
        logMessageAt(plot.at, msg::m990_98, {statementName(plot), std::string("the spread of the data") +
                                                                      (grouped ? " of a group" : "") +
                                                                      " about the fit is beyond what a double holds"});
    }
    // Limits asked for where the fit leaves no residual degrees of freedom: all missing.
    if (s.keyword == Keyword::RegressionPlot && (options.clm || options.cli) && !notes.limits) {
        const std::vector<double>& lower = options.clm ? c.clmLower : c.cliLower;
        if (std::all_of(lower.begin(), lower.end(), [](double v) { return isMissing(v); }) && noteOnce("990/98", s)) {
            notes.limits = true;
            double n = 0;
            for (const FitPoint& p : points) n += p.f;
            const int parameters = boundedCount(request.degreeAsked, 1, kMaxPolynomialDegree) + 1;
            logMessageAt(plot.at, msg::m990_98, {statementName(plot), "the fit of " + std::to_string(parameters) + " parameters to " +
                                                    numberText(n) + " observations" +
                                                    (grouped ? " of a group" : std::string()) +
                                                    " leaves no residual degrees of freedom"});
        }
    }
}

void fitPlot(const PlotContext& plot, const OutputTable& data, std::map<std::string, NewColumn>& built, std::string& why) {
    const Role xr = role(plot, data, "X");
    const Role yr = role(plot, data, "Y");
    if (!xr.numeric() || !yr.numeric()) return;
    const Role group = role(plot, data, "Group");
    const Role freq = role(plot, data, "Freq");
    const Role weight = role(plot, data, "Weight");
    const std::optional<FitRequest> request = readFitRequest(plot, why);
    if (!request) return;
    const FitOptions& options = request->options;

    RowList rows;
    if (!request->noObservations)
        for (int64_t r : usableRows(data, {xr, yr}))
            if (rowWeight(data, r, freq, weight)) rows.push_back(r);
    std::map<std::string, NewColumn> cols;
    for (const char* r : {"X", "Y", "CLMLL", "CLMLU", "CLILL", "CLILU"}) cols[r].role = r;
    NewColumn gp = group.column ? copyColumn("GP", group) : NewColumn{};
    const Groups groups = splitGroupsOverData(data, rows, group);
    FitNotes notes;
    // A group without a curve keeps its place: one point of missing values.
    const auto keepPlace = [&](std::size_t g) {
        if (!group.column) return;
        for (auto& [name, col] : cols)
            if (name == "X" || name == "Y" || (options.clm && name.starts_with("CLM")) || (options.cli && name.starts_with("CLI")))
                col.addNumber(missing());
        copyValue(gp, data, groups.firstRow[g], group);
    };
    for (std::size_t g = 0; g < groups.rows.size(); ++g) {
        if (groups.rows[g].empty()) {
            keepPlace(g);
            continue;
        }
        // One point a row: at a million rows a buffer of tens of MiB, so a large buffer.
        support::LargeVector<FitPoint> points;
        points.reserve(groups.rows[g].size());
        for (int64_t r : groups.rows[g]) {
            const RowWeight rw = *rowWeight(data, r, freq, weight);
            points.push_back({number(data, r, xr), number(data, r, yr), rw.f * rw.w, rw.f});
        }
        FitCurve c = fitGroup(plot, points, *request, group.column != nullptr, notes, why);
        if (!c.ok) {
            keepPlace(g);
            continue;
        }
        checkFitLimits(plot, c, points, *request, group.column != nullptr, notes);
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            cols["X"].addNumber(c.x[i]);
            cols["Y"].addNumber(c.y[i]);
            if (options.clm) {
                cols["CLMLL"].addNumber(c.clmLower[i]);
                cols["CLMLU"].addNumber(c.clmUpper[i]);
            }
            if (options.cli) {
                cols["CLILL"].addNumber(c.cliLower[i]);
                cols["CLILU"].addNumber(c.cliUpper[i]);
            }
            if (group.column) copyValue(gp, data, groups.firstRow[g], group);
        }
    }
    for (auto& [name, c] : cols) built[name] = std::move(c);
    if (group.column) built["GP"] = std::move(gp);
}

void ellipse(const PlotContext& plot, const OutputTable& data, std::map<std::string, NewColumn>& built, std::string& why) {
    const Role xr = role(plot, data, "X");
    const Role yr = role(plot, data, "Y");
    if (!xr.numeric() || !yr.numeric()) return;
    const Role group = role(plot, data, "Group");
    const Role freq = role(plot, data, "Freq");
    double alpha = 0.05;
    if (auto a = optionNumber(plot, "alpha"); a && *a > 0 && *a < 1) alpha = *a;
    const bool predicted = wordOf(plot, plot.statement->option("type")) != "MEAN";
    NewColumn x, y;
    x.role = "X";
    y.role = "Y";
    NewColumn gp = group.column ? copyColumn("GP", group) : NewColumn{};
    RowList rows;
    for (int64_t r : usableRows(data, {xr, yr}))
        if (rowWeight(data, r, freq, Role{})) rows.push_back(r);
    const Groups groups = splitGroupsOverData(data, rows, group);
    bool anyDrawn = false;
    for (std::size_t g = 0; g < groups.rows.size(); ++g) {
        std::vector<double> xs, ys, fs;
        for (int64_t r : groups.rows[g]) {
            xs.push_back(number(data, r, xr));
            ys.push_back(number(data, r, yr));
            fs.push_back(rowWeight(data, r, freq, Role{})->f);
        }
        const Curve c = confidenceEllipse(xs, ys, alpha, predicted, 201, fs);
        anyDrawn = anyDrawn || !c.x.empty();
        // Why a group's ellipse is empty: the first such group says it for the plot (a group
        // of no observations has nothing to draw and says nothing).
        if (c.x.empty() && why.empty() && !xs.empty()) {
            double n = 0;
            for (double f : fs) n += f;
            const std::string of = group.column ? " of a group" : std::string();
            why = n < 3 ? "an ellipse needs 3 observations and the data" + of + " have " + numberText(n)
                        : "the X and Y values" + of + " lie on one line: they have no spread across it";
        }
        // A group without an ellipse keeps its place: one point of missing values.
        if (c.x.empty() && group.column) {
            x.addNumber(missing());
            y.addNumber(missing());
            copyValue(gp, data, groups.firstRow[g], group);
        }
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            x.addNumber(c.x[i]);
            y.addNumber(c.y[i]);
            if (group.column) copyValue(gp, data, groups.firstRow[g], group);
        }
    }
    // Some groups' ellipses drawn, others not: said once for the plot (none drawn: said below
    // as a plot that computes no values).
    if (anyDrawn && !why.empty() && noteOnce("990/41 " + why, *plot.statement)) {
        logMessageAt(plot.at, msg::m990_41, {statementName(plot), why});
        why.clear();
    }
    built["X"] = std::move(x);
    built["Y"] = std::move(y);
    if (group.column) built["GP"] = std::move(gp);
}

// The categories of a discrete heat-map axis (a character one, or a numeric one the template
// makes discrete), in ascending order, and each row's category as its index: that axis then has
// one bin per category (size 1, edges at halves).
struct CategoryAxis {
    bool discrete = false;
    std::vector<std::string> names;        // character categories
    std::vector<double> values;            // numeric categories
    std::unordered_map<std::string, double> codes;
    std::unordered_map<double, double> valueCodes;
};
CategoryAxis categoryAxis(const PlotContext& plot, const OutputTable& data, const RowList& rows, const Role& r,
                          const char* discreteOption) {
    CategoryAxis a;
    if (r.numeric()) {
        if (!flagOf(plot, plot.statement->option(discreteOption))) return a;
        std::set<double> seen;
        for (int64_t row : rows) seen.insert(number(data, row, r) + 0.0);
        a.values.assign(seen.begin(), seen.end());
        for (std::size_t i = 0; i < a.values.size(); ++i) a.valueCodes.emplace(a.values[i], static_cast<double>(i));
    } else {
        std::set<std::string> seen;
        for (int64_t row : rows) seen.insert(output::textValue(data.row(row) + r.column->offset, r.column->type, r.column->length));
        a.names.assign(seen.begin(), seen.end());
        for (std::size_t i = 0; i < a.names.size(); ++i) a.codes.emplace(a.names[i], static_cast<double>(i));
    }
    a.discrete = true;
    return a;
}

void heatMap(const PlotContext& plot, const OutputTable& data, std::map<std::string, NewColumn>& built) {
    const Role xr = role(plot, data, "X");
    const Role yr = role(plot, data, "Y");
    if (!xr.column || !yr.column) return;
    const Role colour = role(plot, data, "ColorResponse");
    const Role freq = role(plot, data, "Freq");
    const Role weight = role(plot, data, "Weight");
    // A blank category is a missing value, as on every discrete axis.
    RowList rows;
    for (int64_t r : usableRows(data, {xr, yr})) {
        auto blank = [&](const Role& role) {
            return !role.numeric() && output::textValue(data.row(r) + role.column->offset, role.column->type, role.column->length).empty();
        };
        if (!blank(xr) && !blank(yr)) rows.push_back(r);
    }
    const CategoryAxis xCats = categoryAxis(plot, data, rows, xr, "discretex");
    const CategoryAxis yCats = categoryAxis(plot, data, rows, yr, "discretey");
    auto coordinate = [&](const Role& role, const CategoryAxis& cats, int64_t r) {
        if (!role.numeric()) return cats.codes.at(output::textValue(data.row(r) + role.column->offset, role.column->type, role.column->length));
        const double v = number(data, r, role);
        return cats.discrete ? cats.valueCodes.at(v + 0.0) : v;
    };
    std::vector<double> xs, ys, rs, vs;
    for (int64_t r : rows) {
        const auto rw = rowWeight(data, r, freq, weight);
        if (!rw) continue;
        xs.push_back(coordinate(xr, xCats, r));
        ys.push_back(coordinate(yr, yCats, r));
        vs.push_back(rw->f * rw->w);
        if (colour.numeric()) rs.push_back(number(data, r, colour));
    }
    auto axis = [&](const char* bins, const char* size, const char* start, const CategoryAxis& cats) {
        Bin2DAxis a;
        if (cats.discrete) {
            a.size = 1;
            a.start = -0.5;
            return a;
        }
        a.limit = histogramBinLimit();
        if (auto v = optionNumber(plot, bins); v && *v >= 1 && !isMissing(*v))
            a.count = boundedCount(*v, 1, std::numeric_limits<int>::max());
        if (auto v = optionNumber(plot, size); v && *v > 0 && !isMissing(*v) && std::isfinite(*v)) a.size = v;
        if (auto v = optionNumber(plot, start); v && !isMissing(*v) && std::isfinite(*v)) a.start = v;
        return a;
    };
    // COLORSTAT=: the sum of the colour response unless it names another statistic.
    const std::string word = wordOf(plot, plot.statement->option("colorstat"));
    Bin2DStat stat = rs.empty() ? Bin2DStat::Frequency : Bin2DStat::Sum;
    if (word == "MEAN" && !rs.empty()) stat = Bin2DStat::Mean;
    else if (word == "FREQ") stat = Bin2DStat::Frequency;
    else if (word == "PCT" || word == "PERCENT") stat = Bin2DStat::Percent;
    const Bin2DAxis xAxis = axis("nxbins", "xbinsize", "xbinstart", xCats), yAxis = axis("nybins", "ybinsize", "ybinstart", yCats);
    const Bin2DResult b = bins2D(xs, ys, rs, vs, xAxis, yAxis, stat);
    // An axis whose bins would pass the output's bin limit has that many over the data: said.
    auto held = [&](double asked, const Bin2DAxis& a, const char* bins, const char* size) {
        if (asked == 0) return;
        const std::string option = a.size ? std::string(size) + "=" + numberText(*a.size) : std::string(bins) + "=" + std::to_string(a.count);
        logMessageAt(plot.at, msg::m990_117, {option, statementName(plot),
                              std::isfinite(asked) ? numberText(asked) : std::string("more than 1e308"), int32_t{static_cast<int32_t>(a.limit)}});
    };
    held(b.xAsked, xAxis, "NXBINS", "XBINSIZE");
    held(b.yAsked, yAxis, "NYBINS", "YBINSIZE");
    NewColumn x = copyColumn("X", xr), y = copyColumn("Y", yr), cr;
    cr.role = "CR";
    // A bin centre on a discrete axis is its category's index.
    auto add = [](NewColumn& c, const CategoryAxis& cats, double centre) {
        if (!cats.discrete) return c.addNumber(centre);
        const auto k = static_cast<std::size_t>(std::llround(centre));
        if (c.text) c.addText(cats.names.at(k));
        else c.addNumber(cats.values.at(k));
    };
    for (const Bin2D& bin : b.bins) {
        add(x, xCats, bin.x);
        add(y, yCats, bin.y);
        cr.addNumber(bin.value);
    }
    cr.attributes.push_back({"XBIN_INCREMENT", output::AttributeValue(b.xSize)});
    cr.attributes.push_back({"YBIN_INCREMENT", output::AttributeValue(b.ySize)});
    built["X"] = std::move(x);
    built["Y"] = std::move(y);
    built["CR"] = std::move(cr);
}

// ---------------------------------------------------------------- plots that compute nothing

// Whether the built column of `role` holds a value that is not missing.
bool anyValue(const std::map<std::string, NewColumn>& built, const char* role) {
    const auto it = built.find(role);
    if (it == built.end()) return false;
    return std::any_of(it->second.numbers.begin(), it->second.numbers.end(), [](double v) { return !isMissing(v); });
}

// When observations hold the plot's values but every one of them is dropped by its frequency or
// weight: the reason, naming the variables; otherwise empty.
std::string droppedByWeights(const PlotContext& plot, const OutputTable& data) {
    const Role freq = role(plot, data, "Freq");
    const Role weight = role(plot, data, "Weight");
    if (!freq.column && !weight.column) return {};
    const Role x = role(plot, data, "X"), y = role(plot, data, "Y");
    bool any = false;
    for (int64_t r : usableRows(data, {x, y})) {
        if (rowWeight(data, r, freq, weight)) return {};
        any = true;
    }
    if (!any) return {};
    std::string names;
    for (const Role* r : {&freq, &weight})
        if (r->column) names += (names.empty() ? "" : " or ") + r->column->name;
    return "every observation with its values has a missing or non-positive " + names;
}

}  // namespace

std::vector<std::string> computeColumns(const PlotContext& plot, const OutputTable& data, TableBuilder& out) {
    if (!plot.statement) return {};
    std::map<std::string, NewColumn> built;
    std::string why;  // why the plot computes no values (kNoted: said already)
    switch (plot.statement->keyword) {
        case Keyword::BoxPlot: boxPlot(plot, data, built, why); break;
        case Keyword::Histogram: histogram(plot, data, built, out, why); break;
        case Keyword::DensityPlot: densityPlot(plot, data, built, out, why); break;
        case Keyword::RegressionPlot:
        case Keyword::LoessPlot:
        case Keyword::PBSplinePlot: fitPlot(plot, data, built, why); break;
        case Keyword::Ellipse: ellipse(plot, data, built, why); break;
        case Keyword::HeatMap: heatMap(plot, data, built); break;
        default: return {};
    }
    if (why != kNoted && !anyValue(built, "Y")) {
        if (const std::string dropped = droppedByWeights(plot, data); !dropped.empty()) why = dropped;
        if (!why.empty() && noteOnce("990/70 " + why, *plot.statement)) logMessageAt(plot.at, msg::m990_70, {statementName(plot), why});
    }
    return emit(plot, built, out);
}

}  // namespace minihost::stats
