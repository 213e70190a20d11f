// The host sort of the class data into a work data set (see class_sort.h).
#include "common/class_sort.h"

#include <cstdlib>
#include <cstring>

#include "common/kx_calls.h"
#include "common/prepared_data.h"
#include "common/procedure_state.h"
#include "host/pools.h"
#include "host/services.h"
#include "zor/data.h"

namespace zor {

namespace {

constexpr int32_t kEntryFlags = 0x2000;
constexpr int32_t kMsgBySetUp = 4;

DataSet* openWork(const char* name) {
    WorkOpenBlock block{};
    block.nameLength = 8;
    std::memcpy(block.name, name, 8);
    block.mode = kWorkOpenMode;
    block.word136 = -1;
    block.word152 = 0;
    DataSet* work = nullptr;
    if (xoopen(&work, &block) != 0) return nullptr;
    return work;
}

bool descendingFirstIndex(KxObject* sortOptions) {
    const int32_t first = kx::listInt(sortOptions, 1);
    return first == 8 || first == 10 || first == 12;
}

}  // namespace

DataSet* sortClassData(ProcedureState* state, const int32_t* keys, int32_t keyCount, int32_t type) {
    if (keyCount < 0 || (keyCount > 0 && keys == nullptr)) return nullptr;
    const bool byIndexes = type == kClassSortByIndexes;
    const int32_t nClass = kx::elementCount(byIndexes ? state->classFmtIndexVars : state->classVars);
    DataSet* input = state->inputDataSet;
    if (type == kClassSortTagged) {
        input = addTagColumns(state, nClass);
        if (input == nullptr) return nullptr;
    }
    DataSet* work = openWork(type <= 0 ? "_QVSORT_" : byIndexes ? "_QVSRT3_" : "_QVSRT2_");
    if (work == nullptr) return nullptr;

    const int64_t capacity = 2 * (static_cast<int64_t>(keyCount) + nClass);
    auto* entries = static_cast<int32_t*>(
        vmalcp_handler(state->classVars->kxPool, (capacity > 0 ? capacity : 1) * 4, kEntryFlags));
    if (entries == nullptr) return nullptr;
    int32_t count = 0;
    bool marked = false;
    for (int32_t i = 0; i < keyCount; ++i) {
        if (keys[i] < 0) {
            entries[count++] = kSortDescendingMarker;
            marked = true;
        }
        entries[count++] = std::abs(keys[i]);
    }
    const bool indexes = type > 0 && state->classFmtIndexVars != nullptr;
    for (int32_t k = 1; k <= nClass; ++k) {
        if (indexes) {
            if (byIndexes && k == 1 && descendingFirstIndex(state->panelSortOptions)) {
                entries[count++] = kSortDescendingMarker;
                marked = true;
            }
            entries[count++] = kx::listInt(state->classFmtIndexVars, k);
        } else {
            if (state->panelSortMode != 0 && state->panelSortOptions != nullptr &&
                kx::listInt(state->panelSortOptions, k) == 4) {
                entries[count++] = kSortDescendingMarker;
                marked = true;
            }
            entries[count++] = kx::listInt(state->classVars, k);
        }
    }

    SortRequest request{};
    request.input = input;
    request.output = work;
    request.entryCount = count;
    request.entries = entries;
    request.flag130 = 1;
    if (const int32_t status = zsortxo(&request); status != 0) {
        xprrlog(0, status);
        if (status < 0) return nullptr;
    }
    if (const int32_t status = xoreopn(work, kReopenForReading); status != 0) {
        xprrlog(0, status);
        if (status < 0) return nullptr;
    }
    if (type == kClassSortOnly) return work;

    if (keyCount > 0) {
        if (xbyinit(work) == 0) {
            xpmlog(860, kMsgBySetUp);
            return nullptr;
        }
        xbydef(work, keyCount, keys);
    }
    // The recorded order holds one entry per key: the signed keys, then the class columns.
    if (marked) {
        count = 0;
        for (int32_t i = 0; i < keyCount; ++i) entries[count++] = keys[i];
        KxObject* classes = state->classFmtIndexVars != nullptr ? state->classFmtIndexVars : state->classVars;
        for (int32_t k = 1; k <= nClass; ++k) entries[count++] = kx::listInt(classes, k);
    }
    state->sortInfo.keyCount = keyCount + nClass;
    state->sortInfo.keys = entries;
    return work;
}

}  // namespace zor
