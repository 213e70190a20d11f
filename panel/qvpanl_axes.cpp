// COLAXIS and ROWAXIS: one axis option group of the panel layout statement, " columnAxisOpts=("
// or " rowAxisOpts=(" up to " )", with the options written straight into it and the value
// groups of the axis type (discreteopts, linearopts, logopts, timeopts), each joined only when
// something was written into it. The discrete order of a category axis and the log base of an
// exponent log axis are recorded in the state.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/attr_text.h"
#include "common/kx_calls.h"
#include "common/option_cells.h"
#include "common/proc_input.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_translators.h"

namespace qvpanel {

namespace {
namespace ac = cells::axis::cell;
namespace af = cells::axis::flag;
using namespace zor::stmt;
using zor::put;
using zor::putNumber;

// Logged when a numeric VALUES= list is longer than kMaxTickValues.
constexpr int32_t kMsgTooManyValues = 49;
constexpr int32_t kMsgLogBase = 10;
// An inclusive limit: 1000 values are written, 1001 are refused and no list appears.
constexpr int32_t kMaxTickValues = 1000;

// The value groups of one axis statement: the discrete group and the value-axis group, whose
// kind is the linear, log or time type code (0: none).
struct Groups {
    // Both streams are made by makeGroups and released by join. Only an axis without a set type
    // has both; the accessors below give null for a kind that is not in use, so writers can ask
    // for one and skip on null.
    KxObject* discrete = nullptr;
    KxObject* value = nullptr;
    int32_t valueKind = 0;
    KxObject* linear() const { return valueKind == zor::kAxisTypeLinear ? value : nullptr; }
    KxObject* log() const { return valueKind == zor::kAxisTypeLog ? value : nullptr; }
    KxObject* time() const { return valueKind == zor::kAxisTypeTime ? value : nullptr; }
};

// Carries what one writer leaves for the next while a single statement is translated. Options
// outside any group go straight to out, while the group streams fill up on the side and are joined
// at the end.
struct AxisWork {
    StatementNode* s;
    zor::ProcedureState* state;
    KxObject* out;
    bool column;      // COLAXIS, else ROWAXIS
    bool horizontal;  // the primary plot is drawn horizontally
    // Starts as the type in the state; writeDirectOptions replaces it when TYPE= is given, and
    // makeGroups then goes by it.
    int32_t type;
    Groups g;
    // Set once a VALUES= list is really in a group. It allows the display texts and keeps the
    // category tick list from being added as a second list.
    bool tickListWritten = false;
    bool displayListWritten = false;
    bool viewRangeWritten = false;
    // Set by COLORBANDS= whatever its code, and makes parseAxes leave out the grid lines.
    bool colorBands = false;
};

// Reads the state, so the flags of the statement must have been loaded there by the caller;
// writeAxisOptions does so before each parseAxes call.
bool flagOn(const AxisWork& w, int n) { return zor::stateFlag(w.state, n); }

std::string_view word(int32_t code, std::initializer_list<std::string_view> words) {
    // Codes count from 1, so code 2 of {"Left", "Right", "Center"} gives "Right". Zero and codes
    // past the list give an empty word.
    if (code < 1 || code > static_cast<int32_t>(words.size())) return {};
    return *(words.begin() + (code - 1));
}

void putWord(KxObject* out, std::string_view lead, std::string_view text) {
    // An empty word drops the lead as well, so an unknown code never leaves an option name without
    // its value.
    if (text.empty()) return;
    put(out, lead);
    put(out, text);
}

// Head, display parts, reference ticks, label, offsets, label and value attributes and the type.
void writeDirectOptions(AxisWork& w) {
    StatementNode* s = w.s;
    KxObject* out = w.out;
    if (w.column) {
        put(out, " columnAxisOpts=(");
        if (flagOn(w, af::REVERSE)) put(out, " reverse=true");
    } else {
        put(out, " rowAxisOpts=(");
        // A horizontal plot lists its categories down the row axis and is reversed by default, so
        // REVERSE there turns the reversal off. The two conditions cancel out: horizontal with
        // REVERSE writes nothing.
        if (flagOn(w, af::REVERSE) != w.horizontal) put(out, " reverse=true");
    }

    const bool noTicks = flagOn(w, af::DISPLAY_NOTICKS), noValues = flagOn(w, af::DISPLAY_NOVALUES),
               noLine = flagOn(w, af::DISPLAY_NOLINE), noLabel = flagOn(w, af::DISPLAY_NOLABEL);
    const bool alternate = flagOn(w, af::ALTERNATE);
    // Adds the four flags as 0 or 1 to get the number of parts switched off; all four off is the
    // same as DISPLAY_NONE.
    const int parts = noTicks + noValues + noLine + noLabel;
    bool blankLabel = false;
    if (parts == 4 || flagOn(w, af::DISPLAY_NONE)) {
        put(out, " display=none altdisplay=none");
        if (alternate) put(out, " displaysecondary=none altdisplaysecondary=none");
    } else if (parts > 0) {
        // With the label as the only part switched off on an alternating axis, the tick values
        // must still change sides, so two of the four lists below drop them.
        const bool onlyNoLabel = noLabel && parts == 1 && alternate;
        // Only the axis line is left. The label then stays in the display lists and is given a
        // blank text further down, so the lists read "( line label )".
        blankLabel = noLabel && noTicks && noValues && !noLine;
        // The label can only appear in the primary lists; dropValues leaves out the tick values
        // even when they are switched on.
        const auto list = [&](std::string_view lead, bool primary, bool dropValues) {
            put(out, lead);
            if (!noTicks) put(out, " ticks");
            if (!noValues && !dropValues) put(out, " tickvalues");
            if (!noLine) put(out, " line");
            if (primary && (!noLabel || blankLabel)) put(out, " label");
            put(out, " )");
        };
        list(" display=(", true, false);
        list(" altdisplay=(", true, onlyNoLabel);
        // For a missing label alone the four lists come out as ticks, tickvalues, line; then
        // ticks, line; then ticks, line; then ticks, tickvalues, line. The values thus swap sides
        // from one panel to the next.
        if (alternate) {
            list(" displaysecondary=(", false, onlyNoLabel);
            list(" altdisplaysecondary=(", false, false);
        }
    } else if (flagOn(w, af::DISPLAY_ALL) || !alternate) {
        put(out, " display=all altdisplay=all");
        if (alternate) put(out, " displaysecondary=all altdisplaysecondary=all");
    } else {
        // Reached only by an alternating axis with no display option. It writes the same swap of
        // the tick values, but with the label on the primary side.
        put(out, " display=(ticks tickvalues label) altdisplay=(ticks) displaysecondary=(ticks)"
                 " altdisplaysecondary=(ticks tickvalues)");
    }

    // An alternating axis has already written its secondary display options above, and a second
    // pair must not follow.
    if (flagOn(w, af::REFTICKS) && !alternate) {
        std::string parts = "line ticks";
        if (flagOn(w, af::REFTICKS_VALUES)) parts += " tickvalues";
        if (flagOn(w, af::REFTICKS_LABEL)) parts += " label";
        put(out, " displaysecondary=(" + parts + ") altdisplaysecondary=(" + parts + ")");
    }

    // The blank label goes before LABEL=, since the user switched the label off.
    if (blankLabel)
        put(out, " Label=\" \"");
    else if (given(s, ac::LABEL))
        putQuotedAfter(out, " Label=", cellText(s, ac::LABEL));

    // Each end is decided separately: a given offset beats the dynamic, so OFFSETMIN=0.1 can stand
    // next to offsetmax=_offsetmax_.
    if (given(s, ac::OFFSETMIN)) {
        put(out, " offsetmin=");
        putNumber(out, cellNumber(s, ac::OFFSETMIN));
    } else if (flagOn(w, zor::kFlagAxisOffsets)) {
        put(out, " offsetmin=_offsetmin_");
    }
    if (given(s, ac::OFFSETMAX)) {
        put(out, " offsetmax=");
        putNumber(out, cellNumber(s, ac::OFFSETMAX));
    } else if (flagOn(w, zor::kFlagAxisOffsets)) {
        put(out, " offsetmax=_offsetmax_");
    }

    writeTextAttrGroup(out, s, " LabelAttrs=",
                       {ac::LABELATTRS, ac::LABELATTRS_COLOR, ac::LABELATTRS_SIZE, ac::LABELATTRS_SIZE_UNIT,
                        ac::LABELATTRS_FAMILY, ac::LABELATTRS_WEIGHT, ac::LABELATTRS_STYLE},
                       ")");
    // Rows and columns keep their label position in different cells with different words, since a
    // row label moves up and down and a column label left and right.
    if (!w.column && given(s, ac::LABELPOS_ROW))
        putWord(out, " LabelPosition=", word(cellCode(s, ac::LABELPOS_ROW), {"Top", "Bottom", "Center", "DataCenter"}));
    if (w.column && given(s, ac::LABELPOS))
        putWord(out, " LabelPosition=", word(cellCode(s, ac::LABELPOS), {"Left", "Right", "Center", "DataCenter"}));
    writeTextAttrGroup(out, s, " TickValueAttrs=",
                       {ac::VALUEATTRS, ac::VALUEATTRS_COLOR, ac::VALUEATTRS_SIZE, ac::VALUEATTRS_SIZE_UNIT,
                        ac::VALUEATTRS_FAMILY, ac::VALUEATTRS_WEIGHT, ac::VALUEATTRS_STYLE},
                       ")");
    if (!w.column && given(s, ac::VALUESHALIGN))
        putWord(out, " TickValueHAlign=", word(cellCode(s, ac::VALUESHALIGN), {"left", "center", "right"}));

    if (given(s, ac::TYPE)) {
        const int32_t type = cellCode(s, ac::TYPE);
        putWord(out, " type=", word(type, {"linear", "log", "time", "discrete"}));
        // Relies on the type codes being consecutive in the order linear, log, time, discrete:
        // code 3 gives kAxisTypeLinear + 2, the time type. Other codes keep the type from the
        // state. This has to happen before makeGroups picks the streams.
        if (type >= 1 && type <= 4) w.type = zor::kAxisTypeLinear + type - 1;
    } else {
        switch (w.type) {
            case zor::kAxisTypeLinear: put(out, " type=linear"); break;
            case zor::kAxisTypeLog: put(out, " type=log"); break;
            case zor::kAxisTypeTime: put(out, " type=time"); break;
            case zor::kAxisTypeDiscrete: put(out, " type=discrete"); break;
            default: put(out, " type=auto"); break;
        }
    }
}

void makeGroups(AxisWork& w) {
    KxObject* root = zor::kx::rootOf(w.out);
    switch (w.type) {
        case zor::kAxisTypeLinear:
        case zor::kAxisTypeLog:
        case zor::kAxisTypeTime:
            w.g.value = zor::kx::createStream(root);
            w.g.valueKind = w.type;
            break;
        case zor::kAxisTypeDiscrete: w.g.discrete = zor::kx::createStream(root); break;
        default:
            // With the type left to be settled automatically, both a discrete and a linear group
            // are filled, so most writers have to serve two streams.
            w.g.discrete = zor::kx::createStream(root);
            w.g.value = zor::kx::createStream(root);
            w.g.valueKind = zor::kAxisTypeLinear;
            break;
    }
}

// VALUES= and VALUESDISPLAY=, then the view range, integer ticks and thresholds.
void writeValueRange(AxisWork& w) {
    StatementNode* s = w.s;
    const zor::OptionCell* values = zor::statementCell(s, ac::VALUES);
    if (values->kind == zor::OPTION_TEXT) {
        // Text values make sense on a discrete axis only. Without a discrete group they are
        // dropped, tickListWritten stays false and VALUESDISPLAY= is passed over too.
        if (w.g.discrete != nullptr) {
            put(w.g.discrete, " tickvaluelist=(");
            for (int32_t i = 0, n = textCount(s, ac::VALUES); i < n; ++i)
                putQuotedAfter(w.g.discrete, " ", textItem(s, ac::VALUES, i));
            put(w.g.discrete, ")");
            w.tickListWritten = true;
        }
    } else if (values->kind != zor::OPTION_NOT_GIVEN) {
        const int32_t n = numberCount(s, ac::VALUES);
        // Numbers go into both groups when both exist, quoted in the discrete one and bare in the
        // value group.
        for (KxObject* group : {w.g.discrete, w.g.value}) {
            if (group == nullptr) continue;
            if (n > kMaxTickValues) {
                zor::xpmlog(860, kMsgTooManyValues);
                continue;
            }
            const bool discrete = group == w.g.discrete;
            put(group, " tickvaluelist=( ");
            double low = 0, high = 0;
            for (int32_t i = 0; i < n; ++i) {
                const double v = numberItem(s, ac::VALUES, i);
                // The first value seeds both bounds, so the list need not be sorted: 30 10 20
                // gives viewmin=10 and viewmax=30.
                if (i == 0 || v < low) low = v;
                if (i == 0 || v > high) high = v;
                const std::string text = zor::formatG(v);
                put(group, discrete ? "\"" + text + "\" " : text + " ");
            }
            put(group, ")");
            w.tickListWritten = true;
            // The ticks also fix the view range unless VALUESHINT is set. With the hint or an
            // empty list the range comes from MIN= and MAX= or the dynamics below.
            if (!discrete && !flagOn(w, af::VALUESHINT) && n > 0) {
                put(group, " viewmin=");
                putNumber(group, low);
                put(group, " viewmax=");
                putNumber(group, high);
                w.viewRangeWritten = true;
            }
        }
    }
    // The display texts pair up with the tick values, so they need a list written above. Log and
    // time groups take none.
    if (w.tickListWritten && given(s, ac::VALUESDISPLAY)) {
        for (KxObject* group : {w.g.discrete, w.g.linear()}) {
            if (group == nullptr) continue;
            put(group, " tickdisplaylist=(");
            for (int32_t i = 0, n = textCount(s, ac::VALUESDISPLAY); i < n; ++i)
                putQuotedAfter(group, " ", textItem(s, ac::VALUESDISPLAY, i));
            put(group, ")");
            w.displayListWritten = true;
        }
    }
    // Skipped when the tick list has set the range, which so takes precedence over MIN= and MAX=.
    if (!w.viewRangeWritten && w.g.value != nullptr) {
        KxObject* group = w.g.value;
        if (given(s, ac::MIN) && given(s, ac::MAX)) zor::noteReversedViewRange(cellNumber(s, ac::MIN), cellNumber(s, ac::MAX));
        if (given(s, ac::MIN)) {
            put(group, " viewmin=");
            putNumber(group, cellNumber(s, ac::MIN));
        } else {
            // An end that was not given falls back to its dynamic: the x pair for a column axis,
            // the y pair for a row axis.
            put(group, w.column ? " viewmin=_xviewmin_" : " viewmin=_yviewmin_");
        }
        if (given(s, ac::MAX)) {
            put(group, " viewmax=");
            putNumber(group, cellNumber(s, ac::MAX));
        } else {
            put(group, w.column ? " viewmax=_xviewmax_" : " viewmax=_yviewmax_");
        }
    }
    if (flagOn(w, af::INTEGER) && w.g.linear() != nullptr) put(w.g.linear(), " Integer=true");
    if (KxObject* group = w.g.linear() != nullptr ? w.g.linear() : w.g.log(); group != nullptr) {
        if (given(s, ac::THRESHOLDMIN)) {
            put(group, " thresholdmin=");
            putNumber(group, cellNumber(s, ac::THRESHOLDMIN));
        }
        if (given(s, ac::THRESHOLDMAX)) {
            put(group, " thresholdmax=");
            putNumber(group, cellNumber(s, ac::THRESHOLDMAX));
        }
    }
}

// The groups that take the fit policy and the rotation: for the unset type the discrete and the
// linear group, else the discrete, time or linear group (never a log group).
void forFittingGroups(const AxisWork& w, auto&& each) {
    if (w.g.discrete != nullptr && w.g.value != nullptr) {
        each(w.g.discrete);
        each(w.g.value);
        return;
    }
    // For a log axis each of the three is null, so the callback is not called.
    KxObject* group = w.g.discrete != nullptr ? w.g.discrete : w.g.time() != nullptr ? w.g.time() : w.g.linear();
    if (group != nullptr) each(group);
}

// Tick value fit policy, colour bands, split characters and the discrete order.
void writeDiscreteLayout(AxisWork& w) {
    StatementNode* s = w.s;
    if (!given(s, ac::FITPOLICY)) {
        // Only a discrete column axis has a default policy; a row axis gets the option only when
        // it is asked for.
        if (w.column && w.g.discrete != nullptr) put(w.g.discrete, " TickValueFitPolicy=SplitRotate");
    } else {
        const int32_t policy = cellCode(s, ac::FITPOLICY);
        const std::string_view name =
            word(policy, {"None", "Thin", "Rotate", "RotateThin", "RotateAlways", "Stagger", "StaggerRotate",
                          "StaggerThin", "Split", "SplitAlways", "SplitRotate", "StackedAlways", "StackedAlwaysThin"});
        forFittingGroups(w, [&](KxObject* group) {
            if (!w.column && group == w.g.time()) return;
            // Policies 9 to 13 split or stack the values and fit only a discrete group. With no
            // type set, code 11 puts SplitRotate into the discrete group and nothing into the
            // linear one.
            if (group != w.g.discrete && policy > 8) return;
            putWord(group, " TickValueFitPolicy=", name);
        });
    }
    KxObject* d = w.g.discrete;
    // The rest applies to a discrete group only. Without one, DISCRETEORDER= is neither written
    // nor recorded in the state.
    if (d == nullptr) return;
    if (given(s, ac::COLORBANDS)) {
        putWord(d, " colorbands=", word(cellCode(s, ac::COLORBANDS), {"none", "odd", "even"}));
        w.colorBands = true;
    }
    // A style name and single members may come together; the members then follow the name in
    // parentheses, as in Name(Color=... Transparency=0.5).
    const bool bandMember = given(s, ac::COLORBANDSATTRS_COLOR) || given(s, ac::COLORBANDSATTRS_TRANSPARENCY);
    if (bandMember || given(s, ac::COLORBANDSATTRS)) {
        put(d, " colorBandsAttrs=");
        if (given(s, ac::COLORBANDSATTRS)) put(d, cellText(s, ac::COLORBANDSATTRS));
        if (bandMember) {
            put(d, "(");
            if (given(s, ac::COLORBANDSATTRS_COLOR)) {
                // The colour opens the list without a blank.
                const std::string_view colour = cellText(s, ac::COLORBANDSATTRS_COLOR);
                char text[zor::kColourTextLength];
                zor::process_color(colour.data(), static_cast<int32_t>(colour.size()), text);
                put(d, "Color=");
                put(d, std::string_view(text, zor::kColourTextLength));
            }
            if (given(s, ac::COLORBANDSATTRS_TRANSPARENCY)) {
                put(d, " Transparency=");
                putNumber(d, cellNumber(s, ac::COLORBANDSATTRS_TRANSPARENCY));
            }
            put(d, ")");
        }
    }
    if (flagOn(w, af::SPLITCHARNODROP)) put(d, " TickValueSplitCharDrop=false");
    if (given(s, ac::SPLITCHAR)) putQuotedAfter(d, " TickValueSplitChar=", cellText(s, ac::SPLITCHAR));
    if (given(s, ac::SPLITJUSTIFY))
        putWord(d, " TickValueSplitJustify=", word(cellCode(s, ac::SPLITJUSTIFY), {"Left", "Right", "Center"}));

    zor::ProcedureState* st = w.state;
    // An order of 4 or more is already fixed elsewhere and must not be overwritten. A lower one is
    // recorded in the state, where the axes written after this one read it.
    if (given(s, ac::DISCRETEORDER) && st->catOrder <= 3) {
        const int32_t order = cellCode(s, ac::DISCRETEORDER);
        st->catOrder = order;
        if (order == 1) {
            put(d, " sortOrder=data");
        } else if (order == 2) {
            put(d, " sortOrder=ascendingFormatted");
        } else if (order == 3) {
            // Order 3 writes a sort option only if primaryXType is 2. Without a box plot it also
            // needs catVarNum to be 0, since the category tick list otherwise sets the order.
            if (st->hasBoxPlot != 0 && st->primaryXType != 0) {
                if (st->primaryXType == 2) put(d, " sortOrder=ascendingFormatted");
            } else if (st->catVarNum == 0 && st->primaryXType == 2) {
                put(d, " sortOrder=ascendingformatted");
            }
        }
    } else if (st->hasBoxPlot != 0 && st->primaryXType == 2 && st->catOrder < 4) {
        // Reached when no DISCRETEORDER= was given: box plots of this X type are sorted all the
        // same.
        put(d, " sortOrder=ascendingFormatted");
    }
}

// The log options; records the log base of an exponent axis.
void writeLogOptions(AxisWork& w) {
    KxObject* log = w.g.log();
    if (log == nullptr) return;
    StatementNode* s = w.s;
    const bool exponent = given(s, ac::LOGVTYPE) && cellCode(s, ac::LOGVTYPE) == 2;
    // Stands when LOGBASE= is missing, so an exponent axis then records base 10.
    int32_t base = 10;
    if (given(s, ac::LOGVTYPE)) putWord(log, " valuesType=", word(cellCode(s, ac::LOGVTYPE), {"Expanded", "Exponent"}));
    if (given(s, ac::LOGBASE)) {
        const int32_t value = cellCode(s, ac::LOGBASE);
        put(log, " Base=");
        if (value == 1) {
            put(log, "e");
            base = 1;
        } else if (value == 2) {
            put(log, "2");
            base = 2;
        } else {
            // Any other value falls back to base 10 with a message; 10 itself is accepted
            // silently.
            if (value != 10) zor::xpmlog(860, kMsgLogBase);
            put(log, "10");
        }
    }
    // Recorded only for the exponent form, with 1 standing for base e. The column axis sets the X
    // field and the row axis the Y field.
    if (exponent) (w.column ? w.state->axisLogBaseX : w.state->axisLogBaseY) = base;
    if (given(s, ac::LOGSTYLE))
        putWord(log, " TickIntervalStyle=", word(cellCode(s, ac::LOGSTYLE), {"LogExpand", "LogExponent", "Linear"}));
}

// Minor ticks, time intervals, minor tick count, minor grid and the tick value format.
void writeTickDetails(AxisWork& w) {
    StatementNode* s = w.s;
    if (flagOn(w, af::MINOR) && w.g.value != nullptr) put(w.g.value, " MinorTicks=true");
    if (KxObject* time = w.g.time(); time != nullptr) {
        const std::initializer_list<std::string_view> kIntervals = {
            "AUTO", "SECOND", "MINUTE", "HOUR", "DAY", "TENDAY", "WEEK", "SEMIMONTH", "MONTH", "QUARTER", "SEMIYEAR",
            "YEAR"};
        if (w.column && flagOn(w, af::NOTIMESPLIT)) put(time, " SplitTickValue=false");
        if (given(s, ac::INTERVAL)) putWord(time, " Interval=", word(cellCode(s, ac::INTERVAL), kIntervals));
        if (given(s, ac::MINORINTERVAL))
            putWord(time, " MinorTickInterval=", word(cellCode(s, ac::MINORINTERVAL), kIntervals));
    }
    // A time group takes no minor tick count; its minor ticks are set by MINORINTERVAL= above.
    if (KxObject* group = w.g.linear() != nullptr ? w.g.linear() : w.g.log();
        group != nullptr && given(s, ac::MINORCOUNT)) {
        put(group, " MinorTickCount=");
        put(group, std::to_string(cellCode(s, ac::MINORCOUNT)));
    }
    if (w.g.value != nullptr) {
        if (flagOn(w, af::MINORGRID)) put(w.g.value, " minorgrid=true");
        writeGridLineGroup(w.g.value, s, " MinorGridAttrs=",
                           {ac::MINORGRIDATTRS, ac::MINORGRIDATTRS_COLOR, ac::MINORGRIDATTRS_THICKNESS,
                            ac::MINORGRIDATTRS_THICKNESS_UNIT, ac::MINORGRIDATTRS_PATTERN});
    }
    if (given(s, ac::VALUESFORMAT)) {
        const std::string_view format = cellText(s, ac::VALUESFORMAT);
        // A leading $ marks a character format, which belongs to the discrete group, while a
        // numeric one goes to the value group. So $8. on a linear axis finds no group and is left
        // out without a message.
        KxObject* group = !format.empty() && format.front() == '$' ? w.g.discrete : w.g.value;
        if (!isFormatName(format)) {
            // Written bare into the template: anything but a format name is refused.
            zor::xpmlog(990, 68, static_cast<int32_t>(format.size()), format.data(), 13, "VALUESFORMAT=");
        } else if (group != nullptr) {
            put(group, " TickValueFormat=");
            put(group, format);
        }
    }
}

// Tick value rotation (column axis) and the category tick list.
void writeRotationAndCategories(AxisWork& w) {
    StatementNode* s = w.s;
    // Rotation is for column axes only, and goes to the same groups as the fit policy.
    if (w.column && given(s, ac::VALUESROTATE)) {
        const std::string_view name = word(cellCode(s, ac::VALUESROTATE), {"Diagonal", "Vertical", "Diagonal2"});
        forFittingGroups(w, [&](KxObject* group) { putWord(group, " TickValueRotation=", name); });
    }
    // A VALUES= list takes precedence over the category list. The last test picks the category
    // axis: the column axis for a vertical plot, the row axis for a horizontal one.
    if (w.g.discrete != nullptr && w.state->catVarNum != 0 && !w.tickListWritten && !w.displayListWritten &&
        (w.column != w.horizontal))
        put(w.g.discrete, " tickValueList=_ticklist_ tickValueListPolicy=Union");
}

void join(KxObject*& group, std::string_view head, KxObject* out) {
    if (group == nullptr) return;
    // The stream was open for writing until now; it has to be closed before its length is taken
    // and reopened with 'I' to be read.
    zor::kx::close(group);
    // An empty group leaves no trace, not even its head, so no bare "linearopts=( )" gets into the
    // template.
    if (zor::kx::contentLength(group) > 0) {
        put(out, head);
        zor::kx::open(group, 'I');
        zor::kx::appendStream(group, out);
        zor::kx::close(group);
        put(out, " )");
    }
    // Done for empty groups too, as the streams made by makeGroups have no other place where they
    // are released.
    zor::kx::release(group);
}

}  // namespace

int32_t parseAxes(StatementNode* statement, zor::ProcedureState* state, KxObject* stream, int32_t horizontal) {
    const zor::TranslatingStatement translating(statement);
    // Any keyword that starts with COL is taken as the column axis, everything else as the row
    // axis.
    AxisWork w{statement, state, stream, zor::keywordOf(statement).rfind("COL", 0) == 0, horizontal != 0, 0, {}};
    w.type = w.column ? state->axisTypeX : state->axisTypeY;
    // The order of these calls matters: this one settles the type for makeGroups, writeValueRange
    // sets the list flags that writeRotationAndCategories tests, and writeDiscreteLayout sets
    // colorBands for the grid test at the end.
    writeDirectOptions(w);
    makeGroups(w);
    writeValueRange(w);
    writeDiscreteLayout(w);
    writeLogOptions(w);
    writeTickDetails(w);
    writeRotationAndCategories(w);

    join(w.g.discrete, " discreteopts=(", stream);
    static constexpr std::string_view kHeads[] = {" linearopts=(", " logopts=(", " timeopts=("};
    // The kind serves as the index into the heads, so they must stay in the order of the type
    // codes: linear, log, time.
    if (w.g.value != nullptr) join(w.g.value, kHeads[w.g.valueKind - zor::kAxisTypeLinear], stream);

    // Colour bands take the place of grid lines, so GRID and its attributes are ignored when
    // COLORBANDS= was written.
    if (flagOn(w, af::GRID) && !w.colorBands) {
        put(stream, " griddisplay=on");
        writeGridLineGroup(stream, statement, " GridAttrs=",
                           {ac::GRIDATTRS, ac::GRIDATTRS_COLOR, ac::GRIDATTRS_THICKNESS, ac::GRIDATTRS_THICKNESS_UNIT,
                            ac::GRIDATTRS_PATTERN});
    }
    // Closes the option group opened in writeDirectOptions; the groups joined above lie inside it.
    put(stream, " )");
    return 0;
}

}  // namespace qvpanel
