// The summary table of the summarised category charts (see summary_stats.h): the engine's
// output row laid out in 8-byte slots, the columns of the "LocalDataObj" data object bound to
// it, and per row the counts, error limits, percentages and category sort values the engine
// does not compute; each BY group's table becomes one intermediate output, the response axis
// ranges are widened (stacked bars by their sums) and response-ordered tables re-sorted.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/class_sort.h"
#include "common/computed_readback.h"
#include "common/summary_stats.h"
#include "host/pools.h"
#include "host/text.h"
#include "zor/output.h"

namespace zor::summary {

namespace {

constexpr int32_t kFormatLookup = 70;

// A name length of zero or less gives an empty view, so callers can build labels and column names
// from the result without checking the length. The record itself must not be null; the callers
// here test it first.
std::string_view nameOf(const VariableInfo* info) {
    return std::string_view(info->name, static_cast<size_t>(info->nameLength > 0 ? info->nameLength : 0));
}

// Positions in these lists run from 1, and a linear search is enough for the handful of class
// variables. beginPass uses the answer to keep a category or group that is already a panel class
// from being added to the engine twice.
bool holds(KxObject* list, int32_t variable) {
    const int32_t n = elementCount(list);
    for (int32_t p = 1; p <= n; ++p)
        if (listInt(list, p) == variable) return true;
    return false;
}

}  // namespace

// The members live for different spans. The engine, the data object, the slot list and the row
// buffer belong to one pass and go in endPass. The denominators, stack sums, group place base and
// percent position carry on from pass to pass, because the units of all passes follow one another.
// The sort map belongs to one BY group.
struct SummaryTable::Impl {
    // Held by reference, not copied, so the caller's record has to outlive this object.
    const Procedure& procedure;
    KxObject* manager;
    ProcedureState* st;
    AxisRanges* r;
    KxObject* outputList;
    bool widenRanges;

    KxObject* root = nullptr;
    TextHandle tableTemplate = nullptr;
    DataSet* dataSet = nullptr;
    KxObject* engine = nullptr;
    KxObject* data = nullptr;
    KxObject* statSlots = nullptr;
    KxObject* denominators = nullptr;  // statistic number -> list of denominators
    KxObject* formattedValues = nullptr;
    KxObject* currentSortMap = nullptr;
    int32_t table = 0;
    // The next free byte of the row layout. Only reserve moves it forward, so code that adds a
    // column and asks the engine for the same value must use the offset before reserving.
    int64_t offset = 0;
    char* row = nullptr;
    // Start of each data-object column in the row buffer; -1 for the error-limit columns, which
    // are bound to their LimitsSpec values.
    std::vector<int64_t> columnStarts;
    bool collectCategories = false;

    // Category.
    bool catSeen = false;
    bool catNumeric = true;
    int32_t catLength = 8;
    int64_t catOffset = 0;
    // Starts true and is only ever cleared: by a group display above 1, by a group that is also a
    // panel class, or by a group equal to the category. beginPass does not set it back, so the
    // finding holds for the later passes too.
    bool stacking = true;
    bool descending = false;
    std::vector<double> sums;  // per statistic: positive Y, negative Y, positive Y2, negative Y2
    std::vector<char> stackPrevBytes;
    double stackPrevNumber = 0;
    bool stackFirst = true;
    // Set once an entry on the second response axis has been met and kept from then on. Until then
    // foldSums leaves the second axis range untouched.
    bool secondaryUsed = false;
    CategoryRun percentRun;
    // The 1-based place in each denominator list that the current row divides by; 0 means none
    // reached yet. It stays at 1 for percent level 1, follows the category changes for level 4,
    // moves with each BY group for the procedure's group level, and can be moved by the caller
    // through nextDenominator.
    int32_t denominatorPosition = 0;

    // The group places of a row (see classVariable) and how far those of earlier BY groups
    // reached: each BY group's places follow those of the ones before.
    int64_t placeSlot = -1;
    double placeBase = 0;

    bool sortColumn = false;
    int32_t sortMapCount = 0;
    int32_t sortReadPos = 0;
    int64_t sortSlot = -1;
    // For this and the other slot members -1 means the value is not in the row. Zero could not
    // serve as the mark, since it is the position of the first slot.
    int64_t countSlot = -1;
    int64_t percentSlot = -1;
    int64_t meanSlot = -1;
    bool frequencyColumn = false;
    bool percentWithResponse = false;
    bool percentWithoutResponse = false;
    int32_t analysisSet = 0;
    int32_t percentileSet = 0;
    // The one alpha in force for the whole call, 0 until a limits request gives one. It is not
    // cleared between passes, so a later pass is held to the same value.
    double alphaApplied = 0;
    int32_t entries = 0;

    Impl(const Procedure& p, KxObject* m, ProcedureState* s, AxisRanges* ranges, KxObject* list, bool widen)
        : procedure(p), manager(m), st(s), r(ranges), outputList(list), widenRanges(widen) {
        root = rootOf(outputList);
        tableTemplate = textHandle("base.document.table");
        // The number of response variables fixes the number of entries. The lists of statistic
        // codes, plot kinds, axes and label flags run parallel to it and are read with the same
        // 1-based index.
        entries = elementCount(st->catResponseVars);
        // The zeros are only a first fill: restartSums then puts the "no negative yet" mark into
        // the negative sums, which foldSums depends on.
        if (entries > 0) sums.assign(static_cast<size_t>(entries) * 4, 0);
        for (int32_t k = 0; k < entries; ++k) restartSums(k);
    }

    int32_t translate(int32_t variable) const {
        // The variable numbers in the procedure state refer to the input data set, while a pass
        // may run over another data set with its own numbering. Zero stands for "no variable" and
        // passes through unchanged. The pass's data set must be set before this is called.
        if (procedure.translate == nullptr || variable <= 0) return variable;
        return procedure.translate(st->inputDataSet, dataSet, variable);
    }
    const Captions& captions() const { return procedure.captions; }

