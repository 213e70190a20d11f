// The QVPANEL plot-statement translator's frame: the keyword dispatch that picks the template
// statement and the plot-kind properties, the role arguments, the per-kind switches, the legend
// label and the plot name with its legend registry; and the role writer every QVPANEL
// translator uses (the shared one with QVPANEL's table).
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/attr_text.h"
#include "common/datetime_class.h"
#include "common/kx_calls.h"
#include "common/plot_sections.h"
#include "common/shared_statements.h"
#include "common/template_text.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanlp.h"
#include "panel/qvpanlp_box.h"
#include "panel/qvpanlp_hist.h"
#include "panel/qvpanlp_work.h"

namespace qvpanel {

namespace kx = zor::kx;
namespace pl = cells::plot;
using zor::put;

namespace {

// These numbers are looked up in kMessageSet, except kMsgOtherAttrReference, which is logged with
// kSharedMessageSet. kMsgDefaultCurveLabel is not logged at all: its catalogue text becomes the
// curve label when nothing better is known.
constexpr int32_t kMsgCharacterInNumericRole = 12;
constexpr int32_t kMsgDiscreteOffsetRange = 71;
constexpr int32_t kMsgDefaultCurveLabel = 2;
constexpr int32_t kMsgUnknownAttrId = 73;
constexpr int32_t kMsgOtherAttrReference = 81;  // of the shared set
constexpr int32_t kMsgCentreOutsideBox = 98;
constexpr int32_t kMsgClipCapShapeOnBars = 99;

// The view is cut by nameLength and points into the host's record, so it must not outlive that
// record or be used as a terminated string. A null record or a null name gives an empty view.
std::string_view nameOf(const zor::VariableInfo* info) {
    return info != nullptr && info->name != nullptr ? std::string_view(info->name, static_cast<size_t>(info->nameLength))
                                                    : std::string_view{};
}
// A label of length 0 counts as no label, which lets labelOrName fall back to the variable name by
// testing for an empty view.
std::string_view labelOf(const zor::VariableInfo* info) {
    return info != nullptr && info->label != nullptr && info->labelLength > 0
               ? std::string_view(info->label, static_cast<size_t>(info->labelLength))
               : std::string_view{};
}
std::string_view labelOrName(const zor::VariableInfo* info) {
    const std::string_view label = labelOf(info);
    return label.empty() ? nameOf(info) : label;
}

zor::VariableInfo* describe(ProcedureState* state, int32_t variable) {
    // Variable numbers start at 1, and 0 stands for a role that was not given, so such a value
    // never reaches the host. Callers must test the result for null before using the type, name or
    // label.
    if (variable <= 0) return nullptr;
    zor::VariableInfo* info = nullptr;
    zor::xvname(state->inputDataSet, variable, &info);
    return info;
}

using zor::keywordStarts;

// Used for curve labels that come from the group variable or from the SLOPE= variable. Fixed label
// text goes through putQuoted instead, so the two forms stay distinct in the template.
void writeVariableName(KxObject* stream, ProcedureState* state, std::string_view name) {
    // A name goes into the template bare; anything but a plain name is written as a name literal.
    if (zor::stateFlag(state, zor::kFlagNameLiterals) || !zor::isPlainName(name))
        zor::writeNameLiteral(stream, name.data(), static_cast<int32_t>(name.size()));
    else
        put(stream, name);
}

}  // namespace

namespace {

constexpr std::string_view kNumericResponseKeywords[] = {"VBOX", "HBOX", "VBAR", "HBAR"};
constexpr std::string_view kReportedKeywords[] = {"VBOX", "HBOX", "VBAR", "HBAR", "HISTOGRAM", "DENSITY"};
constexpr std::string_view kMoreXRoles[] = {" CAT=", " histogram", " density"};
constexpr std::string_view kMoreYRoles[] = {" boxplot"};

// The initialiser goes by position, so a field added to the shared table type must be added here
// in the same place. QVPANEL passes 0 for both secondary axis flags and for the plain axis type,
// and its own flags for the discrete axes.
const zor::VariableRoleTable kRoleTable{
    {kMessageSet, kMsgCharacterInNumericRole}, kNumericResponseKeywords, kReportedKeywords, kMoreXRoles, kMoreYRoles,
    /*x2AxisFlag=*/0, /*y2AxisFlag=*/0, pl::flag::DISCRETEX, pl::flag::DISCRETEY, /*plainAxisType=*/0,
};

}  // namespace

// roleLength must be the exact length of roleText, leading blank and equals sign included: " X="
// is 3 and " XOrigin=" is 9. A result other than 0 means the role failed, and the callers in this
// translator return it at once. Secondary roles pass a null keyword.
int32_t processVariable(KxObject* stream, const char* roleText, int32_t roleLength, int32_t variable,
                        ProcedureState* state, const char* keyword) {
    return zor::writeVariableRole(kRoleTable, stream, std::string_view(roleText, static_cast<size_t>(roleLength)), variable,
                                  state, keyword);
}

// ---------------------------------------------------------------------------------------------
// The plot translator
// ---------------------------------------------------------------------------------------------
namespace {

// The plot statements parsePlot translates, with the template statement each becomes and its
// element class (1 marker plot, 2 line plot, 3 area plot). REFLINE, DROPLINE and the fit plots
// have translators of their own.
struct PlotKind {
    // The keyword is compared whole, while most other tests in the translator also accept longer
    // keywords that begin with the word. The element class later decides which attribute groups
    // apply: marker characters need class 1, alternate fills need class 3.
    std::string_view keyword;
    std::string_view templateName;
    int elementClass;
};
// Several keywords share one template statement, so later code must tell them apart by keyword and
// not by template name. SERIES, SPLINE, VLINE and HLINE all become SeriesPlot. HIGHLOW starts here
// as class 2 and is raised to 3 when it draws bars.
constexpr PlotKind kPlotKinds[] = {
    {"SCATTER", "ScatterPlot", 1},
    {"SERIES", "SeriesPlot", 2},
    {"SPLINE", "SeriesPlot", 2},
    {"NEEDLE", "NeedlePlot", 2},
    {"STEP", "StepPlot", 2},
    {"VECTOR", "VectorPlot", 2},
    {"BAND", "BandPlot", 3},
    {"BUBBLE", "BubblePlot", 3},
    {"LINEPARM", "LineParm", 2},
    {"HIGHLOW", "HighLowPlot", 2},
    {"POLYGON", "PolygonPlot", 3},
    {"TEXT", "TextPlot", 3},
    {"FRINGE", "FringePlot", 2},
    {"VBARPARM", "BarChartParm", 3},
    {"HBARPARM", "BarChartParm", 3},
    {"VBARBASIC", "BarChart", 3},
    {"HBARBASIC", "BarChart", 3},
    {"ELLIPSEPARM", "EllipseParm", 3},
    {"ELLIPSE", "Ellipse", 3},
    {"HEATMAPPARM", "HeatMapParm", 3},
    {"VBAR", "BarChartParm", 3},
    {"HBAR", "BarChartParm", 3},
    {"VLINE", "SeriesPlot", 2},
    {"HLINE", "SeriesPlot", 2},
    {"DOT", "ScatterPlot", 1},
    {"BLOCK", "BlockPlot", 3},
    {"VBOX", "BoxPlot", 3},
    {"HBOX", "BoxPlot", 3},
    {"HISTOGRAM", "Histogram", 3},
    {"DENSITY", "DensityPlot", 2},
    {"HEATMAP", "HeatMap", 3},
};

// The comparison is for equality, so VBAR does not match the VBARPARM entry and the order of the
// table does not matter. A keyword outside the table gives null.
const PlotKind* plotKindOf(std::string_view keyword) {
    for (const PlotKind& kind : kPlotKinds)
        if (kind.keyword == keyword) return &kind;
    return nullptr;
}


// A host missing value: a double whose top 16 bits are all ones.
bool isMissingValue(double value) {
    // The bits are copied out with memcpy because reading a double through an integer pointer is
    // undefined. The pattern 0xFFFF000000000000 shifted right by 48 gives 0xFFFF and is missing;
    // negative infinity gives 0xFFF0 and is not. These values are NaNs, so comparing doubles with
    // == could not find them.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 48) == 0xFFFF;
}

// A number written into the template: "%g", or the text given for a missing value.
void putValue(KxObject* stream, double value, std::string_view missing) {
    // The caller picks the replacement because it depends on the option: a missing slope becomes 0
    // for ELLIPSEPARM and a period for the other kinds.
    if (isMissingValue(value))
        put(stream, missing);
    else
        zor::putNumber(stream, value);
}


// Bars drawn from the data values: VBARPARM, HBARPARM, VBARBASIC, HBARBASIC.
bool givenValueBar(const PlotWork& w) {
    // Plain VBAR and HBAR do not pass, since the words tested are longer than they are. The answer
    // decides whether writeRoles adds an entry to barParmCatVars.
    return kindIs(w, "VBARPARM") || kindIs(w, "HBARPARM") || kindIs(w, "VBARBASIC") || kindIs(w, "HBARBASIC");
}

bool distributionPlot(const PlotWork& w) { return kindIs(w, "HISTOGRAM") || kindIs(w, "DENSITY"); }

// The roles after X and Y: SLOPE= or UPPER=, LOWER=, SIZE=, and the origins of VECTOR.
int32_t writeKindRoles(PlotWork& w) {
    // Runs inside the role part of the statement, before writeRoles puts the slash. It also leaves
    // facts behind for later steps: which limits are constants, and the ID variable that a polygon
    // label falls back on.
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    // One cell serves two purposes: it is the upper limit for BAND and the slope for the other
    // kinds. Each branch below therefore asks for BAND before it chooses the option name.
    const zor::OptionCell& first = cellOf(s, pl::cell::UPPER);
    if (first.kind == zor::OPTION_NAMES) {
        const int32_t variable = variableOf(s, pl::cell::UPPER);
        // An empty yNameText selects the limits along Y, otherwise those along X. The Y role must
        // therefore be dealt with before this call, which is the order writeRoles keeps.
        const char* role = kindIs(w, "BAND") ? (w.yNameText.empty() ? "YLU" : "XLU") : " slope=";
        if (int32_t rc = processVariable(w.stream, role, static_cast<int32_t>(std::strlen(role)), variable, st, nullptr);
            rc != 0)
            return rc;
    } else if (first.kind == zor::OPTION_NUMBER) {
        if (kindIs(w, "BAND")) {
            put(w.stream, " LimitUpper=");
            w.upperLimitConstant = true;
        } else {
            put(w.stream, " slope=");
        }
        // A missing slope cannot be printed as a number. ELLIPSEPARM gets 0, the same slope the
        // branch below writes when no slope is given, so the two cases draw alike.
        putValue(w.stream, first.value.number, kindIs(w, "ELLIPSEPARM") ? "0" : ".");
    } else if (kindIs(w, "ELLIPSEPARM")) {
        put(w.stream, " slope=0");
    }
    const zor::OptionCell& lower = cellOf(s, pl::cell::LOWER);
    // A constant lower limit is only noted here. When the upper limit is constant as well,
    // writeSwitches adds extend=true unless NOEXTEND is set, because such a band has no data along
    // its length to set its ends.
    if (lower.kind == zor::OPTION_NUMBER) {
        put(w.stream, " LimitLower=");
        zor::putNumber(w.stream, lower.value.number);
        w.lowerLimitConstant = true;
    } else if (lower.kind == zor::OPTION_NAMES) {
        const char* role = w.yNameText.empty() ? "YLL" : "XLL";
        if (int32_t rc = processVariable(w.stream, role, 3, variableOf(s, pl::cell::LOWER), st, nullptr); rc != 0) return rc;
    }
    struct Axis {
        int cell;
        const char* text;
        const char* role;
    };
    // Each semi-axis may be a number or a variable, and the pair of texts keeps the spelling for
    // each form. A number is written directly, while a variable has to pass through
    // processVariable to be registered as a role.
    for (const Axis& a : {Axis{pl::cell::SEMIMAJOR, " SemiMajor=", " SEMIMAJOR="}, Axis{pl::cell::SEMIMINOR, " SemiMinor=", " SEMIMINOR="}}) {
        const zor::OptionCell& c = cellOf(s, a.cell);
        if (c.kind == zor::OPTION_NUMBER) {
            put(w.stream, a.text);
            zor::putNumber(w.stream, c.value.number);
            w.lowerLimitConstant = true;
        } else if (c.kind == zor::OPTION_NAMES) {
            if (int32_t rc = processVariable(w.stream, a.role, static_cast<int32_t>(std::strlen(a.role)), variableOf(s, a.cell), st,
                                             nullptr);
                rc != 0)
                return rc;
        }
    }
    if (cellOf(s, pl::cell::SIZE).kind == zor::OPTION_NAMES) {
        if (int32_t rc = processVariable(w.stream, " SIZE=", 6, variableOf(s, pl::cell::SIZE), st, nullptr); rc != 0)
            return rc;
    }
    if (const int32_t id = variableOf(s, pl::cell::ID); id != 0) {
        if (int32_t rc = processVariable(w.stream, " ID=", 4, id, st, nullptr); rc != 0) return rc;
        // Kept for writePolygonLabelPlace, which shows the ID variable when the LABEL option names
        // no variable of its own.
        w.polygonIdVar = id;
    }
    if (kindIs(w, "VECTOR") || kindIs(w, "ELLIPSEPARM")) {
        struct Origin {
            int cell;
            const char* role;
        };
        // Both origins are written for these two kinds, whether given or not. A VECTOR with only
        // XORIGIN=2 gets XOrigin=2 and YOrigin=0, so its arrows still have a complete starting
        // point.
        for (const Origin& o : {Origin{pl::cell::XORIGIN, " XOrigin="}, Origin{pl::cell::YORIGIN, " YOrigin="}}) {
            const zor::OptionCell& c = cellOf(s, o.cell);
            if (c.kind == zor::OPTION_NAMES) {
                if (int32_t rc = processVariable(w.stream, o.role, 9, variableOf(s, o.cell), st, nullptr); rc != 0)
                    return rc;
            } else {
                put(w.stream, o.role);
                if (c.kind == zor::OPTION_NUMBER)
                    zor::putNumber(w.stream, c.value.number);
                else
                    put(w.stream, "0");
            }
        }
    }
    return 0;
}

zor::PlotSection sectionOf(PlotWork& w);

// HEATMAPPARM's colour response or colour group.
int32_t writeHeatMapColourRoles(PlotWork& w) {
    // sectionOf returns a separate object, so what the shared writer finds out must be copied back
    // into w. writePlotName later reads colourRolesDone to choose the registry for the plot.
    zor::PlotSection p = sectionOf(w);
    p.rangeAttrIdText = w.rangeAttrIdText;
    const int32_t rc = zor::writeHeatMapColourRoles(p);
    w.colourRolesDone = p.colourRolesDone;
    return rc;
}

// BLOCK's block variable, joined to the DATTRMAP= attribute map named by ATTRID= when it can be.
int32_t writeBlockVariable(PlotWork& w, int32_t variable) {
    // The block variable is always written. It is joined to an attribute map only when the map is
    // known, the variable can be described and no other map has claimed it; otherwise control
    // falls to the plain Block= role at the end.
    ProcedureState* st = w.state;
    if (!w.attrIdText.empty()) {
        if (!kx::mapContains(st->discreteAttrIds, zor::textHandle(w.attrIdText))) {
            zor::xpmlog(kMessageSet, kMsgUnknownAttrId, static_cast<int32_t>(w.attrIdText.size()), w.attrIdText.data());
        } else if (zor::VariableInfo* info = describe(st, variable); info != nullptr) {
            const std::string name(nameOf(info));
            const std::string upperName = zor::upperCase(name);
            const std::string reference = zor::attributeMapKey(st, w.attrIdText, upperName);
            zor::TextHandle recorded = kx::mapGetHandle(st->discreteAttrRefs, zor::textHandle(upperName));
            // A null entry means the variable has not been joined to a map yet. An entry equal to
            // the new reference is accepted, so two statements may share a map; a different one is
            // reported and this block is drawn without the map.
            if (recorded != nullptr && zor::handleText(recorded) != reference) {
                zor::xpmlog(zor::kSharedMessageSet, kMsgOtherAttrReference, static_cast<int32_t>(name.size()), name.data());
            } else {
                // The variable is written under a blank role, and Block= then takes the reference
                // instead of the variable. The pair is recorded under the upper-case name, so the
                // lookup does not depend on how a later statement spells the case.
                if (int32_t rc = processVariable(w.stream, " ", 1, variable, st, nullptr); rc != 0) return rc;
                put(w.stream, " Block=");
                put(w.stream, reference);
                kx::mapAddHandles(st->discreteAttrRefs, zor::textHandle(upperName), zor::textHandle(reference));
                return 0;
            }
        }
    }
    return processVariable(w.stream, " Block=", 7, variable, st, w.keyword);
}

// X and Y roles of the line and marker plots.
int32_t writeRoles(PlotWork& w) {
    // Writes the roles up to the slash and records the variables that later statements and the
    // driver compare against. The order matters: X and Y come first because the high, low and
    // limit roles are named after what they settle.
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    int32_t laterX = 0;
    int32_t laterY = 0;
    if (cellOf(s, pl::cell::X).kind == zor::OPTION_NAMES) {
        const int32_t x = static_cast<const int32_t*>(cellOf(s, pl::cell::X).data)[0];
        zor::VariableInfo* info = describe(st, x);
        // A distribution plot has its analysis variable in the X cell, but as the primary plot it
        // is recorded as the Y variable. Its X axis variable and type stay unset here.
        if (w.isPrimary && distributionPlot(w)) {
            st->primaryYVar = x;
        } else if (w.isPrimary) {
            // The type is taken from X only for vertical plots, and only when the variable is
            // character or the kind treats X as a category. For a horizontal plot the Y branch
            // below sets it when the Y variable is character.
            if (info != nullptr && !w.isHorizontal &&
                (info->type == zor::kVarCharacter || w.isBarChart || w.isSummarised || kindIs(w, "VBOX")))
                st->primaryXType = info->type;
            st->primaryXVar = x;
        }
        // A dot chart puts its category straight on Y. The other horizontal charts keep X here and
        // are turned by orient=horizontal in writeOrientationAndMarkers, which is why that step
        // leaves dot charts out.
        const char* role = w.isDotChart ? " Y=" : " X=";
        if (int32_t rc = processVariable(w.stream, role, 3, x, st, w.keyword); rc != 0) return rc;
        if ((kindIs(w, "FRINGE") || distributionPlot(w)) && info != nullptr) w.xLabelText = std::string(labelOrName(info));
        if (info != nullptr)
            if (int32_t rc = recordCategory(w, info, x); rc != 0) return rc;
        // parsePlot sets laterScatterSeen when an earlier SCATTER or SERIES has left its X
        // variable in the state. The first of a pair is stored there; the second goes into locals
        // so that the two can be compared below.
        if (w.scatterOrSeries) {
            if (st->laterScatterSeen) laterX = x;
            else st->firstScatterXVar = x;
        }
    } else if (cellOf(s, pl::cell::X).kind == zor::OPTION_NUMBER) {
        put(w.stream, " X=");
        zor::putNumber(w.stream, cellOf(s, pl::cell::X).value.number);
    }
    if (cellOf(s, pl::cell::Y).kind == zor::OPTION_NAMES) {
        const int32_t y = static_cast<const int32_t*>(cellOf(s, pl::cell::Y).data)[0];
        zor::VariableInfo* info = describe(st, y);
        if (w.isPrimary) {
            if (w.isHorizontal && info != nullptr && info->type == zor::kVarCharacter) st->primaryXType = zor::kVarCharacter;
            st->primaryYVar = y;
        }
        if (w.scatterOrSeries) {
            if (st->laterScatterSeen) laterY = y;
            else st->firstScatterYVar = y;
        }
        if (givenValueBar(w)) kx::listAddInt(st->barParmCatVars, y);
        // The three kinds of response differ: a summarised chart writes a statistic of the
        // variable, a block may write an attribute map reference, and the rest write the variable
        // itself.
        if (w.isSummarised) {
            if (int32_t rc = writeSummaryResponse(w, y); rc != 0) return rc;
        } else if (kindIs(w, "BLOCK")) {
            if (int32_t rc = writeBlockVariable(w, y); rc != 0) return rc;
        } else if (int32_t rc = processVariable(w.stream, " Y=", 3, y, st, w.keyword); rc != 0) {
            return rc;
        }
        // Runs only after the role has been written without error, and only for a variable the
        // host could describe.
        if (info != nullptr) settleResponseLabel(w, info);
    } else {
        if (cellOf(s, pl::cell::Y).kind == zor::OPTION_NUMBER) {
            put(w.stream, " Y=");
            zor::putNumber(w.stream, cellOf(s, pl::cell::Y).value.number);
        } else if (w.isSummarised) {
            writeCountResponse(w);
        }
        // barParmCatVars holds a category and a response per chart; a chart without a response
        // keeps its pair with a 0.
        if (givenValueBar(w)) kx::listAddInt(st->barParmCatVars, 0);
    }
    if (int32_t rc = writeKindRoles(w); rc != 0) return rc;
    // HIGH= and LOW= follow the same rule as the band limits: with yNameText empty they are Y
    // roles, otherwise X roles. A variable number of 0 means the option is absent.
    if (const int32_t high = variableOf(s, pl::cell::HIGH); high != 0)
        if (int32_t rc = processVariable(w.stream, w.yNameText.empty() ? "YHIGH" : "XHIGH", 5, high, st, nullptr); rc != 0)
            return rc;
    if (const int32_t low = variableOf(s, pl::cell::LOW); low != 0)
        if (int32_t rc = processVariable(w.stream, w.yNameText.empty() ? "YLOW" : "XLOW", 4, low, st, nullptr); rc != 0)
            return rc;
    // A second SCATTER or SERIES over the same pair leaves the sub-pixel choice to the renderer.
    if (st->laterScatterSeen) {
        // Suppose SCATTER has X=3 and Y=5 and a following SERIES has the same. laterX and laterY
        // match the stored pair, so the mode changes if it is still below 2. The state is then
        // cleared either way, so a third statement starts a new pair.
        if (laterX != 0 && laterX == st->firstScatterXVar && laterY == st->firstScatterYVar && st->subpixelMode < 2)
            st->subpixelMode = zor::kSubpixelFirstScatter;
        st->laterScatterSeen = 0;
        st->firstScatterXVar = 0;
        st->firstScatterYVar = 0;
    }
    if (const int32_t text = variableOf(s, pl::cell::TEXT); text != 0)
        if (int32_t rc = processVariable(w.stream, " text=", 6, text, st, nullptr); rc != 0) return rc;
    if (kindIs(w, "HEATMAPPARM"))
        if (int32_t rc = writeHeatMapColourRoles(w); rc != 0) return rc;
    // The slash ends the roles and begins the options. Variables written after this point, such as
    // error limits and labels, are still passed to processVariable but appear in the template as
    // options.
    put(w.stream, " /");
    // The connect order names the axis along which the points are joined: the limits' own axis for
    // BAND, X for SERIES and STEP, Y for HLINE. Without the data set setting, nothing is written
    // for these kinds.
    if (st->dataSetInfo159 != 0 && kindIs(w, "BAND")) put(w.stream, " connectorder=axis");
    if (st->dataSetInfo159 != 0 && (kindIs(w, "SERIES") || kindIs(w, "STEP"))) put(w.stream, " connectorder=xaxis");
    if (st->dataSetInfo159 != 0 && kindIs(w, "HLINE")) put(w.stream, " connectorder=yaxis");
    return 0;
}

// The colours of COLORMODEL= as a list; an unknown colour is reported by the colour parser and
// written as grey.
void writeColourModelList(PlotWork& w) {
    const zor::OptionCell* list = zor::statementCell(w.statement, pl::cell::COLORMODEL_LIST);
    put(w.stream, " ColorModel=(");
    // Items count from 0. process_color fills the whole fixed-width buffer, which is written at
    // full width and not as a terminated string; the blank after it keeps neighbouring colours
    // apart.
    const int32_t count = zor::zparmn(list);
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        const char* item = zor::zparm(list, i, &length);
        char colour[zor::kColourTextLength];
        zor::process_color(item, length, colour);
        put(w.stream, std::string_view(colour, zor::kColourTextLength));
        put(w.stream, " ");
    }
    put(w.stream, ")");
}

// The per-kind rendering switches, clipping, DISCRETEOFFSET=, missing groups and the markers of
// line plots. Returns 0, or 1 after 860/71 for an offset outside -0.5 to 0.5.
int32_t writeSwitches(PlotWork& w) {
    ProcedureState* st = w.state;
    const StatementNode* s = w.statement;
    if (kindIs(w, "HEATMAP")) {  // HEATMAP and HEATMAPPARM
        // Both bin axes are written as true or false, so the template never relies on its own
        // default. End labels are considered only when the bins of the same axis are shown.
        put(w.stream, zor::stateFlag(st, pl::flag::SHOWXBINS) ? " xBinAxis=true" : " xBinAxis=false");
        if (zor::stateFlag(st, pl::flag::SHOWXBINS) && zor::stateFlag(st, pl::flag::XENDLABELS)) put(w.stream, " xEndLabels=true");
        put(w.stream, zor::stateFlag(st, pl::flag::SHOWYBINS) ? " yBinAxis=true" : " yBinAxis=false");
        if (zor::stateFlag(st, pl::flag::SHOWYBINS) && zor::stateFlag(st, pl::flag::YENDLABELS)) put(w.stream, " yEndLabels=true");
        if (zor::stateFlag(st, pl::flag::NOMISSINGCOLOR)) {
            put(w.stream, " includemissingcolor=false");
            // The flag is cleared once it has been written, so a later test of it during this
            // statement finds it off and the option is not repeated.
            zor::clearStateFlag(st, pl::flag::NOMISSINGCOLOR);
        }
        for (const auto& [cell, option] : {std::pair{pl::cell::XVALUES, " xValues="}, std::pair{pl::cell::YVALUES, " yValues="}}) {
            if (!zor::given(s, cell)) continue;
            const int32_t code = cellOrdinal(s, cell);
            put(w.stream, option);
            // Codes 2 and 3 select the left and right points, and any other code gives midpoints.
            put(w.stream, code == 2 ? "leftpoints" : code == 3 ? "rightpoints" : "midpoints");
        }
    }
    // Sub-pixel drawing is switched off for a scatter unless it was asked for outright. The other
    // modes that plots set in passing are not enough to keep it on here.
    if (keywordStarts(w.keyword, "SCATTER") && st->subpixelMode != zor::kSubpixelRequested) put(w.stream, " subpixel=off");
    if (zor::stateFlag(st, pl::flag::NOZEROBARS)) put(w.stream, " displayZeroLengthBar=false");
    if (zor::stateFlag(st, pl::flag::SMOOTHCONNECT)) put(w.stream, " smoothconnect=true");
    // Uniform jitter implies jittering, so it writes jitter=auto even without the JITTER flag.
    // With a width of 0.4 as well, the options become (width=0.4 uniform=true); the blank is
    // written only when both parts are present.
    const bool uniformJitter = zor::stateFlag(st, pl::flag::JITTER_SCATTER_UNIFORM);
    if (zor::stateFlag(st, pl::flag::JITTER) || uniformJitter) put(w.stream, " jitter=auto");
    if (zor::given(s, pl::cell::JITTERWIDTH) || uniformJitter) {
        put(w.stream, " jitteropts=(");
        if (zor::given(s, pl::cell::JITTERWIDTH)) {
            put(w.stream, "width=");
            zor::putNumber(w.stream, cellOf(s, pl::cell::JITTERWIDTH).value.number);
            if (uniformJitter) put(w.stream, " ");
        }
        if (uniformJitter) put(w.stream, "uniform=true");
        put(w.stream, ")");
    }
    if (zor::given(s, pl::cell::SEGPOINTS)) {
        put(w.stream, " SplinePoints=");
        zor::putNumber(w.stream, cellOf(s, pl::cell::SEGPOINTS).value.number);
    }
    if (keywordStarts(w.keyword, "SPLINE")) put(w.stream, " splineType=quadraticbezier");
    // Only the parameter bars take error limits from these cells. The error variables of SCATTER
    // and STEP have cells of their own and are written in writeErrorBarsAndCurveLabels.
    if (kindIs(w, "VBARPARM") || kindIs(w, "HBARPARM")) {
        if (const int32_t v = variableOf(s, pl::cell::LIMITUPPER); v != 0)
            if (int32_t rc = processVariable(w.stream, " ErrorUpper=", 12, v, st, nullptr); rc != 0) return rc;
        if (const int32_t v = variableOf(s, pl::cell::LIMITLOWER); v != 0)
            if (int32_t rc = processVariable(w.stream, " ErrorLower=", 12, v, st, nullptr); rc != 0) return rc;
    }
    // A named colour model takes precedence over a list of colours. The data pointer and the
    // length are both checked because an option can be given and still carry no text.
    if (const zor::OptionCell& model = cellOf(s, pl::cell::COLORMODEL);
        model.kind != zor::OPTION_NOT_GIVEN && model.data != nullptr && model.value.count > 0) {
        // The name is written bare, so it must be a plain name.
        const std::string_view name(static_cast<const char*>(model.data), static_cast<size_t>(model.value.count));
        if (!zor::isPlainName(name)) {
            zor::xpmlog(990, 27, static_cast<int32_t>(name.size()), name.data(), 11, "COLORMODEL=");
            return 1;
        }
        put(w.stream, " ColorModel=");
        put(w.stream, name);
    } else if (zor::given(s, pl::cell::COLORMODEL_LIST)) {
        writeColourModelList(w);
    }
    if (kindIs(w, "HIGHLOW") && cellOrdinal(s, pl::cell::TYPE_HIGHLOW) == 2) {
        put(w.stream, " type=bar");
        // From here on the plot is treated as filled. The change must come before the sections for
        // groups, outlines and fills are built, since each copies elementClass;
        // writeHighLowOptions also relies on it to refuse a clip cap shape on bars.
        w.elementClass = 3;
    }
    // A LINEPARM line has no end points of its own, so it counts as constant without any limit
    // flags. NOEXTEND turns the extension off for lines and bands alike.
    const bool constantLimits = (w.upperLimitConstant && w.lowerLimitConstant) || kindIs(w, "LINEPARM");
    if (constantLimits && !zor::stateFlag(st, pl::flag::NOEXTEND)) put(w.stream, " extend=true");
    if (zor::stateFlag(st, pl::flag::BREAK)) put(w.stream, " break=true");
    if (w.isPrimary) put(w.stream, " primary=true");
    writeBinOptions(w.statement, st, w.stream);
    if (kindIs(w, "ELLIPSE")) put(w.stream, " clip=true");
    if (zor::given(s, pl::cell::DISCRETEOFFSET)) {
        const double offset = cellOf(s, pl::cell::DISCRETEOFFSET).value.number;
        // The test is written as a negation so that a missing value, which fails every comparison,
        // is rejected too. Offsets of -0.5 and 0.5 pass, and 0.6 ends the statement with a
        // message.
        if (!(offset >= -0.5 && offset <= 0.5)) {
            zor::xpmlog(kMessageSet, kMsgDiscreteOffsetRange);
            return 1;
        }
        put(w.stream, " discreteOffset=");
        zor::putNumber(w.stream, offset);
    }
    // Written for LINEPARM in both states, so the template's own default for clipping is never
    // used.
    if (kindIs(w, "LINEPARM")) put(w.stream, zor::stateFlag(st, pl::flag::CLIP) ? " clip=true" : " clip=false");
    // BLOCK calls its classes what other plots call groups, so the same flag needs another option
    // name there.
    if (zor::stateFlag(st, pl::flag::NOMISSINGGROUP))
        put(w.stream, kindIs(w, "BLOCK") ? " includemissingclass=false" : " includemissinggroup=false");
    if (kindIs(w, "BAND") && cellOrdinal(w.statement, pl::cell::TYPE_BAND) == 2) put(w.stream, " type=step");
    if ((kindIs(w, "VBARBASIC") || kindIs(w, "HBARBASIC")) && zor::given(s, pl::cell::STAT_BARBASIC)) {
        const int32_t stat = cellOrdinal(s, pl::cell::STAT_BARBASIC);
        put(w.stream, " stat=");
        put(w.stream, stat == 1 ? "sum" : stat == 2 ? "mean" : stat == 3 ? "freq" : stat == 4 ? "pct" : stat == 6 ? "proportion" : "");
    }
    return 0;
}

// The orientation of horizontal bar, box and line charts, markers of line plots and the discrete
// heat-map axes.
void writeOrientationAndMarkers(PlotWork& w) {
    ProcedureState* st = w.state;
    // Dot charts are horizontal but are left out, because writeRoles has already put their
    // category on Y; turning them as well would swap the axes back.
    if (w.isHorizontal && !w.isDotChart) put(w.stream, " orient=horizontal");
    if (zor::stateFlag(st, pl::flag::MARKERS) && !keywordStarts(w.keyword, "SCATTER")) {
        put(w.stream, " display=(markers)");
        // Markers raise the sub-pixel mode only while it is below kSubpixelRequested, so an
        // explicit request is kept. SCATTER does not reach this branch, since markers are its
        // normal form.
        if (st->subpixelMode < zor::kSubpixelRequested) st->subpixelMode = zor::kSubpixelFirstScatter;
    }
    if (zor::stateFlag(st, pl::flag::DISCRETEX)) put(w.stream, " discretex=true");
    if (zor::stateFlag(st, pl::flag::DISCRETEY)) put(w.stream, " discretey=true");
}

// QVPANEL's cells, messages and ways for the shared plot-statement sections.
const zor::PlotSectionCalls kSectionCalls{
    processVariable,
    ZOR_PLOT_SECTION_CELLS(cells),
    {{kMessageSet, 68}, {kMessageSet, 89}, {kMessageSet, 23}, {kMessageSet, 73}, {kMessageSet, 74}, {kMessageSet, 32},
     {kMessageSet, 95}, {kMessageSet, 11}, {kMessageSet, 33}, {kMessageSet, 34},
     {kMessageSet, 88}, {zor::kSharedMessageSet, 94}, {kMessageSet, 12}},
    /*groupVarSetHoldsGroup=*/true,
    /*lineSectionAdvancesStyle=*/true,
    /*cycledEllipseFill=*/false,
    /*markerOutlineThicknessField=*/8,
};

// Takes a snapshot of the plot's present state for the shared section writers. Results such as
// groupGiven are not passed in or copied back, so each caller must return what it needs to w, and
// a section built before writeSwitches could hold an outdated element class.
zor::PlotSection sectionOf(PlotWork& w) {
    zor::PlotSection p;
    p.calls = &kSectionCalls;
    p.statement = w.statement;
    p.state = w.state;
    p.stream = w.stream;
    p.elementClass = w.elementClass;
    p.fillStyleKind = kindIs(w, "BAND") || kindIs(w, "ELLIPSE") ? 2 : 1;
    // The word test also matches ELLIPSEPARM, so the computed ellipse has to exclude it, while the
    // next field deliberately covers both kinds.
    p.isEllipse = kindIs(w, "ELLIPSE") && !kindIs(w, "ELLIPSEPARM");
    p.isEllipseOrParm = kindIs(w, "ELLIPSE");
    p.isHighLow = kindIs(w, "HIGHLOW");
    p.isDensity = kindIs(w, "DENSITY");
    p.followsCategoryChart = w.followsCategoryChart;
    p.isLineChart = w.isLineChart;
    p.isDotChart = w.isDotChart;
    p.isSummarisedCategory = w.isSummarised;
    p.percentResponse = w.percentPlot;
    p.isBlock = kindIs(w, "BLOCK");
    p.isBoxPlot = kindIs(w, "VBOX") || kindIs(w, "HBOX");
    p.attrIdText = w.attrIdText;
    return p;
}


// A text label group of size, family, weight and style members.
using zor::AttrKind;
using zor::AttrMembers;

// Segment labels, data-label (text, value) attributes, segment-label attributes, label formats
// and the label strip.
int32_t writeLabelAttributes(PlotWork& w) {
    const StatementNode* s = w.statement;
    const ProcedureState* st = w.state;
    const bool basicBar = kindIs(w, "VBARBASIC") || kindIs(w, "HBARBASIC");
    // Basic bars use another option name for the same request: SegmentLabel=true instead of
    // SegmentLabelType=auto.
    if (zor::stateFlag(st, pl::flag::SEGLABEL)) put(w.stream, basicBar ? " SegmentLabel=true" : " SegmentLabelType=auto");
    if (zor::given(s, pl::cell::SEGLABELFITPOLICY)) {
        const int32_t policy = cellOrdinal(s, pl::cell::SEGLABELFITPOLICY);
        put(w.stream, " segmentLabelFitPolicy=");
        put(w.stream, policy == 1 ? "Thin" : policy == 2 ? "None" : policy == 3 ? "NoClip" : "");
    }
    // Each member pairs an attribute with its cell, and the size also names the cell of its unit.
    // The group is written if any of these cells or the style element is given, so a new member
    // must be added here to be noticed at all.
    const AttrMembers labelMembers = {{AttrKind::Color, pl::cell::DATALABELATTRS_COLOR},
                                      {AttrKind::Size, pl::cell::DATALABELATTRS_SIZE, pl::cell::DATALABELATTRS_SIZE_UNIT},
                                      {AttrKind::Family, pl::cell::DATALABELATTRS_FAMILY},
                                      {AttrKind::Weight, pl::cell::DATALABELATTRS_WEIGHT},
                                      {AttrKind::Style, pl::cell::DATALABELATTRS_STYLE}};
    if (zor::attrGroupGiven(s, pl::cell::DATALABELATTRS, labelMembers)) {
        // One statement option feeds four template options. The text belongs to the values of a
        // block, to the text itself in TEXT, to the bar labels in basic bars and to data labels
        // elsewhere.
        const std::string_view keyword = kindIs(w, "BLOCK") ? " ValueAttrs="
                                         : kindIs(w, "TEXT") ? " TextAttrs="
                                         : basicBar          ? " BarLabelAttrs="
                                                             : " DataLabelAttrs=";
        if (int32_t rc = zor::writeAttrGroup(s, w.stream, keyword, pl::cell::DATALABELATTRS, labelMembers, " )"); rc != 0)
            return rc;
    }
    const AttrMembers segmentMembers = {{AttrKind::Color, pl::cell::SEGLABELATTRS_COLOR},
                                        {AttrKind::Size, pl::cell::SEGLABELATTRS_SIZE, pl::cell::SEGLABELATTRS_SIZE_UNIT},
                                        {AttrKind::Family, pl::cell::SEGLABELATTRS_FAMILY},
                                        {AttrKind::Weight, pl::cell::SEGLABELATTRS_WEIGHT},
                                        {AttrKind::Style, pl::cell::SEGLABELATTRS_STYLE}};
    if (zor::attrGroupGiven(s, pl::cell::SEGLABELATTRS, segmentMembers))
        if (int32_t rc = zor::writeAttrGroup(s, w.stream, " SegmentLabelAttrs=", pl::cell::SEGLABELATTRS, segmentMembers, " )");
            rc != 0)
            return rc;
    // Format names are written bare: the grammar takes them as format tokens.
    if (zor::given(s, pl::cell::SEGLABELFORMAT)) {
        put(w.stream, " SegmentLabelFormat=");
        put(w.stream, textOf(s, pl::cell::SEGLABELFORMAT));
    }
    if (zor::given(s, pl::cell::DATALABELFORMAT)) {
        put(w.stream, " BarLabelFormat=");
        put(w.stream, textOf(s, pl::cell::DATALABELFORMAT));
    }
    if (zor::stateFlag(st, pl::flag::LABELSTRIP)) {
        if (kindIs(w, "SCATTER")) {
            // A scatter has labels to strip only with marker characters or data labels.
            // markerCharGiven is set in writeGroupsAndAttributes, so that step must have run
            // first.
            if (w.markerCharGiven || zor::stateFlag(st, pl::flag::DATALABEL)) put(w.stream, " LabelStrip=true");
        } else if (kindIs(w, "TEXT")) {
            put(w.stream, " strip=true");
        }
    }
    return 0;
}

// Error-bar variables of SCATTER and STEP, the curve label with its attributes, BAND's curve
// labels, the label position and splitting, and STEP's justification.
int32_t writeErrorBarsAndCurveLabels(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const bool step = kindIs(w, "STEP");
    struct ErrorRole {
        int cell;
        const char* role;
        const char* stepRole;
    };
    // STEP has shorter names for its vertical limits, so the table keeps both spellings. The
    // horizontal pair is the same in both columns.
    static constexpr ErrorRole kErrorRoles[] = {{pl::cell::YERRORUPPER, " YErrorUpper=", " ErrorUpper="},
                                                {pl::cell::YERRORLOWER, " YErrorLower=", " ErrorLower="},
                                                {pl::cell::XERRORUPPER, " XErrorUpper=", " XErrorUpper="},
                                                {pl::cell::XERRORLOWER, " XErrorLower=", " XErrorLower="}};
    bool errorVariables = false;
    for (const ErrorRole& e : kErrorRoles) {
        const int32_t variable = variableOf(s, e.cell);
        if (variable == 0) continue;
        errorVariables = true;
        const char* role = step ? e.stepRole : e.role;
        if (int32_t rc = processVariable(w.stream, role, static_cast<int32_t>(std::strlen(role)), variable, st, nullptr);
            rc != 0)
            return rc;
    }
    // The cap shape is written only when at least one error variable was written, since without
    // error bars there is nothing for it to apply to.
    if (errorVariables && zor::stateFlag(st, pl::flag::NOERRORCAPS)) put(w.stream, " ErrorBarCapShape=none");

    const bool polygon = kindIs(w, "POLYGON");
    // The label is the first of these that exists: the text given, the group variable, the slope
    // variable or slope number of a LINEPARM, the Y label, and last the catalogue text. A
    // polygon's label is handled in writePolygonLabelPlace.
    if (zor::stateFlag(st, pl::flag::CURVELABEL) && !polygon) {
        put(w.stream, " CurveLabel=");
        const zor::OptionCell& slope = cellOf(s, pl::cell::SLOPE);
        if (zor::given(s, pl::cell::CURVELABEL)) {
            zor::putQuoted(w.stream, textOf(s, pl::cell::CURVELABEL));
            // Fixed text cannot tell groups apart, so with groups the curve does not count as
            // labelled. writePlotName then still generates a name and registers the plot for a
            // legend; without groups it generates none.
            w.curveLabelWritten = !w.groupGiven;
        } else if (st->groupVarName != nullptr) {
            writeVariableName(w.stream, st, zor::handleText(st->groupVarName));
            w.curveLabelWritten = true;
        } else if (kindIs(w, "LINEPARM") && slope.kind == zor::OPTION_NAMES) {
            zor::VariableInfo* info = describe(st, variableOf(s, pl::cell::SLOPE));
            if (info == nullptr) return 1;
            writeVariableName(w.stream, st, nameOf(info));
            w.curveLabelWritten = true;
        } else if (kindIs(w, "LINEPARM") && slope.kind == zor::OPTION_NUMBER) {
            // The quotes are part of the text written here: a slope of 2 gives
            // CurveLabel="slope=2".
            put(w.stream, "\"slope=");
            zor::putNumber(w.stream, slope.value.number);
            put(w.stream, "\"");
            w.curveLabelWritten = true;
        } else if (!w.yLabelText.empty()) {
            zor::putQuoted(w.stream, w.yLabelText);
            w.curveLabelWritten = true;
        } else {
            zor::putQuoted(w.stream, zor::catalogueText(kMessageSet, kMsgDefaultCurveLabel, 256));
            w.curveLabelWritten = true;
        }
    }

    const AttrMembers curveMembers = {{AttrKind::Color, pl::cell::CURVELABELATTRS_COLOR},
                                      {AttrKind::Family, pl::cell::CURVELABELATTRS_FAMILY},
                                      {AttrKind::Size, pl::cell::CURVELABELATTRS_SIZE, pl::cell::CURVELABELATTRS_SIZE_UNIT},
                                      {AttrKind::Weight, pl::cell::CURVELABELATTRS_WEIGHT},
                                      {AttrKind::Style, pl::cell::CURVELABELATTRS_STYLE}};
    if (zor::attrGroupGiven(s, pl::cell::CURVELABELATTRS, curveMembers)) {
        // HIGHLOW, BLOCK and POLYGON have labels but no curve, so the same attribute cells go out
        // under LabelAttrs=.
        const std::string_view keyword =
            kindIs(w, "HIGHLOW") || kindIs(w, "BLOCK") || polygon ? " LabelAttrs=" : " CurveLabelAttrs=";
        if (int32_t rc = zor::writeAttrGroup(s, w.stream, keyword, pl::cell::CURVELABELATTRS, curveMembers, " )"); rc != 0)
            return rc;
    }

    bool bandLabel = false;
    if (zor::given(s, pl::cell::CURVELABELUPPER)) {
        put(w.stream, " CurveLabelUpper=");
        zor::putQuoted(w.stream, textOf(s, pl::cell::CURVELABELUPPER));
        bandLabel = true;
    }
    if (zor::given(s, pl::cell::CURVELABELLOWER)) {
        put(w.stream, " CurveLabelLower=");
        zor::putQuoted(w.stream, textOf(s, pl::cell::CURVELABELLOWER));
        bandLabel = true;
    }

    // The two labels of a band count here as well as the single curve label. Position and
    // splitting are left out when neither was written, which includes fixed text on a grouped
    // plot.
    if ((w.curveLabelWritten || bandLabel) && !polygon) {
        if (zor::given(s, pl::cell::CURVELABELPOS)) {
            static constexpr std::string_view kPositions[] = {"Auto", "Min", "Max", "Start"};
            const int32_t position = cellOrdinal(s, pl::cell::CURVELABELPOS);
            put(w.stream, " CurveLabelPosition=");
            // The code counts from 1 and the array from 0, so 3 reads element 2 and gives Max. Any
            // code outside 1 to 4 gives End.
            put(w.stream, position >= 1 && position <= 4 ? kPositions[position - 1] : "End");
        } else {
            put(w.stream, kindIs(w, "LINEPARM") ? " CurveLabelPosition=Max" : " CurveLabelPosition=End");
        }
        // These options split only the curve label. The same SPLITCHAR cell is read again for
        // polygon labels, block values and TEXT, each in its own function with its own option
        // names.
        if (zor::given(s, pl::cell::SPLITCHAR)) {
            put(w.stream, " CurveLabelSplit=true CurveLabelSplitChar=");
            zor::putQuoted(w.stream, textOf(s, pl::cell::SPLITCHAR));
            if (zor::stateFlag(st, pl::flag::SPLITCHARNODROP)) put(w.stream, " CurveLabelSplitCharDrop=false");
            if (zor::given(s, pl::cell::SPLITJUSTIFY)) {
                const int32_t justify = cellOrdinal(s, pl::cell::SPLITJUSTIFY);
                put(w.stream, " CurveLabelSplitJustify=");
                put(w.stream, justify == 1 ? "Left" : justify == 2 ? "Right" : justify == 3 ? "Center" : "");
            }
        }
    }

    if (zor::given(s, pl::cell::JUSTIFY)) {
        const int32_t justify = cellOrdinal(s, pl::cell::JUSTIFY);
        put(w.stream, " Justify=");
        put(w.stream, justify == 1 ? "Left" : justify == 2 ? "Right" : "Center");
    }
    return 0;
}

void putNumberUnit(PlotWork& w, int cell, int unitCell, int32_t field = 32) {
    // The unit follows the number directly, with no blank between them. A unitCell of 0 means the
    // option has no unit, and a unit that was not given adds nothing. The field argument is handed
    // on to putNumber.
    zor::putNumber(w.stream, cellOf(w.statement, cell).value.number, field);
    if (unitCell != 0 && zor::given(w.statement, unitCell)) put(w.stream, zor::unitText(cellOrdinal(w.statement, unitCell)));
}

std::string_view wordOf(int32_t code, std::initializer_list<std::string_view> words, std::string_view otherwise) {
    // Codes count from 1: code 2 of {"left", "center", "right"} gives center, while 0 or 7 gives
    // the fallback. The result is a view of the word passed in, so the words should be literals,
    // which outlive the call.
    if (code >= 1 && static_cast<size_t>(code) <= words.size()) return *(words.begin() + (code - 1));
    return otherwise;
}

// HIGHLOW's interval bar width, BLOCK's value layout, labels, classes and fills, FRINGE's height.
int32_t writeBlockAndFringeOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    if (zor::given(s, pl::cell::INTERVALBARWIDTH)) {
        put(w.stream, " Intervalbarwidth=");
        putNumberUnit(w, pl::cell::INTERVALBARWIDTH, pl::cell::INTERVALBARWIDTH_UNIT);
    }
    const bool block = kindIs(w, "BLOCK");
    // A block writes its fit policy and both alignments even when none is given: split, center and
    // top. Other kinds write none of the three.
    if (block) {
        put(w.stream, " valueFitPolicy=");
        put(w.stream, zor::given(s, pl::cell::VALUEFITPOLICY)
                          ? wordOf(cellOrdinal(s, pl::cell::VALUEFITPOLICY), {"truncate", "shrink", "split", "splitalways", "none"}, "split")
                          : "split");
        put(w.stream, " valueHAlign=");
        put(w.stream, zor::given(s, pl::cell::VALUEHALIGN)
                          ? wordOf(cellOrdinal(s, pl::cell::VALUEHALIGN), {"left", "center", "right", "start"}, "center")
                          : "center");
        put(w.stream, " valueVAlign=");
        put(w.stream, zor::given(s, pl::cell::VALUEVALIGN)
                          ? wordOf(cellOrdinal(s, pl::cell::VALUEVALIGN), {"top", "center", "bottom"}, "center")
                          : "top");
    }
    // The flag alone is not enough: an empty label text writes no Label= option.
    if (zor::stateFlag(st, pl::flag::LABEL_BLOCK) && !textOf(s, pl::cell::LABEL_BLOCK).empty()) {
        put(w.stream, " Label=");
        zor::putQuoted(w.stream, textOf(s, pl::cell::LABEL_BLOCK));
    }
    if (const int32_t v = variableOf(s, pl::cell::BLOCKLABEL); v != 0)
        if (int32_t rc = processVariable(w.stream, " BlockLabel=", 12, v, st, nullptr); rc != 0) return rc;
    if (const int32_t v = variableOf(s, pl::cell::CLASS); v != 0)
        if (int32_t rc = processVariable(w.stream, " Class=", 7, v, st, nullptr); rc != 0) return rc;
    if (zor::given(s, pl::cell::FILLTYPE_BLOCK))
        put(w.stream, cellOrdinal(s, pl::cell::FILLTYPE_BLOCK) == 2 ? " fillType=alternate" : " fillType=multicolor");
    const bool altColour = zor::given(s, pl::cell::ALTFILLATTRS_COLOR);
    const bool altTransparency = zor::given(s, pl::cell::ALTFILLATTRS_TRANSPARENCY);
    // Alternate fills apply only to filled elements. The style element is written first and the
    // overrides follow in parentheses; the parentheses are left out when neither colour nor
    // transparency is given, so an element on its own is not followed by an empty pair.
    if (w.elementClass == 3 && (zor::given(s, pl::cell::ALTFILLATTRS) || altColour || altTransparency)) {
        put(w.stream, " AltFillAttrs=");
        if (zor::given(s, pl::cell::ALTFILLATTRS)) put(w.stream, textOf(s, pl::cell::ALTFILLATTRS));
        if (altColour || altTransparency) {
            put(w.stream, "(");
            if (altColour) zor::writeAttrMember(s, w.stream, {AttrKind::FillColor, pl::cell::ALTFILLATTRS_COLOR});
            if (altTransparency) {
                put(w.stream, " Transparency=");
                zor::putNumber(w.stream, cellOf(s, pl::cell::ALTFILLATTRS_TRANSPARENCY).value.number);
            }
            put(w.stream, ")");
        }
    }
    if (zor::given(s, pl::cell::LABELPOS_BLOCK)) {
        put(w.stream, " labelPosition=");
        put(w.stream, wordOf(cellOrdinal(s, pl::cell::LABELPOS_BLOCK), {"left", "right", "top", "bottom"}, "left"));
    }
    // SPLITCHAR is shared with other kinds, so it is read as the value split character only for a
    // block.
    if (block && zor::given(s, pl::cell::SPLITCHAR)) {
        put(w.stream, " ValueSplitChar=");
        zor::putQuoted(w.stream, textOf(s, pl::cell::SPLITCHAR));
    }
    if (block && zor::stateFlag(st, pl::flag::SPLITCHARNODROP)) put(w.stream, " ValueSplitCharDrop=false");
    if (zor::stateFlag(st, pl::flag::EXTENDMISSING)) put(w.stream, " ExtendBlockOnMissing=true");
    if (kindIs(w, "FRINGE") && zor::given(s, pl::cell::HEIGHT)) {
        put(w.stream, " FringeHeight=");
        // The height is the one value in this translator written with a field of 8 instead of the
        // default 32.
        putNumberUnit(w, pl::cell::HEIGHT, pl::cell::HEIGHT_UNIT, 8);
    }
    return 0;
}

