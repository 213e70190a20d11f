#include "minihost/stats/summary_engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>

#include "minihost/data/data_sets.h"
#include "minihost/data/formats.h"
#include "minihost/data/in_parts.h"
#include "minihost/data/value_codes.h"
#include "minihost/stats/computed_columns.h"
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
    double value;      // numeric: the first observation's value
    std::string text;  // character: value without trailing blanks
    std::string shown; // formatted text (order 2)
};

bool levelBefore(const Level& a, const Level& b, int order, bool numeric) {
    if (order == 1) return a.firstRow < b.firstRow;
    if (a.missing != b.missing) return a.missing;
    if (order == 2) {
        if (a.shown != b.shown) return a.shown < b.shown;
    }
    if (numeric) {
        if (!a.missing && a.value != b.value) return a.value < b.value;
    } else if (a.text != b.text) {
        return a.text < b.text;
    }
    return a.firstRow < b.firstRow;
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
// its formatted text, made once per distinct value.
ClassLevels rankLevels(const data::ColumnView& col, int order, int64_t first, int64_t count) {
    const bool numeric = col.numeric();
    const data::FormatSpec& format = col.column->format;
    const bool formatted = numeric && !format.empty() && data::findFormat(format.name) != nullptr;
    auto shownText = [&](std::size_t row) { return data::formatForDisplay(*col.column, col.at(row)); };
    std::vector<Level> levels;
    ClassLevels out;
    out.stored.resize(static_cast<std::size_t>(count));
    auto addLevel = [&](std::size_t row, bool miss) {
        Level l;
        l.firstRow = static_cast<int64_t>(row);
        l.missing = miss;
        l.value = numeric ? col.number(row) : 0;
        if (!numeric) l.text = std::string(data::trimTrailingBlanks(col.text(row)));
        if (order == 2) l.shown = shownText(row);
        levels.push_back(std::move(l));
        return static_cast<int32_t>(levels.size() - 1);
    };
    std::unordered_map<uint64_t, int32_t> byBits;            // numbers (bits of the value)
    std::unordered_map<std::string, int32_t> byShown;        // formatted numbers
    int32_t missingLevel = -1;                               // unformatted missing numbers: one level
    if (!numeric && count > 0) {
        // Texts are blank-padded to one length: a level is a distinct run of stored bytes,
        // numbered as the coding numbers them, in the order their first rows come.
        const std::vector<std::size_t> firstRows =
            data::codeColumn(col, static_cast<std::size_t>(first), static_cast<std::size_t>(count),
                             reinterpret_cast<uint32_t*>(out.stored.data()));
        for (std::size_t row : firstRows) {
            const std::size_t at = static_cast<std::size_t>(first) + row;
            addLevel(at, data::trimTrailingBlanks(col.text(at)).empty());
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
        if (v == 0 && !formatted) v = 0;  // -0 and +0 are one level (formatted: as they are shown)
        auto [it, added] = byBits.try_emplace(bitsOf(v), 0);
        if (added) {
            if (formatted) {
                auto [shown, fresh] = byShown.try_emplace(shownText(row), 0);
                if (fresh) shown->second = addLevel(row, miss);
                it->second = shown->second;
            } else {
                it->second = addLevel(row, false);
            }
        }
        level = it->second;
    }
    std::vector<int32_t> sorted(levels.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&](int32_t a, int32_t b) {
        return levelBefore(levels[static_cast<std::size_t>(a)], levels[static_cast<std::size_t>(b)], order, numeric);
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
    classes_[static_cast<std::size_t>(*id - 1)].offset = static_cast<int32_t>(*offset);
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
    for (const ClassVariable& c : classes_) levels.push_back(rankLevels(ds.columnView(c.variable), c.levelOrder, first, count));

    // BY groups as the data set defines them now.
    std::vector<int64_t> starts;
    const std::vector<int32_t>& keys = ds.byKeys();
    if (keys.empty()) {
        starts.push_back(0);
    } else {
        std::vector<data::ColumnView> keyColumns;
        for (int32_t key : keys) keyColumns.push_back(ds.columnView(std::abs(key)));
        starts = data::itemsWhere(count, [&](int64_t i) {
            if (i == 0) return true;
            for (const data::ColumnView& key : keyColumns)
                if (compareRows(key, static_cast<std::size_t>(first + i - 1), static_cast<std::size_t>(first + i)) != 0)
                    return true;
            return false;
        });
    }

    // Every variable the tables read is made readable here, before the groups are summarised
    // side by side (each group on its own: reading is all they share).
    for (const StatisticSet& s : sets_)
        for (int32_t v : s.variables)
            if (v != 0) ds.columnView(v);
    for (const auto& [n, s] : idSets_)
        for (int32_t v : s.variables) ds.columnView(v);
    if (weightVariable_ != 0) ds.columnView(static_cast<int32_t>(weightVariable_));
    if (freqVariable_ != 0) ds.columnView(static_cast<int32_t>(freqVariable_));
    groups_.assign(starts.size(), GroupResult{});
    auto summarise = [&](std::size_t g) {
        const int64_t from = starts[g];
        const int64_t to = g + 1 < starts.size() ? starts[g + 1] : count;
        for (const TableSpec& t : tables_) groups_[g].push_back(computeTable(ds, t, first + from, first + to, levels));
    };
    // Parts of about equal rows, each a run of whole groups.
    const int parts = starts.size() > 1 ? data::partsFor(count, int64_t{1} << 18) : 1;
    std::vector<int64_t> bounds{0};
    for (int k = 1; k < parts; ++k) {
        const int64_t row = count * k / parts;
        const auto g = static_cast<int64_t>(std::lower_bound(starts.begin(), starts.end(), row) - starts.begin());
        if (g > bounds.back()) bounds.push_back(g);
    }
    if (static_cast<int64_t>(starts.size()) > bounds.back()) bounds.push_back(static_cast<int64_t>(starts.size()));
    data::inParts(bounds, [&](int, int64_t from, int64_t to) {
        for (int64_t g = from; g < to; ++g) summarise(static_cast<std::size_t>(g));
    });
    return zor::kStatusOk;
}

std::vector<SummaryEngine::Row> SummaryEngine::computeTable(data::OpenDataSet& ds, const TableSpec& table, int64_t from,
                                                            int64_t to, const std::vector<ClassLevels>& levels) const {
    const int64_t first = static_cast<int64_t>(ds.table().rows) - ds.countAfterSkip();
    // Groups are summarised side by side (computeAll): a column read here must have been made
    // readable before, since making it readable changes the table they all read.
    const auto column = [&ds](int32_t variable) {
        assert(ds.columnReadable(variable) && "a column loaded while groups are summarised side by side");
        return ds.columnView(variable);
    };
    const std::size_t nclasses = table.classes.size();
    const data::ColumnView freqColumn = freqVariable_ ? column(static_cast<int32_t>(freqVariable_)) : data::ColumnView{};
    const data::ColumnView weightColumn =
        weightVariable_ ? column(static_cast<int32_t>(weightVariable_)) : data::ColumnView{};
    const data::ColumnView* freq = freqVariable_ ? &freqColumn : nullptr;
    const data::ColumnView* weight = weightVariable_ ? &weightColumn : nullptr;
    auto classOf = [&](std::size_t k) -> const ClassVariable& { return classes_[static_cast<std::size_t>(table.classes[k] - 1)]; };
    auto levelsOf = [&](std::size_t k) -> const ClassLevels& { return levels[static_cast<std::size_t>(table.classes[k] - 1)]; };

    // Cells: one per combination of class levels met, numbered as met. A combination is coded
    // as a mixed-radix number of its ranks (the first class the most significant), so that codes
    // order as the combinations do. Few enough codes for the group: a table from code to cell;
    // else a hash of the codes; a product of level counts beyond 64 bits: a hash of the ranks.
    struct Cell {
        std::vector<int32_t> combination;
        int64_t firstRow = -1;
        double rowValue = 0;
    };
    std::vector<Cell> cells;
    const int64_t groupRows = to - from;
    uint64_t codes = 1;
    bool codesFit = true;
    for (std::size_t k = 0; k < nclasses && codesFit; ++k) {
        const auto n = static_cast<uint64_t>(std::max(levelsOf(k).count, 1));
        if (codes > (uint64_t{1} << 62) / n) codesFit = false;
        else codes *= n;
    }
    const bool dense = codesFit && codes <= static_cast<uint64_t>(4 * groupRows + 1024);
    std::vector<int32_t> cellOfCode(dense ? static_cast<std::size_t>(codes) : 0, -1);
    std::unordered_map<uint64_t, int32_t> cellOfHash;
    std::map<std::vector<int32_t>, int32_t> cellOfRanks;
    // Per class, the first row in the group of each level met: a table by rank when the class has
    // few levels for the group's size, else a hash (many BY groups of a class of many levels).
    struct FirstRows {
        std::vector<int64_t> byRank;
        std::unordered_map<int32_t, int64_t> byHash;
        bool dense = true;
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
    std::vector<FirstRows> levelFirstRow(nclasses);
    for (std::size_t k = 0; k < nclasses; ++k) {
        levelFirstRow[k].dense = levelsOf(k).count <= 4 * groupRows + 1024;
        if (levelFirstRow[k].dense) levelFirstRow[k].byRank.assign(static_cast<std::size_t>(levelsOf(k).count), -1);
    }

    // Per observation of the group: its cell, -1 when the row is left out; and its frequency.
    // Kept only for statistics of analysis variables, which read the rows again.
    const bool rowsReadAgain = !table.sets.empty();
    std::vector<int32_t> cellOfRow(rowsReadAgain ? static_cast<std::size_t>(groupRows) : 0, -1);
    std::vector<double> freqOfRow(rowsReadAgain && freq ? static_cast<std::size_t>(groupRows) : 0);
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
        uint64_t code = 0;
        for (std::size_t k = 0; k < nclasses && keep; ++k) {
            const int32_t stored = levelsOf(k).stored[static_cast<std::size_t>(row - first)];
            if (stored < 0 && !classOf(k).missingLevel) keep = false;
            combination[k] = rankOf(stored);
            if (codesFit) code = code * static_cast<uint64_t>(std::max(levelsOf(k).count, 1)) + static_cast<uint64_t>(combination[k]);
        }
        if (!keep) continue;
        int32_t* slot;
        if (dense) slot = &cellOfCode[static_cast<std::size_t>(code)];
        else if (codesFit) slot = &cellOfHash.try_emplace(code, -1).first->second;
        else slot = &cellOfRanks.try_emplace(combination, -1).first->second;
        if (*slot < 0) {
            *slot = static_cast<int32_t>(cells.size());
            cells.push_back({combination, row, 0});
        }
        Cell& cell = cells[static_cast<std::size_t>(*slot)];
        cell.rowValue += f;
        if (rowsReadAgain) {
            cellOfRow[static_cast<std::size_t>(row - from)] = *slot;
            if (freq) freqOfRow[static_cast<std::size_t>(row - from)] = f;
        }
        for (std::size_t k = 0; k < nclasses; ++k) levelFirstRow[k].note(combination[k], row);
    }
    if (cells.empty()) return {};

    // Every combination of the levels present, or those with observations, in the order of
    // their ranks.
    std::vector<std::vector<int32_t>> combinations;
    std::vector<int32_t> cellOfCombination;  // -1: no observations
    if (table.everyCombination && nclasses > 0) {
        std::vector<std::vector<int32_t>> present(nclasses);
        for (std::size_t k = 0; k < nclasses; ++k) present[k] = levelFirstRow[k].ranks();
        std::vector<std::size_t> at(nclasses, 0);
        bool more = true;
        while (more) {
            std::vector<int32_t> c(nclasses);
            for (std::size_t k = 0; k < nclasses; ++k) c[k] = present[k][at[k]];
            combinations.push_back(std::move(c));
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
        std::map<std::vector<int32_t>, int32_t> cellIndex;
        for (std::size_t i = 0; i < cells.size(); ++i) cellIndex.emplace(cells[i].combination, static_cast<int32_t>(i));
        for (const std::vector<int32_t>& c : combinations) {
            auto found = cellIndex.find(c);
            cellOfCombination.push_back(found != cellIndex.end() ? found->second : -1);
        }
    } else {
        cellOfCombination.resize(cells.size());
        std::iota(cellOfCombination.begin(), cellOfCombination.end(), 0);
        std::sort(cellOfCombination.begin(), cellOfCombination.end(), [&](int32_t a, int32_t b) {
            return cells[static_cast<std::size_t>(a)].combination < cells[static_cast<std::size_t>(b)].combination;
        });
        for (int32_t c : cellOfCombination) combinations.push_back(cells[static_cast<std::size_t>(c)].combination);
    }

    // Statistics of each (set, analysis variable) for every cell at once, over the group's rows
    // in order: the sums, then when asked the squares about each cell's mean, then when asked
    // each cell's values for the median.
    struct VariableStats {
        std::vector<MomentAccumulator> sums;
        std::vector<double> medians;
    };
    auto gather = [&](int32_t variable, bool squares, bool median) {
        VariableStats out;
        out.sums.resize(cells.size());
        const data::ColumnView x = column(variable);
        if (!x.numeric()) return out;
        // An observation of the variable: its value, frequency and weight; false when left out.
        auto observation = [&](int64_t i, double& v, double& f, double& w) {
            const int32_t c = cellOfRow[static_cast<std::size_t>(i)];
            if (c < 0) return false;
            const auto r = static_cast<std::size_t>(from + i);
            v = x.number(r);
            if (data::isMissing(v)) return false;
            w = 1;
            if (weight) {
                w = weight->number(r);
                if (data::isMissing(w) || w <= 0) return false;
            }
            f = freq ? freqOfRow[static_cast<std::size_t>(i)] : 1;
            return true;
        };
        double v, f, w;
        for (int64_t i = 0; i < groupRows; ++i)
            if (observation(i, v, f, w)) out.sums[static_cast<std::size_t>(cellOfRow[static_cast<std::size_t>(i)])].add(v, f, w);
        if (squares) {
            std::vector<double> means(cells.size());
            for (std::size_t c = 0; c < cells.size(); ++c) means[c] = out.sums[c].mean();
            for (int64_t i = 0; i < groupRows; ++i) {
                if (!observation(i, v, f, w)) continue;
                const auto c = static_cast<std::size_t>(cellOfRow[static_cast<std::size_t>(i)]);
                if (!isMissing(means[c])) out.sums[c].addSquare(v, f, w, means[c]);
            }
        }
        if (median) {
            // Each cell's values side by side, in row order within the cell.
            std::vector<std::size_t> start(cells.size() + 1, 0);
            for (int64_t i = 0; i < groupRows; ++i)
                if (observation(i, v, f, w)) ++start[static_cast<std::size_t>(cellOfRow[static_cast<std::size_t>(i)]) + 1];
            for (std::size_t c = 0; c < cells.size(); ++c) start[c + 1] += start[c];
            std::vector<WeightedValue> values(start.back());
            std::vector<std::size_t> next(start.begin(), start.end() - 1);
            for (int64_t i = 0; i < groupRows; ++i)
                if (observation(i, v, f, w)) values[next[static_cast<std::size_t>(cellOfRow[static_cast<std::size_t>(i)])]++] = {v, f * w};
            out.medians.resize(cells.size());
            for (std::size_t c = 0; c < cells.size(); ++c) {
                std::vector<WeightedValue> own(values.begin() + static_cast<std::ptrdiff_t>(start[c]),
                                               values.begin() + static_cast<std::ptrdiff_t>(start[c + 1]));
                out.medians[c] = percentile(own, 0.5);
            }
        }
        return out;
    };
    std::vector<std::map<int32_t, VariableStats>> statsOfSet(table.sets.size());  // variable id -> statistics
    for (std::size_t s = 0; s < table.sets.size(); ++s) {
        const StatisticSet& set = sets_[static_cast<std::size_t>(table.sets[s] - 1)];
        std::map<int32_t, std::pair<bool, bool>> wanted;  // variable id -> squares, median
        for (const Request& q : set.requests) {
            if (set.variables[static_cast<std::size_t>(q.variableId - 1)] == 0) continue;
            auto& [squares, median] = wanted[q.variableId];
            squares = squares || (q.code != kStatN && q.code != kStatSum && q.code != kStatMean && q.code != kStatMedian);
            median = median || q.code == kStatMedian;
        }
        for (const auto& [id, want] : wanted)
            statsOfSet[s].emplace(id, gather(set.variables[static_cast<std::size_t>(id - 1)], want.first, want.second));
    }

    std::vector<Row> rows;
    rows.reserve(combinations.size());
    for (std::size_t i = 0; i < combinations.size(); ++i) {
        const std::vector<int32_t>& comb = combinations[i];
        const int32_t cell = cellOfCombination[i];
        Row out;
        out.rowValue = cell >= 0 ? cells[static_cast<std::size_t>(cell)].rowValue : 0;
        // Class values: the level's first observation in the group.
        for (std::size_t k = 0; k < nclasses; ++k) {
            const ClassVariable& c = classOf(k);
            if (c.offset < 0) continue;
            const int64_t row = levelFirstRow[k].at(comb[k]);
            out.writes.push_back({c.offset, valueBytes(column(c.variable), static_cast<std::size_t>(row))});
        }
        // Statistics.
        for (std::size_t s = 0; s < table.sets.size(); ++s) {
            const StatisticSet& set = sets_[static_cast<std::size_t>(table.sets[s] - 1)];
            for (const Request& q : set.requests) {
                const int32_t variable = set.variables[static_cast<std::size_t>(q.variableId - 1)];
                double value = missing();
                if (variable == 0) {
                    if (q.code == kStatN) value = out.rowValue;
                } else {
                    const VariableStats& vs = statsOfSet[s].at(q.variableId);
                    const Moments m = cell >= 0 ? vs.sums[static_cast<std::size_t>(cell)].result() : MomentAccumulator().result();
                    const double stdErr = isMissing(m.stdDev) || !(m.sumWeights > 0) ? missing() : m.stdDev / std::sqrt(m.sumWeights);
                    auto limit = [&](double p, double sign) {
                        if (isMissing(stdErr) || isMissing(m.mean)) return missing();
                        const double t = tQuantile(p, m.n - 1);
                        return isMissing(t) ? missing() : m.mean + sign * t * stdErr;
                    };
                    switch (q.code) {
                        case kStatN: value = m.n; break;
                        case kStatSum: value = m.n > 0 ? m.sum : missing(); break;
                        case kStatMean: value = m.mean; break;
                        case kStatStdDev: value = m.stdDev; break;
                        case kStatStdErr: value = stdErr; break;
                        case kStatClmUpper: value = limit(1 - set.alpha / 2, 1); break;
                        case kStatClmLower: value = limit(1 - set.alpha / 2, -1); break;
                        case kStatUpperOneSided: value = limit(1 - set.alpha, 1); break;
                        case kStatLowerOneSided: value = limit(1 - set.alpha, -1); break;
                        case kStatMedian:
                            if (cell >= 0 && !vs.medians.empty()) value = vs.medians[static_cast<std::size_t>(cell)];
                            break;
                        default: break;
                    }
                }
                out.writes.push_back({q.offset, doubleBytes(value)});
            }
        }
        // Carried values: the combination's first observation in the group.
        for (int32_t number : table.idSets) {
            const IdSet& ids = idSets_.at(number);
            for (const Request& q : ids.requests) {
                const data::ColumnView col = column(ids.variables[static_cast<std::size_t>(q.variableId - 1)]);
                out.writes.push_back({q.offset, cell < 0 ? emptyBytes(*col.column)
                                                         : valueBytes(col, static_cast<std::size_t>(cells[static_cast<std::size_t>(cell)].firstRow))});
            }
        }
        rows.push_back(std::move(out));
    }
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
