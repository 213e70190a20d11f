// Summary statistics of the summarised category charts (bar, line and dot charts whose response
// is a statistic of the data). The host's summary engine computes one table per BY group; this
// routine lays out the engine's output row, binds the columns of the "LocalDataObj" data object
// to it, completes every row (counts, error limits, percentages, category sort values), emits
// each group's table as an intermediate output, widens the response axis ranges, re-sorts the
// tables of response-ordered categories and hands the driver one output path per BY group.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/class_sort.h"
#include "common/computed_readback.h"
#include "host/pools.h"
#include "host/text.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplotc_internal.h"
#include "plot/qvplotp.h"

namespace qvplot {

using namespace statc;
using zor::MethodArg;
using zor::TextHandle;
using zor::textHandle;

namespace {

constexpr int32_t kFormatLookup = 70;

std::string_view variableName(const zor::VariableInfo* info) {
    return std::string_view(info->name, static_cast<size_t>(info->nameLength > 0 ? info->nameLength : 0));
}

bool isPercent(int32_t code) { return code == 4 || code == 14; }
bool isMedian(int32_t code) { return code == 5 || code == 15; }

// Column word, label message and engine code of an entry's statistic.
std::string_view statisticWord(int32_t code) {
    switch (code % 10) {
        case 2: return "Mean";
        case 3: return "Frequency";
        case 4: return "Percent";
        case 5: return "Median";
        default: return "Sum";
    }
}
int32_t labelMessage(int32_t code) {
    switch (code % 10) {
        case 2: return 52;
        case 3: return 1;
        case 4: return 89;
        case 5: return 92;
        default: return 51;
    }
}
int32_t engineCode(int32_t code, bool withResponse) {
    switch (code % 10) {
        case 2: return 13;
        case 3: return 1;
        case 4: return withResponse ? 8 : 1;
        case 5: return 35;
        default: return 8;
    }
}

struct Summary {
    KxObject* manager = nullptr;
    zor::ProcedureState* st = nullptr;
    zor::AxisRanges* r = nullptr;
    KxObject* outputList = nullptr;
    int32_t rangeFlag = 0;

    KxObject* root = nullptr;
    TextHandle tableTemplate = nullptr;
    KxObject* engine = nullptr;
    KxObject* data = nullptr;
    KxObject* slotEnds = nullptr;
    KxObject* statSlots = nullptr;
    KxObject* limitSlots = nullptr;
    KxObject* totalsMap = nullptr;
    KxObject* formattedValues = nullptr;
    KxObject* currentSortMap = nullptr;
    int32_t table = 0;
    int64_t offset = 0;
    char* row = nullptr;
    // Start of each data-object column in the row buffer; -1 for the error-limit columns, which
    // are bound to their LimitsSpec values.
    std::vector<int64_t> columnStarts;

    // Category.
    bool catSeen = false;
    bool catNumeric = true;
    int32_t catLength = 8;
    int64_t catOffset = 0;
    // Group variable.
    bool stacking = true;
    bool descending = false;
    double* sums = nullptr;  // per entry: P1, N1, P2, N2
    // Stacking comparison: the previous category and its first-row flag.
    char* stackPrevBytes = nullptr;
    double stackPrevNumber = 0;
    bool stackFirst = true;
    bool secondaryUsed = false;
    // Percent runs (PCTLEVEL=GROUP).
    std::vector<char> runPrevBytes;
    double runPrevNumber = 0;
    bool runFirst = true;
    bool newRun = false;

    bool sortColumn = false;
    int32_t sortMapCount = 0;
    int32_t sortReadPos = 0;
    int64_t sortSlot = -1;
    int64_t countSlot = -1;
    int64_t percentSlot = -1;
    int64_t meanSlot = -1;
    bool frequencyColumn = false;
    bool percentWithResponse = false;
    bool percentWithoutResponse = false;
    int32_t totalIndex = 0;
    int32_t analysisSet = 0;
    int32_t percentileSet = 0;
    double alphaApplied = 0;
    int32_t entries = 0;
    bool ready = false;  // the set-up made every object the pass needs