// SPLITJUSTIFY= after `option`, when given.
void putSplitJustify(PlotWork& w, std::string_view option) {
    StatementNode* s = w.statement;
    // TEXT and POLYGON share this cell but use different option names, so the caller supplies the
    // name. Nothing is written when the option is absent.
    if (!zor::given(s, pl::cell::SPLITJUSTIFY)) return;
    put(w.stream, option);
    put(w.stream, wordOf(cellOrdinal(s, pl::cell::SPLITJUSTIFY), {"Left", "Right", "Center"}, ""));
}

// POLYGON's offsets (numbers or variables), where its label stands and which variable it shows.
int32_t writePolygonLabelPlace(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    // An offset may be a variable or a number, and an absent one writes nothing and answers 0.
    // roleLength is used only for a variable; a number writes the role text up to its terminator.
    auto numberOrVariable = [&](int cell, const char* role, int32_t roleLength) -> int32_t {
        const zor::OptionCell& c = cellOf(s, cell);
        if (c.kind == zor::OPTION_NAMES) return processVariable(w.stream, role, roleLength, variableOf(s, cell), st, nullptr);
        if (c.kind == zor::OPTION_NUMBER) {
            put(w.stream, role);
            zor::putNumber(w.stream, c.value.number);
        }
        return 0;
    };
    if (int32_t rc = numberOrVariable(pl::cell::XOFFSET, " xOffset=", 9); rc != 0) return rc;
    if (int32_t rc = numberOrVariable(pl::cell::YOFFSET, " yOffset=", 9); rc != 0) return rc;
    bool outside = false;
    if (zor::given(s, pl::cell::LABELLOC_POLYGON)) {
        // Settled before the position because the two are not independent: a centred label cannot
        // stand outside the box. That pair logs a message and writes no position, but the
        // statement goes on.
        outside = cellOrdinal(s, pl::cell::LABELLOC_POLYGON) == 2;
        put(w.stream, outside ? " labelLocation=outsideBBox" : " labelLocation=insideBBox");
    }
    if (zor::given(s, pl::cell::LABELPOS_POLYGON)) {
        const int32_t position = cellOrdinal(s, pl::cell::LABELPOS_POLYGON);
        if (position == 1) {
            if (outside)
                zor::xpmlog(kMessageSet, kMsgCentreOutsideBox);
            else
                put(w.stream, " labelPosition=Center");
        } else {
            // Code 1 was the centre, so the remaining codes are shifted down by one: position 3
            // becomes word 2, labelPosition=xMax.
            put(w.stream, wordOf(position - 1, {" labelPosition=xMin", " labelPosition=xMax", " labelPosition=yMin",
                                                " labelPosition=yMax"}, ""));
        }
    }
    if (zor::stateFlag(st, pl::flag::LABEL_POLYGON)) {
        int32_t label = variableOf(s, pl::cell::LABEL_POLYGON);
        // LABEL without a variable shows the ID variable that writeKindRoles stored, so this must
        // run after the roles have been written.
        if (label == 0) label = w.polygonIdVar;
        if (int32_t rc = processVariable(w.stream, " Label=", 7, label, st, nullptr); rc != 0) return rc;
    }
    return 0;
}

