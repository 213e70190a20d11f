// The end of a QVPANEL run: the debug echo, the template source file and the compile; the
// statistics dispatch and the one list of dynamic values every render receives; and the render
// loops that draw each BY group page by page, from computed data or from the raw observations
// fed row by row into the data object.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/computed_readback.h"
#include "common/driver_support.h"
#include "common/kx_calls.h"
#include "common/template_file.h"
#include "common/ticklist.h"
#include "host/debug_modules.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/page_layout.h"
#include "host/pools.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_translators.h"
#include "zor/data.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace pc = cells::proc;

namespace {

constexpr char kModuleName[] = "zorqvpan";
constexpr int32_t kMsgDescription = 65;
constexpr int32_t kMsgNoItemBy = 46;
constexpr int32_t kMsgNoItem = 47;
// A category tick list longer than 32767 characters is not handed to the template; the step goes
// on without the "_ticklist_" value.
constexpr int32_t kLongestTickList = 0x7fff;
// Written before the first page of a graph. Being below 1, it makes nextPage work out the number
// of pages itself unless the render has put a count in its place.
constexpr int32_t kPageCountUnset = -99;
// Compared with row numbers that count up from 0, so it matches no row a page reads.
constexpr std::size_t kNoRow = SIZE_MAX;

zor::TextHandle text(std::string_view value) { return zor::qmttxt(value.data(), static_cast<int32_t>(value.size())); }

bool byGroups(const Run& run) { return statementFlag(run.procStatement, pc::flag::BY); }

// Both runStatistics and renderPages ask this, and they must get the same answer: renderComputed
// draws from the computed-data list and the counts per graph that runStatistics has filled.
bool needsComputedData(const PanelCensus& c) {
    return c.hasBox || c.hasHistogram || c.hasFit || c.hasSummarisedCategory || c.binnedHeatMapPrimary || c.hasEllipse;
}

// Appends one dynamic value; its entry index, or -1 when the cells are full.
int32_t addDynamic(Run& run, zor::TextHandle name, zor::MethodArg value) {
    // Callers that keep the index test it for 0 or more before they write through it, so a value
    // that found no room is passed over later instead of being written outside the cells.
    if (run.dynamics.count >= run.dynamics.capacity) return -1;
    run.dynamics.add(name, value);
    return run.dynamics.count - 1;
}
void addNumber(Run& run, std::string_view name, double value) { addDynamic(run, text(name), zor::argDouble(0, value)); }

using zor::logOf;

// A minimum still at its start value means that no observation set the range, and equal ends span
// nothing: 5 to 5 gives no view range, 5 to 6 does.
bool rangeSet(double minimum, double maximum) { return minimum < zor::kRangeStartMin && minimum != maximum; }

// Sends the axis limits as dynamics, on the log scale of the axis where it has one. The x ranges
// go out as they are; the y ranges may first be stretched to the baseline, and that change stays
// in run.ranges.
void addViewRanges(Run& run) {
    const PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    zor::AxisRanges& r = run.ranges;
    if (c.uniscale != 1 && c.hasBasicBar == 0) {
        if (rangeSet(r.xMin, r.xMax)) {
            addNumber(run, "_xviewmin_", logOf(r.xMin, st.axisLogBaseX));
            addNumber(run, "_xviewmax_", logOf(r.xMax, st.axisLogBaseX));
        }
        if (rangeSet(r.x2Min, r.x2Max)) {
            addNumber(run, "_x2viewmin_", logOf(r.x2Min, st.axisLogBaseX2));
            addNumber(run, "_x2viewmax_", logOf(r.x2Max, st.axisLogBaseX2));
        }
    }
    struct Pair {
        double* minimum;
        double* maximum;
        bool second;
    };
    // Pointers rather than copies, because the loop writes the stretched limits back into
    // run.ranges.
    const Pair pairs[] = {{&r.yMin, &r.yMax, false}, {&r.y2Min, &r.y2Max, true}};
    for (const Pair& p : pairs) {
        if (!rangeSet(*p.minimum, *p.maximum) || (p.second && c.hasBasicBar != 0)) continue;
        bool minimumAdjusted = false;
        bool maximumAdjusted = false;
        // Bars start at the baseline, so it has to lie inside the range. With baseline 0, values
        // 20 to 50 become 0 to 50, and for bars values -30 to -5 become -30 to 0. A histogram
        // stretches only the lower end. The two cases exclude each other, since the baseline
        // cannot be below the minimum and above the maximum at once.
        if ((c.hasBar || c.hasHistogram) && *p.minimum > st.baseline) {
            *p.minimum = st.baseline;
            minimumAdjusted = true;
        } else if (c.hasBar && st.baseline > *p.maximum) {
            *p.maximum = st.baseline;
            maximumAdjusted = true;
        }
        // The y range holds the response values, which a horizontal graph draws along X. Its
        // limits are therefore withheld for uniscale 1 when horizontal and for uniscale 2 when
        // vertical, except for an end moved to the baseline.
        const bool uniform = (c.horizontal && c.uniscale != 1) || (!c.horizontal && c.uniscale != 2);
        std::string_view minName = p.second ? "_y2viewmin_" : "_yviewmin_";
        std::string_view maxName = p.second ? "_y2viewmax_" : "_yviewmax_";
        int32_t base = p.second ? st.axisLogBaseY2 : st.axisLogBaseY;
        // Horizontal graphs send the y range under the x names, and the log base has to change
        // with the names, as the value is converted for the axis that shows it.
        if (c.horizontal) {
            minName = p.second ? "_x2viewmin_" : "_xviewmin_";
            maxName = p.second ? "_x2viewmax_" : "_xviewmax_";
            base = p.second ? st.axisLogBaseX2 : st.axisLogBaseX;
        }
        // An end moved to the baseline is sent even if the axis is not uniform. For vertical bars
        // with uniscale 2 and a minimum lowered from 20 to 0, only the minimum goes out and the
        // maximum is left to each panel.
        if (minimumAdjusted || uniform) addNumber(run, minName, logOf(*p.minimum, base));
        if (maximumAdjusted || uniform) addNumber(run, maxName, logOf(*p.maximum, base));
    }
}

// Fills the computed-data list and the number of items per graph before a page is drawn. Returns
// true at once when the graph can be drawn from raw observations, and false when the statistics
// gave a count of 0, which ends the step in buildDynamics.
bool runStatistics(Run& run) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    const bool by = byGroups(run);
    if (!needsComputedData(c)) return true;
    if (by)
        byDataSplit(run.manager, &st);
    else
        setupPanelVars(st.inputDataSet, &st);
    int32_t count = 0;
    if (c.hasBox || c.hasFit || c.binnedHeatMapPrimary || c.hasEllipse || c.hasHistogram) {
        // With a box, fit, binned heat map or ellipse the scale mode is hasFit itself. A histogram
        // without these passes uniscale on, with 0 turned into 3: uniscale 2 stays 2.
        const int32_t scale = c.hasBox || c.hasFit || c.binnedHeatMapPrimary || c.hasEllipse
                                  ? c.hasFit
                                  : (c.uniscale != 0 ? c.uniscale : 3);
        std::vector<std::pair<std::string, double>> shared;
        computeFunc(run.manager, run.compiledTemplate, &st, &run.ranges, run.computedDataList, &count, scale, c.horizontal,
                    &shared);
        if (count == 0) return false;
        // The graphs draw the shared bins: every bin dynamic the template names gets its value.
        for (const auto& [name, value] : shared) addNumber(run, name, value);
        // Without BY the count is the number of merged panels, and it becomes the entry of the one
        // graph. When computeFunc works through BY tables it stores each group's number itself and
        // returns only 1 or 0 for success, so the count must not be stored here.
        if (!by) kx::listSetInt(st.cellsPerGraph, 1, count);
        if (!(c.hasBox || c.hasFit || c.binnedHeatMapPrimary || c.hasEllipse) &&
            (c.panelLayout <= kLayoutPanel || c.panelLayout == kLayoutColumnLattice))
            addDynamic(run, text("_offsetmin_"), zor::argInt(0, 0));
    } else if (c.hasSummarisedCategory) {
        computeSummary(run.manager, run.compiledTemplate, &st, &run.ranges, run.computedDataList, &count);
        if (count == 0) return false;
        if (!by) kx::listSetInt(st.cellsPerGraph, 1, count);
    }
    return true;
}

