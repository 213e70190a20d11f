// The dispatch pass of a QVPANEL step: every statement after PROC goes to its translator, with
// the PANELBY layout values, the checks that need the whole statement set, and the legends the
// driver writes itself when no legend statement asks for one.
#include <string_view>

#include "common/kx_calls.h"
#include "common/legend_items.h"
#include "common/proc_input.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_translators.h"
#include "panel/qvpanlp.h"
#include "panel/qvpanl_shared.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace pl = cells::plot;
namespace pb = cells::panelby;

namespace {

// The forced UNISCALE and second INSET messages let the step go on; the others are logged just
// before the dispatch pass returns false.
constexpr int32_t kMsgPanelByNotFirst = 1;
constexpr int32_t kMsgOnlyEllipses = 14;
constexpr int32_t kMsgNoPlot = 15;
constexpr int32_t kMsgOnlyEllipseParms = 106;
constexpr int32_t kMsgModelNameUnknown = 28;
constexpr int32_t kMsgSecondPanelBy = 62;
constexpr int32_t kMsgLinearFitOnLog = 67;
constexpr int32_t kMsgUniscaleForced = 77;
constexpr int32_t kMsgSecondInset = 84;

constexpr int32_t kAxisTypeLogOrdinal = 2;
constexpr int32_t kScalePercent = 1;
constexpr int32_t kScaleCount = 2;
constexpr int32_t kStatFreq = 3;

// A plot name of a registry between double quotes, escaped like every user text there.
void putQuotedName(KxObject* stream, zor::TextHandle name) {
    // The leading space separates the name from the keyword or name before it, so repeated calls
    // build a list such as DiscreteLegend "a" "b".
    zor::put(stream, " ");
    zor::putQuoted(stream, zor::handleText(name));
}

// Axis tables are only noted in the main pass and translated in a second one. Callers must ask
// this before testing for COLAXIS or ROWAXIS, which match these keywords as prefixes.
bool isAxisTable(const StatementNode* s) { return keywordIs(s, "COLAXISTABLE") || keywordIs(s, "ROWAXISTABLE"); }

// COLUMNS= or ROWS= (0 when not given). A page holds no more panels than the output cell limit
// allows, so a larger count logs 990/40 naming the option and its range, and answers -1.
int32_t panelCount(const Run& run, const StatementNode* s, int cell, std::string_view option) {
    if (!cellGiven(s, cell)) return 0;
    const double v = cellOf(s, cell).value.number;
    const int32_t limit = run.outputSettings != nullptr ? run.outputSettings->cellLimit : zor::kDefaultCellLimit;
    // Compared as a double before the cast, so a huge count is reported instead of overflowing the
    // integer.
    if (v <= limit) return static_cast<int32_t>(v);
    zor::logOutOfRange(v, option, 1, limit);
    return -1;
}

bool dispatchPanelBy(Run& run, StatementNode* s) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // panelBySeen is set only once the statement has been parsed, so this catches a second PANELBY
    // after a successful first.
    if (c.panelBySeen) {
        zor::xpmlog(kMessageSet, kMsgSecondPanelBy);
        return false;
    }
    // The value forced by the census goes into the cell before parsePanelBy runs, so the
    // translator is handed the forced value and not the given one. The message appears only when
    // the two differ.
    if (c.forcedUniscale != 0) {
        const int32_t given = cellOrdinal(s, pb::cell::UNISCALE);
        if (st.catOrderAxis == zor::kCatOrderAxisX && !c.horizontal && given != 1)
            zor::xpmlog(kMessageSet, kMsgUniscaleForced, 3, "ROW");
        else if (st.catOrderAxis == zor::kCatOrderAxisY && c.horizontal && given != 2)
            zor::xpmlog(kMessageSet, kMsgUniscaleForced, 6, "COLUMN");
        zor::setCellNumber(s, pb::cell::UNISCALE, c.forcedUniscale);
    }
    if (parsePanelBy(s, &st, run.streams.panelLayoutStream) != 0) return false;
    c.panelBySeen = 1;
    const bool noBorder = statementFlag(s, pb::flag::NOBORDER);
    const bool noWall = statementFlag(s, pb::flag::NOWALL);
    // 1 keeps both wall and border, 2 drops the border, 3 drops the wall and 4 drops both.
    c.wallBorderMode = noBorder ? (noWall ? 4 : 2) : (noWall ? 3 : 1);
    c.sparse = statementFlag(s, pb::flag::SPARSE) ? 1 : 0;
    c.onePanel = statementFlag(s, pb::flag::ONEPANEL) ? 1 : 0;
    c.panelLayout = cellOrdinal(s, pb::cell::LAYOUT);
    c.panelColumns = panelCount(run, s, pb::cell::COLUMNS, "COLUMNS=");
    c.panelRows = panelCount(run, s, pb::cell::ROWS, "ROWS=");
    if (c.panelColumns < 0 || c.panelRows < 0) return false;
    // One panel cannot have both counts fixed. COLUMNS=3 ROWS=2 keeps 3 columns and sets rows to
    // 0, the value for not given; layouts from kLayoutLattice upward lose both counts.
    if (c.onePanel && cellGiven(s, pb::cell::COLUMNS) && cellGiven(s, pb::cell::ROWS)) {
        c.panelRows = 0;
        if (c.panelLayout >= kLayoutLattice) c.panelColumns = 0;
    }
    // The forced value is stored first, and the cell is consulted only while uniscale is still 0.
    if (c.forcedUniscale != 0) c.uniscale = c.forcedUniscale;
    if (cellGiven(s, pb::cell::UNISCALE) && c.uniscale == 0) c.uniscale = cellOrdinal(s, pb::cell::UNISCALE);
    return true;
}

