// The dispatch pass of a QVPLOT step: every statement goes to its translator in statement
// order; then the decisions that need the whole step: axis tables, the checks that can still
// fail the run, the automatic legend and the default axis options of axes without a statement.
#include <cstring>
#include <string>
#include <vector>

#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "plot/qvplot_driver.h"
#include "common/kx_calls.h"
#include "common/legend_items.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplotp.h"

namespace qvplot {

namespace {

constexpr int kAxisTypeLogOrdinal = 2;

using zor::handleText;

// Writes the text of a handle escaped for a quoted template string.
void writeEscaped(KxObject* stream, zor::TextHandle handle) { zor::putEscaped(stream, handleText(handle)); }

// Outside-legend layout after one more outside legend.
void updateOutsideLayout(StatementCensus& c, const StatementNode* s) {
    // The counts are the census totals for the whole step, so a single legend statement without
    // any gradient legend leaves the layout at 0.
    if (c.legendStatementCount <= 1 && c.gradientLegendCount == 0) return;
    bool given = cellGiven(s, cells::legend::cell::POSITION);
    int32_t position = given ? cellOrdinal(s, cells::legend::cell::POSITION) : 0;
    // A conflict is looked for only while no layout is chosen. Once one is set, a later outside
    // legend goes straight to the choice below and may replace it: positions 2, 2 and 7 store 2 as
    // the first position, then set layout 1 (top), then layout 4 (left).
    if (c.outsideLegendLayout == 0) {
        bool conflict = false;
        if (!given) {
            // A legend without POSITION is tested as position 5, and only against the gradient
            // legends.
            conflict = c.gradientPositions[5] != 0;
        } else {
            if (c.firstOutsidePosition == 0) {
                c.firstOutsidePosition = position;
            } else if (position == c.firstOutsidePosition) {
                conflict = true;
            }
            // The range test protects the nine entries of gradientPositions from an ordinal
            // outside 0 to 8.
            if (position >= 0 && position <= 8 && c.gradientPositions[position] != 0) conflict = true;
        }
        if (!conflict) return;
    }
    if (!given) {
        c.outsideLegendLayout = 3;
        return;
    }
    switch (position) {
        case 1: case 2: case 8: c.outsideLegendLayout = 1; break;
        case 3: c.outsideLegendLayout = 2; break;
        case 4: case 5: case 6: c.outsideLegendLayout = 3; break;
        case 7: c.outsideLegendLayout = 4; break;
        default:
            // keeps a layout already set; a conflict found with an unknown position still
            // needs a frame
            if (c.outsideLegendLayout == 0) c.outsideLegendLayout = 3;
            break;
    }
}

// The REG degree record of one REG statement with DEGREE= below 2.
void recordLowDegreeReg(StatementCensus& c, const zor::ProcedureState& st) {
    // The codes tell checkRegDegree which axes to examine: 20 is X, 18 is X2 and their sum 38 is
    // both; for the Y side they are 21, 19 and 40. A REG on the plain axes gives 20 and 21; a
    // second one with X2AXIS alone turns 20 into 38 and leaves 21.
    if (zor::stateFlag(&st, cells::plot::flag::X2AXIS)) {
        c.lowDegreeRegX = c.lowDegreeRegX == 20 ? 38 : 18;
    } else {
        c.lowDegreeRegX = c.lowDegreeRegX == 18 ? 38 : 20;
    }
    if (zor::stateFlag(&st, cells::plot::flag::Y2AXIS)) {
        c.lowDegreeRegY = c.lowDegreeRegY == 21 ? 40 : 19;
    } else {
        c.lowDegreeRegY = c.lowDegreeRegY == 19 ? 40 : 21;
    }
}

// Steps before parsePlot for plot keywords.
void preparePlotFlags(Run& run, StatementNode* s) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    bool histogram = keywordIs(s, "HISTOGRAM");
    if (histogram || keywordIs(s, "DENSITY")) {
        if (histogram) {
            c.histogramDispatched = 1;
        } else if (c.histogramDispatched == 0) {
            // A DENSITY that comes before any HISTOGRAM gets the hidden-histogram flag if the step
            // has a histogram at all or its SCALE ordinal is 1 or 2. Once a HISTOGRAM has been
            // dispatched the flag is cleared instead, so the result depends on statement order.
            int32_t scale = cellOrdinal(s, cells::plot::cell::SCALE_DENSITY);
            if (c.histogramCount > 0 || scale == 1 || scale == 2) {
                zor::setStateFlag(&st, zor::kFlagHiddenHistogram);
            } else {
                zor::clearStateFlag(&st, zor::kFlagHiddenHistogram);
            }
        } else {
            zor::clearStateFlag(&st, zor::kFlagHiddenHistogram);
        }
        // A HISTOGRAM is itself part of the census count and needs a second one to set this flag;
        // for a DENSITY one histogram in the step is enough.
        if (c.histogramCount > 1 || (c.histogramCount == 1 && !histogram))
            zor::setStateFlag(&st, zor::kFlagManyHistograms);
        if (c.uniformScaling) zor::setStateFlag(&st, zor::kFlagUniformScaling);
    }
    if (keywordIs(s, "ELLIPSE")) {
        if (keywordIs(s, "ELLIPSEPARM")) {
            c.ellipseParmSeen = 1;
        } else {
            c.ellipseSeen = 1;
        }
        // An ellipse with CLIP, or any ellipse under uniform scaling, does not count as a plot of
        // its own. If nothing else sets otherPlotSeen, dispatchStatements ends the run with an 854
        // message.
        if (c.uniformScaling) {
            zor::setStateFlag(&st, zor::kFlagUniformScaling);
        } else if (!statementFlag(s, cells::plot::flag::CLIP)) {
            c.otherPlotSeen = 1;
        }
    } else {
        c.otherPlotSeen = 1;
    }
    // The name is only stored here. checkBandModelName looks it up after the whole pass, so the
    // statement that registers the model may stand before or after the BAND.
    if (keywordIs(s, "BAND") && cellOf(s, cells::plot::cell::MODELNAME).kind == zor::OPTION_TEXT) {
        const zor::OptionCell& name = cellOf(s, cells::plot::cell::MODELNAME);
        c.bandModelName = zor::qmttxt(static_cast<const char*>(name.data), name.value.count);
    }
    if ((keywordIs(s, "VBAR") || keywordIs(s, "VLINE")) && c.verticalCategoryCount > 1)
        zor::setStateFlag(&st, zor::kFlagManyVbarVline);
}

// Step after a successful parsePlot.
void afterPlot(Run& run) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    // Read only after parsePlot, which works on the same state. One plot with the flag is enough
    // to set integerResponse for the step; checkSummaryIntegerResponse may withdraw it later.
    if (zor::stateFlag(&st, zor::kFlagIntegerResponse)) c.integerResponse = 1;
    if ((c.boxPrimary || c.summarisedCategory) && st.catOrderAxis != 0 && c.catAxisMatched == 0) {
        bool x2 = zor::stateFlag(&st, cells::plot::flag::X2AXIS);
        bool y2 = zor::stateFlag(&st, cells::plot::flag::Y2AXIS);
        // Axis codes 1 to 4 mean X, Y, X2 and Y2. Categories lie on the Y side of a horizontal
        // chart and on the X side otherwise, so code 3 in a vertical chart is matched only by a
        // statement with X2AXIS. Without a match in the whole pass, dispatchStatements drops the
        // category order.
        bool matched = c.horizontalChart ? ((st.catOrderAxis == 2 && !y2) || (st.catOrderAxis == 4 && y2))
                                         : ((st.catOrderAxis == 1 && !x2) || (st.catOrderAxis == 3 && x2));
        if (matched) c.catAxisMatched = 1;
    }
}