// ROTATE= (a number or a variable), and a polygon's label rotation and splitting.
int32_t writeRotationAndPolygonSplit(PlotWork& w, bool polygon) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    // The number and the variable are kept in different cells, and the number wins when both hold
    // something.
    if (cellOf(s, pl::cell::ROTATE).kind == zor::OPTION_NUMBER) {
        put(w.stream, " Rotate=");
        zor::putNumber(w.stream, cellOf(s, pl::cell::ROTATE).value.number);
    } else if (const int32_t v = variableOf(s, pl::cell::ROTATE_VARIABLE); v != 0) {
        if (int32_t rc = processVariable(w.stream, " Rotate=", 8, v, st, nullptr); rc != 0) return rc;
    }
    if (polygon && zor::given(s, pl::cell::ROTATELABEL)) {
        put(w.stream, " RotateLabel=");
        put(w.stream, wordOf(cellOrdinal(s, pl::cell::ROTATELABEL), {"Auto", "None", "Vertical"}, "Auto"));
    }
    // The label of a polygon is split with these options, because the curve label branch that
    // reads the same cell skips polygons.
    if (polygon && zor::given(s, pl::cell::SPLITCHAR)) {
        put(w.stream, " LabelSplit=true LabelSplitChar=");
        zor::putQuoted(w.stream, textOf(s, pl::cell::SPLITCHAR));
        if (zor::stateFlag(st, pl::flag::SPLITCHARNODROP)) put(w.stream, " LabelSplitCharDrop=false");
        putSplitJustify(w, " LabelSplitJustify=");
    }
    return 0;
}

