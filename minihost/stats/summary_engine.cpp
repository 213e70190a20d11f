#include "minihost/stats/summary_engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>

#include "minihost/data/category_order.h"
#include "minihost/data/data_sets.h"
#include "minihost/data/formats.h"
#include "minihost/support/in_parts.h"
#include "minihost/data/value_codes.h"
#include "minihost/stats/computed_columns.h"
#include "minihost/output/settings.h"
#include "zor/output.h"
#include "minihost/stats/statistics.h"
#include "zor/kx.h"
#include "zor/status.h"

namespace minihost::stats {

using objects::Cells;
using objects::MethodArg;

namespace {

std::optional<int64_t> positionalInteger(Cells& cells, int k) { return objects::readInteger(cells.positional(k)); }

int32_t writeInt(MethodArg* out, int64_t v) {
    if (!out) return zor::HOST_BAD_ARGUMENT;
    return objects::writeOut(*out, objects::valueInt32(static_cast<int32_t>(v)));
}

std::string doubleBytes(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

// ---- levels of one class variable over the whole data set ----

struct Level {
    int64_t firstRow;  // table row
    bool missing;
    double value;      // numeric: the smallest value of the level (several format alike)
    std::string text;  // character: value without trailing blanks
    std::string shown; // formatted text (order 2)
};

// Levels in the class's order: 1 as they first come, 2 by their formatted texts, 3 by their
// values; the rule every category order of the host follows (data/category_order.h).
bool levelBefore(const Level& a, const Level& b, int order, bool numeric, bool formatted) {
    data::CategoryKey x, y;
    for (auto [key, level] : {std::pair{&x, &a}, std::pair{&y, &b}}) {
        key->missing = level->missing;
        key->number = numeric;
        key->formatted = !numeric || formatted;
        key->value = level->value;
        key->text = level->text;
        key->shown = level->shown;
        key->first = level->firstRow;
    }
    const data::CategoryOrder rule = order == 1   ? data::CategoryOrder::Data
                                     : order == 2 ? data::CategoryOrder::Formatted
                                                  : data::CategoryOrder::Unformatted;
    return data::categoryBefore(x, y, rule);
}

uint64_t bitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Level rank (0-based, in the class's order) of every readable observation, and the count of
// levels. Each row's level is found through the value itself (a text's stored bytes, coded as
// data::codeValues codes them; a number's bits), never through a key made per row: the value of
// the row before is tried first, then a hash of the values seen. A formatted number's level is
// its formatted text, made once per distinct value. In data order a level comes where it is first
// met in a row a table summarises (`used`, per observation; empty: every row): a row the classes
// before it leave out (a panel's class value missing) orders nothing.
ClassLevels rankLevels(const data::ColumnView& col, int order, int64_t first, int64_t count,
                       const std::vector<char>& used) {
    const bool numeric = col.numeric();
    const data::FormatSpec& format = col.info().format;
    const bool formatted = numeric && !format.empty() && data::findFormat(format.name) != nullptr;
    auto shownText = [&](std::size_t row) { return data::formatForDisplay(col.info(), col.at(row)); };
    std::vector<Level> levels;
    ClassLevels out;
    out.stored.resize(static_cast<std::size_t>(count));
    auto addLevel = [&](std::size_t row, bool miss) {
        Level l;
        l.firstRow = static_cast<int64_t>(row);
        l.missing = miss;
        l.value = numeric ? col.number(row) : 0;
        if (!numeric) l.text = std::string(support::trimTrailingBlanks(col.text(row)));
        if (order == 2) l.shown = shownText(row);
        levels.push_back(std::move(l));
        return static_cast<int32_t>(levels.size() - 1);
    };
    std::unordered_map<uint64_t, int32_t> byBits;            // unformatted numbers (bits of the value)
    data::FormattedLevelIndex byShown;                       // formatted numbers: one level a text
    int32_t missingLevel = -1;                               // unformatted missing numbers: one level
    if (!numeric && count > 0) {
        // Texts are blank-padded to one length: a level is a distinct run of stored bytes,
        // numbered as the coding numbers them, in the order their first rows come.
        const std::vector<std::size_t> firstRows =
            data::codeColumn(col, static_cast<std::size_t>(first), static_cast<std::size_t>(count),
                             reinterpret_cast<uint32_t*>(out.stored.data()));
        for (std::size_t row : firstRows) {
            const std::size_t at = static_cast<std::size_t>(first) + row;
            addLevel(at, support::trimTrailingBlanks(col.text(at)).empty());
        }
    }
    for (int64_t i = 0; i < count && numeric; ++i) {
        const auto row = static_cast<std::size_t>(first + i);
        int32_t& level = out.stored[static_cast<std::size_t>(i)];
        if (i > 0 && bitsOf(col.number(row)) == bitsOf(col.number(row - 1))) {  // the row before's level
            level = out.stored[static_cast<std::size_t>(i - 1)];
            continue;
        }
        double v = col.number(row);
        const bool miss = data::isMissing(v);
        if (!formatted && miss) {
            if (missingLevel < 0) missingLevel = addLevel(row, true);
            level = missingLevel;
            continue;
        }
        if (formatted) {  // as they are shown (-0 and +0 too)
            const auto [shown, fresh] = byShown.levelOf(v, [&] { return shownText(row); });
            level = fresh ? addLevel(row, miss) : static_cast<int32_t>(shown);
            // A level of values that format alike stands for the smallest of them.
            Level& l = levels[static_cast<std::size_t>(level)];
            if (!miss && (l.missing || v < l.value)) l.value = v;
            continue;
        }
        if (v == 0) v = 0;  // -0 and +0 are one level
        auto [it, added] = byBits.try_emplace(bitsOf(v), 0);
        if (added) it->second = addLevel(row, false);
        level = it->second;
    }
    if (order == 1 && !used.empty()) {
        // Levels met only in rows no table summarises follow the others, as they come.
        std::vector<int64_t> firstUsed(levels.size(), -1);
        for (int64_t i = 0; i < count; ++i) {
            if (!used[static_cast<std::size_t>(i)]) continue;
            int64_t& at = firstUsed[static_cast<std::size_t>(out.stored[static_cast<std::size_t>(i)])];
            if (at < 0) at = first + i;
        }
        const int64_t past = first + count;
        for (std::size_t l = 0; l < levels.size(); ++l)
            levels[l].firstRow = firstUsed[l] >= 0 ? firstUsed[l] : past + levels[l].firstRow;
    }
    std::vector<int32_t> sorted(levels.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&](int32_t a, int32_t b) {
        return levelBefore(levels[static_cast<std::size_t>(a)], levels[static_cast<std::size_t>(b)], order, numeric,
                           formatted);
    });
    std::vector<int32_t> rank(levels.size());
    for (std::size_t r = 0; r < sorted.size(); ++r) rank[static_cast<std::size_t>(sorted[r])] = static_cast<int32_t>(r);
    // Missing is a property of the observation's level; keep it in the sign: rank r of a
    // missing level is stored as -(r + 1).
    for (int32_t& l : out.stored) {
        const int32_t r = rank[static_cast<std::size_t>(l)];
        l = levels[static_cast<std::size_t>(l)].missing ? -(r + 1) : r;
    }
    out.count = static_cast<int32_t>(levels.size());
    // The value a formatted level's rows are written with: the smallest it stands for.
    if (formatted) {
        out.stands.assign(levels.size(), missing());
        for (std::size_t l = 0; l < levels.size(); ++l)
            if (!levels[l].missing) out.stands[static_cast<std::size_t>(rank[l])] = levels[l].value;
    }
    return out;
}

int32_t rankOf(int32_t stored) { return stored < 0 ? -stored - 1 : stored; }

int compareRows(const data::ColumnView& col, std::size_t a, std::size_t b) {
    if (col.numeric()) {
        const double x = col.number(a), y = col.number(b);
        const bool mx = data::isMissing(x), my = data::isMissing(y);
        if (mx || my) return mx && my ? 0 : 1;
        return x == y ? 0 : 1;
    }
    return col.sameText(a, b) ? 0 : 1;
}

std::string valueBytes(const data::ColumnView& col, std::size_t row) {
    if (col.numeric()) return doubleBytes(col.number(row));
    return std::string(col.text(row));
}

std::string emptyBytes(const data::Column& col) {
    if (col.numeric()) return doubleBytes(missing());
    return std::string(static_cast<std::size_t>(col.length), ' ');
}

}  // namespace

// ---------------------------------------------------------------- attributes

int32_t SummaryEngine::setAttributes(Cells& cells) {
    for (MethodArg& c : cells) {
        switch (c.id) {
            case zor::A_inputData: {
                auto a = objects::readAddress(&c);
                inputData_ = a ? *a : nullptr;
                break;
            }
            case zor::A_weightVariable: weightVariable_ = objects::readInteger(&c).value_or(0); break;
            case zor::A_weightOption: weightOption_ = objects::readInteger(&c).value_or(0); break;
            case zor::A_freqVariable: freqVariable_ = objects::readInteger(&c).value_or(0); break;
            default: break;
        }
    }
    return zor::kStatusOk;
}

int32_t SummaryEngine::getAttributes(Cells& cells) {
    for (MethodArg& c : cells) {
        switch (c.id) {
            case zor::A_inputData: objects::writeOut(c, objects::valueAddress(inputData_)); break;
            case zor::A_weightVariable: objects::writeOut(c, objects::valueInt64(weightVariable_)); break;
            case zor::A_weightOption: objects::writeOut(c, objects::valueInt64(weightOption_)); break;
            case zor::A_freqVariable: objects::writeOut(c, objects::valueInt64(freqVariable_)); break;
            default: break;
        }
    }
    return zor::kStatusOk;
}

// ---------------------------------------------------------------- description

int32_t SummaryEngine::addTable(Cells& cells) {
    if (ran_) return zor::HOST_BAD_STATE;
    tables_.emplace_back();
    return writeInt(cells.positional(0), static_cast<int64_t>(tables_.size()));
}

int32_t SummaryEngine::setTableOption(Cells& cells) {
    auto table = positionalInteger(cells, 0);
    auto flag = positionalInteger(cells, 1);
    if (!table || *table < 1 || *table > static_cast<int64_t>(tables_.size()) || !flag) return zor::HOST_BAD_ARGUMENT;
    if (*flag == 1) tables_[static_cast<std::size_t>(*table - 1)].everyCombination = true;
    return zor::kStatusOk;
}

int32_t SummaryEngine::addClassVariable(Cells& cells) {
    if (ran_) return zor::HOST_BAD_STATE;
    auto variable = positionalInteger(cells, 0);
    if (!variable || *variable < 1) return zor::HOST_BAD_ARGUMENT;
    ClassVariable c;
    c.variable = static_cast<int32_t>(*variable);
    if (auto order = objects::readInteger(cells.find(zor::A_levelOrder))) {
        if (*order < 1 || *order > 3) return zor::HOST_BAD_ARGUMENT;
        c.levelOrder = static_cast<int32_t>(*order);
    }
    if (auto flag = objects::readInteger(cells.find(zor::A_classFlag))) c.missingLevel = *flag == 1;
    classes_.push_back(c);
    return writeInt(cells.positional(1), static_cast<int64_t>(classes_.size()));
}

int32_t SummaryEngine::setClassOffset(Cells& cells) {
    auto id = positionalInteger(cells, 0);
    auto offset = positionalInteger(cells, 1);
    if (!id || *id < 1 || *id > static_cast<int64_t>(classes_.size()) || !offset || *offset < 0)
        return zor::HOST_BAD_ARGUMENT;
    ClassVariable& c = classes_[static_cast<std::size_t>(*id - 1)];
    c.offset = static_cast<int32_t>(*offset);
    if (auto place = objects::readInteger(cells.find(zor::A_placeOffset))) {
        if (*place < 0) return zor::HOST_BAD_ARGUMENT;
        c.placeOffset = static_cast<int32_t>(*place);
    }
    return zor::kStatusOk;
}

int32_t SummaryEngine::addClassToTable(Cells& cells) {
    auto table = positionalInteger(cells, 0);
    auto id = positionalInteger(cells, 1);
    if (!table || *table < 1 || *table > static_cast<int64_t>(tables_.size()) || !id || *id < 1 ||
        *id > static_cast<int64_t>(classes_.size()))
        return zor::HOST_BAD_ARGUMENT;
    tables_[static_cast<std::size_t>(*table - 1)].classes.push_back(static_cast<int32_t>(*id));
    return zor::kStatusOk;
}

int32_t SummaryEngine::addAnalysisSet(Cells& cells) {
    if (ran_) return zor::HOST_BAD_STATE;
    sets_.emplace_back();
    return writeInt(cells.positional(0), static_cast<int64_t>(sets_.size()));
}

int32_t SummaryEngine::addPercentileSet(Cells& cells) {
    if (ran_) return zor::HOST_BAD_STATE;
    sets_.emplace_back().percentile = true;
    return writeInt(cells.positional(0), static_cast<int64_t>(sets_.size()));
}

int32_t SummaryEngine::addAnalysisVariable(Cells& cells) {
    auto set = positionalInteger(cells, 0);
    auto variable = positionalInteger(cells, 1);
    if (!set || *set < 1 || *set > static_cast<int64_t>(sets_.size()) || !variable || *variable < 0)
        return zor::HOST_BAD_ARGUMENT;
    auto& vars = sets_[static_cast<std::size_t>(*set - 1)].variables;
    vars.push_back(static_cast<int32_t>(*variable));
    return writeInt(cells.positional(2), static_cast<int64_t>(vars.size()));
}

namespace {
bool knownStatistic(int64_t code) {
    switch (code) {
        case kStatN: case kStatSum: case kStatMean: case kStatStdDev: case kStatStdErr: case kStatClmUpper:
        case kStatClmLower: case kStatLowerOneSided: case kStatUpperOneSided: case kStatMedian: return true;
        default: return false;
    }
}
}  // namespace

int32_t SummaryEngine::addStatistic(Cells& cells) {
    auto set = positionalInteger(cells, 0);
    auto code = positionalInteger(cells, 1);
    auto id = positionalInteger(cells, 2);
    auto offset = positionalInteger(cells, 3);
    if (!set || *set < 1 || *set > static_cast<int64_t>(sets_.size()) || !code || !id || !offset || *offset < 0)
        return zor::HOST_BAD_ARGUMENT;
    StatisticSet& s = sets_[static_cast<std::size_t>(*set - 1)];
    if (!knownStatistic(*code) || *id < 1 || *id > static_cast<int64_t>(s.variables.size())) return zor::HOST_BAD_ARGUMENT;
    s.requests.push_back({static_cast<int32_t>(*code), static_cast<int32_t>(*id), static_cast<int32_t>(*offset)});
    return zor::kStatusOk;
}

int32_t SummaryEngine::addPercentileStatistic(Cells& cells) {
    auto code = positionalInteger(cells, 1);
    if (!code || *code != kStatMedian) return zor::HOST_BAD_ARGUMENT;
    return addStatistic(cells);
}

int32_t SummaryEngine::setAlpha(Cells& cells) {
    auto set = positionalInteger(cells, 0);
    auto alpha = objects::readDouble(cells.positional(1));
    if (!set || *set < 1 || *set > static_cast<int64_t>(sets_.size()) || !alpha || !(*alpha > 0 && *alpha < 1))
        return zor::HOST_BAD_ARGUMENT;
    sets_[static_cast<std::size_t>(*set - 1)].alpha = *alpha;
    return zor::kStatusOk;
}

int32_t SummaryEngine::addSetToTable(Cells& cells) {
    auto table = positionalInteger(cells, 0);
    auto set = positionalInteger(cells, 1);
    if (!table || *table < 1 || *table > static_cast<int64_t>(tables_.size()) || !set || *set < 1 ||
        *set > static_cast<int64_t>(sets_.size()))
        return zor::HOST_BAD_ARGUMENT;
    tables_[static_cast<std::size_t>(*table - 1)].sets.push_back(static_cast<int32_t>(*set));
    return zor::kStatusOk;
}

int32_t SummaryEngine::addIdSet(Cells& cells) {
    auto number = positionalInteger(cells, 0);
    if (!number) return zor::HOST_BAD_ARGUMENT;
    idSets_.try_emplace(static_cast<int32_t>(*number));
    return zor::kStatusOk;
}

int32_t SummaryEngine::addIdVariable(Cells& cells) {
    auto number = positionalInteger(cells, 0);
    auto variable = positionalInteger(cells, 1);
    if (!number || !variable || *variable < 1) return zor::HOST_BAD_ARGUMENT;
    auto it = idSets_.find(static_cast<int32_t>(*number));
    if (it == idSets_.end()) return zor::HOST_BAD_ARGUMENT;
    it->second.variables.push_back(static_cast<int32_t>(*variable));
    return writeInt(cells.positional(2), static_cast<int64_t>(it->second.variables.size()));
}

int32_t SummaryEngine::addIdStatistic(Cells& cells) {
    auto number = positionalInteger(cells, 0);
    auto id = positionalInteger(cells, 1);
    auto offset = positionalInteger(cells, 3);
    if (!number || !id || !offset || *offset < 0) return zor::HOST_BAD_ARGUMENT;
    auto it = idSets_.find(static_cast<int32_t>(*number));
    if (it == idSets_.end() || *id < 1 || *id > static_cast<int64_t>(it->second.variables.size()))
        return zor::HOST_BAD_ARGUMENT;
    it->second.requests.push_back({0, static_cast<int32_t>(*id), static_cast<int32_t>(*offset)});
    return zor::kStatusOk;
}

int32_t SummaryEngine::addIdSetToTable(Cells& cells) {
    auto table = positionalInteger(cells, 0);
    auto number = positionalInteger(cells, 1);
    if (!table || *table < 1 || *table > static_cast<int64_t>(tables_.size()) || !number ||
        !idSets_.count(static_cast<int32_t>(*number)))
        return zor::HOST_BAD_ARGUMENT;
    tables_[static_cast<std::size_t>(*table - 1)].idSets.push_back(static_cast<int32_t>(*number));
    return zor::kStatusOk;
}

// ---------------------------------------------------------------- computation

int32_t SummaryEngine::run(Cells&) {
    ran_ = true;
    groups_.clear();
    group_ = -1;
    data::OpenDataSet* ds = data::findOpen(static_cast<const zor::DataSet*>(inputData_));
    if (!ds) {
        runStatus_ = zor::HOST_BAD_STATE;
        return runStatus_;
    }
    runStatus_ = computeAll(*ds);
    return runStatus_;
}

std::vector<char> SummaryEngine::rowsSummarised(data::OpenDataSet& ds, std::size_t k, int64_t first, int64_t count) const {
    if (classes_[k].levelOrder != 1 || count <= 0) return {};
    const int32_t id = static_cast<int32_t>(k) + 1;
    // A missing value of a class that keeps no missing level: a missing number, a blank text.
    auto missingAt = [](const data::ColumnView& col, std::size_t row) {
        return col.numeric() ? data::isMissing(col.number(row)) : support::trimTrailingBlanks(col.text(row)).empty();
    };
    std::vector<char> used;
    for (const TableSpec& t : tables_) {
        const auto at = std::find(t.classes.begin(), t.classes.end(), id);
        if (at == t.classes.end()) continue;
        // The classes before it in this table that leave rows out.
        std::vector<data::ColumnView> leaving;
        for (auto c = t.classes.begin(); c != at; ++c)
            if (*c >= 1 && *c <= static_cast<int32_t>(classes_.size()) && !classes_[static_cast<std::size_t>(*c - 1)].missingLevel)
                leaving.push_back(ds.columnView(classes_[static_cast<std::size_t>(*c - 1)].variable));
        if (leaving.empty()) return {};  // this table takes every row
        if (used.empty()) used.assign(static_cast<std::size_t>(count), 0);
        for (int64_t i = 0; i < count; ++i) {
            char& u = used[static_cast<std::size_t>(i)];
            if (u) continue;
            const auto row = static_cast<std::size_t>(first + i);
            u = std::none_of(leaving.begin(), leaving.end(), [&](const data::ColumnView& col) { return missingAt(col, row); });
        }
    }
    // Every row summarised: no row changes the order.
    if (std::all_of(used.begin(), used.end(), [](char u) { return u != 0; })) return {};
    return used;
}

// What one combination of class levels takes when a table asks for every combination (its
// levels, its output row and what the procedure makes of it, a panel of a page): checked against
// the memory the process can have when a raised cell limit lets many through.
constexpr double kBytesPerCombination = 512;

void SummaryEngine::refuseCombinationsBeyondMemory(const std::vector<ClassLevels>& levels) const {
    if (!output::outputStepActive()) return;
    const int32_t limit = output::outputStep().settings.cellLimit;
    for (const TableSpec& t : tables_) {
        if (!t.everyCombination) continue;
        double combinations = 1;
        for (int32_t id : t.classes) combinations *= std::max(levels[static_cast<std::size_t>(id - 1)].count, 1);
        // Only what a raised cell limit lets through: the default limit keeps the panels few.
        if (combinations <= zor::kDefaultCellLimit || combinations > limit) continue;
        refuseBeyondMemory("CELLLIMIT=" + std::to_string(limit),
                           "every combination of " + std::to_string(t.classes.size()) + " class variables", combinations,
                           "panels", kBytesPerCombination * static_cast<double>(1 + t.classes.size()), "CELLLIMIT=");
    }
}

int32_t SummaryEngine::computeAll(data::OpenDataSet& ds) {
    const int32_t nvars = ds.variableCount();
    auto validNumber = [&](int64_t v) { return v >= 1 && v <= nvars; };
    for (const ClassVariable& c : classes_)
        if (!validNumber(c.variable)) return zor::HOST_BAD_ARGUMENT;
    for (const StatisticSet& s : sets_)
        for (int32_t v : s.variables)
            if (v != 0 && !validNumber(v)) return zor::HOST_BAD_ARGUMENT;
    for (const auto& [n, s] : idSets_)
        for (int32_t v : s.variables)
            if (!validNumber(v)) return zor::HOST_BAD_ARGUMENT;
    if ((weightVariable_ != 0 && !validNumber(weightVariable_)) || (freqVariable_ != 0 && !validNumber(freqVariable_)))
        return zor::HOST_BAD_ARGUMENT;

    // The readable observations, read by table row: the modules' cursor is never used.
    const int64_t count = ds.observationCount();
    const int64_t first = static_cast<int64_t>(ds.table().rows) - ds.countAfterSkip();

    std::vector<ClassLevels> levels;
    levels.reserve(classes_.size());
    for (std::size_t k = 0; k < classes_.size(); ++k)
        levels.push_back(rankLevels(ds.columnView(classes_[k].variable), classes_[k].levelOrder, first, count,
                                    rowsSummarised(ds, k, first, count)));

    // BY groups as the data set defines them now.
    std::vector<int64_t> starts;
    const std::vector<int32_t>& keys = ds.byKeys();
    if (keys.empty()) {
        starts.push_back(0);
    } else {
        std::vector<data::ColumnView> keyColumns;
        for (int32_t key : keys) keyColumns.push_back(ds.columnView(std::abs(key)));
        starts = support::itemsWhere(count, [&](int64_t i) {
            if (i == 0) return true;
            for (const data::ColumnView& key : keyColumns)
                if (compareRows(key, static_cast<std::size_t>(first + i - 1), static_cast<std::size_t>(first + i)) != 0)
                    return true;
            return false;
        });
    }

    refuseCombinationsBeyondMemory(levels);

    // Every variable the tables read is loaded here, before the groups are summarised side by
    // side: the parts are handed the loaded columns only (each group on its own: reading them
    // is all they share).
    data::LoadedColumns loaded;
    for (const ClassVariable& c : classes_) loaded.add(ds, c.variable);
    for (const StatisticSet& s : sets_)
        for (int32_t v : s.variables) loaded.add(ds, v);
    for (const auto& [n, s] : idSets_)
        for (int32_t v : s.variables) loaded.add(ds, v);
    loaded.add(ds, static_cast<int32_t>(weightVariable_));
    loaded.add(ds, static_cast<int32_t>(freqVariable_));
    groups_.assign(starts.size(), GroupResult{});
    auto summarise = [&](std::size_t g) {
        const int64_t from = starts[g];
        const int64_t to = g + 1 < starts.size() ? starts[g + 1] : count;
        for (const TableSpec& t : tables_)
            groups_[g].push_back(computeTable(loaded, t, first, first + from, first + to, levels));
    };
    // Parts of about equal rows, each a run of whole groups.
    const int parts = starts.size() > 1 ? support::partsFor(count, int64_t{1} << 18) : 1;
    std::vector<int64_t> bounds{0};
    for (int k = 1; k < parts; ++k) {
        const int64_t row = count * k / parts;
        const auto g = static_cast<int64_t>(std::lower_bound(starts.begin(), starts.end(), row) - starts.begin());
        if (g > bounds.back()) bounds.push_back(g);
    }
    if (static_cast<int64_t>(starts.size()) > bounds.back()) bounds.push_back(static_cast<int64_t>(starts.size()));
    support::inParts(bounds, [&](int, int64_t from, int64_t to) {
        for (int64_t g = from; g < to; ++g) summarise(static_cast<std::size_t>(g));
    });
    return zor::kStatusOk;
}

// ---------------------------------------------------------------- one table of one group

namespace {

using ClassVariable = SummaryEngine::ClassVariable;
using StatisticSet = SummaryEngine::StatisticSet;
using IdSet = SummaryEngine::IdSet;
using Request = SummaryEngine::Request;
using Row = SummaryEngine::Row;

// A class of the table: its description and its levels over the data set.
struct TableClass {
    const ClassVariable* variable;
    const ClassLevels* levels;
};

// A cell: one combination of class levels met in the group, numbered as met.
struct Cell {
    std::vector<int32_t> combination;
    int64_t firstRow = -1;
    double rowValue = 0;
};

// The cell number of each combination met. A combination is coded as a mixed-radix number of its
// ranks (the first class the most significant), so that codes order as the combinations do. Few
// enough codes for the group: a table from code to cell; else a hash of the codes; a product of
// level counts beyond 64 bits: a hash of the ranks. A slot holds -1 until its cell is numbered.
class CellIndex {
public:
    CellIndex(const std::vector<TableClass>& classes, int64_t groupRows) {
        uint64_t codes = 1;
        for (std::size_t k = 0; k < classes.size() && codesFit_; ++k) {
            const auto n = static_cast<uint64_t>(std::max(classes[k].levels->count, 1));
            if (codes > (uint64_t{1} << 62) / n) codesFit_ = false;
            else codes *= n;
        }
        for (const TableClass& c : classes) radix_.push_back(static_cast<uint64_t>(std::max(c.levels->count, 1)));
        dense_ = codesFit_ && codes <= static_cast<uint64_t>(4 * groupRows + 1024);
        byCode_.assign(dense_ ? static_cast<std::size_t>(codes) : 0, -1);
    }