// One statement of the dispatch pass; false ends the run.
bool dispatchOne(Run& run, StatementNode* s, int index) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    TemplateStreams& streams = run.streams;
    // Must come before the translators and helpers: recordLowDegreeReg and afterPlot look up
    // X2AXIS and Y2AXIS through the state, not through the statement.
    st.stmtFlags = s->flags;
    if (keywordIs(s, "STYLEATTRS")) return true;
    if (statementFlag(run.procStatement, cells::proc::flag::CYCLEATTRS) || st.autoCycleCode == 1)
        zor::setStateFlag(&st, zor::kFlagAttrCycling);
    if (c.anyNameLiterals) zor::setStateFlag(&st, zor::kFlagNameLiterals);
    // The index has to count statements the way the census did, from 0 after the PROC statement
    // and including those that write nothing, or the wrong plot would be marked primary.
    int32_t isPrimary = c.primaryLevel > 0 && index == c.primaryIndex ? 1 : 0;

    if (keywordIs(s, "REFLINE")) {
        if (parseRefline(s, &st, streams.plotStream) != 0) return false;
        // Values that are neither a number nor a text, combined with the label flag, are noted for
        // the step as a reference line labelled from a variable.
        uint8_t kind = cellOf(s, cells::plot::cell::REFLINE_VALUES).kind;
        if (kind != zor::OPTION_NUMBER && kind != zor::OPTION_TEXT &&
            zor::stateFlag(&st, cells::plot::flag::LABEL_REFLINE))
            c.reflineLabelVariable = 1;
    } else if (keywordIs(s, "DROPLINE")) {
        if (parseDropline(s, &st, streams.plotStream) != 0) return false;
    } else if (keywordIs(s, "LEGENDITEM")) {
        if (zor::parseLegendItemStmt(s, &st, streams.legendItemStream) != 0) return false;
    } else if (keywordIs(s, "DISCRETELEGEND") || keywordIs(s, "KEYLEGEND")) {
        bool inside = cellOrdinal(s, cells::legend::cell::LOCATION) == 1;
        // The legend gets the index before it is raised, so the first outside legend is number 0.
        // Inside legends go to their own stream and affect neither the index nor the layout.
        parseLegend(s, &st, inside ? streams.insideLegendStream : streams.outsideLegendStream,
                    c.legendStatementCount, c.outsideLegendIndex);
        if (!inside) {
            updateOutsideLayout(c, s);
            c.outsideLegendIndex += 1;
        }
    } else if (keywordIs(s, "GRADLEGEND")) {
        // Only the first four gradient legends, index 0 to 3, are translated; further ones just
        // raise the index.
        if (c.gradientLegendIndex < 4)
            parseGradLegend(s, &st, streams.gradientLegendStream, c.gradientLegendCount, c.gradientLegendIndex);
        c.gradientLegendIndex += 1;
    } else if (keywordIs(s, "XAXISTABLE") || keywordIs(s, "YAXISTABLE")) {
        // Only noted here. preRegisterAxisTables handles these statements after the pass, so
        // whatever it writes to the plot stream follows the text of the plots.
        c.axisTableSeen = 1;
    } else if (keywordIs(s, "INSET")) {
        parseInset(s, &st, streams.plotStream);
    } else if (keywordIs(s, "SYMBOL")) {
        if (parseSymbolStmt(kQvplotCalls, s, streams.symbolStream) != 0) return false;
    } else if (keywordIs(s, "YAXIS") || keywordIs(s, "XAXIS") || keywordIs(s, "Y2AXIS") || keywordIs(s, "X2AXIS")) {
        // Axis statements are remembered, not translated, because their options depend on what all
        // the plots turn out to need. A repeated statement replaces the earlier one together with
        // its linear mark; writeAxisDefaults translates the one that is left.
        bool linear = cellOrdinal(s, cells::axis::cell::TYPE) == 1;
        if (keywordIs(s, "YAXIS")) {
            run.axes.y = s;
            c.linearTypeY = linear;
        } else if (keywordIs(s, "XAXIS")) {
            run.axes.x = s;
            c.linearTypeX = linear;
        } else if (keywordIs(s, "Y2AXIS")) {
            run.axes.y2 = s;
            c.linearTypeY2 = linear;
        } else {
            run.axes.x2 = s;
            c.linearTypeX2 = linear;
        }
    } else if (keywordIs(s, "LOESS") || keywordIs(s, "REG") || keywordIs(s, "PBSPLINE")) {
        // With a fit in the step, a single named legend entry is enough for writeAutomaticLegend
        // to write a legend.
        c.fitSeen = 1;
        if (parseComposite(s, &st, streams.plotStream, isPrimary) != 0) return false;
        c.otherPlotSeen = 1;
        if (keywordIs(s, "REG")) {
            // A DEGREE that is missing or not a number reads as 0 and so counts as low: no DEGREE
            // and DEGREE=1 are recorded, DEGREE=2 is not.
            int32_t degree = cellOf(s, cells::plot::cell::DEGREE_REG).kind == zor::OPTION_NUMBER
                                 ? cellOrdinal(s, cells::plot::cell::DEGREE_REG)
                                 : 0;
            if (degree < 2) recordLowDegreeReg(c, st);
        }
    } else {
        preparePlotFlags(run, s);
        if (parsePlot(s, &st, streams.plotStream, isPrimary) != 0) return false;
        afterPlot(run);
    }
    return true;
}