// TEXT's pad (one value, or the sides given) and the offsets it contributes to its axes.
void writeTextPadAndOffsets(PlotWork& w) {
    StatementNode* s = w.statement;
    // The three arrays run in parallel: index i is one side, its unit and its word. A side added
    // to one must be added to all three, and to the loop bound below.
    const int sides[] = {pl::cell::PAD_LEFT, pl::cell::PAD_RIGHT, pl::cell::PAD_TOP, pl::cell::PAD_BOTTOM};
    const int sideUnits[] = {pl::cell::PAD_LEFT_UNIT, pl::cell::PAD_RIGHT_UNIT, pl::cell::PAD_TOP_UNIT,
                             pl::cell::PAD_BOTTOM_UNIT};
    const std::string_view sideWords[] = {" left=", " right=", " top=", " bottom="};
    bool anySide = false;
    for (int side : sides) anySide = anySide || zor::given(s, side);
    // A single PAD= value takes precedence over the sides. With only left 5 and top 3 given,
    // without units, the result is pad=( left=5 top=3), and the other sides are left to the
    // template.
    if (zor::given(s, pl::cell::PAD)) {
        put(w.stream, " pad=");
        putNumberUnit(w, pl::cell::PAD, pl::cell::PAD_UNIT);
    } else if (anySide) {
        put(w.stream, " pad=(");
        for (int i = 0; i < 4; ++i)
            if (zor::given(s, sides[i])) {
                put(w.stream, sideWords[i]);
                putNumberUnit(w, sides[i], sideUnits[i]);
            }
        put(w.stream, ")");
    }
    // A keyword form is taken before the list form. In the list, 1 to 4 stand for XMIN, XMAX, YMIN
    // and YMAX, so 1 and 2 give contributeOffsets=( XMIN XMAX).
    if (zor::given(s, pl::cell::CONTRIBUTEOFFSETS)) {
        put(w.stream, cellOrdinal(s, pl::cell::CONTRIBUTEOFFSETS) == 2 ? " contributeOffsets=None"
                                                                        : " contributeOffsets=All");
    } else if (const int32_t n = zor::numberListCount(s, pl::cell::CONTRIBUTEOFFSETS_LIST); n > 0) {
        put(w.stream, " contributeOffsets=(");
        for (int32_t i = 0; i < n; ++i)
            put(w.stream, wordOf(zor::numberListItem(s, pl::cell::CONTRIBUTEOFFSETS_LIST, i),
                                 {" XMIN", " XMAX", " YMIN", " YMAX"}, ""));
        put(w.stream, ")");
    }
}

