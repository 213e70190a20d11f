// The statistics core of the summarised category charts, shared by both procedures: the summary
// engine's method calls, missing values and row slots, the engine statistics and captions of the
// statistic codes (their column words are summaryColumnName's), the percent denominators with the choice of percent decimals, the per-category
// sort statistics, and the summary table itself (layout, columns, rows, error limits, percents,
// stacking and response ranges). Each procedure hands in its own record (`Procedure`): its
// message numbers, the lists of variables its summary rows carry, and how it numbers the
// denominators.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/kx_calls.h"
#include "common/limits_spec.h"
#include "common/procedure_state.h"
#include "common/shared_statements.h"
#include "common/template_text.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "zor/kx.h"

namespace zor::summary {

using zor::KxObject;
using zor::MethodArg;

inline constexpr uint64_t kMissingPattern = 0xFFFFFE0000000000ull;
inline constexpr double kLargest = 1.7976931348623157e308;
inline constexpr int32_t kRowBufferFlags = 8194;

inline double missingValue() {
    double d;
    std::memcpy(&d, &kMissingPattern, sizeof d);
    return d;
}
inline bool isMissing(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 48) == 0xFFFFu;
}
inline double readDouble(const char* row, int64_t offset) {
    double d;
    std::memcpy(&d, row + offset, sizeof d);
    return d;
}
inline void writeDouble(char* row, int64_t offset, double value) { std::memcpy(row + offset, &value, sizeof value); }

// A slot's length raised to the next multiple of 8.
inline int64_t slotEnd(int64_t offset, int64_t length) { return (offset + length + 7) & ~static_cast<int64_t>(7); }

using zor::handleText;
using zor::kx::clearAndRelease;
using zor::kx::create;
using zor::kx::elementCount;
using zor::kx::indexOf;
using zor::kx::listAdd;
using zor::kx::listAddress;
using zor::kx::listGet;
using zor::kx::listInt;
using zor::kx::listSetInt;
using zor::kx::release;
using zor::kx::rootOf;
inline void setIntermediateMode(KxObject* manager, int32_t mode) {
    MethodArg cells[] = {zor::argInt(zor::A_intermediateMode, mode)};
    if (manager != nullptr) zor::kxCall(manager, zor::M_setIntermediateMode, cells);
}

// ---- summary engine ----
inline int32_t engineAddTable(KxObject* engine) {
    MethodArg cells[] = {zor::argIntOut(0)};
    zor::kxCall(engine, zor::M_addTable, cells);
    return zor::cellInt(cells[0]);
}
// `placeOffset` (not negative): where each row also gets the place its level's first
// observation takes among the levels of the BY group (a double, 1 the first met).
inline int32_t engineAddClass(KxObject* engine, int32_t table, int32_t variable, int32_t levelOrder,
                              int32_t includeMissing, int64_t offset, int64_t placeOffset = -1) {
    MethodArg add[] = {zor::argInt64(0, variable), zor::argIntOut(0), zor::argInt64(zor::A_levelOrder, levelOrder),
                       zor::argFlag(zor::A_classFlag, includeMissing != 0 ? 1 : 0)};
    zor::kxCall(engine, zor::M_addClassVariable, add);
    int32_t id = zor::cellInt(add[1]);
    if (placeOffset >= 0) {
        MethodArg offsetCells[] = {zor::argInt(0, id), zor::argInt64(0, offset), zor::argInt64(zor::A_placeOffset, placeOffset)};
        zor::kxCall(engine, zor::M_setClassOffset, offsetCells);
    } else {
        MethodArg offsetCells[] = {zor::argInt(0, id), zor::argInt64(0, offset)};
        zor::kxCall(engine, zor::M_setClassOffset, offsetCells);
    }
    MethodArg toTable[] = {zor::argInt(0, table), zor::argInt(0, id)};
    zor::kxCall(engine, zor::M_addClassToTable, toTable);
    return id;
}
inline int32_t engineNewSet(KxObject* engine, int32_t methodId) {
    MethodArg cells[] = {zor::argIntOut(0)};
    zor::kxCall(engine, methodId, cells);
    return zor::cellInt(cells[0]);
}
inline int32_t engineAddVariable(KxObject* engine, int32_t methodId, int32_t set, int32_t variable) {
    MethodArg cells[] = {zor::argInt(0, set), zor::argInt64(0, variable), zor::argIntOut(0)};
    zor::kxCall(engine, methodId, cells);
    return zor::cellInt(cells[2]);
}
inline void engineAddStatistic(KxObject* engine, int32_t methodId, int32_t set, int32_t code, int32_t id,
                               int64_t offset) {
    MethodArg cells[] = {zor::argInt(0, set), zor::argInt(0, code), zor::argInt(0, id), zor::argInt64(0, offset)};
    zor::kxCall(engine, methodId, cells);
}
inline void engineSetToTable(KxObject* engine, int32_t methodId, int32_t table, int32_t set) {
    MethodArg cells[] = {zor::argInt(0, table), zor::argInt(0, set)};
    zor::kxCall(engine, methodId, cells);
}
// firstRow / nextRow: the flag (empty / end) and the row value the engine fills.
inline int32_t engineRowStep(KxObject* engine, int32_t methodId, int32_t table, double* rowValue) {
    MethodArg cells[] = {zor::argInt(0, table), zor::argIntOut(0), zor::argBuffer(zor::A_rowValue, rowValue)};
    zor::kxCall(engine, methodId, cells);
    return zor::cellInt(cells[1]);
}
inline void engineCopyRow(KxObject* engine, int32_t table, char* row) {
    MethodArg cells[] = {zor::argInt(0, table), zor::argBuffer(0, row)};
    zor::kxCall(engine, zor::M_copyRow, cells);
}
inline void engineSelectTable(KxObject* engine, int32_t table) {
    MethodArg cells[] = {zor::argInt(0, table)};
    zor::kxCall(engine, zor::M_selectTable, cells);
}