    // ---- layout ----
    int64_t reserve(int64_t length) {
        // Returns where the value starts and moves on to the next multiple of 8. With offset 8 and
        // length 5, the result is 8 and the new offset is (8 + 5 + 7) rounded down to 16. Every
        // double therefore lands on an 8-byte boundary, even after a short character value.
        const int64_t start = offset;
        offset = slotEnd(offset, length);
        return start;
    }
    // Columns are numbered from 1, so this count is also the number of the column added last;
    // percentFormat and statisticFormat use it that way.
    int32_t columnCount() {
        MethodArg cells[] = {argIntOut(A_columnCount)};
        kxGetAttributes(data, cells);
        return cellInt(cells[0]);
    }
    // addColumn; true when the data object has one column more (a name already present adds none).
    template <int32_t N>
    bool addColumn(MethodArg (&cells)[N], int64_t start) {
        // Comparing the count before and after is how a refused duplicate name is noticed. The
        // start is recorded only for a column that really exists, which keeps element j - 1 of
        // columnStarts in step with column j when beginPass binds the addresses.
        const int32_t before = columnCount();
        kxCall(data, M_addColumn, cells);
        if (columnCount() == before) return false;
        columnStarts.push_back(start);
        return true;
    }
    // Column flags (kColumnFlag* bits) say what a column holds: kColumnFlagStatistic for a
    // statistic worked out per category, kColumnFlagClass for a class of the summary.
    bool addVariableColumn(VariableInfo* info, TextHandle name, TextHandle label, int64_t start, int32_t flags = 0) {
        // Numbers stored in fewer than 8 bytes still arrive in the engine's row as full doubles,
        // so the column has to be declared 8 wide. The length is changed only for the duration of
        // the call and put back, because the record is borrowed from the data set and not a
        // private copy.
        const int32_t saved = info->storedLength;
        if (info->type == kVarNumeric && info->storedLength < 8) info->storedLength = 8;
        bool added = false;
        if (name != nullptr) {
            MethodArg cells[] = {argAddress(A_variableInfo, info), argHandle(A_nameText, name),
                                 argHandle(A_labelText, label), argInt(A_columnFlags, flags)};
            added = addColumn(cells, start);
        } else if (flags != 0) {
            MethodArg cells[] = {argAddress(A_variableInfo, info), argInt(A_columnFlags, flags)};
            added = addColumn(cells, start);
        } else {
            MethodArg cells[] = {argAddress(A_variableInfo, info)};
            added = addColumn(cells, start);
        }
        info->storedLength = saved;
        return added;
    }
    bool addDoubleColumn(std::string_view name, TextHandle label, int64_t start, void* bound = nullptr,
                         int32_t flags = 0) {
        // A bound column takes its value directly from the given address instead of the row
        // buffer. Its callers pass -1 as the start so that beginPass does not bind it a second
        // time. The address must stay valid until the rows have been added.
        if (bound != nullptr) {
            MethodArg cells[] = {argHandle(A_nameText, textHandle(name)), argHandle(A_labelText, label),
                                 argInt(A_valueType, kColumnDouble), argInt(A_textLength, 8),
                                 argData(A_valueAddress, bound), argInt(A_columnFlags, flags)};
            return addColumn(cells, start);
        }
        MethodArg cells[] = {argHandle(A_nameText, textHandle(name)), argHandle(A_labelText, label),
                             argInt(A_valueType, kColumnDouble), argInt(A_textLength, 8), argInt(A_columnFlags, flags)};
        return addColumn(cells, start);
    }
    // Works on the last column, so it must directly follow a successful add. The width grows with
    // the decimals: 2 decimals give a width of 8, room for a text such as -100.00%. The values
    // stay fractions, since completeRow stores 0.25 for a quarter.
    void percentFormat() {
        MethodArg cells[] = {argInt(A_columnNumber, columnCount()), argHandle(A_formatName, textHandle("percentn")),
                             argInt(A_formatWidth, st->pctDecimals + 6), argInt(A_formatDecimals, st->pctDecimals)};
        kxCall(data, M_setColumn, cells);
    }
    // The last column added shows its values as the statistic of entry k does: in percent for a
    // percentage, else in the format of the response variable (none without one).
    void statisticFormat(int32_t k) {
        const int32_t code = listInt(st->catStatCodes, k);
        if (isPercent(code)) {
            percentFormat();
            return;
        }
        const int32_t response = listInt(st->catResponseVars, k);
        if (response == 0) return;
        VariableInfo* info = nullptr;
        xvname(dataSet, translate(response), &info);
        // A response without a format leaves the column as it was added.
        if (info == nullptr || info->formatNameLength <= 0 || info->formatName == nullptr) return;
        MethodArg cells[] = {
            argInt(A_columnNumber, columnCount()),
            argHandle(A_formatName, textHandle(std::string_view(info->formatName, static_cast<size_t>(info->formatNameLength)))),
            argInt(A_formatWidth, info->formatWidth), argInt(A_formatDecimals, info->formatDecimals)};
        kxCall(data, M_setColumn, cells);
    }
    TextHandle caption(int32_t number, int32_t field) {
        return textHandle(catalogueText(captions().set, number, field));
    }

    // The lists of carried variables, in column order.
    int32_t carriedCount() const { return static_cast<int32_t>(procedure.carried->size()); }
    // The procedure record lists members of ProcedureState, not the lists themselves, so the same
    // code can walk each procedure's own set. The index runs from 0 here, whereas positions inside
    // the lists run from 1.
    KxObject* carried(int32_t i) const { return st->*((*procedure.carried)[static_cast<size_t>(i)]); }
    // A variable that already has a column as a class or response must not come in again as a
    // carried one. Its entry is set to 0 and not removed, which keeps the positions stable while
    // looping; addCarriedVariables passes over zeros. All classes and responses must therefore be
    // laid out before it runs.
    void dropCarried(int32_t variable) {
        for (int32_t i = 0; i < carriedCount(); ++i) {
            KxObject* list = carried(i);
            const int32_t n = elementCount(list);
            for (int32_t p = 1; p <= n; ++p)
                if (listInt(list, p) == variable) listSetInt(list, p, 0);
        }
    }

    // A width or number of decimals that is not positive counts as not given and is taken from the
    // format's own defaults. Without a format name, and without the request for BEST, the category
    // format in the procedure state is left alone.
    void lookUpCategoryFormat(const VariableInfo* info, bool bestWhenNone) {
        FormatInfo format{};
        void* env = controlBlock()->task->sessionEnv;
        if (info->formatNameLength > 0) {
            xfrname(env, info->formatName, info->formatNameLength, kFormatLookup, &format, &st->catFormat);
            st->catFormatWidth = info->formatWidth > 0 ? info->formatWidth : format.defaultWidth;
            st->catFormatDecimals = info->formatDecimals > 0 ? info->formatDecimals : format.defaultDecimals;
        } else if (bestWhenNone) {
            xfrname(env, "BEST", 4, kFormatLookup, &format, &st->catFormat);
            st->catFormatWidth = 6;
            st->catFormatDecimals = 0;
        }
    }

    void categoryLists(const VariableInfo* info) {
        bool made = false;
        // Numeric values are collected for category orders 1 and 2, character values only if the
        // procedure wants them and the order is not 1. The lists go into the procedure state and
        // are not released by this object, so they can be read after the passes.
        if (collectCategories) {
            if (catNumeric && (st->catOrder == 1 || st->catOrder == 2)) {
                st->catValuesNum = create(root, "collection", "list");
                made = true;
            } else if (!catNumeric && procedure.characterCategoryValues && st->catOrder != 1) {
                st->catValuesChar = create(root, "collection", "list");
                made = true;
            }
        }
        // The second list holds the formatted texts by which collectCategory tells values apart.
        // It is made only when values are collected and the category has a format; otherwise the
        // raw values are compared.
        const bool formatted = procedure.formatDataOrderCategories || st->catOrder == 2;
        if (made && formatted && info->formatNameLength > 0) {
            lookUpCategoryFormat(info, false);
            formattedValues = create(root, "collection", "list");
        }
        // With category orders above 3 and no value list, a numeric category still gets a format
        // recorded, BEST with width 6 when the variable has none.
        if (!made && catNumeric && st->catOrder > 3) lookUpCategoryFormat(info, true);
    }