// The size response and its bounds: TEXT's text size, else the line thickness.
int32_t writeSizeResponse(PlotWork& w, bool text) {
    StatementNode* s = w.statement;
    if (const int32_t v = variableOf(s, pl::cell::SIZERESPONSE); v != 0) {
        // The two role names differ in length, so the length is measured here and not given as a
        // number.
        const char* role = text ? " SizeResponse=" : " LineThicknessResponse=";
        if (int32_t rc = processVariable(w.stream, role, static_cast<int32_t>(std::strlen(role)), v, w.state, nullptr); rc != 0)
            return rc;
    }
    if (zor::given(s, pl::cell::SIZEMIN)) {
        put(w.stream, " SizeMin=");
        putNumberUnit(w, pl::cell::SIZEMIN, pl::cell::SIZEMIN_UNIT);
    }
    if (zor::given(s, pl::cell::SIZEMAX)) {
        put(w.stream, text ? " SizeMax=" : " LineThicknessMax=");
        putNumberUnit(w, pl::cell::SIZEMAX, pl::cell::SIZEMAX_UNIT);
    }
    if (zor::given(s, pl::cell::SIZEMAXRESPONSE)) {
        put(w.stream, text ? " SizeMaxResponse=" : " LineThicknessMaxResponse=");
        zor::putNumber(w.stream, cellOf(s, pl::cell::SIZEMAXRESPONSE).value.number);
    }
    return 0;
}