// Axis tables after the dispatch pass.
bool preRegisterAxisTables(Run& run) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    for (StatementNode* s = run.procStatement->next; s != nullptr; s = s->next) {
        if (!keywordIs(s, "XAXISTABLE") && !keywordIs(s, "YAXISTABLE")) continue;
        st.stmtFlags = s->flags;
        // Only a table with LOCATION ordinal 1 in a step without summarised categories is written
        // at once. For the others just the variables are registered, and axisTablesPending records
        // that their output is still to come.
        if (c.summarisedCategory == 0) {
            if (cellOrdinal(s, cells::axistable::cell::LOCATION) == 1) {
                // parseAxisTable needs somewhere to put these two results; nothing here reads
                // them.
                int32_t left = 0;
                int32_t right = 0;
                parseAxisTable(s, &st, run.streams.plotStream, nullptr, 0, c.horizontalChart, &left, &right);
            } else {
                parseAxisTableVars(run.kxRoot, s, &st, 0, c.horizontalChart);
                c.axisTablesPending = 1;
            }
        } else {
            parseAxisTableVars(run.kxRoot, s, &st, 1, c.horizontalChart);
            c.axisTablesPending = 1;
        }
    }
    return true;
}

// REG of degree below 2 on an axis whose statement asks for a log type: 854/60.
bool checkRegDegree(Run& run) {
    StatementCensus& c = run.census;
    const AxisStatements& a = run.axes;
    // recordLowDegreeReg sets both codes together, so a zero in either means the step had no REG
    // of low degree.
    if (c.lowDegreeRegX == 0 || c.lowDegreeRegY == 0) return true;
    if (a.x == nullptr && a.y == nullptr && a.x2 == nullptr && a.y2 == nullptr) return true;
    // Four slots are enough, as each code adds at most two axes. Codes 38 and 21 give X, X2 and Y;
    // an axis without a statement leaves a null entry, which the loop passes over.
    const StatementNode* candidates[4] = {};
    int n = 0;
    if (c.lowDegreeRegX == 38 || c.lowDegreeRegX == 20) candidates[n++] = a.x;
    if (c.lowDegreeRegX == 38 || c.lowDegreeRegX == 18) candidates[n++] = a.x2;
    if (c.lowDegreeRegY == 40 || c.lowDegreeRegY == 21) candidates[n++] = a.y;
    if (c.lowDegreeRegY == 40 || c.lowDegreeRegY == 19) candidates[n++] = a.y2;
    for (int i = 0; i < n; ++i) {
        if (candidates[i] != nullptr && cellOrdinal(candidates[i], cells::axis::cell::TYPE) == kAxisTypeLogOrdinal) {
            zor::xpmlog(854, 60);
            return false;
        }
    }
    return true;
}