    // ---- layout ----
    int64_t reserve(int64_t length) {
        const int64_t start = offset;
        offset = slotEnd(offset, length);
        listAdd(slotEnds, zor::argInt64(0, offset));
        return start;
    }
    int32_t columnCount() {
        MethodArg cells[] = {zor::argIntOut(zor::A_columnCount)};
        zor::kxGetAttributes(data, cells);
        return zor::cellInt(cells[0]);
    }
    // addColumn; true when the data object has one column more (a name already present adds none).
    template <int32_t N>
    bool addColumn(MethodArg (&cells)[N], int64_t start) {
        const int32_t before = columnCount();
        zor::kxCall(data, zor::M_addColumn, cells);
        if (columnCount() == before) return false;
        columnStarts.push_back(start);
        return true;
    }
    bool addVariableColumn(zor::VariableInfo* info, TextHandle name, TextHandle label, int64_t start) {
        const int32_t saved = info->storedLength;
        if (info->type == zor::kVarNumeric && info->storedLength < 8) info->storedLength = 8;
        bool added = false;
        if (name != nullptr) {
            MethodArg cells[] = {zor::argAddress(zor::A_variableInfo, info), zor::argHandle(zor::A_nameText, name),
                                 zor::argHandle(zor::A_labelText, label)};
            added = addColumn(cells, start);
        } else {
            MethodArg cells[] = {zor::argAddress(zor::A_variableInfo, info)};
            added = addColumn(cells, start);
        }
        info->storedLength = saved;
        return added;
    }
    bool addDoubleColumn(std::string_view name, TextHandle label, int64_t start, void* bound = nullptr) {
        if (bound != nullptr) {
            MethodArg cells[] = {zor::argHandle(zor::A_nameText, textHandle(name)), zor::argHandle(zor::A_labelText, label),
                                 zor::argInt(zor::A_valueType, zor::kColumnDouble), zor::argInt(zor::A_textLength, 8),
                                 zor::argData(zor::A_valueAddress, bound)};
            return addColumn(cells, start);
        }
        MethodArg cells[] = {zor::argHandle(zor::A_nameText, textHandle(name)), zor::argHandle(zor::A_labelText, label),
                             zor::argInt(zor::A_valueType, zor::kColumnDouble), zor::argInt(zor::A_textLength, 8)};
        return addColumn(cells, start);
    }
    void percentFormat() {
        MethodArg cells[] = {zor::argInt(zor::A_columnNumber, columnCount()),
                             zor::argHandle(zor::A_formatName, textHandle("percentn")),
                             zor::argInt(zor::A_formatWidth, st->pctDecimals + 6),
                             zor::argInt(zor::A_formatDecimals, st->pctDecimals)};
        zor::kxCall(data, zor::M_setColumn, cells);
    }

    // The seven lists of variables carried into the summary rows, in column order.
    KxObject* carried(int32_t i) const {
        switch (i) {
            case 0: return st->urlVars;
            case 1: return st->dataLabelVars;
            case 2: return st->reflineVars;
            case 3: return st->reflineLabelVars;
            case 4: return st->droplineVars;
            case 5: return st->tipVars;
            default: return st->axisTableVars;
        }
    }
    void dropCarried(int32_t variable) {
        for (int32_t i = 0; i < 7; ++i) {
            KxObject* list = carried(i);
            const int32_t n = elementCount(list);
            for (int32_t p = 1; p <= n; ++p)
                if (listInt(list, p) == variable) listSetInt(list, p, 0);
        }
    }

    void lookUpCategoryFormat(const zor::VariableInfo* info, bool bestWhenNone) {
        zor::FormatInfo format{};
        void* env = zor::controlBlock()->task->sessionEnv;
        if (info->formatNameLength > 0) {
            zor::xfrname(env, info->formatName, info->formatNameLength, kFormatLookup, &format, &st->catFormat);
            st->catFormatWidth = info->formatWidth > 0 ? info->formatWidth : format.defaultWidth;
            st->catFormatDecimals = info->formatDecimals > 0 ? info->formatDecimals : format.defaultDecimals;
        } else if (bestWhenNone) {
            zor::xfrname(env, "BEST", 4, kFormatLookup, &format, &st->catFormat);
            st->catFormatWidth = 6;
            st->catFormatDecimals = 0;
        }
    }

    void classVariable(int32_t variable, bool isCategory) {
        dropCarried(variable);
        zor::VariableInfo* info = nullptr;
        zor::xvname(st->inputDataSet, variable, &info);
        if (info == nullptr) return;
        const int64_t length = info->type == zor::kVarNumeric ? 8 : info->storedLength;
        addVariableColumn(info, nullptr, nullptr, offset);
        int32_t order = 3;
        if (isCategory) {
            if (!catSeen) {
                catSeen = true;
                catNumeric = info->type == zor::kVarNumeric;
                catLength = static_cast<int32_t>(length);
                catOffset = offset;
                if (!catNumeric) {
                    stackPrevBytes =
                        static_cast<char*>(zor::vmalcp_handler(outputList->kxPool, catLength, kRowBufferFlags));
                    runPrevBytes.assign(static_cast<size_t>(catLength), ' ');
                } else if (r->byGroupCount == 0 && (st->catOrder == 1 || st->catOrder == 2)) {
                    st->catValuesNum = create(root, "collection", "list");
                    if (st->catOrder == 2 && info->formatNameLength > 0) {
                        lookUpCategoryFormat(info, false);
                        formattedValues = create(root, "collection", "list");
                    }
                } else if (st->catOrder > 3) {
                    lookUpCategoryFormat(info, true);
                }
            }
            switch (st->catOrder) {
                case 1: order = 1; break;
                case 2: order = 2; break;
                case 5: order = 3; descending = true; break;
                default: order = 3; break;
            }
        } else {
            if (st->groupDisplay > 1) stacking = false;
            switch (st->groupOrder) {
                case 1: case 4: order = 1; break;
                case 2: order = st->catOrder == 2 ? 2 : 3; break;
                case 3: order = st->catOrder == 2 ? 2 : 3; descending = true; break;
                default: order = 3; break;
            }
        }
        engineAddClass(engine, table, variable, order, st->catIncludeMissing, offset);
        reserve(length);
    }