// TEXT's position (a variable or a word), the split width and vertical centring, TEXT's split
// policy, the cluster axis and TEXT's outline and fill.
int32_t writeTextPlacementAndSplit(PlotWork& w, bool text) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    if (text) {
        // A position variable gives each text its own place and is used before a fixed position
        // word.
        if (const int32_t v = variableOf(s, pl::cell::POSITION_TEXT); v != 0) {
            if (int32_t rc = processVariable(w.stream, " position=", 10, v, st, nullptr); rc != 0) return rc;
        } else if (zor::given(s, pl::cell::POSITION_TEXT)) {
            put(w.stream, " position=");
            put(w.stream, wordOf(cellOrdinal(s, pl::cell::POSITION_TEXT),
                                 {"Top", "TopRight", "Right", "BottomRight", "Bottom", "BottomLeft", "Left", "TopLeft", "Center"}, ""));
        }
    }
    if (zor::given(s, pl::cell::SPLITWIDTH)) {
        put(w.stream, " splitwidth=");
        zor::putNumber(w.stream, cellOf(s, pl::cell::SPLITWIDTH).value.number);
    }
    if (zor::given(s, pl::cell::VCENTER))
        put(w.stream, cellOrdinal(s, pl::cell::VCENTER) == 2 ? " vcenter=baseline" : " vcenter=bbox");
    // The split character, the no-drop flag and the justification are read for TEXT only within a
    // given SPLITPOLICY=. A SPLITCHAR= on its own therefore has no effect on the text.
    if (text && zor::given(s, pl::cell::SPLITPOLICY)) {
        put(w.stream, " splitpolicy=");
        put(w.stream, wordOf(cellOrdinal(s, pl::cell::SPLITPOLICY), {"none", "split", "splitalways"}, "none"));
        if (zor::given(s, pl::cell::SPLITCHAR)) {
            put(w.stream, " SplitChar=");
            zor::putQuoted(w.stream, textOf(s, pl::cell::SPLITCHAR));
        }
        if (zor::stateFlag(st, pl::flag::SPLITCHARNODROP)) put(w.stream, " SplitCharDrop=false");
        putSplitJustify(w, " SplitJustify=");
    }
    if (zor::given(s, pl::cell::CLUSTERAXIS))
        put(w.stream, cellOrdinal(s, pl::cell::CLUSTERAXIS) == 2 ? " clusteraxis=Y" : " clusteraxis=X");
    // The list is opened only when at least one part will be in it. With both flags the result is
    // Display=( Outline Fill).
    if (text && (zor::stateFlag(st, pl::flag::OUTLINE) || zor::stateFlag(st, pl::flag::BACKFILL))) {
        put(w.stream, " Display=(");
        if (zor::stateFlag(st, pl::flag::OUTLINE)) put(w.stream, " Outline");
        if (zor::stateFlag(st, pl::flag::BACKFILL)) put(w.stream, " Fill");
        put(w.stream, ")");
    }
    return 0;
}

