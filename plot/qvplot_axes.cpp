// XAXIS, YAXIS, X2AXIS and Y2AXIS: one axis-options group of the overlay layout with the general
// options and the sub-option groups of the axis type. The text goes to the axis-options stream
// and is kept per axis in the state for the axis tables; the axis type, category order and log
// base of the axis are recorded in the state.
#include <algorithm>
#include <limits>
#include <string>

#include "common/attr_text.h"
#include "host/services.h"
#include "plot/qvplot_cells.h"
#include "common/kx_calls.h"
#include "common/proc_input.h"
#include "plot/qvplot_translators.h"
#include "plot/qvplot_other_internal.h"

namespace qvplot {

using namespace zor;
using namespace other;

namespace {

namespace ac = cells::axis::cell;
namespace af = cells::axis::flag;

// The longest numeric VALUES= list that is written: 1000 values pass, 1001 give message 860/49 and
// no list.
constexpr int32_t kTickListLimit = 1000;

// The values index kOpenings in parseAxes, so both keep the same order.
enum Axis { kAxisX = 0, kAxisY = 1, kAxisX2 = 2, kAxisY2 = 3 };

// One stream for each sub-option group. A null pointer means the axis does not have that group,
// and the writers choose where an option goes by testing the pointers in a fixed order of
// preference. chooseType creates them and closeInto releases them.
struct SubStreams {
    KxObject* linear = nullptr;
    KxObject* log = nullptr;
    KxObject* time = nullptr;
    KxObject* discrete = nullptr;
};

// Turns a 1-based option code into its word: code 2 of Left, Right, Center gives Right. Code 0 or
// 4 there gives the fallback, which is empty unless the caller passes one.
std::string_view word(int32_t code, std::initializer_list<std::string_view> words, std::string_view otherwise = {}) {
    if (code >= 1 && static_cast<size_t>(code) <= words.size()) return *(words.begin() + (code - 1));
    return otherwise;
}

// The shared writer takes the size unit right after the size, while the cells hold it last. With
// first = 20 the cells passed on are 20, 21, 22, 26, 23, 24, 25.
void putAttrGroup(KxObject* out, const StatementNode* s, std::string_view lead, int first) {
    // Style name, colour, size, family, weight, style, size unit: cells first .. first+6.
    writeTextAttrGroup(out, s, lead, {first, first + 1, first + 2, first + 6, first + 3, first + 4, first + 5}, ")");
}

// Writes nothing, not even the lead, unless at least one of the five cells is given.
void putLineGroup(KxObject* out, const StatementNode* s, std::string_view lead, int first) {
    // Style name, colour, thickness, thickness unit, pattern: cells first .. first+4.
    bool any = false;
    for (int k = first; k <= first + 4; ++k) any = any || given(s, k);
    if (!any) return;
    zor::stmt::writeGridLineGroup(out, s, lead, {first, first + 1, first + 2, first + 3, first + 4});
}

using zor::stmt::isFormatName;

// Moves a finished sub-option group into the axis options. An empty group leaves no trace, but its
// stream is released all the same, so the caller must not use sub afterwards.
void closeInto(KxObject* sub, std::string_view opening, KxObject* main) {
    if (sub == nullptr) return;
    kx::close(sub);
    if (kx::contentLength(sub) > 0) {
        put(main, opening);
        appendContent(sub, main);
        put(main, " )");
    }
    kxRelease(sub);
}

// The state of one axis statement's translation, shared by its phases.
struct AxisWork {
    StatementNode* s;
    ProcedureState* state;
    KxObject* axisOptionStream;  // the options of all axes
    KxObject* main;              // the axis-options text of this statement
    Axis axis;
    bool horizontal;
    bool secondary;
    int32_t mode;         // uniform axis mode of the driver
    int32_t* typeField;   // the state's recorded type of this axis
    // Working copy set by chooseType; writeTickDetails uses it to keep the minor grid off discrete
    // axes.
    int32_t type = 0;
    // Set by writeGeneralOptions and needed by writeTickDetails to decide about the category tick
    // list.
    bool reverse = false;
    // Set by writeGeneralOptions, which writes codes 1 to 3. Code 4 is left for
    // writeDiscreteOptions.
    int32_t tickStyle = 0;
    SubStreams sub{};
    // Set by writeTickValues. VALUESDISPLAY= depends on it, and it keeps writeTickDetails from
    // adding a second tick list.
    bool tickListWritten = false;
    // Set when the VALUES= list has already fixed viewmin and viewmax, so that writeViewRange does
    // not write them again.
    bool viewRangeWritten = false;
    // Set by writeDiscreteOptions when COLORBANDS= is given; closeAxisOptions then writes no grid.
    bool colourBands = false;
};

// Options of every axis type: direction, secondary display, display parts, label, tick style,
// offsets and text attributes.
void writeGeneralOptions(AxisWork& w) {
    StatementNode* s = w.s;
    ProcedureState* state = w.state;
    KxObject* main = w.main;
    const bool horizontal = w.horizontal;
    const bool reverse = w.reverse = flag(state, af::REVERSE);
    if (reverse) put(main, " reverse=true");
    if (flag(state, af::REFTICKS)) {
        put(main, " displaysecondary=(line ticks");
        if (flag(state, af::REFTICKS_VALUES)) put(main, " tickvalues");
        if (flag(state, af::REFTICKS_LABEL)) put(main, " label");
        put(main, ")");
    }
    // The four single flags take precedence over DISPLAY_NONE and DISPLAY_ALL. The list names the
    // parts that stay: DISPLAY_NOTICKS alone gives display=( tickvalues line label ).
    const bool noTicks = flag(state, af::DISPLAY_NOTICKS), noValues = flag(state, af::DISPLAY_NOVALUES),
               noLine = flag(state, af::DISPLAY_NOLINE), noLabel = flag(state, af::DISPLAY_NOLABEL);
    if (noTicks && noValues && noLine && noLabel) {
        put(main, " display=none");
    } else if (noTicks || noValues || noLine || noLabel) {
        put(main, " display=(");
        if (!noTicks) put(main, " ticks");
        if (!noValues) put(main, " tickvalues");
        if (!noLine) put(main, " line");
        if (!noLabel) put(main, " label");
        put(main, " )");
    } else if (flag(state, af::DISPLAY_NONE)) {
        put(main, " display=none");
    } else if (flag(state, af::DISPLAY_ALL)) {
        put(main, " display=all");
    }

    // Becomes true for label positions below 3, that is Top, Bottom, Left or Right. Center and
    // DataCenter leave it false, so splitting the label stays possible.
    bool sideLabelPosition = false;
    if (given(s, ac::LABELPOS_Y)) {
        const int32_t p = cellCode(s, ac::LABELPOS_Y);
        put(main, " LabelPosition=");
        put(main, word(p, {"Top", "Bottom", "Center", "DataCenter"}));
        sideLabelPosition = sideLabelPosition || p < 3;
    }
    if (given(s, ac::LABELPOS)) {
        const int32_t p = cellCode(s, ac::LABELPOS);
        put(main, " LabelPosition=");
        put(main, word(p, {"Left", "Right", "Center", "DataCenter"}));
        sideLabelPosition = sideLabelPosition || p < 3;
    }
    if (given(s, ac::LABEL)) putQuotedAfter(main, " Label=", cellText(s, ac::LABEL));
    if (!flag(state, zor::kFlagAxisTableOutside) && !sideLabelPosition) {
        // The two tests are exact opposites, so for given lengths the split goes to one direction
        // only. With 40 for X and 25 for Y the horizontal axes split; with equal lengths the
        // vertical ones do.
        const bool split = horizontal ? state->maxLabelLenY < state->maxLabelLenX
                                      : state->maxLabelLenY >= state->maxLabelLenX;
        if (split) put(main, " labelFitPolicy=Split");
    }
    const int32_t tickStyle = w.tickStyle = cellCode(s, ac::TICKSTYLE);
    // Code 4 is no TickStyle word; it comes out later as tickType=inBetween, and only for a
    // discrete group.
    if (tickStyle >= 1 && tickStyle <= 3) {
        put(main, " TickStyle=");
        put(main, word(tickStyle, {"Outside", "Inside", "Across"}));
    }
    if (given(s, ac::OFFSETMIN)) {
        put(main, " offsetmin=");
        putNumber(main, cellNumber(s, ac::OFFSETMIN));
    }
    if (given(s, ac::OFFSETMAX)) {
        put(main, " offsetmax=");
        putNumber(main, cellNumber(s, ac::OFFSETMAX));
    }
    putAttrGroup(main, s, " LabelAttrs=", ac::LABELATTRS);
    putAttrGroup(main, s, " TickValueAttrs=", ac::VALUEATTRS);
    // Horizontal alignment of the tick values is written for the Y and Y2 axes only.
    if (!horizontal && given(s, ac::VALUESHALIGN)) {
        put(main, " TickValueHAlign=");
        put(main, word(cellCode(s, ac::VALUESHALIGN), {"left", "center", "right"}));
    }
}

// The axis type and the sub-option streams it needs.
void chooseType(AxisWork& w) {
    StatementNode* s = w.s;
    KxObject* main = w.main;
    SubStreams& sub = w.sub;
    // Type: TYPE= decides and is recorded; otherwise the type the plots gave the axis.
    static constexpr std::string_view kTypeWords[] = {"linear", "log", "time", "discrete"};
    int32_t& type = w.type;
    // Starts from the type recorded so far for this axis. The statements of the plots must
    // therefore have been translated before this one if their type is to count.
    type = *w.typeField;
    if (given(s, ac::TYPE)) {
        const int32_t code = cellCode(s, ac::TYPE);
        if (code >= 1 && code <= 4) {
            // The type constants have to run in the order linear, log, time, discrete without
            // gaps: code 3 gives kAxisTypeLinear + 2, the time type. The result goes back into the
            // state as well.
            type = kAxisTypeLinear + (code - 1);
            *w.typeField = type;
        }
    }
    put(main, " type=");
    // A recorded type outside the four known ones becomes auto, matching the default branch of the
    // switch below.
    put(main, type >= kAxisTypeLinear && type <= kAxisTypeDiscrete ? kTypeWords[type - kAxisTypeLinear] : "auto");

    switch (type) {
        case kAxisTypeLinear: sub.linear = newOutputStream(main); break;
        case kAxisTypeLog: sub.log = newOutputStream(main); break;
        case kAxisTypeTime: sub.time = newOutputStream(main); break;
        case kAxisTypeDiscrete: sub.discrete = newOutputStream(main); break;
        default:
            // An auto axis may turn out either way, so it gets a linear and a discrete group. The
            // later phases have to reckon with both pointers being set.
            sub.linear = newOutputStream(main);
            sub.discrete = newOutputStream(main);
            break;
    }
}

// VALUES= and VALUESDISPLAY=.
void writeTickValues(AxisWork& w) {
    StatementNode* s = w.s;
    ProcedureState* state = w.state;
    SubStreams& sub = w.sub;
    bool& tickListWritten = w.tickListWritten;
    bool& viewRangeWritten = w.viewRangeWritten;
    // Tick values.
    KxObject* tickTarget = sub.linear ? sub.linear : sub.time ? sub.time : sub.log ? sub.log : sub.discrete;
    // For an auto axis the target is the linear group, since that is tried first. The discrete
    // group receives VALUES= only when it stands alone.
    const OptionCell* values = statementCell(s, ac::VALUES);
    if (values->kind == OPTION_TEXT) {
        // Text values need a target that is the discrete group; on any other axis they are left
        // out. The null test matters because two null pointers would also compare equal.
        if (tickTarget != nullptr && tickTarget == sub.discrete) {
            put(tickTarget, " tickvaluelist=( ");
            for (int32_t i = 0, n = textCount(s, ac::VALUES); i < n; ++i)
                putQuotedAfter(tickTarget, " ", textItem(s, ac::VALUES, i));
            put(tickTarget, ")");
            tickListWritten = true;
        }
    } else if (values->kind == OPTION_NUMBER && tickTarget != nullptr) {
        const int32_t n = numberCount(s, ac::VALUES);
        if (n > kTickListLimit) {
            xpmlog(860, 49);
        } else if (n > 0) {
            const bool discrete = tickTarget == sub.discrete;
            // The extremes start at opposite ends so that the first value replaces both. For 10 0
            // 5 they finish as low 0 and high 10, giving viewmin=0 viewmax=10.
            double low = std::numeric_limits<double>::max();
            double high = -std::numeric_limits<double>::max();
            put(tickTarget, " tickvaluelist=( ");
            for (int32_t i = 0; i < n; ++i) {
                const double v = numberItem(s, ac::VALUES, i);
                low = std::min(low, v);
                high = std::max(high, v);
                // A discrete axis takes its tick values as quoted strings, even when they were
                // written as numbers.
                if (discrete) put(tickTarget, "\"");
                putNumber(tickTarget, v);
                put(tickTarget, discrete ? "\" " : " ");
            }
            put(tickTarget, ")");
            tickListWritten = true;
            // The view is narrowed to the listed values unless VALUESHINT is set; then MIN= and
            // MAX= or the uniform range decide in writeViewRange.
            if (!discrete && !flag(state, af::VALUESHINT)) {
                put(tickTarget, " viewmin=");
                putNumber(tickTarget, low);
                put(tickTarget, " viewmax=");
                putNumber(tickTarget, high);
                viewRangeWritten = true;
            }
        }
    }
    // Display texts stand for the listed tick values, so without a list they are not written. Log
    // and time axes get none.
    if (tickListWritten && (sub.linear || sub.discrete) && textCount(s, ac::VALUESDISPLAY) > 0) {
        KxObject* target = sub.linear ? sub.linear : sub.discrete;
        put(target, " tickdisplaylist=(");
        for (int32_t i = 0, n = textCount(s, ac::VALUESDISPLAY); i < n; ++i)
            putQuotedAfter(target, " ", textItem(s, ac::VALUESDISPLAY, i));
        put(target, ")");
    }
}

// The view range, integer ticks, included ranges and thresholds.
void writeViewRange(AxisWork& w) {
    StatementNode* s = w.s;
    ProcedureState* state = w.state;
    SubStreams& sub = w.sub;
    const bool horizontal = w.horizontal;
    const bool secondary = w.secondary;
    const int32_t mode = w.mode;
    bool& viewRangeWritten = w.viewRangeWritten;
    // View range: MIN=/MAX=, or the dynamic range of the uniform BY ranges.
    if (!viewRangeWritten) {
        KxObject* target = sub.linear ? sub.linear : sub.log ? sub.log : sub.time;
        // The uniform range applies to one direction: modes 2 and 3 to the horizontal axes, modes
        // 1 and 4 to the vertical ones. No other mode makes an axis dynamic.
        const bool dynamic = horizontal ? (mode == 2 || mode == 3) : (mode == 1 || mode == 4);
        if (target != nullptr) {
            if (given(s, ac::MIN) && given(s, ac::MAX)) noteReversedViewRange(cellNumber(s, ac::MIN), cellNumber(s, ac::MAX));
            // Each bound is decided by itself, with the statement ahead of the dynamic. MIN=0
            // alone on an XAXIS in mode 2 gives viewmin=0 viewmax=__VIEWMAX__.
            if (given(s, ac::MIN)) {
                put(target, " viewmin=");
                putNumber(target, cellNumber(s, ac::MIN));
            } else if (dynamic) {
                put(target, secondary ? " viewmin=__VIEWMIN2__" : " viewmin=__VIEWMIN__");
            }
            if (given(s, ac::MAX)) {
                put(target, " viewmax=");
                putNumber(target, cellNumber(s, ac::MAX));
            } else if (dynamic) {
                put(target, secondary ? " viewmax=__VIEWMAX2__" : " viewmax=__VIEWMAX__");
            }
        }
    }
    if (flag(state, af::INTEGER) && sub.linear) put(sub.linear, " Integer=true");

    // The cell holds an object once qvplcst has collected a RANGES= pair. The map stays with the
    // statement and is released by releaseCallbackObjects at the end of the run, so it is only
    // read here.
    if (const OptionCell* ranges = statementCell(s, ac::RANGES_PAIRS); ranges->kind == OPTION_OBJECT) {
        KxObject* target = sub.linear ? sub.linear : sub.time;
        auto* map = static_cast<KxObject*>(ranges->value.object);
        if (target != nullptr && map != nullptr) {
            const double largest = std::numeric_limits<double>::max();
            put(target, " includeRanges=(");
            const int32_t n = kx::elementCount(map);
            KxObject* it = n > 0 ? kx::iterator(map) : nullptr;
            for (int32_t i = 0; it != nullptr && i < n; ++i) {
                const double start = cellDouble(kx::current(it, A_currentKey, argDoubleOut(0)));
                const double end = cellDouble(kx::current(it, A_currentValue, argDoubleOut(0)));
                // An exact comparison is right here because rangeBound stores precisely this value
                // for an open bound. The pairs MIN to 10 and 50 to MAX come out as MIN-10 50-MAX.
                if (start == -largest)
                    put(target, "MIN");
                else
                    putNumber(target, start);
                put(target, "-");
                if (end == largest)
                    put(target, "MAX");
                else
                    putNumber(target, end);
                put(target, " ");
                // A negative result stops the walk even when the element count promised more.
                if (kx::next(it) < 0) break;
            }
            if (it != nullptr) kx::release(it);
            put(target, ")");
        }
    }
    // Thresholds go to a linear or log group; time and discrete axes have no target for them.
    if (KxObject* target = sub.linear ? sub.linear : sub.log; target != nullptr) {
        if (given(s, ac::THRESHOLDMIN)) {
            put(target, " thresholdmin=");
            putNumber(target, cellNumber(s, ac::THRESHOLDMIN));
        }
        if (given(s, ac::THRESHOLDMAX)) {
            put(target, " thresholdmax=");
            putNumber(target, cellNumber(s, ac::THRESHOLDMAX));
        }
    }
}

// The tick-value fit policy.
void writeFitPolicy(AxisWork& w) {
    StatementNode* s = w.s;
    SubStreams& sub = w.sub;
    const bool horizontal = w.horizontal;
    // Tick-value fit policy.
    if (given(s, ac::FITPOLICY)) {
        static constexpr std::string_view kPolicies[] = {
            "None",  "Thin",       "Rotate",      "RotateThin",    "RotateAlways",  "Stagger",          "StaggerRotate",
            "StaggerThin", "Split", "SplitAlways", "SplitRotate", "StackedAlways", "StackedAlwaysThin"};
        const int32_t policy = cellCode(s, ac::FITPOLICY);
        KxObject* targets[2] = {nullptr, nullptr};
        // Only an auto axis has both groups, and the policy is then offered to each. Otherwise one
        // target is chosen, and a log axis, which is not among the choices, gets no policy.
        if (sub.discrete && sub.linear) {
            targets[0] = sub.discrete;
            targets[1] = sub.linear;
        } else {
            targets[0] = sub.discrete ? sub.discrete : sub.time ? sub.time : sub.linear;
        }
        for (KxObject* target : targets) {
            // Skips the empty second slot and keeps the code within the thirteen words, since it
            // indexes kPolicies directly.
            if (target == nullptr || policy < 1 || policy > 13) continue;
            // Codes 9 to 13, the Split and Stacked policies, exist for discrete axes only. With
            // code 9 an auto axis gets Split in its discrete group and nothing in its linear
            // group.
            if (!(target == sub.discrete || policy <= 8)) continue;
            // On a time axis the policy is written only for the horizontal direction.
            if (target == sub.time && !horizontal) continue;
            put(target, " TickValueFitPolicy=");
            put(target, kPolicies[policy - 1]);
        }
    } else if (horizontal && sub.discrete) {
        // Default for horizontal discrete axes when the statement names no policy.
        put(sub.discrete, " TickValueFitPolicy=SplitRotate");
    }
}

// Options of a discrete axis: colour bands, value splitting, tick type and category order.
void writeDiscreteOptions(AxisWork& w) {
    StatementNode* s = w.s;
    ProcedureState* state = w.state;
    SubStreams& sub = w.sub;
    const int32_t tickStyle = w.tickStyle;
    bool& colourBands = w.colourBands;
    if (sub.discrete) {
        KxObject* d = sub.discrete;
        if (given(s, ac::COLORBANDS)) {
            put(d, " colorbands=");
            put(d, word(cellCode(s, ac::COLORBANDS), {"none", "odd", "even"}));
            // Set whichever word was chosen, so COLORBANDS= with none also suppresses the grid
            // options.
            colourBands = true;
        }
        if (given(s, ac::COLORBANDSATTRS) || given(s, ac::COLORBANDSATTRS_COLOR) ||
            given(s, ac::COLORBANDSATTRS_TRANSPARENCY)) {
            put(d, " colorBandsAttrs=");
            if (given(s, ac::COLORBANDSATTRS)) put(d, cellText(s, ac::COLORBANDSATTRS));
            // Colour and transparency go in parentheses after the style name, if there is one. A
            // transparency of 0.5 alone gives colorBandsAttrs=( Transparency=0.5).
            if (given(s, ac::COLORBANDSATTRS_COLOR) || given(s, ac::COLORBANDSATTRS_TRANSPARENCY)) {
                put(d, "(");
                if (given(s, ac::COLORBANDSATTRS_COLOR)) {
                    const std::string_view text = cellText(s, ac::COLORBANDSATTRS_COLOR);
                    char colour[kColourTextLength];
                    process_color(text.data(), static_cast<int32_t>(text.size()), colour);
                    put(d, "Color=");
                    // The length is passed explicitly because the buffer is treated as
                    // fixed-length text, not as a terminated string.
                    put(d, std::string_view(colour, kColourTextLength));
                }
                if (given(s, ac::COLORBANDSATTRS_TRANSPARENCY)) {
                    put(d, " Transparency=");
                    putNumber(d, cellNumber(s, ac::COLORBANDSATTRS_TRANSPARENCY));
                }
                put(d, ")");
            }
        }
        if (flag(state, af::SPLITCHARNODROP)) put(d, " TickValueSplitCharDrop=false");
        if (given(s, ac::SPLITCHAR)) putQuotedAfter(d, " TickValueSplitChar=", cellText(s, ac::SPLITCHAR));
        if (given(s, ac::SPLITJUSTIFY)) {
            put(d, " TickValueSplitJustify=");
            put(d, word(cellCode(s, ac::SPLITJUSTIFY), {"Left", "Right", "Center"}));
        }
        if (tickStyle == 4) put(d, " tickType=inBetween");

        const bool characterX = state->primaryXType == 2;
        // A category order of 4 or more already in the state outranks DISCRETEORDER=; the last
        // branch then asks for _InternalData.
        if (given(s, ac::DISCRETEORDER) && state->catOrder < 4) {
            const int32_t order = cellCode(s, ac::DISCRETEORDER);
            // Recorded in the state, so the order chosen here is also what later users of the
            // state see.
            state->catOrder = order;
            if (order == 1) {
                put(d, " sortOrder=data");
            } else if (order == 2) {
                put(d, " sortOrder=ascendingFormatted");
            } else if (order == 3) {
                // Order 3 writes a sort order only when primaryXType is 2, and then only with a
                // box plot or without a category variable. In the other cases the option is left
                // out.
                if (state->hasBoxPlot != 0 && characterX)
                    put(d, " sortOrder=ascendingFormatted");
                else if (state->catVarNum == 0 && characterX)
                    put(d, " sortOrder=ascendingformatted");
            }
        } else if (state->hasBoxPlot != 0 && state->primaryXType != 0 && state->catOrder < 4) {
            // A box plot without DISCRETEORDER= sorts by formatted value, again only when
            // primaryXType is 2.
            if (characterX) put(d, " sortOrder=ascendingFormatted");
        } else if (state->catOrder > 3) {
            put(d, " sortOrder=_InternalData");
        }
    }
}

// Options of a log axis; records the log base.
void writeLogOptions(AxisWork& w) {
    StatementNode* s = w.s;
    ProcedureState* state = w.state;
    SubStreams& sub = w.sub;
    const Axis axis = w.axis;
    if (sub.log) {
        // Stays 0 unless the values are shown as exponents, and 0 means that no base is recorded.
        // LOGBASE= by itself therefore changes the template but not the state.
        int32_t base = 0;
        if (given(s, ac::LOGVTYPE)) {
            const int32_t v = cellCode(s, ac::LOGVTYPE);
            put(sub.log, " valuesType=");
            put(sub.log, v == 2 ? "Exponent" : "Expanded");
            if (v == 2) base = 10;
        }
        if (given(s, ac::LOGBASE)) {
            const double b = cellNumber(s, ac::LOGBASE);
            put(sub.log, " Base=");
            // Base 1 stands for e. With exponent values the recorded base changes from 10 to 1;
            // without them only Base=e is written.
            if (b == 1) {
                put(sub.log, "e");
                if (base != 0) base = 1;
            } else if (b == 2) {
                put(sub.log, "2");
                if (base != 0) base = 2;
            } else {
                // Every other number falls back to base 10, and message 854/5 is logged unless it
                // was 10 already. A base recorded for exponent values needs no change, since it
                // starts as 10.
                if (b != 10) xpmlog(854, 5);
                put(sub.log, "10");
            }
        }
        if (base != 0) {
            // Each axis has its own base field, so a log X axis does not affect the tables or
            // plots of another axis.
            int32_t* baseField = axis == kAxisX ? &state->axisLogBaseX
                                 : axis == kAxisY ? &state->axisLogBaseY
                                 : axis == kAxisX2 ? &state->axisLogBaseX2
                                                   : &state->axisLogBaseY2;
            *baseField = base;
        }
        if (given(s, ac::LOGSTYLE)) {
            put(sub.log, " TickIntervalStyle=");
            put(sub.log, word(cellCode(s, ac::LOGSTYLE), {"LogExpand", "LogExponent", "Linear"}));
        }
    }
}

// Minor ticks, time intervals, minor grid, value format and rotation, the category tick list.
void writeTickDetails(AxisWork& w) {
    StatementNode* s = w.s;
    ProcedureState* state = w.state;
    SubStreams& sub = w.sub;
    const bool horizontal = w.horizontal;
    const int32_t type = w.type;
    const bool reverse = w.reverse;
    bool& tickListWritten = w.tickListWritten;
    if (flag(state, af::MINOR))
        if (KxObject* target = sub.log ? sub.log : sub.time ? sub.time : sub.linear; target != nullptr)
            put(target, " MinorTicks=true");
    // Codes count from 1, so 9 is MONTH. The strings live as long as this static list, which lets
    // both lookups below share it.
    static const std::initializer_list<std::string_view> kIntervals = {
        "AUTO", "SECOND", "MINUTE", "HOUR", "DAY", "TENDAY", "WEEK", "SEMIMONTH", "MONTH", "QUARTER", "SEMIYEAR", "YEAR"};
    if (sub.time) {
        // Turning off the split of time values has an effect only on a horizontal axis.
        if (horizontal && flag(state, af::NOTIMESPLIT)) put(sub.time, " SplitTickValue=false");
        if (given(s, ac::INTERVAL)) {
            put(sub.time, " Interval=");
            put(sub.time, word(cellCode(s, ac::INTERVAL), kIntervals));
        }
        if (given(s, ac::MINORINTERVAL)) {
            put(sub.time, " MinorTickInterval=");
            put(sub.time, word(cellCode(s, ac::MINORINTERVAL), kIntervals));
        }
    }
    if (given(s, ac::MINORCOUNT))
        if (KxObject* target = sub.linear ? sub.linear : sub.log; target != nullptr) {
            put(target, " MinorTickCount=");
            put(target, std::to_string(cellCode(s, ac::MINORCOUNT)));
        }
    // An auto axis passes this test and puts its minor grid into the linear group.
    if (type != kAxisTypeDiscrete)
        if (KxObject* target = sub.linear ? sub.linear : sub.log ? sub.log : sub.time; target != nullptr) {
            if (flag(state, af::MINORGRID)) put(target, " minorgrid=true");
            putLineGroup(target, s, " MinorGridAttrs=", ac::MINORGRIDATTRS);
        }
    if (given(s, ac::VALUESFORMAT)) {
        const std::string_view format = cellText(s, ac::VALUESFORMAT);
        KxObject* target = sub.linear ? sub.linear : sub.time ? sub.time : sub.log ? sub.log : sub.discrete;
        // The format is written into the template without quotes, so a text that is no format name
        // is reported and dropped. The 13 is the length of the option name passed with it.
        if (!isFormatName(format)) {
            xpmlog(990, 68, static_cast<int32_t>(format.size()), format.data(), 13, "VALUESFORMAT=");
        } else if (format.front() != '$') {
            // Formats without a leading $ go to the linear, time or log group and are left out on
            // a purely discrete axis. Those with a $ go to the discrete group only, so an auto
            // axis can take either kind.
            if (target != nullptr && target != sub.discrete) {
                put(target, " TickValueFormat=");
                put(target, format);
            }
        } else if (sub.discrete) {
            put(sub.discrete, " TickValueFormat=");
            put(sub.discrete, format);
        }
    }
    // Rotation is for horizontal axes, and an unknown code falls back to Diagonal.
    if (horizontal && given(s, ac::VALUESROTATE))
        if (KxObject* target = sub.discrete ? sub.discrete : sub.time ? sub.time : sub.linear; target != nullptr) {
            put(target, " TickValueRotation=");
            put(target, word(cellCode(s, ac::VALUESROTATE), {"Diagonal", "Vertical", "Diagonal2"}, "Diagonal"));
        }
    // The dynamic list is used on a horizontal axis that is not reversed or a vertical one that
    // is, and only when VALUES= has written no list. writeHeader declares _ticklist_ under a
    // condition that includes catVarNum, so the two must change together.
    if (sub.discrete && state->catVarNum != 0 && !tickListWritten && (horizontal ? !reverse : reverse))
        put(sub.discrete, " tickValueList=_ticklist_");
}

// Closes the sub-option groups into the axis options, adds the grid and keeps the text per axis.
void closeAxisOptions(AxisWork& w) {
    KxObject* axisOptionStream = w.axisOptionStream;
    StatementNode* s = w.s;
    ProcedureState* state = w.state;
    KxObject* main = w.main;
    SubStreams& sub = w.sub;
    const Axis axis = w.axis;
    bool& colourBands = w.colourBands;
    // On an auto axis the discrete group comes before the linear one. In the other branch just one
    // stream is set, and closeInto passes over the null ones.
    if (sub.discrete && sub.linear) {
        closeInto(sub.discrete, " discreteopts=(", main);
        closeInto(sub.linear, " linearopts=(", main);
    } else {
        closeInto(sub.linear, " linearopts=(", main);
        closeInto(sub.log, " logopts=(", main);
        closeInto(sub.time, " timeopts=(", main);
        closeInto(sub.discrete, " discreteopts=(", main);
    }

    // Colour bands take the place of the grid, so both the switch and its line attributes are left
    // out.
    if (!colourBands) {
        if (flag(state, af::GRID)) put(main, " griddisplay=on");
        putLineGroup(main, s, " GridAttrs=", ac::GRIDATTRS);
    }
    put(main, " )");
    // Closing comes first, as the text is then read back, once for the overlay's options and
    // possibly again for the kept copy.
    kx::close(main);
    appendContent(main, axisOptionStream);

    KxObject** kept = axis == kAxisX ? &state->axisOptStreamX
                      : axis == kAxisY ? &state->axisOptStreamY
                      : axis == kAxisX2 ? &state->axisOptStreamX2
                                        : &state->axisOptStreamY2;
    // A second statement for the same axis adds its text to the kept stream, and its own stream is
    // released. For the first, the state takes over main, and cleanUpAndExit releases it. In both
    // cases main must not be used afterwards.
    if (*kept != nullptr) {
        // The kept stream was closed at the end of the earlier statement and has to be reopened
        // before more can be added.
        kx::open(*kept, 'O');
        appendContent(main, *kept);
        kx::close(*kept);
        kxRelease(main);
    } else {
        *kept = main;
    }
}

}  // namespace

// Translates one axis statement. The phases share an AxisWork and hand results forward through it.
// Returns 1, with nothing written, when no stream can be made, and otherwise 0.
int32_t parseAxes(StatementNode* statement, ProcedureState* state, KxObject* axisOptionStream, int32_t mode) {
    // A named object, so that it lasts until the function returns and spans every phase below.
    const zor::TranslatingStatement translating(statement);
    StatementNode* s = statement;
    KxObject* main = newOutputStream(axisOptionStream);
    if (main == nullptr) return 1;

    // X2 is the starting value, so X2AXIS needs no test of its own.
    Axis axis = kAxisX2;
    if (keywordIs(s, "YAXIS"))
        axis = kAxisY;
    else if (keywordIs(s, "XAXIS"))
        axis = kAxisX;
    else if (keywordIs(s, "Y2AXIS"))
        axis = kAxisY2;
    const bool horizontal = axis == kAxisX || axis == kAxisX2;
    const bool secondary = axis == kAxisX2 || axis == kAxisY2;
    int32_t* typeField = axis == kAxisX ? &state->axisTypeX
                         : axis == kAxisY ? &state->axisTypeY
                         : axis == kAxisX2 ? &state->axisTypeX2
                                           : &state->axisTypeY2;
    static constexpr std::string_view kOpenings[] = {" xaxisopts=(", " yaxisopts=(", " x2axisopts=(", " y2axisopts=("};
    put(main, kOpenings[axis]);

    // The initialisers follow the member order of AxisWork, so a new member without a default must
    // not be put among the first nine. The remaining members keep their defaults.
    AxisWork w{s, state, axisOptionStream, main, axis, horizontal, secondary, mode, typeField};
    // The order is fixed: chooseType must create the sub-streams before any phase writes to them,
    // writeTickValues must precede writeViewRange and writeTickDetails, and closeAxisOptions comes
    // last because it releases the streams.
    writeGeneralOptions(w);
    chooseType(w);
    writeTickValues(w);
    writeViewRange(w);
    writeFitPolicy(w);
    writeDiscreteOptions(w);
    writeLogOptions(w);
    writeTickDetails(w);
    closeAxisOptions(w);
    return 0;
}

}  // namespace qvplot
