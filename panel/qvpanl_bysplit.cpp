// Data preparation for the computed-data statistics: each BY group's observations written into
// a table of its own, the PANELBY class variables made the BY variables of a data set (so the
// host walks it one panel cell at a time), and variable numbers carried between data sets by
// name.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/class_sort.h"
#include "common/computed_readback.h"
#include "common/driver_support.h"
#include "common/kx_calls.h"
#include "common/template_text.h"
#include "host/entry.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_translators.h"

namespace qvpanel {

namespace kx = zor::kx;

namespace {
constexpr int32_t kMsgNoByProcessing = 4;
}  // namespace

int32_t translateVarNum(zor::DataSet* from, zor::DataSet* to, int32_t variable) {
    if (from == to) return variable;
    zor::VariableInfo* info = nullptr;
    zor::xvname(from, variable, &info);
    if (info == nullptr || info->name == nullptr) return 0;
    int32_t number = 0;
    zor::xvpeek(to, info->name, info->nameLength, &number, 0);
    return number;
}

void byDataSplit(KxObject* manager, zor::ProcedureState* state) {
    zor::ProcedureState& st = *state;
    const zor::TextHandle tableTemplate = zor::textHandle("base.datastep.table");
    kx::clearAndRelease(st.panelSplitData);
    st.panelSplitData = kx::createList(kx::rootOf(manager));
    if (zor::xbynext(st.inputDataSet, 0) != 0) {
        do {
            zor::TextHandle path = nullptr;
            zor::MethodArg begin[] = {zor::argObjectOut(0),
                                      zor::argObject(zor::A_dataItem, st.dataObject),
                                      zor::argHandle(zor::A_templateRef, tableTemplate),
                                      zor::argHandle(zor::A_nameText, zor::textHandle("ByData")),
                                      zor::argHandle(zor::A_labelText, zor::textHandle("By-group split")),
                                      zor::argHandleAt(zor::A_outputPath, &path),
                                      zor::argInt(zor::A_intermediateOutput, 1)};
            zor::kxCall(manager, zor::M_beginOutput, begin);
            zor::addGroupRows(st.inputDataSet, st.varGetHandle, st.dataObject);
            zor::MethodArg end[] = {zor::argInt(zor::A_endOfRows, 1), zor::argInt(zor::A_endStatus, 0)};
            zor::kxCall(st.dataObject, zor::M_endRows, end);
            zor::MethodArg finish[] = {zor::argObject(0, zor::cellObject(begin[0])),
                                       zor::argHandleAt(zor::A_outputPath, &path)};
            zor::kxCall(manager, zor::M_endOutput, finish);
            if (st.panelSplitData != nullptr) kx::listAdd(st.panelSplitData, zor::argHandle(0, path));
        } while (zor::xbynext(st.inputDataSet, 0) != 0);
    }
    zor::xbyrwnd(st.inputDataSet, zor::kRewindFirstGroup);
}

void setupPanelVars(zor::DataSet* dataSet, zor::ProcedureState* state) {
    zor::ProcedureState& st = *state;
    if (zor::xbyinit(dataSet) == 0) {
        zor::xpmlog(kMessageSet, kMsgNoByProcessing);
        return;
    }
    const int32_t n = kx::elementCount(st.classVars);
    if (n <= 0) return;
    std::vector<int32_t> keys(static_cast<size_t>(n));
    const zor::SortInfo& sort = st.sortInfo;
    const int32_t sortKeys = sort.keys != nullptr ? sort.keyCount : 0;
    int32_t j = 0;
    for (int32_t i = 1; i <= n; ++i) {
        int32_t v = st.classFmtIndexVars != nullptr ? kx::listInt(st.classFmtIndexVars, i) : kx::listInt(st.classVars, i);
        if (i == 1) {
            // The first class variable's place among the sort keys; the later ones follow it.
            // When it is not among them, every key is taken ascending.
            j = sortKeys;
            for (int32_t k = 0; k < std::min(n, sortKeys); ++k) {
                if (std::abs(sort.keys[k]) == v) {
                    j = k;
                    break;
                }
            }
        }
        const bool descending = j < sortKeys && sort.keys[j] < 0;
        if (dataSet != st.inputDataSet) v = translateVarNum(st.inputDataSet, dataSet, v);
        keys[static_cast<size_t>(i - 1)] = descending ? -v : v;
        ++j;
    }
    // Panels of groups the host cannot form would draw every row as one: the step ends (the
    // host has said why).
    if (!zor::defineByKeys(dataSet, n, keys.data())) zor::exitStep(zor::kReturnFailed, 0);
}

}  // namespace qvpanel