// The legend the step gets when it names none.
void writeAutomaticLegend(Run& run) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    KxObject* stream = run.streams.plotStream;
    if (statementFlag(run.procStatement, cells::proc::flag::NOAUTOLEGEND) || c.autoLegend == 0) return;
    int32_t named = kx::elementCount(st.legendRegistry);
    int32_t colourResponse = kx::elementCount(st.colorRespRegistry);
    // One named entry needs a reason such as a fit, a histogram or density, or a group; two or
    // more need none. A lone ungrouped series therefore gets no legend. The last two conditions
    // can hold with no named entry, and then the discrete part below is skipped.
    bool make = (named > 0 && (c.fitSeen || c.histogramOrDensity || st.groupVarNum != 0)) || named > 1 ||
                (c.summarisedCategory && c.limitsRequested) || colourResponse > 0;
    if (!make) return;
    if (named > 0) {
        KxObject* it = kx::iterator(st.legendRegistry);
        // Without a group, every registered name goes into one statement, for example
        // DiscreteLegend "a" "b"; with a group, only the first entry whose value is kLegendGroup
        // is listed, since its items already stand for the groups.
        if (st.groupVarNum == 0) {
            zor::put(stream, "DiscreteLegend");
            for (int32_t i = 0; i < named; ++i) {
                zor::TextHandle key = zor::cellHandle(kx::current(it, zor::A_currentKey, zor::argHandleOut(0)));
                zor::put(stream, " \"");
                writeEscaped(stream, key);
                zor::put(stream, "\"");
                kx::next(it);
            }
        } else {
            for (int32_t i = 0; i < named; ++i) {
                zor::TextHandle key = zor::cellHandle(kx::current(it, zor::A_currentKey, zor::argHandleOut(0)));
                zor::TextHandle value = zor::cellHandle(kx::current(it, zor::A_currentValue, zor::argHandleOut(0)));
                // If no entry carries this value the loop runs to its end and only the closing
                // semicolon is written.
                if (handleText(value) == zor::kLegendGroup) {
                    zor::put(stream, "DiscreteLegend");
                    zor::put(stream, " \"");
                    writeEscaped(stream, key);
                    zor::put(stream, "\"");
                    if (st.groupLabel != nullptr) {
                        zor::put(stream, "/ title=\"");
                        writeEscaped(stream, st.groupLabel);
                        zor::put(stream, "\"");
                    }
                    break;
                }
                kx::next(it);
            }
        }
        kx::release(it);
        zor::put(stream, ";");
    }
    if (colourResponse > 0) {
        KxObject* it = kx::iterator(st.colorRespRegistry);
        // Only the first entry of the registry is used, however many colour responses there are.
        zor::TextHandle key = zor::cellHandle(kx::current(it, zor::A_currentKey, zor::argHandleOut(0)));
        zor::TextHandle label = zor::cellHandle(kx::current(it, zor::A_currentValue, zor::argHandleOut(0)));
        kx::release(it);
        zor::put(stream, "ContinuousLegend");
        zor::put(stream, " \"");
        writeEscaped(stream, key);
        zor::put(stream, "\"");
        if (label != nullptr) {
            zor::put(stream, " /");
            zor::put(stream, " title=\"");
            writeEscaped(stream, label);
            zor::put(stream, "\"");
        } else if (st.hasHeatMap) {
            // The slash that opens the options must appear exactly once: the label branch has
            // already written it, and this branch supplies it when integer=true is the only
            // option. With both, the text ends in / title="..." integer=true;
            zor::put(stream, " /");
        }
        if (st.hasHeatMap) zor::put(stream, " integer=true");
        zor::put(stream, ";");
    }
}