// Turns the panel-number name cell into "_panelnumber_" (the name the panel layout refers to).
void namePanelNumber(Run& run) {
    // Until then the cell goes by "_panelnum_", the name buildDynamics gave it. The new name stays
    // for the graphs that follow, so each graph has to set the number back to 1 before its first
    // page.
    if (run.panelNumberEntry >= 0)
        run.dynamics.cells[run.panelNumberEntry].name = zor::argHandle(zor::A_itemName, text("_panelnumber_"));
}

void setPanelNumber(Run& run, double page) {
    if (run.panelNumberEntry >= 0) run.dynamics.cells[run.panelNumberEntry].value = zor::argDouble(zor::A_itemValue, page);
}

// Gives callers a place to read and write even without output settings. The fallback is static
// because nextPage stores the count after page 1 and reads it again after the later pages.
int32_t& pageCount(Run& run) {
    static int32_t none = 0;
    return run.outputSettings != nullptr ? run.outputSettings->panelPageCount : none;
}

// After a render of page `page` of graph `graph`: the next page, or 0 when the graph is done.
int32_t nextPage(Run& run, int32_t graph, int32_t page, int32_t items) {
    const PanelCensus& c = run.census;
    const zor::ProcedureState& st = run.state;
    int32_t& count = pageCount(run);
    // The number of pages is settled once, after the first page; later calls only compare with it.
    // A count of 1 ends the graph, a count of 2 or more is used as it stands, and a lower one is
    // worked out here.
    if (page == 1) {
        int32_t pages = count;
        if (pages == 1) return 0;
        if (pages < 1) {
            if (c.onePanel) return 0;
            pages = 0;
            if (st.latticeRowValues != nullptr && st.latticeColValues != nullptr) {
                if (c.panelRows > 0 && c.panelColumns > 0) {
                    // Worked out in 64 bits and capped before narrowing, so that a huge lattice
                    // cannot wrap round to a negative number of pages.
                    const int64_t all = zor::latticePages(kx::listInt(st.latticeColValues, graph),
                                                          kx::listInt(st.latticeRowValues, graph), c.panelColumns, c.panelRows);
                    pages = static_cast<int32_t>(std::min<int64_t>(all, INT32_MAX));
                }
            } else if (const int64_t perPage = zor::cellsOfPage(c.panelRows, c.panelColumns); items != 0 && perPage >= 1) {
                // Without lattice values the pages follow from the number of items in the graph
                // and the cells on a page; with no items or no cells the number stays 0 and the
                // graph ends after its first page.
                pages = static_cast<int32_t>(std::min<int64_t>(zor::panelPages(items, perPage), INT32_MAX));
            }
            if (pages < 2) return 0;
            count = pages;
        }
        namePanelNumber(run);
        return 2;
    }
    // With 3 pages, page 2 returns 3 and page 3 returns 0.
    return page >= count ? 0 : page + 1;
}