// POLYGON's offsets, labels and rotation, the baseline, bubble scaling and order, TEXT's pad,
// offsets, backlight, size response, position and splitting, and the line-thickness response.
int32_t writePolygonTextAndSizeOptions(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const bool polygon = kindIs(w, "POLYGON");
    const bool text = kindIs(w, "TEXT");
    // Each of these groups belongs to one kind, so it is guarded by the keyword. The options
    // between them test only their own cells and flags, and apply to whichever kind had them set.
    if (polygon)
        if (int32_t rc = writePolygonLabelPlace(w); rc != 0) return rc;
    if (int32_t rc = writeRotationAndPolygonSplit(w, polygon); rc != 0) return rc;
    const AttrMembers baseline = {{AttrKind::Color, pl::cell::BASELINEATTRS_COLOR},
                                  {AttrKind::Pattern, pl::cell::BASELINEATTRS_PATTERN},
                                  {AttrKind::Thickness, pl::cell::BASELINEATTRS_THICKNESS, pl::cell::BASELINEATTRS_THICKNESS_UNIT}};
    if (zor::attrGroupGiven(s, pl::cell::BASELINEATTRS, baseline))
        if (int32_t rc = zor::writeAttrGroup(s, w.stream, " BaseLineAttrs=", pl::cell::BASELINEATTRS, baseline, ")"); rc != 0)
            return rc;
    if (zor::stateFlag(st, pl::flag::ABSSCALE)) put(w.stream, " RelativeScale=false");
    if (text) writeTextPadAndOffsets(w);
    if (zor::given(s, pl::cell::DRAWORDER)) {
        put(w.stream, " DrawOrder=");
        put(w.stream, wordOf(cellOrdinal(s, pl::cell::DRAWORDER), {"Size", "Data"}, ""));
    }
    // The flag says that backlight was asked for, and the cell says how strong. Without a number
    // the template chooses the strength through auto.
    if (zor::stateFlag(st, pl::flag::BACKLIGHT)) {
        put(w.stream, " backlight=");
        if (cellOf(s, pl::cell::BACKLIGHT).kind == zor::OPTION_NUMBER)
            zor::putNumber(w.stream, cellOf(s, pl::cell::BACKLIGHT).value.number);
        else
            put(w.stream, "auto");
    }
    if (int32_t rc = writeSizeResponse(w, text); rc != 0) return rc;
    return writeTextPlacementAndSplit(w, text);
}

// Arrow heads, cap scale, error-bar attributes and marker-character attributes.
int32_t writeArrowsCapsAndMarkerCharacters(PlotWork& w) {
    const StatementNode* s = w.statement;
    const ProcedureState* st = w.state;
    const bool vector = kindIs(w, "VECTOR");
    // Without arrow heads their shape and position have no meaning, so the flag suppresses both
    // even when they are given.
    if (zor::stateFlag(st, pl::flag::NOARROWHEADS)) {
        put(w.stream, " Arrowheads=false");
    } else {
        if (zor::given(s, pl::cell::ARROWHEADSHAPE_SERIES)) {
            put(w.stream, " ArrowheadShape=");
            put(w.stream, wordOf(cellOrdinal(s, pl::cell::ARROWHEADSHAPE_SERIES), {"open", "closed", "filled", "barbed"}, ""));
        }
        if (zor::given(s, pl::cell::ARROWHEADPOS)) {
            // VECTOR and the other kinds share the cell but not the words: code 1 is in for a
            // vector and start for a series. Code 3 is both in either list, and a code beyond the
            // list gives none.
            put(w.stream, vector ? " ArrowDirection=" : " ArrowHeadPosition=");
            put(w.stream, wordOf(cellOrdinal(s, pl::cell::ARROWHEADPOS),
                                 vector ? std::initializer_list<std::string_view>{"in", "out", "both"}
                                        : std::initializer_list<std::string_view>{"start", "end", "both"},
                                 "none"));
        }
    }
    if (zor::given(s, pl::cell::ERRORCAPSCALE)) {
        // Box plots scale the caps of their whiskers, which the template names differently from
        // error bar caps.
        put(w.stream, kindIs(w, "VBOX") || kindIs(w, "HBOX") ? " capScale=" : " errorBarCapScale=");
        zor::putNumber(w.stream, cellOf(s, pl::cell::ERRORCAPSCALE).value.number);
    }
    const AttrMembers errorBar = {{AttrKind::Color, pl::cell::ERRORBARATTRS_COLOR},
                                  {AttrKind::Pattern, pl::cell::ERRORBARATTRS_PATTERN},
                                  {AttrKind::Thickness, pl::cell::ERRORBARATTRS_THICKNESS, pl::cell::ERRORBARATTRS_THICKNESS_UNIT}};
    // VLINE and HLINE are left out, so error bar attributes given on them are not written by this
    // step.
    if (!kindIs(w, "VLINE") && !kindIs(w, "HLINE") && zor::attrGroupGiven(s, pl::cell::ERRORBARATTRS, errorBar))
        if (int32_t rc = zor::writeAttrGroup(s, w.stream, " ErrorBarAttrs=", pl::cell::ERRORBARATTRS, errorBar, ")"); rc != 0)
            return rc;
    const AttrMembers characters = {{AttrKind::Color, pl::cell::MARKERCHARATTRS_COLOR},
                                    {AttrKind::Family, pl::cell::MARKERCHARATTRS_FAMILY},
                                    {AttrKind::Size, pl::cell::MARKERCHARATTRS_SIZE, pl::cell::MARKERCHARATTRS_SIZE_UNIT},
                                    {AttrKind::Weight, pl::cell::MARKERCHARATTRS_WEIGHT},
                                    {AttrKind::Style, pl::cell::MARKERCHARATTRS_STYLE}};
    // Needs markerCharGiven from writeGroupsAndAttributes. Attributes for marker characters are
    // dropped silently when the plot draws no characters.
    if (w.elementClass == 1 && w.markerCharGiven && zor::attrGroupGiven(s, pl::cell::MARKERCHARATTRS, characters))
        if (int32_t rc = zor::writeAttrGroup(s, w.stream, " MarkerCharacterAttrs=", pl::cell::MARKERCHARATTRS, characters, ")");
            rc != 0)
            return rc;
    return 0;
}

// HIGHLOW's open, close and label roles, caps and clipped caps.
int32_t writeHighLowOptions(PlotWork& w) {
    if (!kindIs(w, "HIGHLOW")) return 0;
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    struct Role {
        int cell;
        const char* role;
    };
    // The four roles are independent, and an absent one is skipped. The first that fails ends the
    // statement.
    for (const Role& r : {Role{pl::cell::OPEN, " Open="}, Role{pl::cell::CLOSE, " Close="},
                          Role{pl::cell::HIGHLABEL, " HighLabel="}, Role{pl::cell::LOWLABEL, " LowLabel="}})
        if (const int32_t v = variableOf(s, r.cell); v != 0)
            if (int32_t rc = processVariable(w.stream, r.role, static_cast<int32_t>(std::strlen(r.role)), v, st, nullptr); rc != 0)
                return rc;
    // A cap can be a variable, giving a shape per observation, or a fixed shape given as a code.
    // Code 2 on HIGHCAP gives highCap=serif.
    for (const Role& r : {Role{pl::cell::HIGHCAP, " highCap="}, Role{pl::cell::LOWCAP, " lowCap="}}) {
        const zor::OptionCell& c = cellOf(s, r.cell);
        if (c.kind == zor::OPTION_NAMES) {
            if (int32_t rc = processVariable(w.stream, r.role, static_cast<int32_t>(std::strlen(r.role)), variableOf(s, r.cell), st,
                                             nullptr);
                rc != 0)
                return rc;
        } else if (c.kind == zor::OPTION_NUMBER) {
            put(w.stream, r.role);
            put(w.stream, wordOf(cellOrdinal(s, r.cell),
                                 {"none", "serif", "barbedArrow", "filledArrow", "openArrow", "closedArrow"}, ""));
        }
    }
    if (zor::stateFlag(st, pl::flag::CLIPCAP)) {
        put(w.stream, " ClipCap=true");
        if (zor::given(s, pl::cell::CLIPCAPSHAPE)) {
            // Class 3 means that writeSwitches found the bar type. The shape is then reported and
            // left out, but ClipCap=true has already been written and the statement goes on.
            if (w.elementClass == 3) {
                zor::xpmlog(kMessageSet, kMsgClipCapShapeOnBars);
            } else {
                put(w.stream, " ClipCapShape=");
                put(w.stream, wordOf(cellOrdinal(s, pl::cell::CLIPCAPSHAPE),
                                     {"DEFAULT", "SERIF", "BARBEDARROW", "FILLEDARROW", "OPENARROW", "CLOSEDARROW",
                                      "CLIPPEDARROW"},
                                     ""));
            }
        }
    }
    return 0;
}

// TIP=NONE, then the data tips.
void writeDataTips(PlotWork& w) {
    if (zor::stateFlag(w.state, pl::flag::TIP_NONE)) put(w.stream, " tip=none");
    // The section must reflect the plot as it is now; tips are written before the group roles, so
    // groupGiven is not yet known at this point.
    zor::PlotSection p = sectionOf(w);
    zor::writeDataTips(p);
}

// Group roles, then the marker, line and outline attributes.
int32_t writeGroupsAndAttributes(PlotWork& w) {
    // One section is passed through all the calls, so the marker and line writers see what the
    // group writer found. The findings are copied to w as they arise, because the label, name and
    // fill steps build sections of their own.
    zor::PlotSection p = sectionOf(w);
    if (int32_t rc = zor::writeGroupRoles(p); rc != 0) return rc;
    w.groupGiven = p.groupGiven;
    if (int32_t rc = zor::writeMarkerAttributes(p); rc != 0) return rc;
    w.markerCharGiven = p.markerCharGiven;
    zor::writeFilledOutlinedMarkers(p);
    zor::writeLineAttributes(p);
    w.cycledLineStyle = p.cycledLineStyle;
    return 0;
}

// The display list, TRANSPARENCY=, the fill and fill-pattern attributes.
int32_t writeDisplayAndFill(PlotWork& w) {
    zor::PlotSection p = sectionOf(w);
    // The legend text is moved into the section and back again. It is moved back before rc is
    // returned, so w holds the text whichever way the call ends, and writeLegendLabel reads it
    // later.
    p.legendLabelText = std::move(w.legendLabelText);
    // A plot without limits passes a null pointer here in place of its alpha value.
    p.limitsAlpha = w.limits != nullptr ? &w.limits->alpha : nullptr;
    const int32_t rc = zor::writeDisplayTransparencyAndFill(p);
    w.legendLabelText = std::move(p.legendLabelText);
    return rc;
}