bool dispatchPlot(Run& run, StatementNode* s, int32_t isPrimary) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // ELLIPSE also matches ELLIPSEPARM, hence the inner test. Ellipses do not set hasPlot, so a
    // step made only of them is rejected at the end of dispatchStatements.
    if (keywordIs(s, "ELLIPSE")) {
        if (keywordIs(s, "ELLIPSEPARM"))
            c.hasEllipseParm = 1;
        else
            c.hasEllipse = 1;
    } else {
        c.hasPlot = 1;
    }
    const bool density = keywordIs(s, "DENSITY");
    // A density needs the hidden histogram when none has been dispatched yet and one is still to
    // come, or when its scale is percent or count. DENSITY before HISTOGRAM sets the flag;
    // HISTOGRAM before DENSITY clears it, whatever the scale. Statements other than DENSITY clear
    // it as well.
    if (density && c.histogramDispatched == 0 &&
        (c.histogramCount > 0 || cellOrdinal(s, pl::cell::SCALE_DENSITY) == kScalePercent || cellOrdinal(s, pl::cell::SCALE_DENSITY) == kScaleCount))
        zor::setStateFlag(&st, zor::kFlagHiddenHistogram);
    else
        zor::clearStateFlag(&st, zor::kFlagHiddenHistogram);
    if (keywordIs(s, "HISTOGRAM")) c.histogramDispatched = 1;
    // histogramCount comes from the census, so the first of two histograms already gets the flag.
    // A density next to a single histogram counts as the second.
    if (c.histogramCount >= 2 || (c.histogramCount == 1 && density)) zor::setStateFlag(&st, zor::kFlagManyHistograms);
    if (keywordIs(s, "BAND") && cellOf(s, pl::cell::MODELNAME).kind == zor::OPTION_TEXT) {
        const zor::OptionCell& cell = cellOf(s, pl::cell::MODELNAME);
        c.bandModelName = zor::qmttxt(static_cast<const char*>(cell.data), cell.value.count);
    }
    if (parsePlot(s, &st, run.streams.plotStream, isPrimary) != 0) return false;
    if (zor::stateFlag(&st, zor::kFlagIntegerResponse)) c.integerResponse = 1;
    // The orientation and chart families describe the whole step, so the plot that passes this
    // test need not be the category chart itself. If none passes, dispatchStatements discards the
    // recorded order.
    if ((c.hasBox || c.hasSummarisedCategory) && st.catOrderAxis != 0 && c.categoryOrderUsed == 0) {
        if ((c.horizontal && st.catOrderAxis == zor::kCatOrderAxisY) ||
            (!c.horizontal && st.catOrderAxis == zor::kCatOrderAxisX))
            c.categoryOrderUsed = 1;
    }
    return true;
}

