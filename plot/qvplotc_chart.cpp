// Two passes of the summary engine that run before the summary of a category chart: the
// percent denominators of one Percent entry (with the choice of percent decimals), and the
// per-BY-group category sort values used when categories are ordered by the response.
#include <cmath>
#include <cstring>
#include <vector>

#include "host/pools.h"
#include "host/text.h"
#include "plot/qvplotc_internal.h"

namespace qvplot {

using namespace statc;
using zor::MethodArg;

namespace {

// Level order of a class variable of the totals pass.
int32_t totalsLevelOrder(const zor::ProcedureState* st, bool groupVariable) {
    if (groupVariable) {
        switch (st->groupOrder) {
            case 1: case 4: return 1;
            case 2: case 3: return st->catOrder == 2 ? 2 : 3;
            default: return 3;
        }
    }
    return st->catOrder == 1 ? 1 : st->catOrder == 2 ? 2 : 3;
}

int64_t classLength(const zor::VariableInfo* info) {
    if (info == nullptr) return 8;
    return info->type == zor::kVarNumeric ? 8 : info->storedLength;
}

CategoryValue categoryAt(const char* row, int64_t offset, bool numeric, int32_t length) {
    CategoryValue v;
    v.numeric = numeric;
    v.length = length;
    if (numeric) v.number = readDouble(row, offset);
    else v.bytes = row + offset;
    return v;
}

}  // namespace

int32_t calcChartStatistics(KxObject* manager, zor::ProcedureState* st, int32_t engineCode, int32_t responseVar,
                            int32_t pctLevel, KxObject* totals) {
    KxObject* engine = create(rootOf(totals), "stat", "summary");
    if (engine == nullptr) return 0;
    engineInput(engine, st);
    const int32_t table = engineAddTable(engine);

    // Class variables: the category, then a distinct group variable.
    int64_t offset = 0;
    int64_t catOffset = 0;
    bool catNumeric = true;
    int32_t catLength = 8;
    const int32_t classes[2] = {st->catVarNum, st->groupVarNum != st->catVarNum ? st->groupVarNum : 0};
    for (int32_t c = 0; c < 2; ++c) {
        const int32_t variable = classes[c];
        if (variable == 0) continue;
        zor::VariableInfo* info = nullptr;
        zor::xvname(st->inputDataSet, variable, &info);
        engineAddClass(engine, table, variable, totalsLevelOrder(st, c == 1), st->catIncludeMissing, offset);
        const int64_t length = classLength(info);
        if (c == 0) {
            catOffset = offset;
            catNumeric = info == nullptr || info->type == zor::kVarNumeric;
            catLength = static_cast<int32_t>(length);
        }
        offset = slotEnd(offset, length);
    }

    const int32_t set = engineNewSet(engine, zor::M_addAnalysisSet);
    const int32_t id = engineAddVariable(engine, zor::M_addAnalysisVariable, set, responseVar);
    const int64_t statOffset = offset;
    engineAddStatistic(engine, zor::M_addStatistic, set, engineCode, id, statOffset);
    engineSetToTable(engine, zor::M_addAnalysisSetToTable, table, set);

    auto* row = static_cast<char*>(zor::vmalcp_handler(engine->kxPool, statOffset + 8, kRowBufferFlags));
    zor::kxCall(engine, zor::M_run);
    setIntermediateMode(manager, 1);

    double total = 0;
    double largestAbs = -kLargest;
    double largestRatio = 0;
    auto emit = [&] {
        if (st->pctDecimalsGiven == 0 && total != 0) largestRatio = std::fmax(largestRatio, largestAbs / total);
        listAdd(totals, zor::argDouble(0, total));
        total = 0;
    };

    int32_t status = 0;
    bool failed = false;
    if (zor::xbynext(st->inputDataSet, 0) == 0) {
        if (pctLevel == 1 || pctLevel == 4) emit();
    } else if (row != nullptr) {
        std::vector<char> previous(static_cast<size_t>(catLength));
        CategoryValue prev;
        bool seenRow = false;
        bool forceRun = false;
        do {
            status = zor::kxCall(engine, zor::M_nextGroup);
            if (status < 0) {
                failed = true;
                break;
            }
            engineSelectTable(engine, table);
            double rowValue = 0;
            if (engineRowStep(engine, zor::M_firstRow, table, &rowValue) != 0) {
                if (pctLevel == 2) emit();
                if (pctLevel == 4) forceRun = true;
                zor::kxCall(engine, zor::M_endGroup);
                continue;
            }
            do {
                engineCopyRow(engine, table, row);
                const double v = readDouble(row, statOffset);
                if (!isMissing(v) && std::fabs(v) > largestAbs) largestAbs = std::fabs(v);
                if (pctLevel == 4) {
                    CategoryValue current = categoryAt(row, catOffset, catNumeric, catLength);
                    if (!seenRow || forceRun || !sameCategory(current, prev)) {
                        if (seenRow) emit();
                        seenRow = true;
                        forceRun = false;
                        prev = current;
                        if (!catNumeric) {
                            std::memcpy(previous.data(), current.bytes, previous.size());
                            prev.bytes = previous.data();
                        }
                    }
                }
                if (!isMissing(v)) total += std::fabs(v);
            } while (engineRowStep(engine, zor::M_nextRow, table, &rowValue) == 0);
            if (pctLevel == 2) emit();
            if (pctLevel == 4) forceRun = true;
            zor::kxCall(engine, zor::M_endGroup);
        } while (zor::xbynext(st->inputDataSet, 0) != 0);
        if (!failed && (pctLevel == 1 || pctLevel == 4)) emit();
    }

    if (!failed && st->pctDecimalsGiven == 0) {
        st->pctDecimals = largestRatio >= 0.1 ? 1 : largestRatio >= 0.01 ? 2 : largestRatio >= 0.001 ? 3 : 4;
    }
    setIntermediateMode(manager, 0);
    zor::xbyrwnd(st->inputDataSet, 70);
    release(engine);
    return status;
}

int32_t calcCatStatistics(KxObject* manager, zor::DataSet* dataSet, zor::ProcedureState* st) {
    int32_t response = 0;
    if (st->sortStatVarName != nullptr) {
        const char* chars = nullptr;
        int32_t length = 0;
        zor::qmtgstr(nullptr, st->sortStatVarName, &chars, &length);
        if (zor::xvfind(dataSet, chars, length, &response, 0) != 0) response = 0;
    }
    int32_t code = 8;
    switch (st->sortStatCode) {
        case 2: code = 13; break;
        case 3: code = 1; break;
        case 4: code = response != 0 ? 8 : 1; break;
        case 5: code = 35; break;
        default: code = 8; break;
    }

    KxObject* engine = create(rootOf(st->catStatCodes), "stat", "summary");
    if (engine == nullptr) return 0;
    MethodArg input[] = {zor::argAddress(zor::A_inputData, st->inputDataSet)};
    zor::kxSetAttributes(engine, input);
    if (st->catSortMaps != nullptr) zor::kxCall(st->catSortMaps, zor::M_clear);
    else st->catSortMaps = create(rootOf(st->catStatCodes), "collection", "list");
    if (st->weightVarNum != 0) {
        MethodArg weight[] = {zor::argInt64(zor::A_weightVariable, st->weightVarNum)};
        zor::kxSetAttributes(engine, weight);
        MethodArg option[] = {zor::argInt64Int(zor::A_weightOption, 1, 0)};
        zor::kxSetAttributes(engine, option);
    }
    if (st->freqVarNum != 0) {
        MethodArg freq[] = {zor::argInt64(zor::A_freqVariable, st->freqVarNum)};
        zor::kxSetAttributes(engine, freq);
    }

    const int32_t table = engineAddTable(engine);
    zor::VariableInfo* info = nullptr;
    zor::xvname(st->inputDataSet, st->catVarNum, &info);
    const bool numeric = info == nullptr || info->type == zor::kVarNumeric;
    const int32_t catLength = numeric ? 8 : info->storedLength;
    engineAddClass(engine, table, st->catVarNum, st->catOrder == 1 ? 1 : st->catOrder == 2 ? 2 : 3,
                   st->catIncludeMissing, 0);
    const int32_t set = engineNewSet(engine, zor::M_addAnalysisSet);
    const int32_t id = engineAddVariable(engine, zor::M_addAnalysisVariable, set, response);
    const int64_t statOffset = slotEnd(0, catLength);
    engineAddStatistic(engine, zor::M_addStatistic, set, code, id, statOffset);
    engineSetToTable(engine, zor::M_addAnalysisSetToTable, table, set);

    auto* row = static_cast<char*>(zor::vmalcp_handler(engine->kxPool, statOffset + 8, kRowBufferFlags));
    zor::kxCall(engine, zor::M_run);
    setIntermediateMode(manager, 1);

    int32_t status = 0;
    while (row != nullptr && zor::xbynext(st->inputDataSet, 0) != 0) {
        KxObject* map = create(rootOf(st->catStatCodes), "collection", "associativearray");
        listAdd(st->catSortMaps, zor::argObject(0, map));
        status = zor::kxCall(engine, zor::M_nextGroup);
        if (status < 0) break;
        engineSelectTable(engine, table);
        double rowValue = 0;
        if (engineRowStep(engine, zor::M_firstRow, table, &rowValue) == 0) {
            do {
                engineCopyRow(engine, table, row);
                const double value = readDouble(row, statOffset);
                if (isMissing(value)) continue;
                MethodArg key = numeric ? zor::argDouble(0, readDouble(row, 0))
                                        : zor::argHandle(0, zor::qmttxt(row, zor::wzstrip(row, catLength)));
                MethodArg cells[] = {key, zor::argDouble(0, value)};
                zor::kxCall(map, zor::M_add, cells);
            } while (engineRowStep(engine, zor::M_nextRow, table, &rowValue) == 0);
        }
        zor::kxCall(engine, zor::M_endGroup);
    }

    setIntermediateMode(manager, 0);
    zor::xbyrwnd(st->inputDataSet, 70);
    release(engine);
    return status;
}

}  // namespace qvplot