    // One class variable, treated by what it is: the category, the group or a panel class.
    void classVariable(int32_t variable, bool isCategory, bool isGroup) {
        dropCarried(variable);
        VariableInfo* info = nullptr;
        xvname(dataSet, translate(variable), &info);
        if (info == nullptr) return;
        const int64_t length = info->type == kVarNumeric ? 8 : info->storedLength;
        // Kept apart from offset because the group place below may reserve another slot before the
        // engine is told where the class value goes.
        const int64_t start = offset;
        addVariableColumn(info, nullptr, nullptr, offset, kColumnFlagClass);
        int32_t order = 3;
        int32_t missing = st->panelMissingClass;
        if (isCategory) {
            // The category's type, length and position are taken from its first appearance only.
            // The blank-filled previous value and the run comparison are sized here as well, so
            // this must happen before any row is read.
            if (!catSeen) {
                catSeen = true;
                catNumeric = info->type == kVarNumeric;
                catLength = static_cast<int32_t>(length);
                catOffset = offset;
                if (!catNumeric) stackPrevBytes.assign(static_cast<size_t>(catLength), ' ');
                percentRun.configure(catNumeric, catLength);
                categoryLists(info);
            }
            order = categoryLevelOrder(st->catOrder);
            // The level order alone does not carry the direction to the later sort of the finished
            // table; this flag hands it to orderByResponse. A group order of 3 sets it in the same
            // way.
            if (st->catOrder == 5) descending = true;
            missing = st->catIncludeMissing;
        } else if (isGroup) {
            // Groups displayed in another way than on top of one another must not have their
            // values summed for the axis range.
            if (st->groupDisplay > 1) stacking = false;
            order = groupLevelOrder(st->groupOrder, st->catOrder);
            if (st->groupOrder == 3) descending = true;
            missing = st->catIncludeMissing;
        }
        // The slot is reserved even when the column was refused for a duplicate name, because the
        // engine writes the class value at this position in either case.
        reserve(length);
        // The summary's rows come by their classes' levels, which leaves the order in which the
        // data bring the groups unknown to whoever reads the rows (and draws each group in its
        // turn of the looks): each row also carries its group value's place in that order.
        // The engine places the groups within each of its BY groups (a panel's rows, for one
        // split by panels); the places of each BY group are moved past those of the ones before,
        // so a group's smallest place tells where the rows, BY group after BY group, first
        // bring it.
        if (isGroup && addDoubleColumn("_GROUP_PLACE_", textHandle("Group Order in the Data"), offset, nullptr,
                                       kColumnFlagGroupPlace))
            placeSlot = reserve(8);
        // If the place column was not added, placeSlot is still -1 and the engine is given only
        // the value offset.
        engineAddClass(engine, table, translate(variable), order, missing, start, isGroup ? placeSlot : -1);
    }

    // ---- before the passes ----
    void prepare(bool splitTables, SummaryTable::Denominators compute) {
        // The ranges only widen afterwards, over all passes, so they are reset here once and not
        // in beginPass.
        startRange(r->xMin, r->xMax);
        startRange(r->yMin, r->yMax);
        startRange(r->x2Min, r->x2Max);
        startRange(r->y2Min, r->y2Max);
        // The level is lowered in the procedure state itself, before any denominator is computed,
        // so denominators and rows agree on it. A procedure whose message number is 0 keeps level
        // 2 even without split tables.
        if (st->pctLevel == 2 && !splitTables && captions().byLevelWithoutBy != 0) {
            st->pctLevel = 1;
            xpmlog(captions().set, captions().byLevelWithoutBy);
        }
        if (st->pctLevel == 4 && st->groupVarNum == 0) {
            st->pctLevel = 1;
            xpmlog(captions().set, captions().groupLevelWithoutGroup);
        }
        for (int32_t k = 1; k <= entries; ++k) {
            const int32_t code = listInt(st->catStatCodes, k);
            if (!isPercent(code)) continue;
            // Made when the first percentage turns up, so a step without percentages has none. The
            // key is the entry number, by which completeRow finds the list again.
            if (denominators == nullptr) denominators = create(root, "collection", "associativearray");
            KxObject* list = create(root, "collection", "list");
            MethodArg add[] = {argInt(0, k), argObject(0, list)};
            kxCall(denominators, M_add, add);
            const int32_t response = listInt(st->catResponseVars, k);
            if (response > 0) {
                compute(manager, st, 8, response, st->pctLevel, list);
                percentWithResponse = true;
            } else {
                compute(manager, st, 1, 0, st->pctLevel, list);
                percentWithoutResponse = true;
            }
            // Level 1 divides all rows by a single total, so the position is set once and nothing
            // advances it. At the other levels it starts at 0 and moves as the rows or groups are
            // read.
            if (st->pctLevel == 1) denominatorPosition = 1;
        }
    }

    void sortStatistics(DataSet* ds) {
        // Has to be settled before beginPass, which reserves the sort slot only when this flag is
        // set. A separate sort value is needed only when a distinct group splits a category over
        // several rows; otherwise the statistic in the row itself can order the categories.
        sortColumn = false;
        if (st->catOrder > 3 && st->sortStatColumn != nullptr && st->groupVarNum != 0 &&
            st->groupVarNum != st->catVarNum) {
            categorySortMaps(procedure, st, ds);
            if (st->catSortMaps != nullptr) {
                sortMapCount = elementCount(st->catSortMaps);
                // The maps stand in BY group order, one for each call of group, so reading starts
                // over at the first one for every pass.
                sortReadPos = 1;
                sortColumn = true;
            }
        }
    }