    // ---- set-up ----
    void setUp() {
        tableTemplate = textHandle("base.document.table");
        if (st->catOrder > 3 && st->sortStatColumn != nullptr && st->groupVarNum != 0 &&
            st->groupVarNum != st->catVarNum) {
            calcCatStatistics(manager, st->inputDataSet, st);
            if (st->catSortMaps != nullptr) {
                sortMapCount = elementCount(st->catSortMaps);
                sortReadPos = 1;
                sortColumn = true;
            }
        }
        root = rootOf(outputList);
        engine = create(root, "stat", "summary");
        {
            MethodArg cells[] = {zor::argText(zor::A_packageName, "qmt"), zor::argText(zor::A_className, "data"),
                                 zor::argObjectOut(zor::A_createdObject), zor::argInt(zor::A_createOption, -1),
                                 zor::argHandle(zor::A_nameText, textHandle("LocalDataObj")),
                                 zor::argHandle(zor::A_labelText, textHandle("Local Data Object"))};
            if (root != nullptr) zor::kxCall(root, zor::M_create, cells);
            data = zor::cellObject(cells[2]);
        }
        slotEnds = create(root, "collection", "list");
        statSlots = create(root, "collection", "list");
        limitSlots = create(root, "collection", "list");
        if (engine == nullptr || data == nullptr || slotEnds == nullptr || statSlots == nullptr ||
            limitSlots == nullptr) {
            // Without its objects the pass cannot run; the ranges still start afresh.
            startAllRanges();
            return;
        }

        entries = elementCount(st->catResponseVars);
        MethodArg input[] = {zor::argAddress(zor::A_inputData, st->inputDataSet)};
        zor::kxSetAttributes(engine, input);
        if (st->weightVarNum != 0) {
            MethodArg weight[] = {zor::argInt64(zor::A_weightVariable, st->weightVarNum)};
            zor::kxSetAttributes(engine, weight);
            if (entries > 1) zor::xpmlog(854, 53);
            MethodArg option[] = {zor::argInt64Int(zor::A_weightOption, 1, 0)};
            zor::kxSetAttributes(engine, option);
        }
        if (st->freqVarNum != 0) {
            MethodArg freq[] = {zor::argInt64(zor::A_freqVariable, st->freqVarNum)};
            zor::kxSetAttributes(engine, freq);
            if (entries > 1) zor::xpmlog(854, 54);
        }

        if (st->pctLevel == 4 && st->groupVarNum == 0) {
            st->pctLevel = 1;
            zor::xpmlog(854, 91);
        }

        // Percent denominators, one list per Percent entry.
        for (int32_t k = 1; k <= entries; ++k) {
            const int32_t code = listInt(st->catStatCodes, k);
            if (!isPercent(code)) continue;
            if (totalsMap == nullptr) totalsMap = create(root, "collection", "associativearray");
            KxObject* totals = create(root, "collection", "list");
            MethodArg add[] = {zor::argInt(0, k), zor::argObject(0, totals)};
            zor::kxCall(totalsMap, zor::M_add, add);
            const int32_t response = listInt(st->catResponseVars, k);
            if (response > 0) {
                calcChartStatistics(manager, st, 8, response, st->pctLevel, totals);
                percentWithResponse = true;
            } else {
                calcChartStatistics(manager, st, 1, 0, st->pctLevel, totals);
                percentWithoutResponse = true;
            }
            if (st->pctLevel == 1) totalIndex = 1;
        }

        table = engineAddTable(engine);
        if (st->catVarNum != 0) classVariable(st->catVarNum, true);
        if (st->groupVarNum != 0) {
            if (st->groupVarNum == st->catVarNum) stacking = false;
            else classVariable(st->groupVarNum, false);
        }

        if (stacking && entries > 0) {
            sums = static_cast<double*>(
                zor::vmalcp_handler(st->catResponseVars->kxPool, static_cast<int64_t>(entries) * 32, kRowBufferFlags));
            if (sums != nullptr)
                for (int32_t k = 0; k < entries; ++k) restartSums(k);
        }

        for (int32_t k = 1; k <= entries; ++k) addEntry(k);

        if (analysisSet != 0) engineSetToTable(engine, zor::M_addAnalysisSetToTable, table, analysisSet);
        if (percentileSet != 0) engineSetToTable(engine, zor::M_addPercentileSetToTable, table, percentileSet);

        addCarriedVariables();

        if (sortColumn) {
            addDoubleColumn("_CAT_SORT_", textHandle("Category Sorting Variable"), offset);
            sortSlot = reserve(8);
        }

        row = static_cast<char*>(zor::vmalcp_handler(engine->kxPool, offset > 0 ? offset : 8, kRowBufferFlags));
        if (row != nullptr) {
            MethodArg columns[] = {zor::argAddressOut(zor::A_columns)};
            zor::kxGetAttributes(data, columns);
            auto* column = static_cast<zor::HostColumnRecord*>(zor::cellAddress(columns[0]));
            for (int32_t j = 1; column != nullptr; ++j, column = column->next) {
                if (static_cast<size_t>(j) > columnStarts.size()) break;
                const int64_t start = columnStarts[static_cast<size_t>(j - 1)];
                if (start < 0) continue;
                MethodArg bind[] = {zor::argInt(zor::A_columnNumber, j), zor::argData(zor::A_valueAddress, row + start)};
                zor::kxCall(data, zor::M_setColumn, bind);
            }
        }
        zor::kxCall(data, zor::M_endColumns);
        zor::kxCall(engine, zor::M_run);

        startAllRanges();
        setIntermediateMode(manager, 1);
        ready = true;
    }