// The engine's input data set and its WEIGHT= and FREQ= variables (0: none).
void engineInput(KxObject* engine, DataSet* dataSet, int32_t weightVariable, int32_t freqVariable);

// A category value of the current row, for run and stacking comparisons.
struct CategoryValue {
    bool numeric = true;
    int32_t length = 0;
    double number = 0;
    const char* bytes = nullptr;  // character: points into a row buffer or a copy
};
inline bool sameCategory(const CategoryValue& a, const CategoryValue& b) {
    if (a.numeric) {
        bool ma = isMissing(a.number), mb = isMissing(b.number);
        if (ma || mb) return ma && mb;
        return a.number == b.number;
    }
    return a.length == b.length && (a.length == 0 || std::memcmp(a.bytes, b.bytes, static_cast<size_t>(a.length)) == 0);
}


// The category value stored at `offset` of a row.
CategoryValue categoryAt(const char* row, int64_t offset, bool numeric, int32_t length);

// ---- statistics of the summarised entries ----

// Message numbers of one procedure's catalogue set.
struct Captions {
    int32_t set;
    int32_t sumLabel, meanLabel, frequencyLabel, percentLabel, medianLabel;  // statistic names
    int32_t percentColumnLabel;                                             // "_PERCENT_"
    int32_t upperLabel, lowerLabel;                                         // limit columns
    int32_t weightWithSeveral, freqWithSeveral;                             // WEIGHT=/FREQ= notes
    int32_t groupLevelWithoutGroup;                                         // PCTLEVEL=GROUP fallback
    int32_t byLevelWithoutBy;                                               // PCTLEVEL=BY fallback
    int32_t limitsOnStackedBars;                                            // limits refused
    int32_t secondAlpha;                                                    // a differing ALPHA=
};

// What differs between the procedures around the one summary algorithm.
struct Procedure {
    Captions captions;
    // The lists of variables carried into the summary rows, in column order.
    const std::vector<KxObject* ProcedureState::*>* carried;
    // The percent level whose denominator is one BY group of the engine's data set.
    int32_t groupLevel;
    // Whether the distinct values of a character category are collected as well.
    bool characterCategoryValues;
    // Whether a category in data order is told apart by its formatted values too (otherwise only
    // the formatted order uses the category's format).
    bool formatDataOrderCategories;
    // The number in data set `to` of variable `variable` of `from` (null: the same number).
    int32_t (*translate)(DataSet* from, DataSet* to, int32_t variable);
};