    // ---- one pass ----
    bool beginPass(DataSet* ds, bool collect) {
        // The order of the steps matters: all slots are laid out first, since only then is the
        // row's size known; then the buffer is allocated, the columns are bound to it, the columns
        // are closed and the engine runs. Adding a slot after the allocation would let the engine
        // write past the buffer.
        dataSet = ds;
        collectCategories = collect;
        offset = 0;
        columnStarts.clear();
        catSeen = false;
        frequencyColumn = false;
        countSlot = percentSlot = meanSlot = sortSlot = placeSlot = -1;
        // Set numbers are given out by an engine, so those of the previous pass mean nothing to
        // the new one. Zero makes addEntry request fresh sets when they are first needed.
        analysisSet = percentileSet = 0;
        engine = create(root, "stat", "summary");
        {
            MethodArg cells[] = {argText(A_packageName, "qmt"), argText(A_className, "data"),
                                 argObjectOut(A_createdObject), argInt(A_createOption, -1),
                                 argHandle(A_nameText, textHandle("LocalDataObj")),
                                 argHandle(A_labelText, textHandle("Local Data Object"))};
            if (root != nullptr) kxCall(root, M_create, cells);
            data = cellObject(cells[2]);
        }
        statSlots = create(root, "collection", "list");
        // Whatever was made stays in the members, where endPass or the destructor releases it.
        if (engine == nullptr || data == nullptr || statSlots == nullptr) return false;

        engineInput(engine, dataSet, translate(st->weightVarNum), translate(st->freqVarNum));
        // Every statistic of the step takes the one weight and frequency.
        if (st->weightVarNum != 0 && entries > 1) xpmlog(captions().set, captions().weightWithSeveral);
        if (st->freqVarNum != 0 && entries > 1) xpmlog(captions().set, captions().freqWithSeveral);

        table = engineAddTable(engine);
        // Class order: the PANELBY class variables, the category, a distinct group variable.
        const int32_t classes = elementCount(st->classVars);
        for (int32_t p = 1; p <= classes; ++p) {
            const int32_t v = listInt(st->classVars, p);
            if (v == 0) continue;
            // When one variable is both group and category, it is treated as the category.
            const bool group = v == st->groupVarNum && v != st->catVarNum;
            if (group) stacking = false;  // a group that is a panel class is never stacked
            classVariable(v, v == st->catVarNum, group);
        }
        if (st->catVarNum != 0 && !holds(st->classVars, st->catVarNum)) classVariable(st->catVarNum, true, false);
        if (st->groupVarNum != 0) {
            // With the group equal to the category there is nothing to stack within a category,
            // and the variable is already a class, so no second one is added.
            if (st->groupVarNum == st->catVarNum) stacking = false;
            else if (!holds(st->classVars, st->groupVarNum)) classVariable(st->groupVarNum, false, true);
        }

        for (int32_t k = 1; k <= entries; ++k) addEntry(k);
        // The sets are attached after all entries have put their variables and statistics into
        // them. A set number of 0 means no entry needed that kind.
        if (analysisSet != 0) engineSetToTable(engine, M_addAnalysisSetToTable, table, analysisSet);
        if (percentileSet != 0) engineSetToTable(engine, M_addPercentileSetToTable, table, percentileSet);
        // Comes after the classes and entries, because those strike their own variables from the
        // carried lists.
        addCarriedVariables();
        // The engine knows nothing of this slot; completeRow fills it for each row from the BY
        // group's sort map.
        if (sortColumn) {
            addDoubleColumn("_CAT_SORT_", textHandle("Category Sorting Variable"), offset);
            sortSlot = reserve(8);
        }

        // The buffer comes from the data object's pool, so it lives only as long as that object.
        // At least 8 bytes are requested even for an empty layout.
        row = static_cast<char*>(vmalcp_handler(data->kxPool, offset > 0 ? offset : 8, kRowBufferFlags));
        if (row == nullptr) return false;
        MethodArg columns[] = {argAddressOut(A_columns)};
        kxGetAttributes(data, columns);
        auto* column = static_cast<HostColumnRecord*>(cellAddress(columns[0]));
        // Walks the columns in the order they were added, counting from 1, next to the recorded
        // starts. From here on each column points into the one row buffer, so copying an engine
        // row there is all that is needed before adding it to the table.
        for (int32_t j = 1; column != nullptr; ++j, column = column->next) {
            if (static_cast<size_t>(j) > columnStarts.size()) break;
            const int64_t start = columnStarts[static_cast<size_t>(j - 1)];
            if (start < 0) continue;
            MethodArg bind[] = {argInt(A_columnNumber, j), argData(A_valueAddress, row + start)};
            kxCall(data, M_setColumn, bind);
        }
        kxCall(data, M_endColumns);
        kxCall(engine, M_run);
        return true;
    }

    void addEntry(int32_t k) {
        const int32_t code = listInt(st->catStatCodes, k);
        const int32_t response = listInt(st->catResponseVars, k);
        const int32_t kind = listInt(st->catPlotKinds, k);

        const bool median = isMedian(code);
        // Medians come from the engine's percentile set and the other statistics from its analysis
        // set. Each is created by the first entry that needs it and shared by the later ones.
        if (median && percentileSet == 0) percentileSet = engineNewSet(engine, M_addPercentileSet);
        else if (!median && analysisSet == 0) analysisSet = engineNewSet(engine, M_addAnalysisSet);

        if (response != 0) {
            dropCarried(response);
            responseColumn(k, code, response);
        } else {
            // All entries without a response share one count. If a frequency and a percentage are
            // both asked for, the first of them adds both columns and the second only records the
            // same slot; no further engine statistic is requested. Such a later entry also leaves
            // before its limits are set up.
            if (frequencyColumn) {
                listAdd(statSlots, argInt64(0, countSlot));
                return;
            }
            // The percentage gets a slot of its own, since the count next to it must survive the
            // division. The frequency column is then bound to the following offset, where the
            // engine is told to put the count.
            if (percentWithoutResponse) {
                addDoubleColumn("_PERCENT_", caption(captions().percentColumnLabel, 20), offset, nullptr,
                                kColumnFlagStatistic);
                percentFormat();
                percentSlot = reserve(8);
                addDoubleColumn("_FREQUENCY_", caption(captions().frequencyLabel, 20), offset);
                frequencyColumn = true;
            } else if (code % 10 == 3) {
                addDoubleColumn("_FREQUENCY_", caption(captions().frequencyLabel, 20), offset);
                frequencyColumn = true;
            }
        }

        const int32_t set = median ? percentileSet : analysisSet;
        const int32_t id = engineAddVariable(engine, median ? M_addPercentileVariable : M_addAnalysisVariable, set,
                                             translate(response));
        // This is the same offset the column was just bound to, which is what connects the column
        // with the engine's statistic. Nothing may be reserved between adding the column and this
        // line.
        const int64_t slot = offset;
        if (median) engineAddStatistic(engine, M_addPercentileStatistic, set, 35, id, slot);
        else engineAddStatistic(engine, M_addStatistic, set, engineStatistic(code, response != 0), id, slot);
        listAdd(statSlots, argInt64(0, slot));
        if (code % 10 == 2) meanSlot = slot;
        if (response == 0 && (code % 10 == 3 || isPercent(code))) countSlot = slot;
        reserve(8);

        // Called after the statistic's own slot is reserved, so the slots of the limits have
        // offsets of at least 8.
        addLimits(k, kind, set, id);
    }