// The BY line and the BY values of the titles of the current group.
void setByValues(Run& run, KxObject* titles) {
    // The input must already stand on the BY group, since both the BY line and the title values
    // are taken from its current position. The new values overwrite the dynamics in place, so the
    // next render has to follow this call.
    zor::ProcedureState& st = run.state;
    if (run.byLineEntry >= 0) {
        const char* line = nullptr;
        const int32_t length = zor::xbyline(st.inputDataSet, &line);
        run.dynamics.cells[run.byLineEntry].value = zor::argHandle(zor::A_itemValue, zor::qmttxt(line, length));
    }
    if (titles == nullptr) return;
    // One iterator serves all BY groups, so it goes back to the start for each of them.
    kx::reset(titles);
    const int32_t n = kx::elementCount(run.titleValueMap);
    for (int32_t i = 0; i < n; ++i, kx::next(titles)) {
        // The key is the position of the title among the dynamics and the value is its original
        // text. Each group thus starts from the unresolved title, not from the one filled in for
        // the group before.
        const int32_t entry = zor::cellInt(kx::current(titles, zor::A_currentKey, zor::argIntOut(0)));
        zor::TextHandle value = zor::cellHandle(kx::current(titles, zor::A_currentValue, zor::argHandleOut(0)));
        const char* chars = nullptr;
        int32_t length = 0;
        zor::qmtgstr(nullptr, value, &chars, &length);
        char work[zor::kTitleBufferBytes];
        // xbytitl changes the text in the buffer, so it works on a copy, cut to the buffer's size.
        // If it reports no change, the original handle is kept and a long title stays whole.
        int32_t copied = length < zor::kTitleBufferBytes ? length : zor::kTitleBufferBytes;
        if (copied < 0) copied = 0;
        if (copied > 0) std::memcpy(work, chars, static_cast<size_t>(copied));
        int32_t newLength = copied;
        zor::TextHandle resolved = value;
        if (zor::xbytitl(st.inputDataSet, work, &newLength) != 0) resolved = zor::qmttxt(work, newLength);
        // The entry is -1 for a title that found no room among the dynamics.
        if (entry >= 0 && entry < run.dynamics.count)
            run.dynamics.cells[entry].value = zor::argHandle(zor::A_itemValue, resolved);
    }
}

