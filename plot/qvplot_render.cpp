// The end of a QVPLOT run: the debug echo and the template source file, the compile, the
// statistics passes, and one render per BY group, from computed data or from the raw
// observations fed row by row into the data object, each with its dynamic values.
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/template_file.h"
#include "host/debug_modules.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/pools.h"
#include "host/services.h"
#include "plot/qvplot_driver.h"
#include "common/kx_calls.h"
#include "common/template_text.h"
#include "common/ticklist.h"
#include "plot/qvplot_axisranges.h"
#include "plot/qvplot_translators.h"

namespace qvplot {

namespace {

// Turns the finished template text into output: compileAndRender compiles it, runs the statistics
// pass the step calls for, and renders once per BY group. When a pass has left a renderList,
// renderComputed sends its elements to the manager one by one; otherwise renderObservations feeds
// raw rows into the data object between beginOutput and endOutput. Both build their dynamic values
// in one block of cells allocated before the loop, and the statistics passes must come first
// because they fill the ranges and the list that the renders read. The outcome travels in
// run.returnCode.
constexpr char kModuleName[] = "zorqvplo";
constexpr int32_t kTitleWorkSize = 256;
constexpr int32_t kLongestTickList = 0x7fff;

bool byGroups(const Run& run) { return statementFlag(run.procStatement, cells::proc::flag::BY); }
bool categoryVariable(const Run& run) { return run.state.catVarNum != 0 || run.state.catVarNumParm != 0; }

// The dynamics of one render, in the cells allocated for the step.
struct Dynamics : zor::DynamicValues {
    // The entries live in the run's block, not in this object, so successive renders reuse the
    // same memory and two of these must not be filled side by side.
    explicit Dynamics(Run& run) : DynamicValues{run.dynamicCells, run.dynamicCapacity} {}
};

using zor::logOf;

void addByLine(Run& run, Dynamics& d) {
    if (zor::xoptbgt("BYLINE", nullptr) == 0) return;
    const char* line = nullptr;
    int32_t length = zor::xbyline(run.state.inputDataSet, &line);
    d.addText("__BYLINE__", zor::qmttxt(line, length));
}

// A bound still at its start value was never set by any range step, so its dynamic is left out;
// each of the four bounds is tested by itself. Y and Y2 go through logOf with their own log base.
void addViewRanges(Run& run, Dynamics& d) {
    const zor::AxisRanges& r = run.ranges;
    if (r.yMin != zor::kRangeStartMin) d.addNumber("__VIEWMIN__", logOf(r.yMin, run.state.axisLogBaseY));
    if (r.yMax != zor::kRangeStartMax) d.addNumber("__VIEWMAX__", logOf(r.yMax, run.state.axisLogBaseY));
    if (r.y2Min != zor::kRangeStartMin) d.addNumber("__VIEWMIN2__", logOf(r.y2Min, run.state.axisLogBaseY2));
    if (r.y2Max != zor::kRangeStartMax) d.addNumber("__VIEWMAX2__", logOf(r.y2Max, run.state.axisLogBaseY2));
}

// The title and footnote dynamics of the current BY group: each text with its BY values put in.
void addTitleDynamics(Run& run, Dynamics& d, KxObject* iterator, int32_t entries) {
    if (iterator == nullptr) return;
    // One iterator serves all BY groups, so it has to go back to the first entry for each render.
    kx::reset(iterator);
    for (int32_t i = 0; i < entries; ++i) {
        zor::TextHandle name = zor::cellHandle(kx::current(iterator, zor::A_currentKey, zor::argHandleOut(0)));
        zor::TextHandle value = zor::cellHandle(kx::current(iterator, zor::A_currentValue, zor::argHandleOut(0)));
        const char* chars = nullptr;
        int32_t length = 0;
        zor::qmtgstr(nullptr, value, &chars, &length);
        char work[kTitleWorkSize];
        // The BY values are put into a copy, so the text in the map keeps its placeholders for the
        // next group. At most 256 characters are copied: a 300-character title is resolved from
        // its first 256.
        int32_t copied = length < kTitleWorkSize ? length : kTitleWorkSize;
        if (copied > 0) std::memcpy(work, chars, static_cast<size_t>(copied));
        int32_t newLength = copied;
        zor::TextHandle resolved = value;
        // A zero result keeps the original handle, so a title without a replacement goes out
        // whole, whatever its length.
        if (zor::xbytitl(run.state.inputDataSet, work, &newLength) != 0) resolved = zor::qmttxt(work, newLength);
        d.add(name, zor::argHandle(0, resolved));
        kx::next(iterator);
    }
}

// The tick list of a step without BY, made for each render.
bool addTickListNow(Run& run, Dynamics& d) {
    if (!categoryVariable(run)) return true;
    char* list = nullptr;
    int32_t length = 0;
    // If no list can be made, the dynamic is left out and the render still goes ahead.
    if (zor::createTickList(run.kxRoot, &run.state, &list, &length) == 0 && list != nullptr)
        d.addText("_ticklist_", zor::qmttxt(list, length));
    return true;
}

// Sizes the block for the fullest render, counting two cells per dynamic. With BY, uniform axes, a
// category variable and 3 title entries it is 16 + 2 + 6 = 24 cells, a capacity of 12, which
// covers the BY line, four view bounds, the tick list and the three titles. A dynamic added to a
// render needs its two cells added here.
void allocateDynamicCells(Run& run) {
    int32_t cells = 0;
    if (!byGroups(run)) {
        cells = categoryVariable(run) ? 4 : 0;
    } else {
        cells = run.census.uniformAxisMode != 0 ? 16 : 2;
        if (categoryVariable(run)) cells += 2;
        cells += 2 * kx::elementCount(run.titleDynamicsMap);
    }
    run.dynamicCapacity = cells / 2;
    if (cells == 0) return;
    run.dynamicCells = static_cast<DynamicEntry*>(
        zor::vmalcp_handler(run.kxRoot->kxPool, static_cast<int64_t>(cells) * 32, 0x2000));
    // Keeps the capacity from promising entries that have no memory behind them.
    if (run.dynamicCells == nullptr) run.dynamicCapacity = 0;
}

bool statisticsDone(Run& run) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // The first matching branch wins, so a fit takes precedence over a histogram or density, and
    // that over a summary. The fit branch keeps only the ranges and releases its list; renderList
    // stays null and the raw observations are rendered, which is why the BY reading is rewound
    // here.
    if (c.fitSeen && c.uniformAxisMode != 0) {
        KxObject* list = kx::createList(run.kxRoot);
        computeFitRange(run.manager, run.compiledTemplate, &st, &run.ranges, list);
        kx::release(list);
        zor::xbyrwnd(st.inputDataSet, 70);
    } else if (c.histogramOrDensity && c.uniformAxisMode != 0) {
        run.renderList = kx::createList(run.kxRoot);
        computeUniformHist(run.manager, run.compiledTemplate, &st, &run.ranges, run.renderList, 1);
    } else if (c.summarisedCategory) {
        run.renderList = kx::createList(run.kxRoot);
        computeSummary(run.manager, run.compiledTemplate, &st, &run.ranges, run.renderList,
                       c.barChart || c.uniformAxisMode != 0 ? 1 : 0);
        // Bars are drawn from the baseline, so the range has to include it: values from 12 to 40
        // with baseline 0 give 0 to 40. Y2 is widened only if it was set, because otherwise an
        // unused axis would gain a bound and addViewRanges would send it.
        if (c.barChart) {
            zor::AxisRanges& r = run.ranges;
            double base = st.baseline;
            r.yMin = std::fmin(r.yMin, base);
            r.yMax = std::fmax(r.yMax, base);
            if (r.y2Min != zor::kRangeStartMin) r.y2Min = std::fmin(r.y2Min, base);
            if (r.y2Max != zor::kRangeStartMax) r.y2Max = std::fmax(r.y2Max, base);
        }
    }
    if (c.uniformScaling && (st.refValuesX != nullptr || st.refValuesY != nullptr || st.refValuesX2 != nullptr ||
                             st.refValuesY2 != nullptr))
        evalRefValues(&st, &run.ranges);
    return true;
}

void setObservationCounts(Run& run) {
    const StatementCensus& c = run.census;
    bool by = byGroups(run);
    // Counts are stored only for a step without BY or for a histogram or density with uniform
    // axes, and then only if none of the excluded features is present. A plain plot without BY
    // qualifies; the same plot with BY takes the render option instead.
    bool counts = (!by || (c.histogramOrDensity && c.uniformAxisMode != 0)) && !c.boxPrimary && !c.fitSeen &&
                  !c.reflineLabelVariable && !c.binnedHeatMap && !c.ellipseSeen &&
                  !(c.histogramOrDensity && c.uniformAxisMode == 0);
    if (!counts) {
        zor::MethodArg cells[] = {zor::argInt(zor::A_renderOption, 1)};
        zor::kxSetAttributes(run.compiledTemplate, cells);
        return;
    }
    zor::MethodArg attributes[] = {zor::argAddressOut(zor::A_columns)};
    zor::kxGetAttributes(run.state.dataObject, attributes);
    auto* column = static_cast<zor::HostColumnRecord*>(zor::cellAddress(attributes[0]));
    zor::TextHandle name = zor::qmttxt("___NOBS___", 10);
    // Columns are numbered from 1 in list order, and each one gets the same total observation
    // count.
    for (int32_t j = 1; column != nullptr; ++j, column = column->next) {
        zor::MethodArg cells[] = {zor::argInt(zor::A_columnNumber, j), zor::argHandle(zor::A_itemName, name),
                                  zor::argDouble(zor::A_itemValue, static_cast<double>(run.census.observationCount))};
        zor::kxCall(run.state.dataObject, zor::M_setColumn, cells);
    }
}

// One render per element of renderList (computed data).
void renderComputed(Run& run, KxObject* iterator, int32_t entries) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    bool by = byGroups(run);
    zor::xbyrwnd(st.inputDataSet, 70);
    int32_t groups = kx::elementCount(run.renderList);
    for (int32_t i = 1; i <= groups; ++i) {
        Dynamics d{run};
        const char* line = nullptr;
        int32_t lineLength = 0;
        // Moves the BY reading along with i, so that the BY line and the title values belong to
        // element i of the list.
        zor::xbynext(st.inputDataSet, 0);
        zor::MethodArg element[] = {zor::argInt(0, i), zor::argHandleOut(0)};
        zor::kxCall(run.renderList, zor::M_get, element);
        zor::TextHandle groupData = zor::cellHandle(element[1]);
        if (!by) {
            if (!addTickListNow(run, d)) return;
        } else {
            // The line is fetched here rather than through addByLine because the message for a
            // group without data needs it again below.
            if (zor::xoptbgt("BYLINE", nullptr) != 0) {
                lineLength = zor::xbyline(st.inputDataSet, &line);
                d.addText("__BYLINE__", zor::qmttxt(line, lineLength));
            }
            // Codes 0, 2 and 7 send the ranges for either orientation, 3 and 4 only for a
            // horizontal chart, 5 and 6 only for a vertical one. Code 4 with a vertical chart
            // therefore sends none, and the group keeps its own scale.
            int32_t u = c.uniformCode;
            if (c.uniformAxisMode != 0 &&
                (u == 0 || u == 2 || u == 7 || (c.horizontalChart && (u == 3 || u == 4)) ||
                 (!c.horizontalChart && (u == 5 || u == 6))))
                addViewRanges(run, d);
            if (categoryVariable(run) && run.tickListText != nullptr) d.addText("_ticklist_", run.tickListText);
            addTitleDynamics(run, d, iterator, entries);
        }
        if (groupData != nullptr) {
            // The value is -1 only for a step with no BY, no category variable and no summary; all
            // others pass 0.
            int32_t intermediate = !by && st.catVarNum == 0 && st.catVarNumParm == 0 && !c.summarisedCategory ? -1 : 0;
            zor::MethodArg cells[] = {zor::argObject(zor::A_templateRef, run.compiledTemplate),
                                      zor::argHandle(zor::A_nameText, zor::textHandle("QVPlot")),
                                      zor::argHandle(zor::A_labelText, run.descriptionText),
                                      zor::argHandle(zor::A_groupData, groupData),
                                      zor::argInt(zor::A_intermediateOutput, intermediate), d.cell()};
            int32_t status = zor::kxCall(run.manager, zor::M_renderGroup, cells);
            if (status < 0) {
                zor::xprrlog(0, status);
                run.returnCode = kReturnFailed;
                return;
            }
        } else if (!by) {
            zor::xpmlog(854, 41);
        } else {
            zor::xpmlog(854, 40, lineLength, line);
        }
    }
    run.returnCode = kReturnDone;
}