    // Adds the column at the current offset without reserving it; addEntry reserves the slot once
    // the engine has been given the same offset.
    void responseColumn(int32_t k, int32_t code, int32_t response) {
        VariableInfo* info = nullptr;
        xvname(dataSet, translate(response), &info);
        if (info == nullptr) return;
        const std::string column = summaryColumnName(code, k, nameOf(info));
        // A variable without a label is labelled by its name. When the entry's label flag is set,
        // the catalogue's word for the statistic follows in parentheses.
        std::string label = info->labelLength > 0 && info->label != nullptr
                                ? std::string(info->label, static_cast<size_t>(info->labelLength))
                                : std::string(nameOf(info));
        if (listInt(st->catLabelFlags, k) != 0)
            label += " (" + catalogueText(captions().set, statisticLabel(captions(), code), 20) + ")";
        // A count of the response's values is a whole number, not a value of the response: it
        // is shown without the response's format (a frequency of blood pressures in 5.1 would
        // read 18.0).
        if (code % 10 == 3) {
            addDoubleColumn(column, textHandle(label), offset);
            return;
        }
        // A mean, median or percent is worked out per category; a sum adds the values as written.
        const int32_t flags = code % 10 == 2 || isPercent(code) || isMedian(code) ? kColumnFlagStatistic : 0;
        // The percent format is applied only if the column was really added. After a refused
        // duplicate the last column is some other one, and that would be reformatted.
        if (addVariableColumn(info, textHandle(column), textHandle(label), offset, flags) && isPercent(code))
            percentFormat();
    }

    // The list of limits may be missing or shorter than the list of entries; both cases, like a
    // null element, mean the entry has no limits.
    LimitsSpec* limitsOf(int32_t k) const {
        if (st->catLimits == nullptr || k > elementCount(st->catLimits)) return nullptr;
        return static_cast<LimitsSpec*>(listAddress(st->catLimits, k));
    }

    void addLimits(int32_t k, int32_t kind, int32_t set, int32_t id) {
        LimitsSpec* limitsSpec = limitsOf(k);
        if (limitsSpec == nullptr) return;
        // The limits records outlast the pass while the slots do not, so old offsets must be
        // cleared. Zero can mean "not requested" because the entry's own statistic always occupies
        // an earlier slot.
        limitsSpec->upperOffset = limitsSpec->lowerOffset = limitsSpec->statOffset = 0;
        // The offsets have just been cleared, so leaving here makes completeRow and
        // responseExtents treat the entry as one without limits.
        if (kind == 1 && st->groupVarNum != 0 && st->groupDisplay != 2) {
            xpmlog(captions().set, captions().limitsOnStackedBars);
            return;
        }
        // Is -1 when no mean has been laid out; completeRow then sets both limits to missing.
        limitsSpec->meanOffset = meanSlot;
        char name[16];
        // The limits are values of the statistic: they are shown in its format.
        if (limitsSpec->side != kLimitsLower) {
            // The number is cut to the 15 characters asked for: _ERRORUPPER1_ takes 13 and an
            // entry number of three digits just fits. A negative result gives an empty name.
            const int32_t n = xpsstr(name, 15, "_ERRORUPPER%d_", k);
            if (addDoubleColumn(std::string_view(name, static_cast<size_t>(n < 0 ? 0 : n > 15 ? 15 : n)),
                                caption(captions().upperLabel, 15), -1, &limitsSpec->upperValue))
                statisticFormat(k);
        }
        if (limitsSpec->side != kLimitsUpper) {
            const int32_t n = xpsstr(name, 15, "_ERRORLOWER%d_", k);
            if (addDoubleColumn(std::string_view(name, static_cast<size_t>(n < 0 ? 0 : n > 15 ? 15 : n)),
                                caption(captions().lowerLabel, 15), -1, &limitsSpec->lowerValue))
                statisticFormat(k);
        }
        // Asks the engine for one more statistic of the same variable in the next free slot and
        // returns that slot. The engine fills it but no column is bound to it; it only feeds the
        // limit values.
        auto request = [&](int32_t engineCode) {
            const int64_t slot = offset;
            engineAddStatistic(engine, M_addStatistic, set, engineCode, id, slot);
            reserve(8);
            return slot;
        };
        switch (limitsSpec->statistic) {
            case kLimitStatClm:
                // One side alone is not simply half of the two-sided pair: a single upper or lower
                // limit requests an engine statistic of its own.
                if (limitsSpec->side == kLimitsBoth) {
                    limitsSpec->upperOffset = request(24);
                    limitsSpec->lowerOffset = request(25);
                } else if (limitsSpec->side == kLimitsUpper) {
                    limitsSpec->upperOffset = request(27);
                } else {
                    limitsSpec->lowerOffset = request(26);
                }
                break;
            // The engine delivers only the spread. completeRow turns it into limits around the
            // mean, using the record's multiplier.
            case kLimitStatStdErr:
            case kLimitStatStdDev:
                limitsSpec->statOffset = request(limitsSpec->statistic == kLimitStatStdErr ? 20 : 17);
                if (limitsSpec->side == kLimitsBoth) reserve(8);
                break;
            default: break;
        }
        if (limitsSpec->alpha > 0) {
            // An equal alpha is applied again because the set may be another one: the other kind
            // of set, or the new set of a later pass. A differing value is refused with a message
            // naming the one in force; after 0.05, a request for 0.1 changes nothing.
            if (alphaApplied == 0 || alphaApplied == limitsSpec->alpha) {
                MethodArg cells[] = {argInt(0, set), argDouble(0, limitsSpec->alpha)};
                kxCall(engine, M_setAlpha, cells);
                alphaApplied = limitsSpec->alpha;
            } else {
                xpmlog(captions().set, captions().secondAlpha, alphaApplied);
            }
        }
    }

    void addCarriedVariables() {
        bool any = false;
        for (int32_t i = 0; i < carriedCount(); ++i) any = any || elementCount(carried(i)) > 0;
        if (!any) return;
        MethodArg idSet[] = {argInt(0, 1)};
        kxCall(engine, M_addIdSet, idSet);
        for (int32_t i = 0; i < carriedCount(); ++i) {
            KxObject* list = carried(i);
            const int32_t n = elementCount(list);
            for (int32_t p = 1; p <= n; ++p) {
                const int32_t variable = listInt(list, p);
                if (variable <= 0) continue;
                VariableInfo* info = nullptr;
                xvname(dataSet, translate(variable), &info);
                if (info == nullptr) continue;
                // A variable whose name already has a column is left out completely, so no slot is
                // reserved and the engine is not asked for it.
                if (!addVariableColumn(info, nullptr, nullptr, offset)) continue;
                MethodArg add[] = {argInt(0, 1), argInt64(0, translate(variable)), argIntOut(0)};
                kxCall(engine, M_addIdVariable, add);
                // Uses the offset the column was added with; the slot is reserved only afterwards.
                MethodArg statistic[] = {argInt(0, 1), argInt(0, cellInt(add[2])), argInt(0, 1), argInt64(0, offset)};
                kxCall(engine, M_addIdStatistic, statistic);
                reserve(info->type == kVarNumeric ? 8 : info->storedLength);
            }
        }
        MethodArg toTable[] = {argInt(0, table), argInt(0, 1)};
        kxCall(engine, M_addIdSetToTable, toTable);
    }