    void startAllRanges() {
        zor::startRange(r->xMin, r->xMax);
        zor::startRange(r->yMin, r->yMax);
        zor::startRange(r->x2Min, r->x2Max);
        zor::startRange(r->y2Min, r->y2Max);
    }

    void addEntry(int32_t k) {
        const int32_t code = listInt(st->catStatCodes, k);
        const int32_t response = listInt(st->catResponseVars, k);
        const int32_t kind = listInt(st->catPlotKinds, k);

        const bool median = isMedian(code);
        if (!median || percentileSet != 0) {
            if (analysisSet == 0) analysisSet = engineNewSet(engine, zor::M_addAnalysisSet);
        } else {
            percentileSet = engineNewSet(engine, zor::M_addPercentileSet);
        }

        if (response != 0) {
            dropCarried(response);
            responseColumn(k, code, response);
        } else {
            if (frequencyColumn) {
                listAdd(statSlots, zor::argInt64(0, countSlot));
                return;
            }
            if (percentWithoutResponse) {
                addDoubleColumn("_PERCENT_", textHandle(zor::catalogueText(854, 90, 20)), offset);
                percentFormat();
                percentSlot = reserve(8);
                addDoubleColumn("_FREQUENCY_", textHandle(zor::catalogueText(854, 1, 20)), offset);
                frequencyColumn = true;
            } else if (code % 10 == 3) {
                addDoubleColumn("_FREQUENCY_", textHandle(zor::catalogueText(854, 1, 20)), offset);
                frequencyColumn = true;
            }
        }

        const int32_t set = median ? percentileSet : analysisSet;
        const int32_t id = engineAddVariable(engine, median ? zor::M_addPercentileVariable : zor::M_addAnalysisVariable,
                                             set, response);
        const int64_t slot = offset;
        if (median) engineAddStatistic(engine, zor::M_addPercentileStatistic, set, 35, id, slot);
        else engineAddStatistic(engine, zor::M_addStatistic, set, engineCode(code, response != 0), id, slot);
        listAdd(statSlots, zor::argInt64(0, slot));
        if (code % 10 == 2) meanSlot = slot;
        if (response == 0 && (code % 10 == 3 || isPercent(code))) countSlot = slot;
        reserve(8);

        addLimits(k, kind, set, id);
    }

    void responseColumn(int32_t k, int32_t code, int32_t response) {
        zor::VariableInfo* info = nullptr;
        zor::xvname(st->inputDataSet, response, &info);
        if (info == nullptr) return;
        const std::string_view word = statisticWord(code);
        std::string_view name = variableName(info);
        if (name.size() > 27 - word.size()) name = name.substr(0, 27 - word.size());
        const std::string column = "_" + std::string(word) + std::to_string(k) + "_" + std::string(name) + "_";
        std::string label = info->labelLength > 0 && info->label != nullptr
                                ? std::string(info->label, static_cast<size_t>(info->labelLength))
                                : std::string(variableName(info));
        if (listInt(st->catLabelFlags, k) == 1) label += " (" + zor::catalogueText(854, labelMessage(code), 20) + ")";
        if (addVariableColumn(info, textHandle(column), textHandle(label), offset) && isPercent(code)) percentFormat();
    }