void setIntermediate(Run& run, int32_t mode) {
    zor::MethodArg cells[] = {zor::argInt(zor::A_intermediateMode, mode)};
    zor::kxCall(run.manager, zor::M_setIntermediateMode, cells);
}

zor::MethodArg dynamicsCell(Run& run) { return run.dynamics.cell(); }

// Draws one graph per entry of cellsPerGraph, taking its items from the computed-data list in
// sequence. The list must therefore be in the order of the graphs, and the counts must match what
// was put in it.
void renderComputed(Run& run, KxObject* titles) {
    zor::ProcedureState& st = run.state;
    const bool by = byGroups(run);
    const int32_t graphs = kx::elementCount(st.cellsPerGraph);
    int32_t largest = 1;
    for (int32_t g = 1; g <= graphs; ++g) largest = std::max(largest, kx::listInt(st.cellsPerGraph, g));
    std::vector<zor::TextHandle> items(static_cast<size_t>(largest));
    // First list item not yet used, counted from 1. With counts 2, 0 and 3, the first graph takes
    // items 1 and 2, the second none, and the third items 3 to 5.
    int32_t position = 1;
    const int32_t intermediate = run.census.hasSummarisedCategory ? 0 : -1;
    for (int32_t g = 1; g <= graphs; ++g) {
        const int32_t n = kx::listInt(st.cellsPerGraph, g);
        zor::TextHandle item = nullptr;
        // A graph without items takes none: the next graph's item stays for the next graph.
        if (n == 1) {
            item = zor::cellHandle(kx::listGet(run.computedDataList, position, zor::argHandleOut(0)));
            position += 1;
        } else if (n >= 2) {
            for (int32_t k = 0; k < n; ++k)
                items[static_cast<size_t>(k)] =
                    zor::cellHandle(kx::listGet(run.computedDataList, position + k, zor::argHandleOut(0)));
            position += n;
            // Several items are first combined into one output, whose path comes back in the
            // fourth cell and is then drawn like a single item.
            zor::MethodArg combine[] = {zor::argHandle(zor::A_nameText, text("QVPanel")),
                                        zor::argHandle(zor::A_labelText, run.descriptionText),
                                        zor::argValues(zor::A_groupData, items.data(), n),  // the item handles
                                        zor::argHandleOut(zor::A_outputPath),
                                        zor::argInt(zor::A_pageOption, run.census.hasFitCliWeight)};
            zor::kxCall(run.manager, zor::M_renderPages, combine);
            item = zor::cellHandle(combine[3]);
        }
        // Must be reset for each graph, or nextPage would take over the page count of the graph
        // before.
        pageCount(run) = kPageCountUnset;
        setPanelNumber(run, 1.0);
        const char* line = nullptr;
        int32_t lineLength = 0;
        if (by) {
            setIntermediate(run, 0);
            // Moves on one group for each graph, also when the graph has no item, so that the BY
            // line and title values stay in step with the graph being drawn.
            zor::xbynext(st.inputDataSet, 0);
            setByValues(run, titles);
            if (zor::xoptbgt("BYLINE", nullptr) != 0) lineLength = zor::xbyline(st.inputDataSet, &line);
        }
        // A graph with nothing to draw only logs a message; the loop goes on and the step still
        // ends as done.
        if (item == nullptr) {
            if (by)
                zor::xpmlog(kMessageSet, kMsgNoItemBy, lineLength, line);
            else
                zor::xpmlog(kMessageSet, kMsgNoItem);
        } else {
            int32_t page = 1;
            while (page != 0) {
                zor::MethodArg cells[] = {zor::argObject(zor::A_templateRef, run.compiledTemplate),
                                          zor::argHandle(zor::A_nameText, text("QVPanel")),
                                          zor::argHandle(zor::A_labelText, run.descriptionText),
                                          zor::argHandle(zor::A_groupData, item),
                                          zor::argInt(zor::A_inputDataInfo, st.dataSetInfo159),
                                          zor::argInt(zor::A_intermediateOutput, intermediate), dynamicsCell(run)};
                zor::kxCall(run.manager, zor::M_renderGroup, cells);
                page = nextPage(run, g, page, n);
                // The new number has to be in the dynamics before the loop comes round, as the
                // next render passes them again.
                if (page != 0) setPanelNumber(run, page);
            }
        }
        if (by) setIntermediate(run, 1);
    }
    run.returnCode = kReturnDone;
}