    // ---- rows ----
    int64_t statSlot(int32_t k) { return cellInt64(listGet(statSlots, k, argInt64(0, 0))); }

    // For a character category the result points into the row buffer, so it is valid only until
    // the next row is copied. Whoever needs the value longer has to copy the bytes.
    CategoryValue category() const { return categoryAt(row, catOffset, catNumeric, catLength); }

    // The entry index runs from 0 here, while the lists of the procedure state count from 1;
    // callers pass k - 1.
    double* sumsOf(int32_t k) { return sums.data() + 4 * k; }
    // The largest double marks a negative sum that has not received a value yet. It has to be told
    // apart from 0, since foldSums then takes the positive sum as the lower end.
    void restartSums(int32_t k) {
        double* s = sumsOf(k);
        s[0] = 0;
        s[1] = kLargest;
        s[2] = 0;
        s[3] = kLargest;
    }
    // Widens the axis ranges by one finished stack. Bars of 5, 3 and -2 leave sums of 8 and -2, so
    // the range covers -2 to 8; without the negative bar, 8 serves as both ends. An entry to which
    // nothing was added folds in 0, which is why stackingEnd first checks that there are bars.
    void foldSums(int32_t k) {
        const double* s = sumsOf(k);
        r->yMin = std::fmin(r->yMin, s[1] != kLargest ? s[1] : s[0]);
        if (secondaryUsed) {
            r->y2Min = std::fmin(r->y2Min, s[3] != kLargest ? s[3] : s[2]);
            r->y2Max = std::fmax(r->y2Max, s[2]);
        }
        r->yMax = std::fmax(r->yMax, s[0]);
    }
    // Negative values pile up on their own side of the baseline, so they are never set off against
    // the positive ones. The first negative value replaces the mark; zero counts as positive.
    void addToSums(int32_t k, bool secondary, double v) {
        double* s = sumsOf(k) + (secondary ? 2 : 0);
        if (v < 0) s[1] = s[1] == kLargest ? v : s[1] + v;
        else s[0] += v;
    }

    void completeRow(double rowValue) {
        // When missing levels are included, the row value reported by the engine takes the place
        // of the count. This has to come first, because the percentages below are computed from
        // the count.
        if (countSlot >= 0 && st->catIncludeMissing != 0) writeDouble(row, countSlot, rowValue);

        const int32_t limitCount = elementCount(st->catLimits);
        for (int32_t p = 1; p <= limitCount && p <= entries; ++p) {
            LimitsSpec* limitsSpec = limitsOf(p);
            if (limitsSpec == nullptr) continue;
            if (limitsSpec->statOffset != 0) {
                const double m = limitsSpec->meanOffset >= 0 ? readDouble(row, limitsSpec->meanOffset) : missingValue();
                const double s = readDouble(row, limitsSpec->statOffset);
                // Both values are needed; if either is missing, neither limit is shown. With mean
                // 50, spread 2 and multiplier 1.5 the limits are 53 and 47.
                if (isMissing(m) || isMissing(s)) {
                    limitsSpec->upperValue = missingValue();
                    limitsSpec->lowerValue = missingValue();
                } else {
                    limitsSpec->upperValue = m + s * limitsSpec->multiplier;
                    limitsSpec->lowerValue = m - limitsSpec->multiplier * s;
                }
            } else if (limitsSpec->upperOffset != 0 || limitsSpec->lowerOffset != 0) {
                // The engine computed these limits itself, so they are only copied to the
                // addresses the limit columns are bound to.
                if (limitsSpec->upperOffset != 0) limitsSpec->upperValue = readDouble(row, limitsSpec->upperOffset);
                if (limitsSpec->lowerOffset != 0) limitsSpec->lowerValue = readDouble(row, limitsSpec->lowerOffset);
            }
        }

        if (st->pctLevel == 4) {
            // Read before change, which records the row. The first row of all starts at position
            // 1; after that each new category run moves one on. Categories A, A, B give 1, 1, 2,
            // and an A in the next panel gives 3, matching the order in which the denominators
            // were collected.
            const bool first = percentRun.first();
            if (percentRun.change(category())) ++denominatorPosition;
            if (first) denominatorPosition = 1;
        }

        if (percentWithResponse || percentWithoutResponse) {
            for (int32_t k = 1; k <= entries; ++k) {
                if (!isPercent(listInt(st->catStatCodes, k))) continue;
                MethodArg get[] = {argInt(0, k), argObjectOut(0)};
                kxCall(denominators, M_get, get);
                KxObject* list = cellObject(get[1]);
                // Stays 0 when the list has no element at this position; the share then becomes 0
                // instead of a division by zero.
                double d = 0;
                if (list != nullptr && denominatorPosition >= 1 && denominatorPosition <= elementCount(list))
                    d = cellDouble(listGet(list, denominatorPosition, argDoubleOut(0)));
                const int64_t slot = statSlot(k);
                // Here the count keeps its own column and the share goes to the percent slot.
                // Several entries may share this count, and since it is not changed, the division
                // can be repeated without harm. A count of 12 with a denominator of 48 gives 0.25.
                if (slot == countSlot) {
                    const double count = readDouble(row, countSlot);
                    if (percentSlot >= 0)
                        writeDouble(row, percentSlot, isMissing(count) ? missingValue() : d != 0 ? count / d : 0.0);
                } else {
                    // With a response the slot itself is replaced by its share, so this may happen
                    // only once per row. A missing value stays missing.
                    const double value = readDouble(row, slot);
                    if (!isMissing(value)) writeDouble(row, slot, d != 0 ? value / d : 0.0);
                }
            }
        }

        // Character keys are looked up without their trailing blanks. A category that is not in
        // the map, or whose value is missing there, sorts as 0.
        if (currentSortMap != nullptr && sortSlot >= 0) {
            MethodArg key = catNumeric ? argDouble(0, readDouble(row, catOffset))
                                       : argHandle(0, qmttxt(row + catOffset, wzstrip(row + catOffset, catLength)));
            MethodArg get[] = {key, argDoubleOut(0)};
            const bool found = kxCall(currentSortMap, M_get, get) >= 0;
            const double value = found ? cellDouble(get[1]) : 0.0;
            writeDouble(row, sortSlot, found && !isMissing(value) ? value : 0.0);
        }
    }