    void addLimits(int32_t k, int32_t kind, int32_t set, int32_t id) {
        if (st->catLimits == nullptr) return;
        auto* limitsSpec = static_cast<LimitsSpec*>(listAddress(st->catLimits, k));
        if (limitsSpec == nullptr) return;
        if (kind == 1 && st->groupVarNum != 0 && st->groupDisplay != 2) {
            zor::xpmlog(854, 26);
            return;
        }
        limitsSpec->meanOffset = meanSlot;
        char name[15];
        if (limitsSpec->side != kLimitsLower) {
            int32_t n = zor::xpsstr(name, 15, "_ERRORUPPER%d_", k);
            addDoubleColumn(std::string_view(name, static_cast<size_t>(n < 0 ? 0 : n > 15 ? 15 : n)),
                            textHandle(zor::catalogueText(854, 104, 15)), -1, &limitsSpec->upperValue);
        }
        if (limitsSpec->side != kLimitsUpper) {
            int32_t n = zor::xpsstr(name, 15, "_ERRORLOWER%d_", k);
            addDoubleColumn(std::string_view(name, static_cast<size_t>(n < 0 ? 0 : n > 15 ? 15 : n)),
                            textHandle(zor::catalogueText(854, 105, 15)), -1, &limitsSpec->lowerValue);
        }
        auto request = [&](int32_t engineStatistic) {
            const int64_t slot = offset;
            engineAddStatistic(engine, zor::M_addStatistic, set, engineStatistic, id, slot);
            reserve(8);
            listAdd(limitSlots, zor::argInt64(0, slot));
            return slot;
        };
        auto extraSlot = [&] {
            listAdd(limitSlots, zor::argInt64(0, offset));
            reserve(8);
        };
        switch (limitsSpec->statistic) {
            case kLimitStatClm:
                if (limitsSpec->side == kLimitsBoth) {
                    limitsSpec->upperOffset = request(24);
                    limitsSpec->lowerOffset = request(25);
                } else if (limitsSpec->side == kLimitsUpper) {
                    limitsSpec->upperOffset = request(27);
                } else {
                    limitsSpec->lowerOffset = request(26);
                }
                if (limitsSpec->alpha > 0) {
                    if (alphaApplied == 0 || alphaApplied == limitsSpec->alpha) {
                        MethodArg cells[] = {zor::argInt(0, set), zor::argDouble(0, limitsSpec->alpha)};
                        zor::kxCall(engine, zor::M_setAlpha, cells);
                        alphaApplied = limitsSpec->alpha;
                    } else {
                        zor::xpmlog(854, 46, alphaApplied);
                    }
                }
                break;
            case kLimitStatStdErr:
            case kLimitStatStdDev:
                limitsSpec->statOffset = request(limitsSpec->statistic == kLimitStatStdErr ? 20 : 17);
                if (limitsSpec->side == kLimitsBoth) extraSlot();
                break;
            default: break;
        }
    }

    void addCarriedVariables() {
        bool any = false;
        for (int32_t i = 0; i < 7; ++i) any = any || elementCount(carried(i)) > 0;
        if (!any) return;
        MethodArg idSet[] = {zor::argInt(0, 1)};
        zor::kxCall(engine, zor::M_addIdSet, idSet);
        for (int32_t i = 0; i < 7; ++i) {
            KxObject* list = carried(i);
            const int32_t n = elementCount(list);
            for (int32_t p = 1; p <= n; ++p) {
                const int32_t variable = listInt(list, p);
                if (variable == 0) continue;
                zor::VariableInfo* info = nullptr;
                zor::xvname(st->inputDataSet, variable, &info);
                if (info == nullptr) continue;
                if (!addVariableColumn(info, nullptr, nullptr, offset)) continue;
                MethodArg add[] = {zor::argInt(0, 1), zor::argInt64(0, variable), zor::argIntOut(0)};
                zor::kxCall(engine, zor::M_addIdVariable, add);
                MethodArg statistic[] = {zor::argInt(0, 1), zor::argInt(0, zor::cellInt(add[2])), zor::argInt(0, 1),
                                         zor::argInt64(0, offset)};
                zor::kxCall(engine, zor::M_addIdStatistic, statistic);
                reserve(info->type == zor::kVarNumeric ? 8 : info->storedLength);
            }
        }
        MethodArg toTable[] = {zor::argInt(0, table), zor::argInt(0, 1)};
        zor::kxCall(engine, zor::M_addIdSetToTable, toTable);
    }

    // ---- rows ----
    int64_t statSlot(int32_t k) { return zor::cellInt64(listGet(statSlots, k, zor::argInt64(0, 0))); }

    CategoryValue category() const {
        CategoryValue v;
        v.numeric = catNumeric;
        v.length = catLength;
        if (catNumeric) v.number = readDouble(row, catOffset);
        else v.bytes = row + catOffset;
        return v;
    }

    void restartSums(int32_t k) {
        double* s = sums + 4 * k;
        s[0] = 0;
        s[1] = kLargest;
        s[2] = 0;
        s[3] = kLargest;
    }
    void foldSums(int32_t k) {
        const double* s = sums + 4 * k;
        r->yMin = std::fmin(r->yMin, s[1] != kLargest ? s[1] : s[0]);
        if (secondaryUsed) {
            r->y2Min = std::fmin(r->y2Min, s[3] != kLargest ? s[3] : s[2]);
            r->y2Max = std::fmax(r->y2Max, s[2]);
        }
        r->yMax = std::fmax(r->yMax, s[0]);
    }
    void addToSums(int32_t k, bool secondary, double v) {
        double* s = sums + 4 * k + (secondary ? 2 : 0);
        if (v < 0) s[1] = s[1] == kLargest ? v : s[1] + v;
        else s[0] += v;
    }