bool dispatchFit(Run& run, StatementNode* s, int32_t isPrimary) {
    PanelCensus& c = run.census;
    // The facts below are recorded only for a fit that was translated; a failure ends the step
    // before any of them is set.
    if (parseComposite(s, &run.state, run.streams.plotStream, isPrimary) != 0) return false;
    c.hasFit = 1;
    c.hasPlot = 1;
    if ((keywordIs(s, "REG") || keywordIs(s, "PBSPLINE")) && zor::stateFlag(&run.state, pl::flag::CLI) &&
        cellOf(s, pl::cell::WEIGHT).kind == zor::OPTION_NAMES && cellOf(s, pl::cell::WEIGHT).value.count != 0)
        c.hasFitCliWeight = 1;
    // REG without a degree, or with degree 1, is a straight line; degree 2 or more is not.
    // dispatchStatements refuses linear fits on a log axis.
    if (keywordIs(s, "REG") && (!cellGiven(s, pl::cell::DEGREE_LOESS) || cellOrdinal(s, pl::cell::DEGREE_LOESS) < 2)) c.linearFit = 1;
    return true;
}

bool dispatchLegend(Run& run, StatementNode* s) {
    PanelCensus& c = run.census;
    KxObject* stream = kx::createStream(run.kxRoot);
    parseLegend(s, &run.state, stream);
    // A missing position, or one outside the range from top to left, becomes the bottom.
    int32_t position = cellGiven(s, cells::legend::cell::POSITION) ? cellOrdinal(s, cells::legend::cell::POSITION) : kPositionBottom;
    if (position < kPositionTop || position > kPositionLeft) position = kPositionBottom;
    c.legendPositions[position] = 1;
    // Each legend statement has a stream of its own, complete and closed before it joins
    // legendStreams together with its position.
    kx::close(stream);
    zor::MethodArg cells[] = {zor::argObject(0, stream), zor::argInt(0, position)};
    zor::kxCall(run.legendStreams, zor::M_add, cells);
    c.autoLegendAllowed = 0;
    return true;
}

// One statement by the dispatch table; false when the step fails.
bool dispatchOne(Run& run, StatementNode* s, int32_t isPrimary) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    TemplateStreams& streams = run.streams;
    if (keywordIs(s, "REFLINE")) return parseRefline(s, &st, streams.plotStream) == 0;
    if (keywordIs(s, "DROPLINE")) return parseDropline(s, &st, streams.plotStream) == 0;
    if (keywordIs(s, "LEGENDITEM")) return zor::parseLegendItemStmt(s, &st, streams.legendItemStream) == 0;
    if (keywordIs(s, "GRADLEGEND")) {
        // Matches the limit of four in the census: a fifth legend was given no position there, so
        // it is counted here but not translated.
        if (c.gradLegendDispatched < 4) parseGradLegend(s, &st, streams.gradientLegendStream);
        c.gradLegendDispatched += 1;
        c.autoLegendAllowed = 0;
        return true;
    }
    // Must stay ahead of the ROWAXIS and COLAXIS tests, whose prefixes would otherwise catch the
    // table statements.
    if (isAxisTable(s)) {
        c.hasAxisTable = 1;
        return true;
    }
    if (keywordIs(s, "DISCRETELEGEND") || keywordIs(s, "KEYLEGEND")) return dispatchLegend(run, s);
    if (keywordIs(s, "LOESS") || keywordIs(s, "REG") || keywordIs(s, "PBSPLINE")) return dispatchFit(run, s, isPrimary);
    if (keywordIs(s, "PANELBY")) return dispatchPanelBy(run, s);
    // Axis statements are only remembered here, and a repeated one replaces the earlier. The log
    // axis check in dispatchStatements reads the row and column entries after the loop.
    if (keywordIs(s, "ROWAXIS") || keywordIs(s, "ROW2AXIS")) {
        (keywordIs(s, "ROWAXIS") ? run.axes.row : run.axes.row2) = s;
        return true;
    }
    if (keywordIs(s, "COLAXIS") || keywordIs(s, "COL2AXIS")) {
        (keywordIs(s, "COLAXIS") ? run.axes.column : run.axes.column2) = s;
        return true;
    }
    if (keywordIs(s, "SYMBOL")) return zor::parseSymbolStmt(kPanelCalls, s, streams.symbolStream) == 0;
    if (keywordIs(s, "INSET")) {
        // Only the first INSET is translated. Later ones are reported and counted without failing
        // the step.
        if (c.insetCount == 0) {
            st.insetVars = kx::createList(run.kxRoot);
            parseInset(s, &st, streams.insetStream);
        } else {
            zor::xpmlog(kMessageSet, kMsgSecondInset);
        }
        c.insetCount += 1;
        return true;
    }
    // Whatever no test above has claimed is handed to parsePlot, whose result decides whether the
    // step fails.
    return dispatchPlot(run, s, isPrimary);
}