    // The category value formatted with the category's format, trailing blanks removed, into
    // a blank 256-character buffer.
    MethodArg formatted(char (&buffer)[256], const char* value) const {
        std::memset(buffer, ' ', sizeof buffer);
        // The width is held between 1 and 256, the size of the buffer, so the format routine
        // cannot write beyond it.
        int32_t width = st->catFormatWidth;
        if (width > 256) width = 256;
        if (width < 1) width = 1;
        if (catNumeric) xfxpn(width, st->catFormatDecimals, st->catFormat, buffer, readDouble(value, 0));
        else xfxpc(value, catLength, st->catFormat, buffer, width);
        return argText(0, buffer, wzstrip(buffer, width));
    }

    // Adds the row's category to the distinct values (once per formatted value when the
    // category has a format), keeping the order in which they first appear.
    void collectCategory() {
        if (!collectCategories) return;
        KxObject* values = catNumeric ? st->catValuesNum : st->catValuesChar;
        if (values == nullptr) return;
        const char* value = row + catOffset;
        const MethodArg raw = catNumeric ? argDouble(0, readDouble(value, 0)) : argText(0, value, catLength);
        // The first raw value stands for all that look alike: in a format without decimals 1.2 and
        // 1.4 both show as 1, and only 1.2 is kept. indexOf answers 0 for a value not yet in the
        // list, as positions start at 1.
        if (formattedValues != nullptr && st->catFormat != nullptr) {
            char buffer[256];
            const MethodArg shown = formatted(buffer, value);
            if (indexOf(formattedValues, shown) == 0) {
                listAdd(formattedValues, shown);
                listAdd(values, raw);
            }
        } else if (indexOf(values, raw) == 0) {
            listAdd(values, raw);
        }
    }

    void responseExtents() {
        const CategoryValue current = category();
        CategoryValue previous;
        previous.numeric = catNumeric;
        previous.length = catLength;
        previous.number = stackPrevNumber;
        previous.bytes = stackPrevBytes.data();
        // Worked out once per row, before the entries are handled, so that all entries close their
        // stacks at the same category change.
        const bool changed = !stackFirst && !sameCategory(current, previous);
        bool stacked = false;

        for (int32_t k = 1; k <= entries; ++k) {
            const int32_t code = listInt(st->catStatCodes, k);
            // Entries with codes above 10 have no influence on the axis ranges.
            if (code > 10) continue;
            const int64_t slot = statSlot(k);
            // A percentage without a response shares the count's slot, so its share has to be read
            // from the percent slot. Otherwise the axis would be scaled to counts.
            const double value = readDouble(row, code == 4 && slot == countSlot && percentSlot >= 0 ? percentSlot : slot);
            const bool secondary = listInt(st->catResponseAxis, k) == 2;
            if (secondary) secondaryUsed = true;
            double& lo = secondary ? r->y2Min : r->yMin;
            double& hi = secondary ? r->y2Max : r->yMax;
            const int32_t kind = listInt(st->catPlotKinds, k);
            LimitsSpec* limitsSpec = limitsOf(k);

            if (limitsSpec != nullptr &&
                (limitsSpec->statOffset != 0 || limitsSpec->upperOffset != 0 || limitsSpec->lowerOffset != 0)) {
                // Both ends start at the statistic itself, so a missing or unrequested limit
                // leaves that end at the value. One-sided limits extend only their own side.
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
                widenPair(lo, hi, lower, upper);
            } else if (stacking && st->groupVarNum != 0 && kind == 1) {
                // Must come after the limits case: entries with limits widen the range by their
                // limits and are not summed.
                if (isMissing(value)) continue;
                if (changed) {
                    // The previous category's stack is complete at this point. It is folded into
                    // the range and cleared before the current value opens the new stack.
                    foldSums(k - 1);
                    restartSums(k - 1);
                }
                addToSums(k - 1, secondary, value);
                stacked = true;
            } else {
                widenPair(lo, hi, value, value);
            }
        }
        // The remembered category moves on only when a value was stacked. A row whose values are
        // all missing leaves it unchanged, so the next row with a value is still seen as a change
        // and closes the older stack. The bytes are copied because the row buffer is overwritten
        // by the next row.
        if (stacked || stackFirst) {
            stackFirst = false;
            if (catNumeric) stackPrevNumber = current.number;
            else std::memcpy(stackPrevBytes.data(), current.bytes, stackPrevBytes.size());
        }
    }

    // Re-emits the group's table sorted by the category sort value and the statistic column. When
    // the sort gives no data set the unsorted output stays the panel's.
    TextHandle orderByResponse(TextHandle path) {
        // Needs a finished output, since it reads the table back through its path; group therefore
        // calls it after ending the output.
        DataSet* opened = openOutputDataSet(manager, path);
        if (opened == nullptr) return path;

        const char* chars = nullptr;
        int32_t length = 0;
        qmtgstr(nullptr, st->sortStatColumn, &chars, &length);
        int32_t statVar = 0;
        // Zero stands for a column that was not found. Without the statistic column the table
        // stays as it is; without the sort column it is ordered by the statistic alone.
        if (xvfind(opened, chars, length, &statVar, 0) != 0) statVar = 0;
        int32_t sortVar = 0;
        if (sortColumn && xvfind(opened, "_CAT_SORT_", 10, &sortVar, 0) != 0) sortVar = 0;

        if (statVar != 0) {
            // The category's sort value comes first, which keeps the bars of one category
            // together; the statistic then orders the rows within it. Both follow the same
            // direction flag.
            DataSet* sorted = sortVar != 0 ? sortData(opened, sortVar, statVar, descending)
                                           : sortData(opened, statVar, 0, descending);
            if (sorted != nullptr) {
                KxObject* internal = create(manager, "qmt", "data");
                if (internal != nullptr) {
                    MethodArg attach[] = {argData(A_dataSet, sorted)};
                    kxCall(internal, M_attachDataSet, attach);
                    TextHandle sortedPath = nullptr;
                    MethodArg begin[] = {argObjectOut(0),
                                         argObject(A_dataItem, internal),
                                         argHandle(A_templateRef, textHandle("base.datastep.table")),
                                         argHandle(A_nameText, textHandle("Internal")),
                                         argHandle(A_labelText, textHandle("Internal")),
                                         argHandleAt(A_outputPath, &sortedPath),
                                         argInt(A_intermediateOutput, 1)};
                    kxCall(manager, M_beginOutput, begin);
                    // The sorted data set is sent through a data object as a single group, and the
                    // new output's path is filled when the output ends. The object is released
                    // before the data set it is attached to is closed.
                    kxCall(internal, M_nextGroup);
                    MethodArg end[] = {argInt(A_endOfRows, 1), argInt(A_endStatus, 0)};
                    kxCall(internal, M_endRows, end);
                    MethodArg endOutput[] = {argObject(0, cellObject(begin[0])), argHandleAt(A_outputPath, &sortedPath)};
                    kxCall(manager, M_endOutput, endOutput);
                    if (sortedPath != nullptr) path = sortedPath;
                    release(internal);
                }
                xoclose(sorted, 1);
            }
        }
        closeOutputDataSet(manager, opened);
        return path;
    }