    void completeRow(double rowValue) {
        if (countSlot >= 0 && st->catIncludeMissing != 0) writeDouble(row, countSlot, rowValue);

        const int32_t limitCount = elementCount(st->catLimits);
        for (int32_t p = 1; p <= limitCount; ++p) {
            auto* limitsSpec = static_cast<LimitsSpec*>(listAddress(st->catLimits, p));
            if (limitsSpec == nullptr) continue;
            if (limitsSpec->statOffset != 0) {
                const double m = readDouble(row, limitsSpec->meanOffset);
                const double s = readDouble(row, limitsSpec->statOffset);
                if (isMissing(m) || isMissing(s)) {
                    limitsSpec->upperValue = missingValue();
                    limitsSpec->lowerValue = missingValue();
                } else {
                    limitsSpec->upperValue = m + s * limitsSpec->multiplier;
                    limitsSpec->lowerValue = m - limitsSpec->multiplier * s;
                }
            } else if (limitsSpec->upperOffset != 0 || limitsSpec->lowerOffset != 0) {
                if (limitsSpec->upperOffset != 0) limitsSpec->upperValue = readDouble(row, limitsSpec->upperOffset);
                if (limitsSpec->lowerOffset != 0) limitsSpec->lowerValue = readDouble(row, limitsSpec->lowerOffset);
            }
        }

        if (st->pctLevel == 4) {
            const CategoryValue current = category();
            CategoryValue previous;
            previous.numeric = catNumeric;
            previous.length = catLength;
            previous.number = runPrevNumber;
            previous.bytes = runPrevBytes.data();
            if (runFirst) totalIndex = 1;
            else if (newRun || !sameCategory(current, previous)) ++totalIndex;
            runFirst = false;
            newRun = false;
            if (catNumeric) runPrevNumber = current.number;
            else std::memcpy(runPrevBytes.data(), current.bytes, static_cast<size_t>(catLength));
        }

        if (percentWithResponse || percentWithoutResponse) {
            for (int32_t k = 1; k <= entries; ++k) {
                if (!isPercent(listInt(st->catStatCodes, k))) continue;
                MethodArg get[] = {zor::argInt(0, k), zor::argObjectOut(0)};
                zor::kxCall(totalsMap, zor::M_get, get);
                KxObject* totals = zor::cellObject(get[1]);
                double total = 0;
                if (totals != nullptr && totalIndex >= 1 && totalIndex <= elementCount(totals))
                    total = zor::cellDouble(listGet(totals, totalIndex, zor::argDoubleOut(0)));
                const int64_t slot = statSlot(k);
                if (slot == countSlot) {
                    const double count = readDouble(row, countSlot);
                    writeDouble(row, percentSlot,
                                isMissing(count) ? missingValue() : total != 0 ? count / total : 0.0);
                } else {
                    const double value = readDouble(row, slot);
                    if (!isMissing(value)) writeDouble(row, slot, total != 0 ? value / total : 0.0);
                }
            }
        }

        if (currentSortMap != nullptr && sortSlot >= 0) {
            MethodArg key = catNumeric ? zor::argDouble(0, readDouble(row, catOffset))
                                       : zor::argHandle(0, zor::qmttxt(row + catOffset,
                                                                       zor::wzstrip(row + catOffset, catLength)));
            MethodArg get[] = {key, zor::argDoubleOut(0)};
            zor::kxCall(currentSortMap, zor::M_get, get);
            writeDouble(row, sortSlot, zor::cellDouble(get[1]));
        }
    }

    void collectCategory() {
        if (r->byGroupCount != 0 || st->catValuesNum == nullptr || !catNumeric) return;
        const double value = readDouble(row, catOffset);
        if (formattedValues != nullptr && st->catFormat != nullptr) {
            char buffer[256];
            int32_t width = st->catFormatWidth;
            if (width > 256) width = 256;
            if (width < 1) width = 1;
            zor::xfxpn(width, st->catFormatDecimals, st->catFormat, buffer, value);
            const int32_t length = zor::wzstrip(buffer, width);
            MethodArg shown = zor::argText(0, buffer, length);
            if (indexOf(formattedValues, shown) == 0) {
                listAdd(formattedValues, shown);
                listAdd(st->catValuesNum, zor::argDouble(0, value));
            }
        } else if (indexOf(st->catValuesNum, zor::argDouble(0, value)) == 0) {
            listAdd(st->catValuesNum, zor::argDouble(0, value));
        }
    }

    void widen(bool secondary, double lower, double upper) {
        double& lo = secondary ? r->y2Min : r->yMin;
        double& hi = secondary ? r->y2Max : r->yMax;
        if (!isMissing(lower) && lower < lo) lo = lower;
        if (!isMissing(upper) && upper > hi) hi = upper;
    }