// The legends no statement asked for: a discrete legend at the bottom for several plots (or one
// that needs it), and a side bar with a continuous legend for a colour response.
void writeAutomaticLegends(Run& run) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    const int32_t plots = kx::elementCount(st.legendRegistry);
    const int32_t colourResponses = kx::elementCount(st.colorRespRegistry);
    // A single plot needs a legend only if it is a fit, a histogram, grouped, or a summarised
    // chart with limits. One plain SCATTER gets none, while two do. A colour response passes this
    // test even with no plot registered.
    const bool make = colourResponses >= 1 || plots >= 2 ||
                      (plots == 1 && (c.hasFit || c.hasHistogram || st.groupVarNum != 0 ||
                                      (c.hasSummarisedCategory && c.hasCategoryLimits)));
    if (!make) return;
    KxObject* stream = kx::createStream(run.kxRoot);
    KxObject* it = kx::iterator(st.legendRegistry);
    // With no plot in the legend registry, or no grouped plot among them, the legend row holds
    // only ";": an empty statement, which draws nothing.
    if (st.groupVarNum == 0) {
        if (plots >= 1) zor::put(stream, "DiscreteLegend");
        for (int32_t i = 0; i < plots; ++i) {
            putQuotedName(stream, zor::cellHandle(kx::current(it, zor::A_currentKey, zor::argHandleOut(0))));
            kx::next(it);
        }
    } else {
        for (int32_t i = 0; i < plots; ++i) {
            zor::TextHandle key = zor::cellHandle(kx::current(it, zor::A_currentKey, zor::argHandleOut(0)));
            zor::TextHandle value = zor::cellHandle(kx::current(it, zor::A_currentValue, zor::argHandleOut(0)));
            // With a group only the first grouped plot is named, and the loop stops there.
            if (zor::handleText(value) == zor::kLegendGroup) {
                zor::put(stream, "DiscreteLegend");
                putQuotedName(stream, key);
                if (st.groupLabel != nullptr) {
                    zor::put(stream, "/ title=");
                    zor::putQuoted(stream, zor::handleText(st.groupLabel));
                }
                break;
            }
            kx::next(it);
        }
    }
    kx::release(it);
    zor::put(stream, ";");
    kx::close(stream);
    // The stream is added even when it holds only the semicolon, so the bottom counts as taken
    // either way.
    c.legendPositions[kPositionBottom] = 1;
    zor::MethodArg cells[] = {zor::argObject(0, stream), zor::argInt(0, kPositionBottom)};
    zor::kxCall(run.legendStreams, zor::M_add, cells);

    // Only the first colour response gets a side bar. A GRADLEGEND statement clears
    // autoLegendAllowed, so this text never joins a legend the user wrote.
    if (colourResponses >= 1) {
        KxObject* gradient = run.streams.gradientLegendStream;
        KxObject* first = kx::iterator(st.colorRespRegistry);
        zor::TextHandle key = zor::cellHandle(kx::current(first, zor::A_currentKey, zor::argHandleOut(0)));
        zor::TextHandle label = zor::cellHandle(kx::current(first, zor::A_currentValue, zor::argHandleOut(0)));
        kx::release(first);
        zor::put(gradient, " Sidebar / align=right;");
        zor::put(gradient, " ContinuousLegend");
        putQuotedName(gradient, key);
        // The slash that opens the options must appear exactly once, and only if an option
        // follows. A label with a heat map gives / title="..." integer=true, a heat map alone
        // gives / integer=true, and with neither there is no slash.
        if (label != nullptr) {
            zor::put(gradient, " /");
            zor::put(gradient, " title=");
            zor::putQuoted(gradient, zor::handleText(label));
        } else if (st.hasHeatMap) {
            zor::put(gradient, " /");
        }
        if (st.hasHeatMap) zor::put(gradient, " integer=true");
        zor::put(gradient, ";");
        zor::put(gradient, " EndSideBar;");
    }
}

bool allStatisticsFrequency(const zor::ProcedureState& st) {
    // List positions start at 1. An empty list gives true, which leaves integerResponse as it was.
    const int32_t n = kx::elementCount(st.catStatCodes);
    for (int32_t i = 1; i <= n; ++i)
        if (kx::listInt(st.catStatCodes, i) != kStatFreq) return false;
    return true;
}

}  // namespace