// Every column of the data object carries the input's observation count (a step without BY).
void setObservationCounts(Run& run) {
    zor::MethodArg attributes[] = {zor::argAddressOut(zor::A_columns)};
    zor::kxGetAttributes(run.state.dataObject, attributes);
    auto* column = static_cast<zor::HostColumnRecord*>(zor::cellAddress(attributes[0]));
    zor::TextHandle name = text("___NOBS___");
    for (int32_t j = 1; column != nullptr; ++j, column = column->next) {
        zor::MethodArg cells[] = {zor::argInt(zor::A_columnNumber, j), zor::argHandle(zor::A_itemName, name),
                                  zor::argDouble(zor::A_itemValue, static_cast<double>(run.observationCount))};
        zor::kxCall(run.state.dataObject, zor::M_setColumn, cells);
    }
}

// Draws each BY group by opening an output, feeding the group's rows to the data object, and
// closing first the rows and then the output. Each further page repeats all of this with the next
// panel number.
void renderObservations(Run& run, KxObject* titles) {
    zor::ProcedureState& st = run.state;
    const bool by = byGroups(run);
    zor::MethodArg option[] = {zor::argInt(zor::A_renderOption, 1)};
    zor::kxSetAttributes(run.compiledTemplate, option);
    if (by)
        setIntermediate(run, 0);
    else
        setObservationCounts(run);
    // Set before the first group is read, so an input without groups ends as done; only a failed
    // output changes it.
    run.returnCode = kReturnDone;
    zor::ReadHolder holder{};
    holder.dataSet = st.inputDataSet;
    // Only the rows in a panel reach the graph: a row in no panel orders nothing and widens no axis.
    const zor::PanelRows panelRows(&st, st.dataObject);
    if (zor::xbynext(st.inputDataSet, 0) == 0) return;
    int32_t graph = 1;
    do {
        if (by && graph <= kx::elementCount(st.cellsPerGraph) && kx::listInt(st.cellsPerGraph, graph) == 0) {
            // Every class value of this BY group is missing (without MISSING): no panel.
            const char* line = nullptr;
            const int32_t lineLength = zor::xbyline(st.inputDataSet, &line);
            zor::xpmlog(kMessageSet, kMsgNoItemBy, lineLength, line);
            // In a do-while loop, continue goes to the condition, which still moves to the next BY
            // group. The graph number has to be raised here to keep pace with it.
            ++graph;
            continue;
        }
        if (by) setByValues(run, titles);
        pageCount(run) = kPageCountUnset;
        setPanelNumber(run, 1.0);
        int32_t page = 1;
        // Every page reads the BY group's rows again, in the same order: which of them are in no
        // panel is worked out on the first page (their numbers, usually none) and read back on
        // the others.
        const bool someLeftOut = panelRows.leavesRowsOut();
        std::vector<std::size_t> leftOut;
        while (page != 0) {
            // On a page after the first: the number of the next row left out (none: no row's).
            std::size_t row = 0;
            std::size_t leftOutPassed = 0;
            // This works because page 1 noted the row numbers in ascending order. With rows 2 and
            // 5 left out, the next number goes from 2 to 5 and then to kNoRow, and a single
            // comparison per row is enough.
            std::size_t nextLeftOut = page > 1 && !leftOut.empty() ? leftOut.front() : kNoRow;
            zor::MethodArg begin[] = {zor::argObjectOut(0),
                                      zor::argObject(zor::A_dataItem, st.dataObject),
                                      zor::argObject(zor::A_templateRef, run.compiledTemplate),
                                      zor::argHandle(zor::A_nameText, text("QVPanel")),
                                      zor::argHandle(zor::A_labelText, run.descriptionText),
                                      zor::argAddress(zor::A_memoryPool, run.manager->kxPool),
                                      zor::argInt(zor::A_inputDataInfo, st.dataSetInfo159),
                                      dynamicsCell(run)};
            zor::kxCall(run.manager, zor::M_beginOutput, begin);
            KxObject* output = zor::cellObject(begin[0]);
            for (;;) {
                const int32_t status = zor::xybyget(&holder);
                // A nonzero status ends the rows unless xofprc answers 1; in that case the row is
                // handled like the others.
                if (status != 0 && zor::xofprc(&holder, status) != 1) break;
                zor::deliverRow(st.varGetHandle);
                bool inPanel = true;
                if (page == 1) {
                    if (someLeftOut && !panelRows.holds()) {
                        leftOut.push_back(row);
                        inPanel = false;
                    }
                } else if (row == nextLeftOut) {
                    inPanel = false;
                    ++leftOutPassed;
                    nextLeftOut = leftOutPassed < leftOut.size() ? leftOut[leftOutPassed] : kNoRow;
                }
                // Counts rows left out as well, so that a number means the same row on each page.
                ++row;
                if (inPanel) zor::kxCall(st.dataObject, zor::M_addRow);
            }
            zor::MethodArg end[] = {zor::argInt(zor::A_endOfRows, 1), zor::argInt(zor::A_endStatus, 0)};
            // Both the rows and the output are closed before either status is looked at, so a
            // failure in the first does not leave the output open. If both fail, the status of the
            // output is the one logged.
            const int32_t rowsStatus = zor::kxCall(st.dataObject, zor::M_endRows, end);
            zor::MethodArg finish[] = {zor::argObject(0, output)};
            const int32_t outputStatus = zor::kxCall(run.manager, zor::M_endOutput, finish);
            if (outputStatus < 0 || rowsStatus < 0) {
                zor::xprrlog(0, outputStatus < 0 ? outputStatus : rowsStatus);
                run.returnCode = kReturnFailed;
                return;
            }
            page = nextPage(run, graph, page, kx::listInt(st.cellsPerGraph, graph));
            if (page != 0) {
                setPanelNumber(run, page);
                // Goes back to the start of the same group, not of the input, so the next page
                // reads the same rows and the loop condition afterwards still finds the following
                // group.
                zor::xbyrwnd(st.inputDataSet, zor::kRewindGroupStart);
            }
        }
        ++graph;
    } while (zor::xbynext(st.inputDataSet, 0) != 0);
}

}  // namespace