    void responseExtents() {
        const CategoryValue current = category();
        CategoryValue previous;
        previous.numeric = catNumeric;
        previous.length = catLength;
        previous.number = stackPrevNumber;
        previous.bytes = stackPrevBytes;
        const bool changed = !stackFirst && !sameCategory(current, previous);
        bool stacked = false;

        for (int32_t k = 1; k <= entries; ++k) {
            const int32_t code = listInt(st->catStatCodes, k);
            if (code >= 11) continue;
            const int64_t slot = statSlot(k);
            const double value = readDouble(row, code == 4 && slot == countSlot ? percentSlot : slot);
            const bool secondary = listInt(st->catResponseAxis, k) == 2;
            if (secondary) secondaryUsed = true;
            const int32_t kind = listInt(st->catPlotKinds, k);
            auto* limitsSpec = st->catLimits != nullptr ? static_cast<LimitsSpec*>(listAddress(st->catLimits, k)) : nullptr;

            if (limitsSpec != nullptr && (limitsSpec->statOffset != 0 || limitsSpec->upperOffset != 0 || limitsSpec->lowerOffset != 0)) {
                double upper = value;
                double lower = value;
                if (limitsSpec->statOffset != 0) {
                    const double s = readDouble(row, limitsSpec->statOffset);
                    if (!isMissing(s)) {
                        if (limitsSpec->side != kLimitsLower) upper = value + limitsSpec->multiplier * s;
                        if (limitsSpec->side != kLimitsUpper) lower = value - limitsSpec->multiplier * s;
                    }
                } else {
                    if (limitsSpec->side != kLimitsLower && limitsSpec->upperOffset != 0) {
                        const double u = readDouble(row, limitsSpec->upperOffset);
                        if (!isMissing(u)) upper = u;
                    }
                    if (limitsSpec->side != kLimitsUpper && limitsSpec->lowerOffset != 0) {
                        const double l = readDouble(row, limitsSpec->lowerOffset);
                        if (!isMissing(l)) lower = l;
                    }
                }
                widen(secondary, lower, upper);
            } else if (stacking && sums != nullptr && st->groupVarNum != 0 && kind == 1) {
                if (isMissing(value)) continue;
                if (changed) {
                    foldSums(k - 1);
                    restartSums(k - 1);
                }
                addToSums(k - 1, secondary, value);
                stacked = true;
            } else {
                widen(secondary, value, value);
            }
        }
        if (stacked || stackFirst) {
            stackFirst = false;
            if (catNumeric) stackPrevNumber = current.number;
            else if (stackPrevBytes != nullptr) std::memcpy(stackPrevBytes, current.bytes, static_cast<size_t>(catLength));
        }
    }

    // Re-emits the group's table sorted by the category sort value and the statistic column.
    TextHandle orderByResponse(TextHandle path) {
        zor::DataSet* opened = zor::openOutputDataSet(manager, path);
        if (opened == nullptr) return path;

        const char* chars = nullptr;
        int32_t length = 0;
        zor::qmtgstr(nullptr, st->sortStatColumn, &chars, &length);
        int32_t statVar = 0;
        if (zor::xvfind(opened, chars, length, &statVar, 0) != 0) statVar = 0;
        int32_t sortVar = 0;
        if (sortColumn && zor::xvfind(opened, "_CAT_SORT_", 10, &sortVar, 0) != 0) sortVar = 0;

        if (statVar != 0) {
            zor::DataSet* sorted = sortVar != 0 ? zor::sortData(opened, sortVar, statVar, descending)
                                                : zor::sortData(opened, statVar, 0, descending);
            if (sorted != nullptr) {
                KxObject* internal = create(manager, "qmt", "data");
                if (internal != nullptr) {
                    MethodArg attach[] = {zor::argData(zor::A_dataSet, sorted)};
                    zor::kxCall(internal, zor::M_attachDataSet, attach);
                    TextHandle sortedPath = nullptr;
                    MethodArg begin[] = {zor::argObjectOut(0),
                                         zor::argObject(zor::A_dataItem, internal),
                                         zor::argHandle(zor::A_templateRef, textHandle("base.datastep.table")),
                                         zor::argHandle(zor::A_nameText, textHandle("Internal")),
                                         zor::argHandle(zor::A_labelText, textHandle("Internal")),
                                         zor::argHandleAt(zor::A_outputPath, &sortedPath),
                                         zor::argInt(zor::A_intermediateOutput, 1)};
                    zor::kxCall(manager, zor::M_beginOutput, begin);
                    zor::kxCall(internal, zor::M_nextGroup);
                    MethodArg end[] = {zor::argInt(zor::A_endOfRows, 1), zor::argInt(zor::A_endStatus, 0)};
                    zor::kxCall(internal, zor::M_endRows, end);
                    MethodArg endOutput[] = {zor::argObject(0, zor::cellObject(begin[0])),
                                             zor::argHandleAt(zor::A_outputPath, &sortedPath)};
                    zor::kxCall(manager, zor::M_endOutput, endOutput);
                    if (sortedPath != nullptr) path = sortedPath;
                    release(internal);
                }
                zor::xoclose(sorted, 1);
            }
        }
        zor::closeOutputDataSet(manager, opened);
        return path;
    }