void writeLegendLabel(PlotWork& w) {
    const StatementNode* s = w.statement;
    const zor::OptionCell& model = cellOf(s, pl::cell::MODELNAME);
    if (kindIs(w, "BAND") && model.kind == zor::OPTION_TEXT && model.data != nullptr && model.value.count > 0) {
        // User text inside a quoted template string is escaped.
        put(w.stream, " modelName=");
        zor::putQuoted(w.stream, std::string_view(static_cast<const char*>(model.data), static_cast<size_t>(model.value.count)));
    }
    // The label is the first that exists: LEGENDLABEL=, the text made by earlier steps, the X
    // label, the Y label, and last a word for the kind of plot. writeRoles fills the X label only
    // for FRINGE, HISTOGRAM and DENSITY, so most plots reach the Y label.
    const zor::OptionCell& label = cellOf(s, pl::cell::LEGENDLABEL);
    const bool labelGiven = label.kind == zor::OPTION_TEXT && label.data != nullptr && label.value.count > 0;
    // A block gets a legend label only when one is given or made; a heat map never.
    if (kindIs(w, "BLOCK") && !labelGiven && w.legendLabelText.empty()) return;
    if (kindIs(w, "HEATMAP")) return;  // HEATMAP and HEATMAPPARM
    put(w.stream, " LegendLabel=\"");
    if (labelGiven)
        zor::putEscaped(w.stream, std::string_view(static_cast<const char*>(label.data), static_cast<size_t>(label.value.count)));
    else if (!w.legendLabelText.empty())
        zor::putEscaped(w.stream, w.legendLabelText);
    else if (!w.xLabelText.empty())
        zor::putEscaped(w.stream, w.xLabelText);
    else if (!w.yLabelText.empty())
        zor::putEscaped(w.stream, w.yLabelText);
    else
        put(w.stream, kindIs(w, "LINEPARM")      ? "LineParm"
                      : kindIs(w, "HIGHLOW")     ? "HighLow"
                      : kindIs(w, "ELLIPSEPARM") ? "EllipseParm"
                                                 : "Band");
    put(w.stream, "\"");
}

void writePlotName(PlotWork& w) {
    // A plot left without a name here is entered in neither registry. curveLabelWritten,
    // groupGiven and colourRolesDone must all be final by now, so this comes after the curve
    // labels and the colour response.
    const StatementNode* s = w.statement;
    std::string name;
    const zor::OptionCell& given = cellOf(s, pl::cell::NAME);
    if (given.kind == zor::OPTION_TEXT && given.data != nullptr && given.value.count > 0) {
        name.assign(static_cast<const char*>(given.data), static_cast<size_t>(given.value.count));
    } else if (w.curveLabelWritten || kindIs(w, "BLOCK") ||
               (kindIs(w, "HISTOGRAM") && !w.groupGiven && !zor::stateFlag(w.state, zor::kFlagManyHistograms))) {
        // A plot labelled by its curve label, a block and a lone histogram without groups get no
        // generated name, so no legend entry.
        return;
    } else {
        char field[zor::kNameFieldWidth];
        const std::string_view keyword = zor::keywordOf(s);
        // The keyword, cut to at most 32 characters, is placed in the fixed-width field that
        // defaultName completes. wzstrip then gives the length to keep, so the padding does not
        // become part of the name.
        zor::vzmp(keyword.data(), static_cast<int32_t>(std::min<size_t>(keyword.size(), 32)), field, zor::kNameFieldWidth);
        zor::defaultName(field, w.state);
        name.assign(field, static_cast<size_t>(zor::wzstrip(field, zor::kNameFieldWidth)));
    }
    // The name goes between double quotes, so it is escaped like every other user text there.
    put(w.stream, " NAME=\"");
    zor::putEscaped(w.stream, name);
    put(w.stream, "\"");
    // A plot coloured by a response goes to the colour registry with the label of that response,
    // or its name when there is no label. Other plots go to the legend registry marked as grouped
    // or not. The key is the name as it was before escaping.
    if (w.colourRolesDone) {
        ProcedureState* st = w.state;
        kx::mapAddHandles(st->colorRespRegistry, zor::textHandle(name),
                          st->colorResponseLabel != nullptr ? st->colorResponseLabel : st->colorResponseName);
    } else {
        kx::mapAddHandles(w.state->legendRegistry, zor::textHandle(name),
                          zor::textHandle(w.groupGiven ? zor::kLegendGroup : zor::kLegendEmpty));
    }
}

}  // namespace

// An unknown keyword gives an empty view, so a caller can also use this to ask whether parsePlot
// handles the statement.
std::string_view plotTemplateStatement(std::string_view keyword) {
    const PlotKind* kind = plotKindOf(keyword);
    return kind != nullptr ? kind->templateName : std::string_view{};
}

// Builds one template statement by running the writers in a fixed order over a shared PlotWork.
// Text goes straight to the stream, so a nonzero result can leave a partly written statement
// behind, and the caller must not use the template then.
int32_t parsePlot(StatementNode* statement, ProcedureState* state, KxObject* plotStream, int32_t isPrimary) {
    // The driver hands over only plot statements, and the grammar admits none outside the table.
    const PlotKind* kind = plotKindOf(zor::keywordOf(statement));
    if (kind == nullptr) return 1;

    PlotWork w;
    w.statement = statement;
    w.state = state;
    w.stream = plotStream;
    w.isPrimary = isPrimary;
    w.keyword = statement->keyword;
    w.elementClass = kind->elementClass;
    if (keywordIs(statement, "SCATTER") || keywordIs(statement, "SERIES")) {
        w.scatterOrSeries = true;
        // A nonzero X variable means that an earlier SCATTER or SERIES is waiting for a partner.
        // writeRoles compares the two and clears the state.
        if (state->firstScatterXVar != 0) state->laterScatterSeen = 1;
    }
    if ((keywordIs(statement, "SERIES") || keywordIs(statement, "SPLINE") || keywordIs(statement, "BAND")) &&
        state->subpixelMode == zor::kSubpixelNone)
        state->subpixelMode = zor::kSubpixelPreferred;
    // The keyword itself, not a longer one beginning with it (VBAR, not VBARPARM).
    auto exactly = [statement](std::string_view word) {
        // The keyword field has a fixed size and is padded with blanks. A word that fills it
        // completely has no following character to look at, so the size is tested first; otherwise
        // a blank must follow.
        return keywordIs(statement, word) && (word.size() == sizeof statement->keyword || statement->keyword[word.size()] == ' ');
    };
    // This test matches by beginning, so it is also true for VBARPARM, HBARPARM, VBARBASIC and
    // HBARBASIC. isSummarised uses the exact test, because only the plain keywords have their
    // statistics computed by the procedure.
    w.isBarChart = keywordIs(statement, "VBAR") || keywordIs(statement, "HBAR");
    w.isLineChart = exactly("VLINE") || exactly("HLINE");
    w.isDotChart = exactly("DOT");
    w.isSummarised = exactly("VBAR") || exactly("HBAR") || w.isLineChart || w.isDotChart;
    // The horizontal test also accepts longer keywords, so the parameter and basic bars starting
    // with HBAR are turned as well.
    w.isHorizontal = kindIs(w, "HBAR") || kindIs(w, "HLINE") || kindIs(w, "HBOX") || w.isDotChart;
    // A bar, line or dot chart after the step's first category chart must agree with its groups.
    w.followsCategoryChart = (w.isSummarised || keywordIs(statement, "VBARPARM") || keywordIs(statement, "HBARPARM")) &&
                             state->catVarNum != 0;
    if (keywordIs(statement, "HLINE")) state->axisTypeY = zor::kAxisTypeDiscrete;
    if (keywordIs(statement, "BLOCK")) {
        // A block draws its fill, outline and values unless told otherwise.
        if (!zor::stateFlag(state, pl::flag::NOFILL)) zor::setStateFlag(state, pl::flag::FILL);
        if (!zor::stateFlag(state, pl::flag::NOOUTLINE)) zor::setStateFlag(state, pl::flag::OUTLINE);
        if (!zor::stateFlag(state, pl::flag::NOVALUES)) zor::setStateFlag(state, pl::flag::VALUES);
    }
    if (keywordIs(statement, "DENSITY") && state->subpixelMode == zor::kSubpixelNone)
        state->subpixelMode = zor::kSubpixelPreferred;
    // Only the HEATMAP that bins its data sets this. HEATMAPPARM begins with the same word and has
    // to be excluded by name.
    if (keywordIs(statement, "HEATMAP") && !keywordIs(statement, "HEATMAPPARM")) state->hasHeatMap = 1;
    // Must come before the template name is written, because both go to the same stream and the
    // name opens this plot's own statement.
    if (int32_t rc = writeLeadingStatements(statement, state, plotStream); rc != 0) return rc;
    put(plotStream, kind->templateName);
    // Without a discrete attribute map ATTRID= is ignored, so the text stays empty and no unknown
    // ID is reported for a block.
    if (const zor::OptionCell& id = cellOf(statement, pl::cell::ATTRID);
        state->hasDiscreteAttrMap && (id.kind == zor::OPTION_TEXT || id.kind == zor::OPTION_NAMES)) {
        if (id.data != nullptr && id.value.count > 0)
            w.attrIdText.assign(static_cast<const char*>(id.data), static_cast<size_t>(id.value.count));
    }
    if (state->hasRangeAttrMap) w.rangeAttrIdText = std::string(textOf(statement, pl::cell::RATTRID));

    // The category is checked before the roles are written and recorded only after they succeed,
    // so a failed statement does not leave its category for later box plots to be compared with.
    if (int32_t rc = checkBoxCategory(statement, state); rc != 0) return rc;
    if (int32_t rc = writeRoles(w); rc != 0) return rc;
    recordBoxCategory(statement, state, plotStream);
    if (int32_t rc = writeSwitches(w); rc != 0) return rc;
    writeCategoryStatistics(w);
    writeOrientationAndMarkers(w);
    writeDataTips(w);
    // Sets groupGiven and markerCharGiven. The label, curve label and plot name steps below read
    // them, so none of those can move above this line.
    if (int32_t rc = writeGroupsAndAttributes(w); rc != 0) return rc;
    if (int32_t rc = writeLabelAttributes(w); rc != 0) return rc;
    if (int32_t rc = writeErrorBarsAndCurveLabels(w); rc != 0) return rc;
    // May fill the legend text, so it has to precede writeDistributionOptions and
    // writeLegendLabel, which both use it.
    if (int32_t rc = writeDisplayAndFill(w); rc != 0) return rc;
    if (int32_t rc = writeWeight(w); rc != 0) return rc;
    if (int32_t rc = writeFrequency(statement, state, plotStream); rc != 0) return rc;
    writeBoxStatistics(statement, state, plotStream);
    writeDistributionOptions(statement, state, plotStream, w.legendLabelText);
    if (int32_t rc = writeUrlAndBarWidth(w); rc != 0) return rc;
    if (int32_t rc = writeArrowsCapsAndMarkerCharacters(w); rc != 0) return rc;
    writeLegendLabel(w);
    if (int32_t rc = writeColourResponse(w); rc != 0) return rc;
    if (int32_t rc = writeDataLabels(w); rc != 0) return rc;
    // Follows writeColourResponse and the curve labels, whose results decide whether the plot gets
    // a name and where it is registered.
    writePlotName(w);
    if (int32_t rc = writeBoxDisplay(statement, state, plotStream); rc != 0) return rc;
    writeGroupLayout(w);
    if (int32_t rc = writeHighLowOptions(w); rc != 0) return rc;
    writeFillTypeAndEndColour(w);
    if (int32_t rc = writeBlockAndFringeOptions(w); rc != 0) return rc;
    if (int32_t rc = writePolygonTextAndSizeOptions(w); rc != 0) return rc;
    put(plotStream, ";");
    // The semicolon has closed the plot statement, so whatever this writes stands as a statement
    // of its own. Its result becomes the result of the whole translation.
    return writeLimitScatter(w);
}

}  // namespace qvpanel