// The echo, the source file and the compile all read the template text, so they come before its
// release. The text is released even when the compile gives nothing, and must not be used after
// this method.
bool compileTemplate(Run& run) {
    const StatementNode* proc = run.procStatement;
    const int32_t length = static_cast<int32_t>(run.templateLength);
    if (zor::zbugi(kModuleName) != 0) zor::xpslog("%*s", length, run.templateText);

    const zor::OptionCell& file = cellOf(proc, pc::cell::TMPLOUT);
    if (file.kind == zor::OPTION_TEXT) zor::generate_source(run.kxRoot, &file, run.templateText, length);

    run.descriptionText = zor::templateDescription(cellOf(proc, pc::cell::DESCRIPTION), kMessageSet, kMsgDescription);
    run.compiledTemplate =
        zor::compileTemplate(run.kxRoot, run.templateText, length, "qvpanel", &run.templateCompiler);
    zor::releaseTemplateText(run.kxRoot, run.templateText, run.templateLength);
    if (run.compiledTemplate == nullptr) return false;
    return true;
}

// Statistics and reference values come first because both are given run.ranges, from which the
// offsets and view limits are then read. The positions of the panel number, BY line and titles are
// kept so that the render loops can overwrite those values.
bool buildDynamics(Run& run) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    if (!runStatistics(run)) return false;
    if (st.refValuesX != nullptr || st.refValuesY != nullptr || st.refValuesX2 != nullptr || st.refValuesY2 != nullptr)
        evalRefValues(&st, &run.ranges);

    const bool offsets = c.hasBar && c.hasBasicBar == 0 &&
                         ((!c.horizontal && (c.panelLayout <= kLayoutPanel || c.panelLayout == kLayoutColumnLattice ||
                                             (c.panelLayout == kLayoutLattice && c.panelRows == 1))) ||
                          (c.horizontal && c.panelColumns == 1));
    if (offsets) {
        const zor::AxisRanges& r = run.ranges;
        // With baseline 0 and values 3 to 10, the lower offset is 0 and the upper one "auto"; with
        // values -4 to 10 both are "auto".
        addDynamic(run, text("_offsetmin_"), r.yMin >= st.baseline ? zor::argInt(0, 0) : zor::argHandle(0, text("auto")));
        addDynamic(run, text("_offsetmax_"), st.baseline >= r.yMax ? zor::argInt(0, 0) : zor::argHandle(0, text("auto")));
    }
    // Counterpart of the uniform test in addViewRanges for the category axis, which is Y in a
    // horizontal graph: uniscale 1 still shares it when horizontal, and uniscale 2 when vertical.
    const bool uniformCategory = c.uniscale == 0 || c.uniscale == 3 || (c.uniscale == 1 && c.horizontal) ||
                                 (c.uniscale == 2 && !c.horizontal);
    if ((st.catVarNum != 0 || st.catVarNumParm != 0) && uniformCategory) {
        char* list = nullptr;
        int32_t length = 0;
        const int32_t result = zor::createTickList(run.kxRoot, &st, &list, &length);
        // Only -1 fails the step. After another nonzero result, or without a list, the graph is
        // drawn with no tick list.
        if (result == -1) {
            run.returnCode = kReturnOutOfMemory;
            return false;
        }
        if (result == 0 && list != nullptr && length <= kLongestTickList)
            addDynamic(run, text("_ticklist_"), zor::argHandle(0, zor::qmttxt(list, length)));
    }
    addViewRanges(run);
    run.panelNumberEntry = addDynamic(run, text("_panelnum_"), zor::argDouble(0, 1.0));
    // Starts empty; setByValues fills it for each BY group.
    if (byGroups(run) && zor::xoptbgt("BYLINE", nullptr) != 0)
        run.byLineEntry = addDynamic(run, text("__byline__"), zor::argHandle(0, nullptr));
    const int32_t titles = kx::elementCount(run.titleDynamics);
    if (titles > 0) {
        run.titleValueMap = kx::createMap(run.kxRoot);
        KxObject* it = kx::iterator(run.titleDynamics);
        for (int32_t i = 0; i < titles && it != nullptr; ++i, kx::next(it)) {
            zor::TextHandle name = zor::cellHandle(kx::current(it, zor::A_currentKey, zor::argHandleOut(0)));
            zor::TextHandle value = zor::cellHandle(kx::current(it, zor::A_currentValue, zor::argHandleOut(0)));
            const int32_t entry = addDynamic(run, name, zor::argHandle(0, value));
            // Keeps the original title under its position, because the dynamic itself is
            // overwritten for each BY group.
            zor::MethodArg add[] = {zor::argInt(0, entry), zor::argHandle(0, value)};
            zor::kxCall(run.titleValueMap, zor::M_add, add);
        }
        kx::release(it);
    }
    return true;
}

// Needs buildDynamics to have succeeded. The iterator over the titles stays null when there are
// none, and is released here after either loop.
bool renderPages(Run& run) {
    KxObject* titles = kx::elementCount(run.titleValueMap) > 0 ? kx::iterator(run.titleValueMap) : nullptr;
    if (needsComputedData(run.census))
        renderComputed(run, titles);
    else
        renderObservations(run, titles);
    kx::release(titles);
    return run.returnCode == kReturnDone;
}

}  // namespace qvpanel