inline bool isPercent(int32_t code) { return code == 4 || code == 14; }
inline bool isMedian(int32_t code) { return code == 5 || code == 15; }
// The catalogue message naming the statistic in column labels.
int32_t statisticLabel(const Captions& captions, int32_t code);
// The engine statistic of a statistic code.
int32_t engineStatistic(int32_t code, bool withResponse);
// The engine statistic of a category sort statistic (sortStatCode).
int32_t sortEngineStatistic(int32_t code, bool withResponse);
// Engine level orders of the category and the group variable.
int32_t categoryLevelOrder(int32_t catOrder);
int32_t groupLevelOrder(int32_t groupOrder, int32_t catOrder);

// The category change rule of the percent levels, the same on both sides: a change occurs at a
// row when a previous row exists and either a new panel began or the category value differs.
class CategoryRun {
public:
    void configure(bool numeric, int32_t length);
    // True when this row starts a new run of its category; records the row's value.
    bool change(const CategoryValue& value);
    bool first() const { return first_; }
    void newPanel() { newPanel_ = true; }

private:
    bool numeric_ = true;
    std::vector<char> previous_;
    double previousNumber_ = 0;
    bool first_ = true;
    bool newPanel_ = false;
};

// Denominators of the percent statistics: sums of absolute values per percent level unit, and
// the largest share any one value takes of its own denominator (which sets the decimals).
class PercentTotals {
public:
    explicit PercentTotals(bool decimalsGiven) : decimalsGiven_(decimalsGiven) {}
    void add(double value);
    void flush(KxObject* list);
    // 1 to 4 decimals from the largest share.
    int32_t decimals() const;

private:
    bool decimalsGiven_;
    double total_ = 0;
    double largest_ = 0;
    double largestShare_ = 0;
};

// The percent denominators of one statistic over the BY groups of `dataSet`: `totals` and `run`
// carry over between the calls of one procedure step's passes. Class variables: classVars, the
// category and a distinct group variable. Answers the status of the engine's last nextGroup.
int32_t percentDenominators(const Procedure& procedure, ProcedureState* st, DataSet* dataSet, int32_t engineCode,
                            int32_t response, int32_t level, KxObject* list, PercentTotals& totals,
                            CategoryRun& run);

// Per BY group of `dataSet` a map from category value to the sort statistic the chart shows for
// the category, appended to st->catSortMaps (emptied first): for stacked bars the total of its
// bars, one per group, over the rows they use (a missing group counts only when the chart shows
// it); otherwise the statistic over all of the category's rows (a sum or count over the rows of
// the groups shown, a mean or median over every row of the category).
void categorySortMaps(const Procedure& procedure, ProcedureState* st, DataSet* dataSet);

// Widens a range pair with a value pair, missing values left out.
void widenPair(double& minimum, double& maximum, double lower, double upper);

// The summary table of the summarised entries: one engine run per pass over a data set whose BY
// groups are the units of the output (one summary output per BY group), the data object
// "LocalDataObj" bound to the engine's row, and the completion of every row. One object serves
// one procedure call; the passes follow one another.
class SummaryTable {
public:
    SummaryTable(const Procedure& procedure, KxObject* manager, ProcedureState* st, AxisRanges* ranges,
                 KxObject* outputList, bool widenRanges);
    ~SummaryTable();
    SummaryTable(const SummaryTable&) = delete;
    SummaryTable& operator=(const SummaryTable&) = delete;

    // Resets the four range pairs; lowers PCTLEVEL=BY without split tables and PCTLEVEL=GROUP
    // without a group variable (with their messages); then for every percent statistic makes its
    // denominator list and has `denominators` fill it (engine statistic 8 with a response, 1
    // without; the response or 0; the percent level; the list).
    using Denominators = int32_t (*)(KxObject* manager, ProcedureState* st, int32_t engineCode, int32_t response,
                                     int32_t level, KxObject* list);
    void prepare(bool splitTables, Denominators denominators);
    // Category sort statistics of the next pass (computed over `dataSet` when they apply).
    void sortStatistics(DataSet* dataSet);
    // Makes the pass's engine, data object and row layout over `dataSet`, whose BY groups are the
    // output units, and runs the engine; false when an object could not be made.
    bool beginPass(DataSet* dataSet, bool collectCategories);
    // One BY group of the pass's data set: one summary output appended to the output list.
    // False when the engine failed (the output begun is ended).
    bool group();
    // Releases the objects of the pass.
    void endPass();
    // The percent denominator of the next pass (PCTLEVEL=BY).
    void nextDenominator();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace zor::summary