// integerResponse of summarised charts holds only when every statistic is the sum (3).
void checkSummaryIntegerResponse(Run& run) {
    StatementCensus& c = run.census;
    KxObject* codes = run.state.catStatCodes;
    if (!c.integerResponse || !c.summarisedCategory || codes == nullptr) return;
    int32_t n = kx::elementCount(codes);
    // The list is read from index 1. The first code other than 3 withdraws the integer axis for
    // the step, while an empty list leaves it as it was.
    for (int32_t i = 1; i <= n; ++i) {
        zor::MethodArg cells[] = {zor::argInt(0, i), zor::argIntOut(0)};
        zor::kxCall(codes, zor::M_get, cells);
        if (zor::cellInt(cells[1]) != 3) {
            c.integerResponse = 0;
            return;
        }
    }
}

// The name kept from a BAND statement must be a key of the legend registry, otherwise the run ends
// with 854/16. This works only once every statement has been dispatched and has had its chance to
// register.
bool checkBandModelName(Run& run) {
    zor::TextHandle name = run.census.bandModelName;
    if (name == nullptr) return true;
    zor::MethodArg cells[] = {zor::argHandle(0, name), zor::argIntOut(0)};
    zor::kxCall(run.state.legendRegistry, zor::M_containsKey, cells);
    if (zor::cellInt(cells[1]) != 0) return true;
    zor::xpmlog(854, 16);
    return false;
}