// One render per BY group from the raw observations.
void renderObservations(Run& run, KxObject* iterator, int32_t entries) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    bool by = byGroups(run);
    run.returnCode = kReturnDone;
    // When there is no first group the run ends as done, with nothing rendered.
    if (zor::xbynext(st.inputDataSet, 0) == 0) return;
    void* holder[12] = {};
    holder[0] = st.inputDataSet;
    do {
        Dynamics d{run};
        if (!by) {
            if (!addTickListNow(run, d)) {
                run.returnCode = kReturnFailed;
                return;
            }
        } else {
            addByLine(run, d);
            if (c.uniformAxisMode != 0) {
                zor::AxisRanges& r = run.ranges;
                // addViewRanges reads only the Y fields, so a horizontal box plot's X ranges are
                // copied there first. Unset bounds are not copied, and repeating the copy for each
                // group gives the same result.
                if (c.boxPrimary && c.horizontalChart) {
                    if (r.xMin != zor::kRangeStartMin) r.yMin = r.xMin;
                    if (r.xMax != zor::kRangeStartMax) r.yMax = r.xMax;
                    if (r.x2Min != zor::kRangeStartMin) r.y2Min = r.x2Min;
                    if (r.x2Max != zor::kRangeStartMax) r.y2Max = r.x2Max;
                }
                addViewRanges(run, d);
            }
            if (categoryVariable(run) && run.tickListText != nullptr) d.addText("_ticklist_", run.tickListText);
            addTitleDynamics(run, d, iterator, entries);
        }
        // The first cell receives the output object, which must be handed back to endOutput once
        // the rows are in.
        zor::MethodArg begin[] = {zor::argObjectOut(0),
                                  zor::argObject(zor::A_dataItem, st.dataObject),
                                  zor::argObject(zor::A_templateRef, run.compiledTemplate),
                                  zor::argHandle(zor::A_nameText, zor::textHandle("QVPlot")),
                                  zor::argHandle(zor::A_labelText, run.descriptionText),
                                  zor::argInt(zor::A_inputDataInfo, st.dataSetInfo159),
                                  d.cell()};
        zor::kxCall(run.manager, zor::M_beginOutput, begin);
        KxObject* output = zor::cellObject(begin[0]);
        for (;;) {
            int32_t status = zor::xybyget(holder);
            // A nonzero status ends the group unless xofprc answers 1, in which case the row is
            // processed like any other.
            if (status != 0 && zor::xofprc(holder, status) != 1) break;
            // The transfer stores the observation in the row buffer that bindData tied to the
            // columns, so it has to run before addRow.
            zor::TransferList* transfer = st.varGetHandle;
            if (transfer != nullptr) {
                if (transfer->deliver != nullptr) {
                    transfer->deliver(transfer, 0);
                } else {
                    zor::xyvget(transfer, 0);
                }
            }
            zor::kxCall(st.dataObject, zor::M_addRow);
        }
        zor::MethodArg end[] = {zor::argInt(zor::A_endOfRows, 1), zor::argInt(zor::A_endStatus, 0)};
        int32_t rowsStatus = zor::kxCall(st.dataObject, zor::M_endRows, end);
        zor::MethodArg finish[] = {zor::argObject(0, output)};
        int32_t outputStatus = zor::kxCall(run.manager, zor::M_endOutput, finish);
        // Both closing calls are made before either status is tested, so a failure in the rows
        // still closes the output. If both fail, the output's status is the one logged.
        if (outputStatus < 0 || rowsStatus < 0) {
            zor::xprrlog(0, outputStatus < 0 ? outputStatus : rowsStatus);
            run.returnCode = kReturnFailed;
            return;
        }
    } while (zor::xbynext(st.inputDataSet, 0) != 0);
}

}  // namespace