    void stackingFlush() {
        if (rangeFlag == 0 || !stacking || sums == nullptr || st->groupVarNum == 0 || entries == 0) return;
        bool anyBar = false;
        for (int32_t k = 1; k <= entries; ++k) anyBar = anyBar || listInt(st->catPlotKinds, k) == 1;
        if (!anyBar) return;
        for (int32_t k = 0; k < entries; ++k) foldSums(k);
    }

    void pass() {
        if (zor::xbynext(st->inputDataSet, 0) == 0) {
            setIntermediateMode(manager, 0);
            return;
        }
        do {
            if (sortColumn) {
                release(currentSortMap);
                if (sortReadPos <= sortMapCount) {
                    currentSortMap = zor::cellObject(listGet(st->catSortMaps, sortReadPos, zor::argObjectOut(0)));
                    ++sortReadPos;
                }
            }
            TextHandle path = nullptr;
            MethodArg begin[] = {zor::argObjectOut(0),
                                 zor::argObject(zor::A_dataItem, data),
                                 zor::argHandle(zor::A_templateRef, tableTemplate),
                                 zor::argHandle(zor::A_nameText, textHandle("Summary")),
                                 zor::argHandle(zor::A_labelText, textHandle("Summary Data")),
                                 zor::argHandleAt(zor::A_outputPath, &path),
                                 zor::argInt(zor::A_intermediateOutput, 1)};
            zor::kxCall(manager, zor::M_beginOutput, begin);
            KxObject* handle = zor::cellObject(begin[0]);
            auto endOutput = [&] {
                MethodArg cells[] = {zor::argObject(0, handle), zor::argHandleAt(zor::A_outputPath, &path)};
                zor::kxCall(manager, zor::M_endOutput, cells);
            };
            if (zor::kxCall(engine, zor::M_nextGroup) < 0 || row == nullptr) {
                setIntermediateMode(manager, 0);
                if (handle != nullptr) endOutput();
                return;
            }
            engineSelectTable(engine, table);
            double rowValue = 0;
            const bool empty = engineRowStep(engine, zor::M_firstRow, table, &rowValue) != 0;
            if (st->pctLevel == 2) ++totalIndex;
            MethodArg endRows[] = {zor::argInt(zor::A_endOfRows, 1), zor::argInt(zor::A_endStatus, 0)};
            if (empty) {
                zor::kxCall(data, zor::M_endRows, endRows);
                endOutput();
                if (st->pctLevel == 4) newRun = true;
                listAdd(outputList, zor::argHandle(0, nullptr));
            } else {
                do {
                    engineCopyRow(engine, table, row);
                    completeRow(rowValue);
                    zor::kxCall(data, zor::M_addRow);
                    collectCategory();
                    if (rangeFlag != 0) responseExtents();
                } while (engineRowStep(engine, zor::M_nextRow, table, &rowValue) == 0);
                zor::kxCall(data, zor::M_endRows, endRows);
                endOutput();
                if (st->pctLevel == 4) newRun = true;
                if (st->catOrder > 3 && st->sortStatColumn != nullptr) path = orderByResponse(path);
                listAdd(outputList, zor::argHandle(0, path));
            }
            stackingFlush();
            zor::kxCall(engine, zor::M_endGroup);
        } while (zor::xbynext(st->inputDataSet, 0) != 0);
        setIntermediateMode(manager, 0);
    }

    void cleanUp() {
        release(currentSortMap);
        if (st->catSortMaps != nullptr) clearAndRelease(st->catSortMaps);
        if (totalsMap != nullptr) {
            KxObject* iterator = nullptr;
            {
                MethodArg cells[] = {zor::argObjectOut(0)};
                zor::kxCall(totalsMap, zor::M_iterator, cells);
                iterator = zor::cellObject(cells[0]);
            }
            const int32_t n = elementCount(totalsMap);
            for (int32_t i = 0; i < n && iterator != nullptr; ++i) {
                MethodArg value[] = {zor::argObjectOut(zor::A_currentValue)};
                zor::kxGetAttributes(iterator, value);
                KxObject* totals = zor::cellObject(value[0]);
                release(totals);
                zor::kxCall(iterator, zor::M_next);
            }
            release(iterator);
            clearAndRelease(totalsMap);
        }
        release(data);
        clearAndRelease(slotEnds);
        clearAndRelease(statSlots);
        clearAndRelease(limitSlots);
        release(engine);
        clearAndRelease(formattedValues);
    }
};

}  // namespace

void computeSummary(KxObject* manager, KxObject*, zor::ProcedureState* state, zor::AxisRanges* ranges,
                    KxObject* outputList, int32_t rangeFlag) {
    Summary s;
    s.manager = manager;
    s.st = state;
    s.r = ranges;
    s.outputList = outputList;
    s.rangeFlag = rangeFlag;
    s.setUp();
    if (s.ready) s.pass();
    else setIntermediateMode(manager, 0);
    s.cleanUp();
}

}  // namespace qvplot
