// Sorts into work data sets through the host's sort.
#include "common/class_sort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/kx_calls.h"
#include "common/prepared_data.h"
#include "host/pools.h"
#include "host/services.h"

namespace zor {

namespace {

constexpr int32_t kEntryFlags = 0x2000;

// Class-sort options (PANELBY SORT=) that order a class descending: 4 for a class variable,
// 8, 10 and 12 for the statistic by which panels are ordered.
constexpr int32_t kDescendingClass = 4;
bool descendingStatistic(int32_t option) { return option == 8 || option == 10 || option == 12; }

}  // namespace

// The block starts zeroed and carries the name with an explicit length, so the copied bytes need
// no terminator. A name longer than the block's field is cut to fit without a message. The caller
// gets nullptr both for a nonzero open status and for an open that yields no data set.
DataSet* openWorkDataSet(std::string_view name) {
    WorkOpenBlock block{};
    const size_t length = std::min(name.size(), sizeof block.name);
    block.nameLength = static_cast<int16_t>(length);
    std::memcpy(block.name, name.data(), length);
    block.mode = kWorkOpenMode;
    block.word136 = -1;
    block.word152 = 0;
    DataSet* work = nullptr;
    if (xoopen(&work, &block) != 0 || work == nullptr) return nullptr;
    return work;
}

// entries mixes markers with variables, a marker standing directly before the variable it applies
// to, and count includes the markers. A positive status from the sort or the reopen is logged and
// the work goes on; a negative one is logged and makes the result false.
bool sortInto(DataSet* input, DataSet* work, const int32_t* entries, int32_t count) {
    SortRequest request{};
    request.input = input;
    request.output = work;
    request.entryCount = count;
    request.entries = entries;
    request.flag130 = 1;
    if (int32_t status = zsortxo(&request); status != 0) {
        xprrlog(0, status);
        if (status < 0) return false;
    }
    // The work data set was opened for the sort's output, so it is reopened here before callers
    // read from it.
    if (int32_t status = xoreopn(work, kReopenForReading); status != 0) {
        xprrlog(0, status);
        if (status < 0) return false;
    }
    return true;
}

// A key of 0 means no key and is skipped. With key1 = 5, key2 = 0 and descending = 1 the list is
// {marker, 5} and count is 2; two keys with markers fill all four slots.
DataSet* sortData(DataSet* dataSet, int32_t key1, int32_t key2, int32_t descending) {
    DataSet* work = openWorkDataSet("_QVSRT4_");
    if (work == nullptr) return nullptr;
    int32_t entries[4];
    int32_t count = 0;
    for (int32_t key : {key1, key2}) {
        if (key == 0) continue;
        if (descending != 0) entries[count++] = kSortDescendingMarker;
        entries[count++] = key;
    }
    return sortInto(dataSet, work, entries, count) ? work : nullptr;
}

bool defineByKeys(DataSet* dataSet, int32_t count, const int32_t* keys) {
    return xbydef(dataSet, count, keys) == kStatusOk;
}

// Sorts by the keys first and the class entries after them, then sets up BY processing on the keys
// and records the order in state->sortInfo. A negative key asks for descending order. Every
// failure returns nullptr and leaves sortInfo as it was.
DataSet* sortClassData(ProcedureState* state, const int32_t* keys, int32_t keyCount, int32_t type, bool keysAsRuns) {
    if (keyCount < 0 || (keyCount > 0 && keys == nullptr)) return nullptr;
    KxObject* classList = type == kClassSortByTags ? state->classFmtIndexVars : state->classVars;
    const int32_t nClass = kx::elementCount(classList);

    DataSet* input = state->inputDataSet;
    if (type == kClassSortAddTags) {
        input = addTagColumns(state, nClass);
        if (input == nullptr) return nullptr;
    }
    const std::string_view name = type <= kClassSortByGroups ? "_QVSORT_"
                                  : type == kClassSortByTags  ? "_QVSRT3_"
                                                              : "_QVSRT2_";
    DataSet* work = openWorkDataSet(name);
    if (work == nullptr) return nullptr;

    // Two entries a key at most (a marker and the variable); the block stays with the class
    // list's pool as the recorded sort order.
    HostPool* pool = state->classVars != nullptr ? state->classVars->kxPool : controlBlock()->temporaryPool;
    // Computed in 64 bits so that doubling the sum cannot overflow. Two keys and three classes
    // give 10 slots, 40 bytes; with neither, one slot is still requested.
    const int64_t slots = 2 * (static_cast<int64_t>(keyCount) + nClass);
    auto* entries = static_cast<int32_t*>(vmalcp_handler(pool, std::max<int64_t>(slots, 1) * 4, kEntryFlags));
    if (entries == nullptr) return nullptr;

    int32_t count = 0;
    bool marked = false;
    auto add = [&](int32_t variable, bool descending) {
        if (descending) {
            entries[count++] = kSortDescendingMarker;
            marked = true;
        }
        entries[count++] = variable;
    };
    for (int32_t i = 0; i < keyCount; ++i) {
        if (keysAsRuns) {
            // A runs marker takes the place of a descending one, so the key's sign has no effect
            // on this sort; the BY definition further down still receives the signed key.
            entries[count++] = kSortRunsMarker;
            entries[count++] = std::abs(keys[i]);
            marked = true;
        } else {
            add(std::abs(keys[i]), keys[i] < 0);
        }
    }
    const bool byTags = type > 0 && state->classFmtIndexVars != nullptr;
    for (int32_t k = 1; k <= nClass; ++k) {
        if (byTags) {
            // Only the first tag column can be descending, and only option 1 is consulted for it.
            const bool descending = type == kClassSortByTags && k == 1 && state->panelSortOptions != nullptr &&
                                    descendingStatistic(kx::listInt(state->panelSortOptions, 1));
            add(kx::listInt(state->classFmtIndexVars, k), descending);
        } else {
            const bool descending = state->panelSortMode != 0 && state->panelSortOptions != nullptr &&
                                    kx::listInt(state->panelSortOptions, k) == kDescendingClass;
            add(kx::listInt(state->classVars, k), descending);
        }
    }

    if (!sortInto(input, work, entries, count)) return nullptr;
    // This type leaves before BY setup, so sortInfo keeps describing an earlier order.
    if (type == kClassSortOnly) return work;

    if (keyCount > 0) {
        // Zero means failure here, the reverse of the open and sort calls above.
        if (xbyinit(work) == 0) {
            xpmlog(kClassSortMessageSet, kClassSortByFailed);
            return nullptr;
        }
        if (!defineByKeys(work, keyCount, keys)) return nullptr;
    }
    // The recorded order holds the signed keys and the class entries without markers.
    if (marked) {
        // The sort has finished with the block, so it is rewritten in place. Key -3 and class 7
        // were sorted as {marker, 3, 7} and are recorded as {-3, 7}.
        KxObject* recorded = state->classFmtIndexVars != nullptr ? state->classFmtIndexVars : state->classVars;
        count = 0;
        for (int32_t i = 0; i < keyCount; ++i) entries[count++] = keys[i];
        for (int32_t k = 1; k <= nClass; ++k) entries[count++] = kx::listInt(recorded, k);
    }
    state->sortInfo.keyCount = keyCount + nClass;
    state->sortInfo.keys = entries;
    return work;
}

}  // namespace zor
