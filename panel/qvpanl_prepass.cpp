// The computed-data pre-pass `computeFunc`: the values all panels share (common histogram bins,
// or the 2-D bin sizes of a binned heat map), one intermediate render per panel with them, and
// the merge of every panel's computed columns into one table per panel (qvpanl_merge.cpp),
// whose paths go to the driver's list of computed data. With a BY statement it works through the
// BY groups' own tables one after the other and counts the tables per BY group.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/computed_readback.h"
#include "common/kx_calls.h"
#include "common/template_text.h"
#include "host/hist_bins.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "panel/qvpanl_computed.h"
#include "panel/qvpanl_translators.h"

namespace qvpanel {

namespace kx = zor::kx;

namespace computed {

namespace {

constexpr int32_t kMsgNoXValue = 9;
constexpr int32_t kMsgHistogramData = 43;
constexpr int32_t kMsgFitData = 44;
constexpr int32_t kMsgTooManyBins = 107;

void addDynamic(std::vector<zor::MethodArg>& cells, std::string_view name, double value) {
    cells.push_back(zor::argHandle(zor::A_itemName, zor::textHandle(name)));
    cells.push_back(zor::argDouble(zor::A_itemValue, value));
}

zor::MethodArg dynamicsCell(const std::vector<zor::MethodArg>& cells) {
    return zor::argCells(zor::A_dynamics, cells.empty() ? nullptr : const_cast<zor::MethodArg*>(cells.data()),
                         static_cast<int64_t>(cells.size()));
}

// One intermediate render of the rows in a panel of the current BY group of the table.
zor::TextHandle renderPanel(PrePass& p, DataTable& table, const std::vector<zor::MethodArg>& dynamics,
                            const zor::PanelRows& rows) {
    return zor::renderIntermediate(p.manager, p.compiledTemplate, table.dataSet, table.data, table.transfer,
                                   p.stringManager, dynamicsCell(dynamics), rows);
}

// Removes a rendered output the pass no longer needs from the store.
void removeRendered(PrePass& p, zor::TextHandle path) {
    zor::RenderedItem item;
    if (zor::findRenderedItem(zor::outputStoreOf(p.global), path, p.stringManager, item)) zor::removeItem(item);
    zor::releaseItem(item);
}

DataTable inputTable(const PrePass& p) {
    DataTable t;
    t.dataSet = p.st->inputDataSet;
    t.data = p.st->dataObject;
    t.transfer = p.st->varGetHandle;
    return t;
}

KxObject* templateColumnMap(PrePass& p) {
    zor::MethodArg cells[] = {zor::argObjectOut(zor::A_columnMap)};
    zor::kxCall(p.compiledTemplate, zor::M_getColumnMap, cells);
    return zor::cellObject(cells[0]);
}

int32_t splitTableCount(const PrePass& p) { return kx::elementCount(p.st->panelSplitData); }

zor::TextHandle splitPath(const PrePass& p, int32_t k) {
    return zor::cellHandle(kx::listGet(p.st->panelSplitData, k, zor::argHandleOut(0)));
}

// A value every panel shares that the graphs need as well: a dynamic of the panel renders and of
// the pages.
void share(PrePass& p, std::string_view name, double value) {
    addDynamic(p.dynamics, name, value);
    p.shared.emplace_back(std::string(name), value);
}

// The shared bins; false when the pass ends (reported).
bool sharedBins(PrePass& p) {
    zor::ProcedureState& st = *p.st;
    zor::AxisRanges& r = *p.r;
    if (st.bin2D != 0) {
        double xSize = 0;
        double ySize = 0;
        compute2DBinSize(p, &xSize, &ySize);
        if (xSize > 0 && ySize > 0) {
            share(p, "_xbinsize_", xSize);
            share(p, "_ybinsize_", ySize);
        }
        return true;
    }
    if (p.scaleMode == kScaleMergeOnly || p.scaleMode == kScaleFitY) return true;
    if (r.xMin == zor::kRangeStartMin) {
        zor::xpmlog(kMessageSet, kMsgNoXValue);
        return false;
    }
    if (st.binOption != -1) {
        double out[2] = {0, 0};
        const int32_t bins = zor::zhistRequest(out, st.binOption, r.observationCount, r.xMin, r.xMax);
        // The page renders draw the merged bins: the histogram's values stay with the panel renders.
        addDynamic(p.dynamics, "_nbins_", static_cast<double>(bins));
        addDynamic(p.dynamics, "_binstart_", out[0]);
        addDynamic(p.dynamics, "_binwidth_", out[1]);
        if (p.global != nullptr && p.global->settings != nullptr && st.binOption <= 0 &&
            bins > p.global->settings->histogramBinLimit) {
            zor::xpmlog(kMessageSet, kMsgTooManyBins, bins);
            return false;
        }
    }
    zor::startRange(r.xMin, r.xMax);
    zor::startRange(r.yMin, r.yMax);
    zor::startRange(r.x2Min, r.x2Max);
    zor::startRange(r.y2Min, r.y2Max);
    return true;
}

}  // namespace

bool PrePass::isFitColumn(std::string_view name) const {
    return std::find(fitColumnNames.begin(), fitColumnNames.end(), name) != fitColumnNames.end();
}
bool PrePass::isClassVariable(std::string_view name) const {
    return std::find(classVarNames.begin(), classVarNames.end(), name) != classVarNames.end();
}
int32_t PrePass::familyMessage() const {
    return scaleMode == kScaleMergeOnly || scaleMode == kScaleFitY ? kMsgFitData : kMsgHistogramData;
}

bool openSplitTable(PrePass& p, zor::TextHandle path, DataTable& table) {
    table = DataTable{};
    table.split = true;
    table.dataSet = zor::openOutputDataSet(p.manager, path);
    if (table.dataSet == nullptr) return false;
    setupPanelVars(table.dataSet, p.st);
    zor::MethodArg create[] = {zor::argText(zor::A_packageName, "qmt"), zor::argText(zor::A_className, "data"),
                               zor::argObjectOut(zor::A_createdObject), zor::argInt(zor::A_createOption, -1),
                               zor::argHandle(zor::A_nameText, zor::textHandle("QVPanel  by-data")),
                               zor::argHandle(zor::A_labelText, zor::textHandle("QVPanel by-data"))};
    zor::kxCall(p.manager, zor::M_create, create);
    table.data = zor::cellObject(create[2]);
    if (table.data == nullptr) return false;
    zor::MethodArg attach[] = {zor::argData(zor::A_dataSet, table.dataSet)};
    zor::kxCall(table.data, zor::M_attachDataSet, attach);
    // A column without a label is labelled with its name.
    int32_t number = 1;
    for (zor::HostColumnRecord* c = zor::columnsOf(table.data); c != nullptr; c = c->next, ++number) {
        zor::MethodArg get[] = {zor::argInt(zor::A_columnNumber, number), zor::argHandleOut(zor::A_nameText),
                                zor::argHandleOut(zor::A_labelText)};
        zor::kxCall(table.data, zor::M_getColumn, get);
        if (zor::cellHandle(get[2]) != nullptr && !zor::handleText(zor::cellHandle(get[2])).empty()) continue;
        zor::MethodArg label[] = {zor::argInt(zor::A_columnNumber, number), zor::argHandle(zor::A_labelText, zor::cellHandle(get[1]))};
        zor::kxCall(table.data, zor::M_setColumn, label);
    }
    zor::MethodArg info[] = {zor::argAddressOut(zor::A_dataInfo)};
    zor::kxGetAttributes(table.data, info);
    table.transfer = static_cast<zor::TransferList*>(zor::cellAddress(info[0]));
    return true;
}

void closeSplitTable(PrePass& p, DataTable& table) {
    if (!table.split) return;
    if (table.transfer != nullptr) zor::xvgett(table.transfer);
    zor::closeOutputDataSet(p.manager, table.dataSet);
    kx::release(table.data);
    table = DataTable{};
}

void renderPanels(PrePass& p, DataTable& table, const std::vector<zor::MethodArg>& dynamics,
                  std::vector<zor::TextHandle>& paths) {
    const zor::PanelRows rows(p.st, table.data);
    while (zor::xbynext(table.dataSet, 0) != 0) {
        // A group of rows in no panel is not rendered: it has no path.
        if (!zor::groupInPanel(table.dataSet, table.transfer, rows))
            paths.push_back(nullptr);
        else
            paths.push_back(renderPanel(p, table, dynamics, rows));
    }
    zor::xbyrwnd(table.dataSet, zor::kRewindFirstGroup);
}

void compute2DBinSize(PrePass& p, double* xBinSize, double* yBinSize) {
    double xMinimum = zor::kRangeStartMin;
    double yMinimum = zor::kRangeStartMin;
    const int32_t tables = splitTableCount(p);
    const std::vector<zor::MethodArg> none;
    const zor::TextHandle xName = zor::textHandle("XBIN_INCREMENT");
    const zor::TextHandle yName = zor::textHandle("YBIN_INCREMENT");
    for (int32_t k = 1; k <= std::max(tables, 1); ++k) {
        DataTable table = inputTable(p);
        if (tables > 0 && !openSplitTable(p, splitPath(p, k), table)) {
            closeSplitTable(p, table);
            break;
        }
        std::vector<zor::TextHandle> paths;
        renderPanels(p, table, none, paths);
        KxObject* store = zor::outputStoreOf(p.global);
        if (store == nullptr) {
            zor::xpmlog(kMessageSet, kMsgFitData);
            closeSplitTable(p, table);
            break;
        }
        for (zor::TextHandle path : paths) {
            zor::RenderedItem item;
            if (!zor::findRenderedItem(store, path, p.stringManager, item)) continue;
            for (zor::HostColumnRecord* c = zor::columnsOf(item.table); c != nullptr; c = c->next) {
                if (!zor::isBin2DCountColumn(zor::handleText(c->name))) continue;
                // An absent increment reads 0, so one panel without it gives no shared sizes.
                xMinimum = std::min(xMinimum, zor::columnAttributeNumber(c, xName));
                yMinimum = std::min(yMinimum, zor::columnAttributeNumber(c, yName));
            }
            zor::releaseItem(item);
            zor::removeItem(item);
        }
        closeSplitTable(p, table);
    }
    if (xMinimum < zor::kRangeStartMin) *xBinSize = xMinimum;
    if (yMinimum < zor::kRangeStartMin) *yBinSize = yMinimum;
}

int32_t initColumns(PrePass& p, const std::vector<zor::TextHandle>& paths, KxObject* columnMap) {
    for (zor::TextHandle path : paths) {
        if (zor::handleText(path).empty()) continue;  // a group in no panel
        zor::DataSet* dataSet = zor::openOutputDataSet(p.manager, path);
        if (dataSet == nullptr) continue;
        int32_t variables = 0;
        zor::xoinfo(dataSet, zor::kInfoVariableCount, &variables);
        int32_t result = 0;
        for (int32_t v = 1; v <= variables; ++v) {
            zor::VariableInfo* info = nullptr;
            zor::xvname(dataSet, v, &info);
            if (info == nullptr || info->name == nullptr) {
                result = 1;
                break;
            }
            const std::string name(info->name, static_cast<size_t>(std::max<int32_t>(info->nameLength, 0)));
            if (p.mergedColumns.count(name) != 0) continue;
            const zor::ColumnMapEntry* entry = zor::columnMapEntry(columnMap, zor::textHandle(name));
            if (entry != nullptr && entry->mark == 0) continue;
            zor::MethodArg add[] = {zor::argAddress(zor::A_variableInfo, info)};
            zor::kxCall(p.mergedData, zor::M_addColumn, add);
            p.mergedColumns.emplace(name, MergedColumn{});
            if ((p.scaleMode == kScaleFitY || p.scaleMode == kScaleBinsFitY) && zor::isFitValueColumn(name, true))
                p.fitColumnNames.push_back(name);
        }
        zor::xvnamfr(dataSet, 1);
        zor::closeOutputDataSet(p.manager, dataSet);
        if (result != 0) return result;
    }
    return 0;
}

int32_t byInitColumns(PrePass& p, KxObject* columnMap) {
    DataTable whole = inputTable(p);
    std::vector<zor::TextHandle> paths;
    const zor::PanelRows rows(p.st, whole.data);
    int32_t group = 0;
    while (zor::xbynext(whole.dataSet, 0) != 0) {
        // A BY group without a panel (every class value missing, without MISSING) has no rows.
        if (++group <= kx::elementCount(p.st->cellsPerGraph) && kx::listInt(p.st->cellsPerGraph, group) == 0) continue;
        paths.push_back(renderPanel(p, whole, {}, rows));
    }
    zor::xbyrwnd(whole.dataSet, zor::kRewindFirstGroup);
    const int32_t result = initColumns(p, paths, columnMap);
    // The whole-group renders only served to find the columns.
    for (zor::TextHandle path : paths) removeRendered(p, path);
    return result;
}

}  // namespace computed

void computeFunc(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state, zor::AxisRanges* ranges,
                 KxObject* outputList, int32_t* count, int32_t scaleMode, int32_t horizontal,
                 std::vector<std::pair<std::string, double>>* shared) {
    using namespace computed;
    PrePass p;
    p.manager = manager;
    p.compiledTemplate = compiledTemplate;
    p.st = state;
    p.r = ranges;
    p.outputList = outputList;
    p.scaleMode = scaleMode;
    p.horizontal = horizontal;
    p.tableTemplate = zor::textHandle("Base.Document.Table");
    p.stringManager = zor::qmtgsm();
    p.nobsName = zor::qmtstxt(p.stringManager, "___NOBS___", 10);
    p.global = zor::qmtggcb(nullptr);
    *count = 0;

    const int32_t tables = splitTableCount(p);
    const bool split = tables > 0;
    bool lastReached = false;
    DataTable table;

    if (!sharedBins(p)) {
        p.failed = true;
    } else {
        if (shared != nullptr) *shared = p.shared;
        p.root = kx::rootOf(state->classVars != nullptr ? state->classVars : outputList);
        zor::MethodArg create[] = {zor::argText(zor::A_packageName, "qmt"), zor::argText(zor::A_className, "data"),
                                   zor::argObjectOut(zor::A_createdObject), zor::argObject(zor::A_stringManager, p.stringManager),
                                   zor::argInt(zor::A_createOption, -1), zor::argHandle(zor::A_nameText, zor::textHandle("QVPanel")),
                                   zor::argHandle(zor::A_labelText, zor::textHandle("The QVPanel Procedure"))};
        if (p.root != nullptr) zor::kxCall(p.root, zor::M_create, create);
        p.mergedData = zor::cellObject(create[2]);
        p.tableReader = kx::create(p.root, "Qmt", "Table_helper");
        const int32_t classes = kx::elementCount(state->classVars);
        for (int32_t i = 1; i <= classes; ++i) {
            zor::VariableInfo* info = nullptr;
            zor::xvname(state->inputDataSet, kx::listInt(state->classVars, i), &info);
            if (info == nullptr || info->name == nullptr) {
                p.failed = true;
                break;
            }
            p.classVarNames.emplace_back(info->name, static_cast<size_t>(std::max<int32_t>(info->nameLength, 0)));
        }
        if (p.mergedData == nullptr || p.tableReader == nullptr) p.failed = true;
    }

    int32_t discovery = 0;
    bool columnsFound = false;
    for (int32_t k = 1; !p.failed && k <= std::max(tables, 1); ++k) {
        table = inputTable(p);
        if (split && kx::listInt(state->cellsPerGraph, k) == 0) {
            // Every class value of this BY group is missing (without MISSING): it has no panel
            // and keeps its count of 0, so that the render says it has nothing to draw.
            lastReached = k == tables;
            continue;
        }
        if (split) {
            if (!openSplitTable(p, splitPath(p, k), table)) {
                zor::xpmlog(kMessageSet, p.familyMessage());
                p.failed = true;
                break;
            }
            lastReached = k == tables;
        } else {
            lastReached = true;
        }
        renderPanels(p, table, p.dynamics, p.renderedPaths);
        KxObject* columnMap = templateColumnMap(p);
        if (zor::outputStoreOf(p.global) == nullptr) {
            zor::xpmlog(kMessageSet, p.familyMessage());
            p.failed = true;
            break;
        }
        if (!columnsFound) discovery = split ? byInitColumns(p, columnMap) : initColumns(p, p.renderedPaths, columnMap);
        columnsFound = true;

        size_t next = 0;
        while (!p.failed && zor::xbynext(table.dataSet, 0) != 0) {
            if (next >= p.renderedPaths.size()) {  // a panel without its render
                zor::xpmlog(kMessageSet, p.familyMessage());
                p.failed = true;
                break;
            }
            const zor::TextHandle path = p.renderedPaths[next++];
            if (zor::handleText(path).empty()) continue;
            if (!mergePanel(p, path, columnMap)) {
                p.failed = true;
                break;
            }
            ++p.count;
            if (discovery == 0) removeRendered(p, path);
        }
        if (p.failed) {
            // The renders not merged are of no further use.
            for (size_t i = next > 0 ? next - 1 : 0; i < p.renderedPaths.size(); ++i) removeRendered(p, p.renderedPaths[i]);
            break;
        }
        if (split) {
            closeSplitTable(p, table);
            kx::listSetInt(state->cellsPerGraph, k, p.count);
            p.count = 0;
        } else {
            zor::xbyrwnd(table.dataSet, zor::kRewindFirstGroup);
        }
        p.renderedPaths.clear();
    }
    closeSplitTable(p, table);
    if (p.failed) {
        // A step that fails draws nothing: the tables merged before go too.
        for (zor::TextHandle path : p.mergedPaths) removeRendered(p, path);
    }

    // A pass that ended early is a failure also when it had reached the last table.
    if (split)
        *count = lastReached && !p.failed ? 1 : 0;
    else
        *count = p.failed ? 0 : p.count;
    kx::release(p.tableReader);
    // The merged tables are outputs of their own; the data object that made them is not needed.
    kx::release(p.mergedData);
}

}  // namespace qvpanel