bool dispatchStatements(Run& run) {
    PanelCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    const bool cycling = statementFlag(run.procStatement, cells::proc::flag::CYCLEATTRS) || st.autoCycleCode == 1;
    bool panelByChecked = false;
    int32_t position = 0;
    // Position has to advance exactly as in takeCensus, skipped statements included, or the wrong
    // plot would be treated as primary.
    for (StatementNode* s = run.procStatement->next; s != nullptr; s = s->next, ++position) {
        const zor::TranslatingStatement translating(s);
        st.stmtFlags = s->flags;
        if (keywordIs(s, "STYLEATTRS")) continue;
        // Set again for each statement, after its flags are copied into the state and before its
        // translator runs.
        if (c.nameLiterals) zor::setStateFlag(&st, zor::kFlagNameLiterals);
        if (cycling) zor::setStateFlag(&st, zor::kFlagAttrCycling);
        // The level test keeps any statement from being marked primary when the census found no
        // candidate.
        const int32_t isPrimary = c.primaryLevel >= 1 && position == c.primaryPosition ? 1 : 0;
        if (!dispatchOne(run, s, isPrimary)) return false;
        // PANELBY must come before every statement but STYLEATTRS and the axis tables.
        if (!isAxisTable(s) && !panelByChecked) {
            // Tested once, after the first statement that counts has been dispatched: if that was
            // not PANELBY, panelBySeen is still 0 and the step ends.
            panelByChecked = true;
            if (c.panelBySeen == 0) {
                zor::xpmlog(kMessageSet, kMsgPanelByNotFirst);
                return false;
            }
        }
    }

    // Runs after the main loop, so axis table output follows that of all plots in plotStream. With
    // a summarised chart the tables are only registered, which axisTablesRegistered records.
    if (c.hasAxisTable) {
        for (StatementNode* s = run.procStatement->next; s != nullptr; s = s->next) {
            if (!isAxisTable(s)) continue;
            const zor::TranslatingStatement translating(s);
            st.stmtFlags = s->flags;
            if (c.hasSummarisedCategory) {
                zor::parseAxisTableVars(kPanelCalls, run.kxRoot, s, &st, 1, c.horizontal);
                c.axisTablesRegistered = 1;
            } else {
                int32_t left = 0;
                int32_t right = 0;
                parseAxisTable(s, &st, run.streams.plotStream, nullptr, 0, c.horizontal, &left, &right);
            }
        }
    }
    // An order that no plot used on its category axis is dropped, so later stages do not apply it.
    if (!c.categoryOrderUsed) {
        st.catOrder = 0;
        st.catOrderAxis = 0;
    }
    // Clears the flags left by the last statement, so the steps that follow do not act on them.
    st.stmtFlags = zor::StatementFlags{};
    // Checked here because an axis statement may come after the REG it affects. Only the primary
    // column and row axes are examined.
    if (c.linearFit) {
        for (StatementNode* axis : {run.axes.column, run.axes.row}) {
            if (axis != nullptr && cellOrdinal(axis, cells::axis::cell::TYPE) == kAxisTypeLogOrdinal) {
                zor::xpmlog(kMessageSet, kMsgLinearFitOnLog);
                return false;
            }
        }
    }
    if (c.hasPlot == 0) {
        // ELLIPSE takes precedence over ELLIPSEPARM when the step holds both; with neither, the
        // general message is used.
        zor::xpmlog(kMessageSet, c.hasEllipse ? kMsgOnlyEllipses : c.hasEllipseParm ? kMsgOnlyEllipseParms : kMsgNoPlot);
        return false;
    }
    checkLegendNames(run.procStatement->next, &st);
    if (!statementFlag(run.procStatement, cells::proc::flag::NOAUTOLEGEND) && c.autoLegendAllowed)
        writeAutomaticLegends(run);
    // Integer ticks suit a summarised response only if every statistic is a frequency, so one
    // other statistic withdraws the request.
    if (c.integerResponse && c.hasSummarisedCategory && st.catStatCodes != nullptr && !allStatisticsFrequency(st))
        c.integerResponse = 0;
    // Looked up only after all statements are dispatched, so a BAND may name a plot that comes
    // after it.
    if (c.bandModelName != nullptr && !kx::mapContains(st.legendRegistry, c.bandModelName)) {
        zor::xpmlog(kMessageSet, kMsgModelNameUnknown);
        return false;
    }
    return true;
}

}  // namespace qvpanel