// ---- axis option defaults ----

enum Axis { kX = 0, kY = 1, kX2 = 2, kY2 = 3 };
// Indexed by Axis, so the order must stay that of the enum.
constexpr std::string_view kAxisWord[] = {"xaxisopts", "yaxisopts", "x2axisopts", "y2axisopts"};

// Gives for example " xaxisopts=(labelFitPolicy=Split)". The leading blank lets several texts
// follow one another in the stream without a separator.
std::string axisText(Axis axis, std::string_view body) {
    std::string text = " ";
    text += kAxisWord[axis];
    text += "=(";
    text += body;
    text += ")";
    return text;
}

// Returns a reference so that writeThroughTemporary can replace the stored stream as well as
// release it.
KxObject*& axisOptField(zor::ProcedureState& st, Axis axis) {
    switch (axis) {
        case kX: return st.axisOptStreamX;
        case kY: return st.axisOptStreamY;
        case kX2: return st.axisOptStreamX2;
        default: return st.axisOptStreamY2;
    }
}

// Writes the texts through a temporary stream appended to the axis options and kept for the
// clean-up; nothing at all when there are no texts.
void writeThroughTemporary(Run& run, Axis axis, const std::vector<std::string>& texts) {
    KxObject* temporary = kx::createStream(run.kxRoot);
    // Without a temporary stream the defaults are left out and the run goes on.
    if (temporary == nullptr) return;
    for (const std::string& text : texts) zor::put(temporary, text);
    kx::close(temporary);
    if (texts.empty()) {
        kx::release(temporary);
        return;
    }
    // The stream was closed after writing and is opened again for input, so that its text can be
    // copied to the end of the axis options. It stays allocated, because the state field now holds
    // it.
    kx::open(temporary, 'I');
    kx::appendStream(temporary, run.streams.axisOptionStream);
    kx::close(temporary);
    KxObject*& field = axisOptField(run.state, axis);
    kx::release(field);  // one temporary per axis; never more than one is made
    field = temporary;
}

// Default texts of an axis without a statement in a category or box chart.
std::vector<std::string> categoryDefaults(const Run& run, Axis axis) {
    const StatementCensus& c = run.census;
    std::vector<std::string> texts;
    std::string sort;
    if (c.boxPrimary) {
        sort = axisText(axis, run.state.primaryXType == 1 ? "discreteOpts=(sortOrder=ascendingUnformatted)"
                                                           : "discreteOpts=(sortOrder=ascendingFormatted)");
    }
    bool xSide = axis == kX || axis == kX2;
    // In a horizontal chart the Y axes carry the categories and the X axes the response. There kX
    // gets at most the integer option, while kY gets the discrete texts.
    bool categoryAxis = c.horizontalChart ? !xSide : xSide;
    if (!categoryAxis) {
        if (c.integerResponse) texts.push_back(axisText(axis, "linearopts=(Integer=true)"));
        return texts;
    }
    // The X side splits or rotates crowded tick values; both Y-side forms reverse the axis
    // instead. The dot chart form adds grid lines and leaves out the box sort order.
    if (xSide) {
        if (!sort.empty()) texts.push_back(sort);
        texts.push_back(axisText(axis, "type=Discrete discreteOpts=(tickValueList=_ticklist_ "
                                       "tickvaluefitpolicy=SplitRotate tickValueListPolicy=Union)"));
    } else if (c.dotChart) {
        texts.push_back(
            axisText(axis, "type=Discrete griddisplay=on reverse=true discreteOpts=(tickValueList=_ticklist_)"));
    } else {
        if (!sort.empty()) texts.push_back(sort);
        texts.push_back(axisText(
            axis, "type=Discrete reverse=true discreteOpts=(tickValueList=_ticklist_ tickValueListPolicy=Union)"));
    }
    return texts;
}

