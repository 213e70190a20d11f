// The statistics core of the summarised category charts (see summary_stats.h).
#include "common/summary_stats.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/class_sort.h"
#include "host/pools.h"
#include "host/text.h"

namespace zor::summary {

namespace {

int32_t translated(const Procedure& procedure, const ProcedureState* st, DataSet* to, int32_t variable) {
    if (procedure.translate == nullptr || variable == 0) return variable;
    return procedure.translate(st->inputDataSet, to, variable);
}

bool listHolds(KxObject* list, int32_t variable) {
    const int32_t n = elementCount(list);
    for (int32_t p = 1; p <= n; ++p)
        if (listInt(list, p) == variable) return true;
    return false;
}

int64_t classLength(const VariableInfo* info) {
    if (info == nullptr) return 8;
    return info->type == kVarNumeric || info->storedLength < 1 ? 8 : info->storedLength;
}

// The class variables of a procedure's summary tables, in class order: every PANELBY class
// variable, the category unless already there, then a distinct group variable.
struct ClassEntry {
    int32_t variable;
    bool category;
    bool group;
};
std::vector<ClassEntry> classOrder(const ProcedureState* st, bool withGroup) {
    std::vector<ClassEntry> classes;
    const int32_t n = elementCount(st->classVars);
    for (int32_t p = 1; p <= n; ++p) {
        const int32_t v = listInt(st->classVars, p);
        if (v != 0) classes.push_back({v, v == st->catVarNum, withGroup && v == st->groupVarNum && v != st->catVarNum});
    }
    if (st->catVarNum != 0 && !listHolds(st->classVars, st->catVarNum)) classes.push_back({st->catVarNum, true, false});
    if (withGroup && st->groupVarNum != 0 && st->groupVarNum != st->catVarNum && !listHolds(st->classVars, st->groupVarNum))
        classes.push_back({st->groupVarNum, false, true});
    return classes;
}

int32_t levelOrderOf(const ProcedureState* st, const ClassEntry& c) {
    if (c.category) return categoryLevelOrder(st->catOrder);
    if (c.group) return groupLevelOrder(st->groupOrder, st->catOrder);
    return 3;
}
int32_t missingFlagOf(const ProcedureState* st, const ClassEntry& c) {
    return c.category || c.group ? st->catIncludeMissing : st->panelMissingClass;
}

}  // namespace

int32_t statisticLabel(const Captions& captions, int32_t code) {
    switch (code % 10) {
        case 1: return captions.sumLabel;
        case 2: return captions.meanLabel;
        case 4: return captions.percentLabel;
        case 5: return captions.medianLabel;
        default: return captions.frequencyLabel;
    }
}
int32_t engineStatistic(int32_t code, bool withResponse) {
    switch (code % 10) {
        case 2: return 13;
        case 3: return 1;
        case 4: return withResponse ? 8 : 1;
        case 5: return 35;
        default: return 8;
    }
}
int32_t sortEngineStatistic(int32_t code, bool withResponse) {
    return code >= 1 && code <= 5 ? engineStatistic(code, withResponse) : 8;
}
int32_t categoryLevelOrder(int32_t catOrder) { return catOrder == 1 ? 1 : catOrder == 2 ? 2 : 3; }
int32_t groupLevelOrder(int32_t groupOrder, int32_t catOrder) {
    switch (groupOrder) {
        case 2: case 3: return catOrder == 2 ? 2 : 3;
        // DATA, REVERSEDATA and, without GROUPORDER=, the documented default DATA: the groups
        // as the data first bring them.
        default: return 1;
    }
}

void widenPair(double& minimum, double& maximum, double lower, double upper) {
    if (!isMissing(lower) && lower < minimum) minimum = lower;
    if (!isMissing(upper) && upper > maximum) maximum = upper;
}

// ---- category runs and percent totals ----

void CategoryRun::configure(bool numeric, int32_t length) {
    numeric_ = numeric;
    if (!numeric) previous_.assign(static_cast<size_t>(length > 0 ? length : 0), ' ');
}

bool CategoryRun::change(const CategoryValue& value) {
    CategoryValue previous;
    previous.numeric = numeric_;
    previous.length = static_cast<int32_t>(previous_.size());
    previous.number = previousNumber_;
    previous.bytes = previous_.data();
    const bool changed = !first_ && (newPanel_ || !sameCategory(value, previous));
    first_ = false;
    newPanel_ = false;
    if (numeric_) previousNumber_ = value.number;
    else if (value.bytes != nullptr) std::memcpy(previous_.data(), value.bytes, std::min(previous_.size(), static_cast<size_t>(value.length)));
    return changed;
}

void PercentTotals::add(double value) {
    if (isMissing(value)) return;
    const double magnitude = std::fabs(value);
    total_ += magnitude;
    if (magnitude > largest_) largest_ = magnitude;
}

void PercentTotals::flush(KxObject* list) {
    // The share is that of the largest value of this denominator's own rows.
    if (!decimalsGiven_ && total_ != 0) largestShare_ = std::fmax(largestShare_, largest_ / total_);
    listAdd(list, argDouble(0, total_));
    total_ = 0;
    largest_ = 0;
}

int32_t PercentTotals::decimals() const {
    return largestShare_ >= 0.1 ? 1 : largestShare_ >= 0.01 ? 2 : largestShare_ >= 0.001 ? 3 : 4;
}

namespace {

// An engine over the data set with WEIGHT= and FREQ= applied and its output table holding the
// class variables of classOrder, each in its slot; the category's slot is remembered.
struct ClassTable {
    KxObject* engine = nullptr;
    int32_t table = 0;
    int64_t offset = 0;  // the first slot after the classes
    int64_t catOffset = 0;
    int64_t groupOffset = -1;  // the slot of a group variable of its own, the last class (-1: none)
    bool catNumeric = true;
    int32_t catLength = 8;
};
ClassTable classTable(const Procedure& procedure, ProcedureState* st, DataSet* dataSet, KxObject* root, bool withGroup) {
    ClassTable t;
    t.engine = create(root, "stat", "summary");
    if (t.engine == nullptr) return t;
    engineInput(t.engine, dataSet, translated(procedure, st, dataSet, st->weightVarNum),
                translated(procedure, st, dataSet, st->freqVarNum));
    t.table = engineAddTable(t.engine);
    for (const ClassEntry& c : classOrder(st, withGroup)) {
        const int32_t variable = translated(procedure, st, dataSet, c.variable);
        VariableInfo* info = nullptr;
        xvname(dataSet, variable, &info);
        engineAddClass(t.engine, t.table, variable, levelOrderOf(st, c), missingFlagOf(st, c), t.offset);
        const int64_t length = classLength(info);
        if (c.category) {
            t.catOffset = t.offset;
            t.catNumeric = info == nullptr || info->type == kVarNumeric;
            t.catLength = static_cast<int32_t>(length);
        }
        t.groupOffset = c.group && c.variable != st->catVarNum && !listHolds(st->classVars, c.variable) ? t.offset : -1;
        t.offset = slotEnd(t.offset, length);
    }
    return t;
}

// One statistic of one analysis variable at `offset`; the row buffer from the engine's pool.
char* singleStatistic(KxObject* engine, int32_t table, int32_t variable, int32_t code, int64_t offset) {
    const int32_t set = engineNewSet(engine, M_addAnalysisSet);
    const int32_t id = engineAddVariable(engine, M_addAnalysisVariable, set, variable);
    engineAddStatistic(engine, M_addStatistic, set, code, id, offset);
    engineSetToTable(engine, M_addAnalysisSetToTable, table, set);
    auto* row = static_cast<char*>(vmalcp_handler(engine->kxPool, offset + 8, kRowBufferFlags));
    kxCall(engine, M_run);
    return row;
}

}  // namespace

CategoryValue categoryAt(const char* row, int64_t offset, bool numeric, int32_t length) {
    CategoryValue v;
    v.numeric = numeric;
    v.length = length;
    if (numeric) v.number = readDouble(row, offset);
    else v.bytes = row + offset;
    return v;
}

void engineInput(KxObject* engine, DataSet* dataSet, int32_t weightVariable, int32_t freqVariable) {
    MethodArg input[] = {argAddress(A_inputData, dataSet)};
    kxSetAttributes(engine, input);
    if (weightVariable != 0) {
        MethodArg weight[] = {argInt64(A_weightVariable, weightVariable)};
        kxSetAttributes(engine, weight);
        MethodArg option[] = {argInt64Int(A_weightOption, 1, 0)};
        kxSetAttributes(engine, option);
    }
    if (freqVariable != 0) {
        MethodArg freq[] = {argInt64(A_freqVariable, freqVariable)};
        kxSetAttributes(engine, freq);
    }
}

int32_t percentDenominators(const Procedure& procedure, ProcedureState* st, DataSet* dataSet, int32_t engineCode,
                            int32_t response, int32_t level, KxObject* list, PercentTotals& totals,
                            CategoryRun& run) {
    ClassTable t = classTable(procedure, st, dataSet, rootOf(list), true);
    if (t.engine == nullptr) return -1;
    if (run.first()) run.configure(t.catNumeric, t.catLength);
    const int64_t statOffset = t.offset;
    char* row = singleStatistic(t.engine, t.table, translated(procedure, st, dataSet, response), engineCode, statOffset);

    int32_t status = 0;
    while (row != nullptr && xbynext(dataSet, 0) != 0) {
        status = kxCall(t.engine, M_nextGroup);
        if (status < 0) break;
        engineSelectTable(t.engine, t.table);
        double rowValue = 0;
        for (bool more = engineRowStep(t.engine, M_firstRow, t.table, &rowValue) == 0; more;
             more = engineRowStep(t.engine, M_nextRow, t.table, &rowValue) == 0) {
            engineCopyRow(t.engine, t.table, row);
            const double v = readDouble(row, statOffset);
            // A new category closes the previous one's denominator before this row counts.
            if (level == 4 && run.change(categoryAt(row, t.catOffset, t.catNumeric, t.catLength))) totals.flush(list);
            totals.add(v);
        }
        if (level == procedure.groupLevel) totals.flush(list);
        if (level == 4) run.newPanel();
        kxCall(t.engine, M_endGroup);
    }
    xbyrwnd(dataSet, 70);
    release(t.engine);
    return status;
}

void categorySortMaps(const Procedure& procedure, ProcedureState* st, DataSet* dataSet) {
    int32_t response = 0;
    if (st->sortStatVarName != nullptr) {
        const char* chars = nullptr;
        int32_t length = 0;
        qmtgstr(nullptr, st->sortStatVarName, &chars, &length);
        if (xvfind(dataSet, chars, length, &response, 0) != 0) response = 0;
    }
    const int32_t code = sortEngineStatistic(st->sortStatCode, response != 0);
    KxObject* root = rootOf(st->catStatCodes);
    // The statistic the chart shows for a category, over the rows it draws (a missing group is
    // left out as the chart leaves it out). Stacked bars show one stack, their bars one per group,
    // and the stack's height, the total of the bars, places the category. Bars side by side or
    // overlaid, lines and dots show no such total: the category is placed by the statistic over
    // all of its rows. For a sum or a count that is again the total over the groups; a mean or a
    // median is taken over the category's rows without its groups, which the engine cannot
    // narrow to the rows of a group shown (rows of a missing group count there even without
    // MISSING). The group is the last class, so the rows of one category follow one another.
    const bool stacked = st->groupDisplay <= 1 && st->catPlotKinds != nullptr && elementCount(st->catPlotKinds) > 0 &&
                         listInt(st->catPlotKinds, 1) == kCatPlotBar;
    const bool additive = code == 8 || code == 1;  // the engine's sum and count (engineStatistic)
    ClassTable t = classTable(procedure, st, dataSet, root, stacked || additive);
    if (t.engine == nullptr) return;
    if (st->catSortMaps != nullptr) kxCall(st->catSortMaps, M_clear);
    else st->catSortMaps = create(root, "collection", "list");
    const int64_t statOffset = t.offset;
    char* row = singleStatistic(t.engine, t.table, response, code, statOffset);

    const bool perRowValue = st->panelMissingClass != 0 && (code == 1 || st->primaryYVar == 0);
    while (row != nullptr && xbynext(dataSet, 0) != 0) {
        // One map per BY group, even when the group yields nothing.
        KxObject* map = create(root, "collection", "associativearray");
        listAdd(st->catSortMaps, argObject(0, map));
        if (kxCall(t.engine, M_nextGroup) < 0) break;
        engineSelectTable(t.engine, t.table);
        // The category of the rows summed so far: its class slots up to the group's, and its total.
        const int64_t classBytes = t.groupOffset >= 0 ? t.groupOffset : t.offset;
        std::vector<char> category;
        double total = 0;
        bool any = false;
        auto addCategory = [&]() {
            if (!any) return;
            const char* at = category.data();
            MethodArg key = t.catNumeric
                                ? argDouble(0, readDouble(at, t.catOffset))
                                : argHandle(0, qmttxt(at + t.catOffset, wzstrip(at + t.catOffset, t.catLength)));
            MethodArg cells[] = {key, argDouble(0, total)};
            kxCall(map, M_add, cells);
            any = false;
            total = 0;
        };
        double rowValue = 0;
        for (bool more = engineRowStep(t.engine, M_firstRow, t.table, &rowValue) == 0; more;
             more = engineRowStep(t.engine, M_nextRow, t.table, &rowValue) == 0) {
            engineCopyRow(t.engine, t.table, row);
            const double value = perRowValue ? rowValue : readDouble(row, statOffset);
            if (isMissing(value)) continue;
            if (any && std::memcmp(category.data(), row, static_cast<size_t>(classBytes)) != 0) addCategory();
            if (!any) category.assign(row, row + classBytes);
            total += value;
            any = true;
        }
        addCategory();
        kxCall(t.engine, M_endGroup);
    }
    xbyrwnd(dataSet, 70);
    release(t.engine);
}

}  // namespace zor::summary