    // The end of a BY group closes the stacks of its last category; the next group starts anew.
    void stackingEnd() {
        if (!widenRanges || !stacking || st->groupVarNum == 0 || entries == 0) return;
        bool anyBar = false;
        // Without bars nothing was summed, and folding the empty sums would pull 0 into the axis
        // range.
        for (int32_t k = 1; k <= entries; ++k) anyBar = anyBar || listInt(st->catPlotKinds, k) == 1;
        if (!anyBar) return;
        for (int32_t k = 0; k < entries; ++k) {
            foldSums(k);
            restartSums(k);
        }
        // Keeps the first row of the next BY group from being compared with the last category of
        // this one, whose stacks are already folded.
        stackFirst = true;
    }

    bool group() {
        // Each BY group takes the next map, so group must be called once per BY group and in data
        // set order. When the maps run out there is none, and completeRow does not write the sort
        // slot.
        if (sortColumn) {
            release(currentSortMap);
            currentSortMap = nullptr;
            if (sortReadPos <= sortMapCount) {
                currentSortMap = cellObject(listGet(st->catSortMaps, sortReadPos, argObjectOut(0)));
                ++sortReadPos;
            }
        }
        TextHandle path = nullptr;
        MethodArg begin[] = {argObjectOut(0),
                             argObject(A_dataItem, data),
                             argHandle(A_templateRef, tableTemplate),
                             argHandle(A_nameText, textHandle("Summary")),
                             argHandle(A_labelText, textHandle("Summary Data")),
                             argHandleAt(A_outputPath, &path),
                             argInt(A_intermediateOutput, 1)};
        kxCall(manager, M_beginOutput, begin);
        KxObject* handle = cellObject(begin[0]);
        auto endOutput = [&] {
            MethodArg cells[] = {argObject(0, handle), argHandleAt(A_outputPath, &path)};
            kxCall(manager, M_endOutput, cells);
        };
        // The output was begun before the engine moved on, so it has to be ended here too. Nothing
        // is appended to the output list in this case.
        if (kxCall(engine, M_nextGroup) < 0 || row == nullptr) {
            if (handle != nullptr) endOutput();
            return false;
        }
        engineSelectTable(engine, table);
        double rowValue = 0;
        const bool empty = engineRowStep(engine, M_firstRow, table, &rowValue) != 0;
        // Moved on before the rows, which read it, and for empty groups as well, so that later
        // groups still meet their own denominator.
        if (st->pctLevel == procedure.groupLevel) ++denominatorPosition;
        MethodArg endRows[] = {argInt(A_endOfRows, 1), argInt(A_endStatus, 0)};
        if (empty) {
            kxCall(data, M_endRows, endRows);
            endOutput();
            if (st->pctLevel == 4) percentRun.newPanel();
            // An empty group appends a null handle, which keeps one element per BY group in the
            // output list.
            listAdd(outputList, argHandle(0, nullptr));
        } else {
            // The base must stay the same for all rows of the group, so the highest place is
            // gathered separately and taken over at the end. If the first group reaches place 3,
            // place 1 of the next one becomes 4.
            double placesReached = placeBase;
            do {
                engineCopyRow(engine, table, row);
                if (placeSlot >= 0) {
                    const double place = readDouble(row, placeSlot);
                    if (!isMissing(place)) {
                        writeDouble(row, placeSlot, placeBase + place);
                        if (placeBase + place > placesReached) placesReached = placeBase + place;
                    }
                }
                // All computed values must be in the buffer before the row is added, because the
                // columns read from there. The row value belongs to the row just copied; the step
                // at the end of the loop replaces it for the next one.
                completeRow(rowValue);
                kxCall(data, M_addRow);
                collectCategory();
                if (widenRanges) responseExtents();
            } while (engineRowStep(engine, M_nextRow, table, &rowValue) == 0);
            placeBase = placesReached;
            kxCall(data, M_endRows, endRows);
            endOutput();
            if (st->pctLevel == 4) percentRun.newPanel();
            // Replaces the path by that of the sorted table before it is recorded, so the output
            // list holds the table in its final order.
            if (st->catOrder > 3 && st->sortStatColumn != nullptr) path = orderByResponse(path);
            listAdd(outputList, argHandle(0, path));
        }
        stackingEnd();
        kxCall(engine, M_endGroup);
        return true;
    }

    // The row buffer lay in the data object's pool, so the pointer is dropped and not freed
    // separately. The destructor calls this as well, which covers a pass that was broken off.
    void endPass() {
        release(data);
        data = nullptr;
        clearAndRelease(statSlots);
        release(engine);
        engine = nullptr;
        row = nullptr;
    }

    ~Impl() {
        release(currentSortMap);
        // The sort maps hang on the procedure state but are released here, so they cannot be used
        // once this object is gone.
        if (st->catSortMaps != nullptr) clearAndRelease(st->catSortMaps);
        // The denominator lists are released one by one through an iterator before the map that
        // holds them.
        if (denominators != nullptr) {
            MethodArg cells[] = {argObjectOut(0)};
            kxCall(denominators, M_iterator, cells);
            KxObject* iterator = cellObject(cells[0]);
            const int32_t n = elementCount(denominators);
            for (int32_t i = 0; i < n && iterator != nullptr; ++i) {
                MethodArg value[] = {argObjectOut(A_currentValue)};
                kxGetAttributes(iterator, value);
                KxObject* list = cellObject(value[0]);
                release(list);
                kxCall(iterator, M_next);
            }
            release(iterator);
            clearAndRelease(denominators);
        }
        endPass();
        clearAndRelease(formattedValues);
    }
};

SummaryTable::SummaryTable(const Procedure& procedure, KxObject* manager, ProcedureState* st, AxisRanges* ranges,
                           KxObject* outputList, bool widenRanges)
    : impl_(new Impl(procedure, manager, st, ranges, outputList, widenRanges)) {}
SummaryTable::~SummaryTable() { delete impl_; }
void SummaryTable::prepare(bool splitTables, Denominators denominators) { impl_->prepare(splitTables, denominators); }
void SummaryTable::sortStatistics(DataSet* dataSet) { impl_->sortStatistics(dataSet); }
bool SummaryTable::beginPass(DataSet* dataSet, bool collectCategories) {
    return impl_->beginPass(dataSet, collectCategories);
}
bool SummaryTable::group() { return impl_->group(); }
void SummaryTable::endPass() { impl_->endPass(); }
// For callers whose passes each have their own denominator: to be called before the rows of the
// pass are read, since the position starts at 0 and 0 selects no denominator.
void SummaryTable::nextDenominator() { ++impl_->denominatorPosition; }

}  // namespace zor::summary
