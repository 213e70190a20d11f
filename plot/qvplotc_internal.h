// Shared pieces of the QVPLOT statistics passes (qvplotc*.cpp): the summary engine's method
// calls, list and map access by position or key, missing values and the row-offset rule.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/kx_calls.h"
#include "common/procedure_state.h"
#include "common/template_text.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "zor/kx.h"

namespace qvplot {

// Percent totals of one Percent entry (sums of absolute values per PCTLEVEL= unit) and the
// choice of percent decimals.
int32_t calcChartStatistics(zor::KxObject* manager, zor::ProcedureState* state, int32_t engineCode,
                            int32_t responseVar, int32_t pctLevel, zor::KxObject* totals);
// Per BY group, a map from category value to the sort statistic over the whole category.
int32_t calcCatStatistics(zor::KxObject* manager, zor::DataSet* dataSet, zor::ProcedureState* state);

namespace statc {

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
inline int32_t engineAddClass(KxObject* engine, int32_t table, int32_t variable, int32_t levelOrder,
                              int32_t includeMissing, int64_t offset) {
    MethodArg add[] = {zor::argInt64(0, variable), zor::argIntOut(0), zor::argInt64(zor::A_levelOrder, levelOrder),
                       zor::argFlag(zor::A_classFlag, includeMissing != 0 ? 1 : 0)};
    zor::kxCall(engine, zor::M_addClassVariable, add);
    int32_t id = zor::cellInt(add[1]);
    MethodArg offsetCells[] = {zor::argInt(0, id), zor::argInt64(0, offset)};
    zor::kxCall(engine, zor::M_setClassOffset, offsetCells);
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

// Engine attributes shared by the passes: the input data and WEIGHT=/FREQ= variables.
inline void engineInput(KxObject* engine, const zor::ProcedureState* state) {
    MethodArg input[] = {zor::argAddress(zor::A_inputData, state->inputDataSet)};
    zor::kxSetAttributes(engine, input);
    if (state->weightVarNum != 0) {
        MethodArg weight[] = {zor::argInt64(zor::A_weightVariable, state->weightVarNum)};
        zor::kxSetAttributes(engine, weight);
        MethodArg option[] = {zor::argInt64Int(zor::A_weightOption, 1, 0)};
        zor::kxSetAttributes(engine, option);
    }
    if (state->freqVarNum != 0) {
        MethodArg freq[] = {zor::argInt64(zor::A_freqVariable, state->freqVarNum)};
        zor::kxSetAttributes(engine, freq);
    }
}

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

}  // namespace statc
}  // namespace qvplot