    int32_t& slot(const std::vector<int32_t>& combination) {
        if (!codesFit_) return byRanks_.try_emplace(combination, -1).first->second;
        uint64_t code = 0;
        for (std::size_t k = 0; k < combination.size(); ++k) code = code * radix_[k] + static_cast<uint64_t>(combination[k]);
        if (dense_) return byCode_[static_cast<std::size_t>(code)];
        return byHash_.try_emplace(code, -1).first->second;
    }

private:
    bool codesFit_ = true;
    bool dense_ = false;
    std::vector<uint64_t> radix_;
    std::vector<int32_t> byCode_;
    std::unordered_map<uint64_t, int32_t> byHash_;
    std::map<std::vector<int32_t>, int32_t> byRanks_;
};

// Per class, the first row in the group of each level met: a table by rank when the class has
// few levels for the group's size, else a hash (many BY groups of a class of many levels).
struct FirstRows {
    std::vector<int64_t> byRank;
    std::unordered_map<int32_t, int64_t> byHash;
    bool dense = true;
    static FirstRows forLevels(int32_t levels, int64_t groupRows) {
        FirstRows out;
        out.dense = levels <= 4 * groupRows + 1024;
        if (out.dense) out.byRank.assign(static_cast<std::size_t>(levels), -1);
        return out;
    }
    void note(int32_t rank, int64_t row) {
        if (!dense) {
            byHash.try_emplace(rank, row);
            return;
        }
        int64_t& first = byRank[static_cast<std::size_t>(rank)];
        if (first < 0) first = row;
    }
    int64_t at(int32_t rank) const { return dense ? byRank[static_cast<std::size_t>(rank)] : byHash.at(rank); }
    std::vector<int32_t> ranks() const {  // the ranks met, in order
        std::vector<int32_t> out;
        if (dense) {
            for (std::size_t r = 0; r < byRank.size(); ++r)
                if (byRank[r] >= 0) out.push_back(static_cast<int32_t>(r));
        } else {
            for (const auto& [rank, row] : byHash) out.push_back(rank);
            std::sort(out.begin(), out.end());
        }
        return out;
    }
};

// The group's rows sorted into cells.
struct GroupCells {
    std::vector<Cell> cells;
    std::vector<FirstRows> levelFirstRow;  // per class
    // Per observation of the group: its cell, -1 when the row is left out; and its frequency.
    // Kept only when asked (statistics of analysis variables read the rows again).
    std::vector<int32_t> cellOfRow;
    std::vector<double> freqOfRow;
};

// Sorts the rows [from, to) of the table into the cells of the classes' level combinations. A row
// is left out for a frequency missing or below 1, or a missing level its class does not keep.
// `first`: the table row of the first readable observation (the classes' levels start there).
GroupCells assignCells(const std::vector<TableClass>& classes, const data::ColumnView* freq, int64_t first, int64_t from,
                       int64_t to, bool rowsReadAgain) {
    GroupCells out;
    const int64_t groupRows = to - from;
    const std::size_t nclasses = classes.size();
    CellIndex index(classes, groupRows);
    for (const TableClass& c : classes) out.levelFirstRow.push_back(FirstRows::forLevels(c.levels->count, groupRows));
    out.cellOfRow.assign(rowsReadAgain ? static_cast<std::size_t>(groupRows) : 0, -1);
    out.freqOfRow.assign(rowsReadAgain && freq ? static_cast<std::size_t>(groupRows) : 0, 0.0);
    std::vector<int32_t> combination(nclasses);
    for (int64_t row = from; row < to; ++row) {
        const auto r = static_cast<std::size_t>(row);
        double f = 1;
        if (freq) {
            const double v = freq->number(r);
            if (data::isMissing(v) || v < 1) continue;
            f = std::trunc(v);
        }
        bool keep = true;
        for (std::size_t k = 0; k < nclasses && keep; ++k) {
            const int32_t stored = classes[k].levels->stored[static_cast<std::size_t>(row - first)];
            if (stored < 0 && !classes[k].variable->missingLevel) keep = false;
            combination[k] = rankOf(stored);
        }
        if (!keep) continue;
        int32_t& slot = index.slot(combination);
        if (slot < 0) {
            slot = static_cast<int32_t>(out.cells.size());
            out.cells.push_back({combination, row, 0});
        }
        out.cells[static_cast<std::size_t>(slot)].rowValue += f;
        if (rowsReadAgain) {
            out.cellOfRow[static_cast<std::size_t>(row - from)] = slot;
            if (freq) out.freqOfRow[static_cast<std::size_t>(row - from)] = f;
        }
        for (std::size_t k = 0; k < nclasses; ++k) out.levelFirstRow[k].note(combination[k], row);
    }
    return out;
}

// The table's combinations in the order of their ranks, each with its cell (-1: no observations).
struct OrderedCells {
    std::vector<std::vector<int32_t>> combinations;
    std::vector<int32_t> cellOfCombination;
};

// Every combination of the levels present, the last class turning fastest.
std::vector<std::vector<int32_t>> everyCombination(const std::vector<FirstRows>& levelFirstRow) {
    const std::size_t nclasses = levelFirstRow.size();
    std::vector<std::vector<int32_t>> present(nclasses);
    for (std::size_t k = 0; k < nclasses; ++k) present[k] = levelFirstRow[k].ranks();
    std::vector<std::vector<int32_t>> out;
    std::vector<std::size_t> at(nclasses, 0);
    bool more = true;
    while (more) {
        std::vector<int32_t> c(nclasses);
        for (std::size_t k = 0; k < nclasses; ++k) c[k] = present[k][at[k]];
        out.push_back(std::move(c));
        // Odometer: the last class turns fastest.
        more = false;
        for (std::size_t k = nclasses; k-- > 0;) {
            if (++at[k] < present[k].size()) {
                more = true;
                break;
            }
            at[k] = 0;
        }
    }
    return out;
}

// The combinations a table shows: every combination of the levels present when it asks for them
// all (and has classes), else those with observations.
OrderedCells orderCells(const GroupCells& group, bool everyLevelCombination) {
    const std::vector<Cell>& cells = group.cells;
    OrderedCells out;
    if (everyLevelCombination && !group.levelFirstRow.empty()) {
        out.combinations = everyCombination(group.levelFirstRow);
        std::map<std::vector<int32_t>, int32_t> cellIndex;
        for (std::size_t i = 0; i < cells.size(); ++i) cellIndex.emplace(cells[i].combination, static_cast<int32_t>(i));
        for (const std::vector<int32_t>& c : out.combinations) {
            auto found = cellIndex.find(c);
            out.cellOfCombination.push_back(found != cellIndex.end() ? found->second : -1);
        }
    } else {
        out.cellOfCombination.resize(cells.size());
        std::iota(out.cellOfCombination.begin(), out.cellOfCombination.end(), 0);
        std::sort(out.cellOfCombination.begin(), out.cellOfCombination.end(), [&](int32_t a, int32_t b) {
            return cells[static_cast<std::size_t>(a)].combination < cells[static_cast<std::size_t>(b)].combination;
        });
        for (int32_t c : out.cellOfCombination) out.combinations.push_back(cells[static_cast<std::size_t>(c)].combination);
    }
    return out;
}

// The statistics of one analysis variable in every cell.
struct VariableStats {
    std::vector<MomentAccumulator> sums;
    std::vector<double> medians;
};

// Frequency and weight columns of the engine, when it has them.
struct RowWeights {
    const data::ColumnView* freq = nullptr;
    const data::ColumnView* weight = nullptr;
};

// Statistics of the variable `x` for every cell at once, over the group's rows in order (rows
// from `from`): the sums, then when asked the squares about each cell's mean, then when asked
// each cell's values for the median.
VariableStats gatherStats(const data::ColumnView& x, const GroupCells& group, RowWeights by, int64_t from, bool squares,
                          bool median) {
    const std::size_t ncells = group.cells.size();
    VariableStats out;
    out.sums.resize(ncells);
    if (!x.numeric()) return out;
    const std::vector<int32_t>& cellOfRow = group.cellOfRow;
    const auto groupRows = static_cast<int64_t>(cellOfRow.size());
    // An observation of the variable: its value, frequency and weight; false when left out.
    auto observation = [&](int64_t i, double& v, double& f, double& w) {
        const int32_t c = cellOfRow[static_cast<std::size_t>(i)];
        if (c < 0) return false;
        const auto r = static_cast<std::size_t>(from + i);
        v = x.number(r);
        if (data::isMissing(v)) return false;
        w = 1;
        if (by.weight) {
            w = by.weight->number(r);
            if (data::isMissing(w) || w <= 0) return false;
        }
        f = by.freq ? group.freqOfRow[static_cast<std::size_t>(i)] : 1;
        return true;
    };
    double v, f, w;
    for (int64_t i = 0; i < groupRows; ++i)
        if (observation(i, v, f, w)) out.sums[static_cast<std::size_t>(cellOfRow[static_cast<std::size_t>(i)])].add(v, f, w);
    if (squares) {
        std::vector<double> means(ncells);
        for (std::size_t c = 0; c < ncells; ++c) means[c] = out.sums[c].mean();
        for (int64_t i = 0; i < groupRows; ++i) {
            if (!observation(i, v, f, w)) continue;
            const auto c = static_cast<std::size_t>(cellOfRow[static_cast<std::size_t>(i)]);
            if (!isMissing(means[c])) out.sums[c].addSquare(v, f, w, means[c]);
        }
    }
    if (median) {
        // Each cell's values side by side, in row order within the cell.
        std::vector<std::size_t> start(ncells + 1, 0);
        for (int64_t i = 0; i < groupRows; ++i)
            if (observation(i, v, f, w)) ++start[static_cast<std::size_t>(cellOfRow[static_cast<std::size_t>(i)]) + 1];
        for (std::size_t c = 0; c < ncells; ++c) start[c + 1] += start[c];
        std::vector<WeightedValue> values(start.back());
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (int64_t i = 0; i < groupRows; ++i)
            if (observation(i, v, f, w)) values[next[static_cast<std::size_t>(cellOfRow[static_cast<std::size_t>(i)])]++] = {v, f * w};
        out.medians.resize(ncells);
        for (std::size_t c = 0; c < ncells; ++c) {
            std::vector<WeightedValue> own(values.begin() + static_cast<std::ptrdiff_t>(start[c]),
                                           values.begin() + static_cast<std::ptrdiff_t>(start[c + 1]));
            out.medians[c] = percentile(own, 0.5);
        }
    }
    return out;
}

using SetStats = std::map<int32_t, VariableStats>;  // analysis variable id in the set -> its statistics

// The statistics each set of the table asks for, of each of its analysis variables: the squares
// unless only counts, sums, means and medians are asked; the values when a median is.
std::vector<SetStats> statsOfSets(const data::LoadedColumns& columns, const std::vector<const StatisticSet*>& sets,
                                  const GroupCells& group, RowWeights by, int64_t from) {
    std::vector<SetStats> out(sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const StatisticSet& set = *sets[s];
        std::map<int32_t, std::pair<bool, bool>> wanted;  // variable id -> squares, median
        for (const Request& q : set.requests) {
            if (set.variables[static_cast<std::size_t>(q.variableId - 1)] == 0) continue;
            auto& [squares, median] = wanted[q.variableId];
            squares = squares || (q.code != kStatN && q.code != kStatSum && q.code != kStatMean && q.code != kStatMedian);
            median = median || q.code == kStatMedian;
        }
        for (const auto& [id, want] : wanted) {
            const data::ColumnView& x = columns[set.variables[static_cast<std::size_t>(id - 1)]];
            out[s].emplace(id, gatherStats(x, group, by, from, want.first, want.second));
        }
    }
    return out;
}

// The value of one requested statistic in a cell (-1: a combination without observations).
// `vs`: the statistics of the request's analysis variable, null for a count of the rows.
double statisticValue(const Request& q, double alpha, double rowValue, const VariableStats* vs, int32_t cell) {
    if (!vs) return q.code == kStatN ? rowValue : missing();
    const Moments m = cell >= 0 ? vs->sums[static_cast<std::size_t>(cell)].result() : MomentAccumulator().result();
    const double stdErr = isMissing(m.stdDev) || !(m.sumWeights > 0) ? missing() : m.stdDev / std::sqrt(m.sumWeights);
    auto limit = [&](double p, double sign) {
        if (isMissing(stdErr) || isMissing(m.mean)) return missing();
        const double t = tQuantile(p, m.n - 1);
        return isMissing(t) ? missing() : m.mean + sign * t * stdErr;
    };
    switch (q.code) {
        case kStatN: return m.n;
        case kStatSum: return m.n > 0 ? m.sum : missing();
        case kStatMean: return m.mean;
        case kStatStdDev: return m.stdDev;
        case kStatStdErr: return stdErr;
        case kStatClmUpper: return limit(1 - alpha / 2, 1);
        case kStatClmLower: return limit(1 - alpha / 2, -1);
        case kStatUpperOneSided: return limit(1 - alpha, 1);
        case kStatLowerOneSided: return limit(1 - alpha, -1);
        case kStatMedian:
            if (cell >= 0 && !vs->medians.empty()) return vs->medians[static_cast<std::size_t>(cell)];
            return missing();
        default: return missing();
    }
}

// What one combination's row holds and where.
struct RowSources {
    const std::vector<TableClass>& classes;
    const GroupCells& group;
    const std::vector<const StatisticSet*>& sets;
    const std::vector<SetStats>& stats;
    const std::vector<const IdSet*>& idSets;
    // Per class whose level places are written: each level's place (by rank) among the levels of
    // the group, in the order their first observations come; empty for the other classes.
    const std::vector<std::unordered_map<int32_t, int32_t>>& places;
};

// The place of each level of class k met in the group: 1 for the level whose first observation
// comes first, and so on. Only the rows the table summarises count, so a row left out (a panel
// class value missing, a frequency below 1) places nothing.
std::unordered_map<int32_t, int32_t> levelPlaces(const GroupCells& group, std::size_t k) {
    const FirstRows& first = group.levelFirstRow[k];
    std::vector<int32_t> ranks = first.ranks();
    std::stable_sort(ranks.begin(), ranks.end(), [&](int32_t a, int32_t b) { return first.at(a) < first.at(b); });
    std::unordered_map<int32_t, int32_t> out;
    out.reserve(ranks.size());
    for (std::size_t p = 0; p < ranks.size(); ++p) out.emplace(ranks[p], static_cast<int32_t>(p + 1));
    return out;
}

// The output row of one combination (its cell, -1 when it has no observations): the class
// values, the statistics, then the carried values.
Row tableRow(const data::LoadedColumns& columns, const RowSources& from, const std::vector<int32_t>& combination,
             int32_t cell) {
    const std::vector<Cell>& cells = from.group.cells;
    Row out;
    out.rowValue = cell >= 0 ? cells[static_cast<std::size_t>(cell)].rowValue : 0;
    // Class values: the level's first observation in the group.
    for (std::size_t k = 0; k < from.classes.size(); ++k) {
        const ClassVariable& c = *from.classes[k].variable;
        if (c.offset < 0) continue;
        const int64_t row = from.group.levelFirstRow[k].at(combination[k]);
        // A level of several values that format alike is written as the smallest of them, the
        // value its category is ordered and shown by.
        const std::vector<double>& stands = from.classes[k].levels->stands;
        const std::size_t rank = static_cast<std::size_t>(combination[k]);
        if (rank < stands.size() && !data::isMissing(stands[rank])) {
            out.writes.push_back({c.offset, doubleBytes(stands[rank])});
            continue;
        }
        out.writes.push_back({c.offset, valueBytes(columns[c.variable], static_cast<std::size_t>(row))});
    }
    for (std::size_t k = 0; k < from.classes.size(); ++k) {
        const ClassVariable& c = *from.classes[k].variable;
        if (c.placeOffset < 0) continue;
        const auto found = from.places[k].find(combination[k]);
        out.writes.push_back({c.placeOffset, doubleBytes(found == from.places[k].end() ? missing()
                                                                                       : static_cast<double>(found->second))});
    }
    // Statistics.
    for (std::size_t s = 0; s < from.sets.size(); ++s) {
        const StatisticSet& set = *from.sets[s];
        for (const Request& q : set.requests) {
            const int32_t variable = set.variables[static_cast<std::size_t>(q.variableId - 1)];
            const VariableStats* vs = variable == 0 ? nullptr : &from.stats[s].at(q.variableId);
            out.writes.push_back({q.offset, doubleBytes(statisticValue(q, set.alpha, out.rowValue, vs, cell))});
        }
    }
    // Carried values: the combination's first observation in the group.
    for (const IdSet* ids : from.idSets) {
        for (const Request& q : ids->requests) {
            const data::ColumnView& col = columns[ids->variables[static_cast<std::size_t>(q.variableId - 1)]];
            out.writes.push_back({q.offset, cell < 0 ? emptyBytes(col.info())
                                                     : valueBytes(col, static_cast<std::size_t>(cells[static_cast<std::size_t>(cell)].firstRow))});
        }
    }
    return out;
}

}  // namespace

std::vector<SummaryEngine::Row> SummaryEngine::computeTable(const data::LoadedColumns& columns, const TableSpec& table,
                                                            int64_t first, int64_t from, int64_t to,
                                                            const std::vector<ClassLevels>& levels) const {
    const data::ColumnView freqColumn = freqVariable_ ? columns[static_cast<int32_t>(freqVariable_)] : data::ColumnView{};
    const data::ColumnView weightColumn =
        weightVariable_ ? columns[static_cast<int32_t>(weightVariable_)] : data::ColumnView{};
    const RowWeights by{freqVariable_ ? &freqColumn : nullptr, weightVariable_ ? &weightColumn : nullptr};
    std::vector<TableClass> classes;
    for (int32_t id : table.classes)
        classes.push_back({&classes_[static_cast<std::size_t>(id - 1)], &levels[static_cast<std::size_t>(id - 1)]});

    const GroupCells group = assignCells(classes, by.freq, first, from, to, !table.sets.empty());
    if (group.cells.empty()) return {};
    const OrderedCells ordered = orderCells(group, table.everyCombination);

    std::vector<const StatisticSet*> sets;
    for (int32_t id : table.sets) sets.push_back(&sets_[static_cast<std::size_t>(id - 1)]);
    const std::vector<SetStats> stats = statsOfSets(columns, sets, group, by, from);
    std::vector<const IdSet*> idSets;
    for (int32_t number : table.idSets) idSets.push_back(&idSets_.at(number));

    std::vector<std::unordered_map<int32_t, int32_t>> places(classes.size());
    for (std::size_t k = 0; k < classes.size(); ++k)
        if (classes[k].variable->placeOffset >= 0) places[k] = levelPlaces(group, k);
    const RowSources sources{classes, group, sets, stats, idSets, places};
    std::vector<Row> rows;
    rows.reserve(ordered.combinations.size());
    for (std::size_t i = 0; i < ordered.combinations.size(); ++i)
        rows.push_back(tableRow(columns, sources, ordered.combinations[i], ordered.cellOfCombination[i]));
    return rows;
}

// ---------------------------------------------------------------- reading the results

int32_t SummaryEngine::nextGroup(Cells&) {
    if (!ran_ || runStatus_ < 0) return runStatus_ < 0 ? runStatus_ : zor::HOST_BAD_STATE;
    if (group_ + 1 >= static_cast<int64_t>(groups_.size())) {
        group_ = static_cast<int64_t>(groups_.size());
        return zor::HOST_END_OF_ITERATION;
    }
    ++group_;
    cursor_.assign(tables_.size(), -1);
    return zor::kStatusOk;
}

std::vector<SummaryEngine::Row>* SummaryEngine::tableRows(Cells& cells, int position) {
    if (group_ < 0 || group_ >= static_cast<int64_t>(groups_.size())) return nullptr;
    auto table = positionalInteger(cells, position);
    const int64_t t = table ? *table : selected_;
    if (t < 1 || t > static_cast<int64_t>(tables_.size())) return nullptr;
    return &groups_[static_cast<std::size_t>(group_)][static_cast<std::size_t>(t - 1)];
}

int32_t SummaryEngine::selectTable(Cells& cells) {
    auto table = positionalInteger(cells, 0);
    if (!table || *table < 1 || *table > static_cast<int64_t>(tables_.size())) return zor::HOST_BAD_ARGUMENT;
    selected_ = static_cast<int32_t>(*table);
    return zor::kStatusOk;
}

namespace {
void writeRowValue(Cells& cells, double v) {
    if (auto address = objects::readAddress(cells.find(zor::A_rowValue)); address && *address)
        std::memcpy(*address, &v, sizeof v);
}
}  // namespace

int32_t SummaryEngine::firstRow(Cells& cells) {
    std::vector<Row>* rows = tableRows(cells, 0);
    if (!rows) return zor::HOST_BAD_STATE;
    const int64_t t = positionalInteger(cells, 0).value_or(selected_);
    int64_t& cursor = cursor_[static_cast<std::size_t>(t - 1)];
    cursor = 0;
    const bool empty = rows->empty();
    if (!empty) writeRowValue(cells, rows->front().rowValue);
    if (MethodArg* flag = cells.positional(1)) objects::writeOut(*flag, objects::valueInt32(empty ? 1 : 0));
    return zor::kStatusOk;
}

int32_t SummaryEngine::nextRow(Cells& cells) {
    std::vector<Row>* rows = tableRows(cells, 0);
    if (!rows) return zor::HOST_BAD_STATE;
    const int64_t t = positionalInteger(cells, 0).value_or(selected_);
    int64_t& cursor = cursor_[static_cast<std::size_t>(t - 1)];
    if (cursor < static_cast<int64_t>(rows->size())) ++cursor;
    const bool end = cursor >= static_cast<int64_t>(rows->size());
    if (!end) writeRowValue(cells, (*rows)[static_cast<std::size_t>(cursor)].rowValue);
    if (MethodArg* flag = cells.positional(1)) objects::writeOut(*flag, objects::valueInt32(end ? 1 : 0));
    return zor::kStatusOk;
}

int32_t SummaryEngine::copyRow(Cells& cells) {
    std::vector<Row>* rows = tableRows(cells, 0);
    if (!rows) return zor::HOST_BAD_STATE;
    const int64_t t = positionalInteger(cells, 0).value_or(selected_);
    const int64_t cursor = cursor_[static_cast<std::size_t>(t - 1)];
    if (cursor < 0 || cursor >= static_cast<int64_t>(rows->size())) return zor::HOST_END_OF_ITERATION;
    auto buffer = objects::readAddress(cells.positional(1));
    if (!buffer || !*buffer) return zor::HOST_BAD_ARGUMENT;
    char* out = static_cast<char*>(*buffer);
    for (const Write& w : (*rows)[static_cast<std::size_t>(cursor)].writes)
        std::memcpy(out + w.offset, w.bytes.data(), w.bytes.size());
    return zor::kStatusOk;
}

int32_t SummaryEngine::endGroup(Cells&) {
    if (group_ < 0) return zor::HOST_BAD_STATE;
    std::fill(cursor_.begin(), cursor_.end(), -1);
    return zor::kStatusOk;
}

// ---------------------------------------------------------------- registration

namespace {

zor::KxClass* summaryClass() {
    static zor::KxClass* cls = objects::ClassBuilder("stat", "summary")
                                   .setAttributes(&SummaryEngine::setAttributes)
                                   .getAttributes(&SummaryEngine::getAttributes)
                                   .method(zor::M_addTable, &SummaryEngine::addTable)
                                   .method(zor::M_setTableOption, &SummaryEngine::setTableOption)
                                   .method(zor::M_addClassVariable, &SummaryEngine::addClassVariable)
                                   .method(zor::M_setClassOffset, &SummaryEngine::setClassOffset)
                                   .method(zor::M_addClassToTable, &SummaryEngine::addClassToTable)
                                   .method(zor::M_addAnalysisSet, &SummaryEngine::addAnalysisSet)
                                   .method(zor::M_addPercentileSet, &SummaryEngine::addPercentileSet)
                                   .method(zor::M_addAnalysisVariable, &SummaryEngine::addAnalysisVariable)
                                   .method(zor::M_addPercentileVariable, &SummaryEngine::addAnalysisVariable)
                                   .method(zor::M_addStatistic, &SummaryEngine::addStatistic)
                                   .method(zor::M_addPercentileStatistic, &SummaryEngine::addPercentileStatistic)
                                   .method(zor::M_setAlpha, &SummaryEngine::setAlpha)
                                   .method(zor::M_addAnalysisSetToTable, &SummaryEngine::addSetToTable)
                                   .method(zor::M_addPercentileSetToTable, &SummaryEngine::addSetToTable)
                                   .method(zor::M_addIdSet, &SummaryEngine::addIdSet)
                                   .method(zor::M_addIdVariable, &SummaryEngine::addIdVariable)
                                   .method(zor::M_addIdStatistic, &SummaryEngine::addIdStatistic)
                                   .method(zor::M_addIdSetToTable, &SummaryEngine::addIdSetToTable)
                                   .method(zor::M_run, &SummaryEngine::run)
                                   .method(zor::M_nextGroup, &SummaryEngine::nextGroup)
                                   .method(zor::M_selectTable, &SummaryEngine::selectTable)
                                   .method(zor::M_firstRow, &SummaryEngine::firstRow)
                                   .method(zor::M_nextRow, &SummaryEngine::nextRow)
                                   .method(zor::M_copyRow, &SummaryEngine::copyRow)
                                   .method(zor::M_endGroup, &SummaryEngine::endGroup)
                                   .build();
    return cls;
}

}  // namespace

void registerStatsClasses() {
    objects::registerClass("stat", "summary", objects::simpleFactory<SummaryEngine>(summaryClass()));
    output::setComputedColumnHook(&computeColumns);
}

}  // namespace minihost::stats