StatementNode* axisStatement(const AxisStatements& a, Axis axis) {
    switch (axis) {
        case kX: return a.x;
        case kY: return a.y;
        case kX2: return a.x2;
        default: return a.y2;
    }
}

// Writes the category order first, then takes one of two ways: with any axis statement in the step
// each axis is handled in turn, translated or given defaults; with none, only the defaults further
// down apply.
bool writeAxisDefaults(Run& run) {
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    KxObject* options = run.streams.axisOptionStream;
    static constexpr std::string_view kInternalOrder = "discreteOpts=(sortOrder=_InternalData)";
    if (st.catOrder > 3 && st.catOrderAxis >= 1 && st.catOrderAxis <= 4) {
        // Entry 0 is just a filler, as the test above admits only codes 1 to 4. Code 4 gives
        // y2axisopts=(discreteOpts=(sortOrder=_InternalData)).
        constexpr Axis kByCatOrderAxis[] = {kX, kX, kY, kX2, kY2};
        zor::put(options, axisText(kByCatOrderAxis[st.catOrderAxis], kInternalOrder));
    }
    bool categoryOrBox = c.summarisedCategory || c.parmBar || c.boxPrimary;
    const AxisStatements& a = run.axes;
    bool anyStatement = a.x != nullptr || a.y != nullptr || a.x2 != nullptr || a.y2 != nullptr;
    static constexpr std::string_view kSplit = "labelFitPolicy=Split";
    if (anyStatement) {
        for (Axis axis : {kX, kY, kX2, kY2}) {
            bool ySide = axis == kY || axis == kY2;
            StatementNode* statement = axisStatement(a, axis);
            // Label splitting goes to the side with the longer labels and a tie goes to Y: lengths
            // 12 and 12 choose the Y side, 13 on X against 12 on Y the X side. Tables outside the
            // plot turn it off.
            if (!c.axisTableOutside && (ySide ? st.maxLabelLenY >= st.maxLabelLenX : st.maxLabelLenY < st.maxLabelLenX)) {
                Axis first = ySide ? kY : kX;
                Axis second = ySide ? kY2 : kX2;
                if (axis == first) {
                    if (axisStatement(a, first) == nullptr) {
                        zor::put(options, axisText(first, kSplit));
                    } else if (axisStatement(a, second) == nullptr) {
                        zor::put(options, axisText(second, kSplit));
                    }
                } else if (statement == nullptr) {
                    zor::put(options, axisText(second, kSplit));
                }
            }
            if (statement != nullptr) {
                // The axis translators work from the state, so the statement's own flags are
                // loaded first and the ones derived from the census are added afterwards.
                st.stmtFlags = statement->flags;
                if (c.axisTableOutside) zor::setStateFlag(&st, zor::kFlagAxisTableOutside);
                bool responseAxis = c.horizontalChart ? !ySide : ySide;
                if (c.integerResponse && (c.histogramOrDensity || c.summarisedCategory) && responseAxis)
                    zor::setStateFlag(&st, zor::kFlagIntegerResponse);
                // Gives a Y axis with a statement the same grid that categoryDefaults writes as
                // griddisplay=on for one without.
                if (axis == kY && c.dotChart) zor::setStateFlag(&st, cells::axis::flag::GRID);
                // Keeps the categories of a horizontal chart in the reversed direction that
                // categoryDefaults asks for with reverse=true.
                if (ySide && c.horizontalChart)
                    parseAxesReversed(statement, &st, options, 0);
                else
                    parseAxes(statement, &st, options, 0);
            } else if (categoryOrBox) {
                writeThroughTemporary(run, axis, categoryDefaults(run, axis));
            } else if (ySide && c.histogramOrDensity && c.integerResponse) {
                writeThroughTemporary(run, axis, {axisText(axis, "linearopts=(Integer=true)")});
            } else {
                writeThroughTemporary(run, axis, {});
            }
        }
        return true;
    }
    if (!c.axisTableOutside) {
        // Same rule as with axis statements: a tie goes to the Y side. Both axes of the chosen
        // side get the option.
        if (st.maxLabelLenX > st.maxLabelLenY) {
            zor::put(options, axisText(kX, kSplit));
            zor::put(options, axisText(kX2, kSplit));
        } else {
            zor::put(options, axisText(kY, kSplit));
            zor::put(options, axisText(kY2, kSplit));
        }
    }
    if (categoryOrBox) {
        // Both category axes get their defaults, but only the primary response axis gets the
        // integer option.
        if (c.horizontalChart) {
            writeThroughTemporary(run, kY, categoryDefaults(run, kY));
            writeThroughTemporary(run, kY2, categoryDefaults(run, kY2));
            writeThroughTemporary(run, kX, c.integerResponse ? std::vector<std::string>{axisText(kX, "linearopts=(Integer=true)")}
                                                             : std::vector<std::string>{});
        } else {
            writeThroughTemporary(run, kX, categoryDefaults(run, kX));
            writeThroughTemporary(run, kX2, categoryDefaults(run, kX2));
            writeThroughTemporary(run, kY, c.integerResponse ? std::vector<std::string>{axisText(kY, "linearopts=(Integer=true)")}
                                                             : std::vector<std::string>{});
        }
    } else if (c.histogramOrDensity && c.integerResponse) {
        // Only the first case that holds is written, so an integer histogram axis comes before the
        // tick fitting of a discrete X axis, and X before X2.
        writeThroughTemporary(run, kY, {axisText(kY, "linearopts=(Integer=true)")});
    } else if (st.axisTypeX == zor::kAxisTypeDiscrete) {
        writeThroughTemporary(run, kX, {axisText(kX, "discreteOpts=(tickvaluefitpolicy=SplitRotate)")});
    } else if (st.axisTypeX2 == zor::kAxisTypeDiscrete) {
        writeThroughTemporary(run, kX2, {axisText(kX2, "discreteOpts=(tickvaluefitpolicy=SplitRotate)")});
    }
    return true;
}

}  // namespace