// Returns true only when the run ends with kReturnDone.
bool compileAndRender(Run& run) {
    const StatementNode* proc = run.procStatement;
    zor::ProcedureState& st = run.state;
    int32_t length = static_cast<int32_t>(run.templateLength);

    if (zor::zbugi(kModuleName) != 0) zor::xpslog("%*s", length, run.templateText);

    const zor::OptionCell& file = cellOf(proc, cells::proc::cell::TMPLOUT);
    if (file.kind == zor::OPTION_TEXT) zor::generate_source(run.kxRoot, &file, run.templateText, length);

    run.descriptionText = zor::templateDescription(cellOf(proc, cells::proc::cell::DESCRIPTION), 854, 59);

    run.compiledTemplate =
        zor::compileTemplate(run.kxRoot, run.templateText, length, "qvplot", &run.templateCompiler);
    // The text is gone after this call, so the echo, the source file and the compile all have to
    // come before it.
    zor::releaseTemplateText(run.kxRoot, run.templateText, run.templateLength);
    if (run.templateCompiler == nullptr) return false;
    if (run.compiledTemplate == nullptr) {
        run.returnCode = kReturnFailed;
        return false;
    }

    setObservationCounts(run);
    if (!statisticsDone(run)) {
        run.returnCode = kReturnFailed;
        return false;
    }

    allocateDynamicCells(run);
    // With BY the list is made once and shared by all groups; without BY addTickListNow makes it
    // during the render. Only a result of -1 stops the run. Any other failure, or a list longer
    // than 32767 characters, just leaves the tick list dynamic out.
    if (byGroups(run) && categoryVariable(run)) {
        char* list = nullptr;
        int32_t listLength = 0;
        int32_t result = zor::createTickList(run.kxRoot, &st, &list, &listLength);
        if (result == -1) {
            run.returnCode = kReturnOutOfMemory;
            return false;
        }
        if (result == 0 && list != nullptr && listLength <= kLongestTickList)
            run.tickListText = zor::qmttxt(list, listLength);
    }

    int32_t entries = kx::elementCount(run.titleDynamicsMap);
    KxObject* iterator = entries > 0 ? kx::iterator(run.titleDynamicsMap) : nullptr;
    if (run.renderList != nullptr) {
        renderComputed(run, iterator, entries);
    } else {
        renderObservations(run, iterator, entries);
    }
    kx::release(iterator);
    return run.returnCode == kReturnDone;
}

}  // namespace qvplot