bool dispatchStatements(Run& run) {
    int index = 0;
    // The index rises for every statement, also for those that dispatchOne merely notes, to stay
    // in step with primaryIndex.
    for (StatementNode* s = run.procStatement->next; s != nullptr; s = s->next, ++index) {
        const zor::TranslatingStatement translating(s);
        if (!dispatchOne(run, s, index)) return false;
    }
    StatementCensus& c = run.census;
    zor::ProcedureState& st = run.state;
    if (c.axisTableSeen && !preRegisterAxisTables(run)) return false;
    // Must precede writeAxisDefaults, which would otherwise force the internal order on an axis
    // that no category plot uses.
    if (c.catAxisMatched == 0) {
        st.catOrder = 0;
        st.catOrderAxis = 0;
    }
    for (int n = 0; n < zor::kFlagsClearedAfterDispatch; ++n) zor::clearStateFlag(&st, n);
    if (!checkRegDegree(run)) return false;
    if (c.otherPlotSeen == 0) {
        // The message depends on what was there: 130 if an ellipse was seen, 131 if only the
        // parameter form was, 12 if neither.
        zor::xpmlog(854, c.ellipseSeen ? 130 : c.ellipseParmSeen ? 131 : 12);
        return false;
    }
    // Comes after all plots and axis tables, since it reads the registries they fill and adds to
    // the same plot stream.
    writeAutomaticLegend(run);
    // Has to run before writeAxisDefaults, which decides on Integer=true from integerResponse.
    checkSummaryIntegerResponse(run);
    if (!checkBandModelName(run)) return false;
    // Under uniform scaling no axis options are written here, not even for the step's own axis
    // statements.
    if (!c.uniformScaling && !writeAxisDefaults(run)) return false;
    return true;
}

}  // namespace qvplot
