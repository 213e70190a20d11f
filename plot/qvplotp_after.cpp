// Template statements the plot-statement translator writes behind the plot statement itself:
// the invisible scatter plot that carries the error bars of a summarised line chart, and the
// statistics margin of a category chart whose data labels sit at a side of the plot area.
#include <algorithm>
#include <string>

#include "common/attr_text.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

namespace {

constexpr int kLineAttrs = 54;
constexpr int kLineAttrsColor = 14;
constexpr int kGroupOrder = 166;
constexpr int kClusterWidth = 167;
constexpr int kDataLabel = 18;
constexpr int kDataLabelAttrs = 111;
constexpr int kDataLabelColor = 112;
constexpr int kDataLabelSize = 113;
constexpr int kDataLabelSizeUnit = 132;
constexpr int kDataLabelFamily = 114;
constexpr int kDataLabelWeight = 115;
constexpr int kSeveralVerticalCharts = 34;  // flag: more than one VBAR.../VLINE statement

void putColour(PlotWork& w, int cell) {
    const std::string_view text = cellText(w.statement, cell);
    char colour[kColourTextLength];
    process_color(text.data(), static_cast<int32_t>(text.size()), colour);
    put(w.stream, std::string_view(colour, kColourTextLength));
}

std::string formatted(const char* format, int32_t value) {
    char buffer[64];
    const int32_t n = xpsstr(buffer, 64, format, value);
    return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 64 ? 64 : n)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Error-bar overlay of summarised line charts
// ---------------------------------------------------------------------------------------------

int32_t writeErrorBarOverlay(PlotWork& w) {
    const PlotKind& k = w.kind;
    if (!k.isLineChart || w.limits == nullptr) return 0;
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;

    const int32_t request = elementCount(st->catResponseVars);
    const int32_t category = cellVariable(s, pcell::X);
    const int32_t response = cellVariable(s, pcell::Y);
    const int32_t statCode = given(s, pcell::STAT) ? cellCode(s, pcell::STAT) : 1;

    put(w.stream, " Scatterplot");
    if (k.isHorizontal) {
        char hlimit[33];
        std::string padded = "HLIMIT";
        padded.resize(32, ' ');
        padded.copy(hlimit, 32);
        hlimit[32] = '\0';
        if (int32_t rc = processVariable(w.stream, " Y=", 3, category, st, hlimit); rc != 0) return rc;
        if (int32_t rc = processCatRespVariable(w.stream, response, st, hlimit, statCode, request); rc != 0) return rc;
    } else {
        if (int32_t rc = processVariable(w.stream, " X=", 3, category, st, w.keyword); rc != 0) return rc;
        if (int32_t rc = processCatRespVariable(w.stream, response, st, w.keyword, statCode, request); rc != 0) return rc;
    }
    put(w.stream, " / markerattrs=(size=0)");

    if (const int32_t group = cellVariable(s, pcell::GROUP); group != 0 && st->groupVarNum != 0) {
        const TextHandle key = textHandle(upperCase(handleText(st->groupVarName)));
        TextHandle reference = mapGetHandle(st->discreteAttrRefs, key);
        if (reference == nullptr) reference = mapGetHandle(st->groupAttrVars, key);
        if (reference != nullptr) {
            put(w.stream, " Group=");
            put(w.stream, handleText(reference));
            if (int32_t rc = processVariable(w.stream, " ", 1, group, st, nullptr); rc != 0) return rc;
        } else if (int32_t rc = processVariable(w.stream, " Group=", 7, group, st, nullptr); rc != 0) {
            return rc;
        }
    }
    if (st->groupDisplay >= 1 && st->groupDisplay <= 3) {
        static constexpr std::string_view kDisplays[] = {"stack", "cluster", "overlay"};
        put(w.stream, " groupdisplay=");
        put(w.stream, kDisplays[st->groupDisplay - 1]);
    }
    if (given(s, kGroupOrder) && st->catOrder < kCatOrderRespAsc) {
        static constexpr std::string_view kOrders[] = {"data", "ascending", "descending", "reversedata"};
        const int32_t order = cellCode(s, kGroupOrder);
        put(w.stream, " grouporder=");
        put(w.stream, order >= 1 && order <= 4 ? kOrders[order - 1] : kOrders[0]);
        st->groupOrder = order;
    }
    if (given(s, kClusterWidth)) {
        put(w.stream, " clusterwidth=");
        putNumber(w.stream, cellNumber(s, kClusterWidth));
    }
    if (flag(st, pflag::NOLIMITCAPS)) put(w.stream, " ErrorBarCapShape=none");

    const int32_t n = elementCount(st->catLimits);
    const AttrMembers limitMembers = {{AttrKind::Color, pcell::ERRORBAR_COLOR},
                                      {AttrKind::Pattern, pcell::ERRORBAR_PATTERN},
                                      {AttrKind::Thickness, pcell::ERRORBAR_THICKNESS, pcell::ERRORBAR_UNIT}};
    if (attrGroupGiven(s, pcell::ERRORBAR_STYLE, limitMembers)) {
        if (int32_t rc = writeAttrGroup(w, " ErrorBarAttrs=", pcell::ERRORBAR_STYLE, limitMembers, ")"); rc != 0) return rc;
    } else if (k.elementClass >= 2 && (given(s, kLineAttrsColor) || given(s, kLineAttrs))) {
        if (given(s, kLineAttrsColor)) {
            put(w.stream, " ErrorBarAttrs=(color=");
            putColour(w, kLineAttrsColor);
            put(w.stream, ")");
        } else {
            put(w.stream, " ErrorBarAttrs=(color=");
            put(w.stream, cellText(s, kLineAttrs));
            put(w.stream, ":contrastcolor)");
        }
    } else if (w.cycledLineStyle && st->autoCycleCode == 6 && st->groupVarNum == 0) {
        put(w.stream, " errorBarAttrs=(color=");
        put(w.stream, formatted("GraphData%d:contrastcolor)", st->styleIndex));
    }

    const std::string_view upperRole = k.isHorizontal ? " XErrorUpper=" : " YErrorUpper=";
    const std::string_view lowerRole = k.isHorizontal ? " XErrorLower=" : " YErrorLower=";
    if (w.limits->side != kLimitsLower) {
        put(w.stream, upperRole);
        put(w.stream, limitColumnName(true, n));
    }
    if (w.limits->side != kLimitsUpper) {
        put(w.stream, lowerRole);
        put(w.stream, limitColumnName(false, n));
    }
    if (flag(st, pflag::X2AXIS)) put(w.stream, " xaxis=x2");
    if (flag(st, pflag::Y2AXIS)) put(w.stream, " yaxis=y2");
    if (given(s, pcell::TRANSPARENCY)) {
        put(w.stream, " DataTransparency=");
        putNumber(w.stream, cellNumber(s, pcell::TRANSPARENCY));
    }
    if (given(s, pcell::DISCRETEOFFSET)) {
        put(w.stream, " discreteOffset=");
        putNumber(w.stream, cellNumber(s, pcell::DISCRETEOFFSET));
    }
    if (given(s, pcell::CAPSCALE)) {
        put(w.stream, " errorBarCapScale=");
        putNumber(w.stream, cellNumber(s, pcell::CAPSCALE));
    }
    put(w.stream, ";");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Statistics tables in inner margins
// ---------------------------------------------------------------------------------------------

namespace {

enum class Side { Top, Bottom, Left, Right };

struct Margin {
    Side side;
    bool xTable;         // TOP and BOTTOM hold x tables, LEFT and RIGHT y tables
    bool reversed;       // the category axis is reversed
    int32_t limitKind;   // 0 none, 1 both, 2 upper, 3 lower
    std::string upper;   // limit column names
    std::string lower;
    bool classPiece;
    bool limitVariables = false;  // the limits are variables of the data (LIMITUPPER=, LIMITLOWER=)
};

// The label and value text attributes of a table, from DATALABELATTRS=.
void blockDataAttrs(PlotWork& w) {
    StatementNode* s = w.statement;
    const bool members =
        given(s, kDataLabelColor) || given(s, kDataLabelSize) || given(s, kDataLabelFamily) || given(s, kDataLabelWeight);
    for (std::string_view keyword : {" LabelAttrs=", " ValueAttrs="}) {
        put(w.stream, keyword);
        put(w.stream, given(s, kDataLabelAttrs) ? cellText(s, kDataLabelAttrs) : std::string_view("GraphDataText"));
        if (!members) continue;
        put(w.stream, "(");
        if (given(s, kDataLabelColor)) {
            put(w.stream, " Color=");
            putColour(w, kDataLabelColor);
        }
        if (given(s, kDataLabelFamily)) {
            put(w.stream, " Family=");
            putQuoted(w.stream, cellText(s, kDataLabelFamily));
        }
        if (given(s, kDataLabelSize)) {
            put(w.stream, " Size=");
            putNumber(w.stream, cellNumber(s, kDataLabelSize));
            if (given(s, kDataLabelSizeUnit)) put(w.stream, unitText(cellCode(s, kDataLabelSizeUnit)));
        }
        if (given(s, kDataLabelWeight)) put(w.stream, cellCode(s, kDataLabelWeight) == 2 ? " Weight=bold" : " Weight=normal");
        put(w.stream, " )");
    }
}

void putLabelPosition(PlotWork& w, const Margin& m) {
    if (m.xTable)
        put(w.stream, m.reversed ? " labelPosition=max" : " labelPosition=min");
    else
        put(w.stream, m.reversed ? " labelPosition=min" : " labelPosition=max");
}

void putClassPiece(PlotWork& w, const Margin& m) {
    if (!m.classPiece) return;
    put(w.stream, " class=");
    writeVariableName(w, handleText(w.state->groupVarName));
}

void putClassOrder(PlotWork& w) {
    const ProcedureState* st = w.state;
    const bool internalOrder = st->dataSetInfo159 != 0 && w.kind.isSummarisedCategory && st->groupOrder == kGroupOrderData &&
                               st->catOrder >= kCatOrderRespAsc;
    if (st->groupDisplay == kGroupDisplayCluster) {
        put(w.stream, " classdisplay=cluster");
        if (st->groupOrder == kGroupOrderDescending && st->catOrder < kCatOrderRespAsc)
            put(w.stream, " classorder=_InternalReverseData");
        else if (internalOrder)
            put(w.stream, " classorder=_InternalData");
    } else if (internalOrder) {
        put(w.stream, " classorder=_InternalData");
    }
}

void putTableHead(PlotWork& w, const Margin& m) {
    put(w.stream, m.xTable ? "axistable x=" : "axistable y=");
    writeVariableName(w, handleText(w.state->catVarName));
}

void writeLimitTable(PlotWork& w, const Margin& m, const std::string& column) {
    ProcedureState* st = w.state;
    putTableHead(w, m);
    put(w.stream, " value=");
    if (m.limitVariables)
        writeVariableName(w, column);
    else
        put(w.stream, column);
    put(w.stream, " /");
    put(w.stream, " droponmissing=true");
    if (!m.xTable) put(w.stream, " valuehalign=center");
    if (flag(st, pflag::X2AXIS)) put(w.stream, " XAxis=x2");
    if (flag(st, pflag::Y2AXIS)) put(w.stream, " YAxis=y2");
    putClassPiece(w, m);
    putClassOrder(w);
    put(w.stream, " display=(label)");
    putLabelPosition(w, m);
    blockDataAttrs(w);
    put(w.stream, ";");
}

int32_t writeStatisticTable(PlotWork& w, const Margin& m) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    const int32_t statCode = given(s, pcell::STAT) ? std::max(cellCode(s, pcell::STAT), 1) : 1;

    putTableHead(w, m);
    if (const int32_t label = cellVariable(s, kDataLabel); label != 0) {
        VariableInfo* info = variableInfo(st, label);
        if (!k.isPreSummarised && info != nullptr && listIndexOf(st->catResponseVars, label) != 0) {
            put(w.stream, " value=");
            writeVariableName(w, summaryColumnName(statCode, w.responseIndex, nameOf(info)));
        } else if (int32_t rc = processVariable(w.stream, " value=", 7, label, st, nullptr); rc != 0) {
            return rc;
        }
        if (st->dataLabelVars != nullptr) listAddInt(st->dataLabelVars, label);
    } else if (w.yVarName.empty()) {
        put(w.stream, " value=_FREQUENCY_");
    } else if (k.isPreSummarised) {
        put(w.stream, " value=");
        writeVariableName(w, w.yVarName);
    } else {
        put(w.stream, " value=");
        writeVariableName(w, summaryColumnName(statCode, w.responseIndex, w.yVarName));
    }
    put(w.stream, " /");
    if (flag(st, pflag::X2AXIS)) put(w.stream, " XAxis=x2");
    if (flag(st, pflag::Y2AXIS)) put(w.stream, " YAxis=y2");
    putLabelPosition(w, m);
    if (m.classPiece) {
        putClassPiece(w, m);
        put(w.stream, " display=(label)");
    } else {
        put(w.stream, m.limitKind != 0 || flag(st, kSeveralVerticalCharts) ? " display=(label)" : " display=(values)");
    }
    putClassOrder(w);
    if (!m.xTable) put(w.stream, " valuehalign=center");
    blockDataAttrs(w);
    put(w.stream, ";");
    return 0;
}

}  // namespace

int32_t writeStatisticsTables(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    if (!flag(st, pflag::DATALABEL) || !(k.isBarChart || k.isLineChart || k.isDotChart) || w.dataLabelPosition < 2) return 0;

    Margin m;
    switch (w.dataLabelPosition) {
        case 2: m.side = Side::Top; break;
        case 3: m.side = Side::Bottom; break;
        case 4: m.side = Side::Left; break;
        default: m.side = Side::Right; break;
    }
    m.xTable = m.side == Side::Top || m.side == Side::Bottom;
    if (k.isHorizontal)
        m.reversed = flag(st, pflag::Y2AXIS) ? st->reverseY2 != 0 : st->reverseY != 0;
    else
        m.reversed = flag(st, pflag::X2AXIS) ? st->reverseX2 != 0 : st->reverseX != 0;

    // The limit columns, only without a DATALABEL= variable. A statement that made no limits
    // request (position 0) has no limit columns, so it gets no limit tables.
    m.limitKind = 0;
    if (!w.dataLabelVariable) {
        const bool limitsAsked = given(s, pcell::LIMITS) || given(s, pcell::LIMITSTAT);
        const int32_t statCode = given(s, pcell::STAT) ? cellCode(s, pcell::STAT) : 1;
        if (statCode == 2 && limitsAsked) {
            if (w.limitsPosition != 0) {
                m.upper = limitColumnName(true, w.limitsPosition);
                m.lower = limitColumnName(false, w.limitsPosition);
                m.limitKind = given(s, pcell::LIMITS) ? cellCode(s, pcell::LIMITS) : kLimitsBoth;
            }
        } else if (k.isPreSummarised && (given(s, pcell::LIMITUPPER) || given(s, pcell::LIMITLOWER))) {
            const bool upper = given(s, pcell::LIMITUPPER);
            const bool lower = given(s, pcell::LIMITLOWER);
            if (upper)
                if (VariableInfo* info = variableInfo(st, cellVariable(s, pcell::LIMITUPPER))) m.upper = nameOf(info);
            if (lower)
                if (VariableInfo* info = variableInfo(st, cellVariable(s, pcell::LIMITLOWER))) m.lower = nameOf(info);
            m.limitKind = upper && lower ? kLimitsBoth : (upper ? kLimitsUpper : kLimitsLower);
            m.limitVariables = true;
        }
    }
    const bool limitTables = m.limitKind != 0 && (st->groupVarName == nullptr || st->groupDisplay == kGroupDisplayCluster);
    m.classPiece = st->groupVarName != nullptr && st->groupVarNum != st->catVarNum;

    static constexpr std::string_view kSides[] = {"top", "bottom", "left", "right"};
    put(w.stream, " innermargin / align=");
    put(w.stream, kSides[static_cast<int>(m.side)]);
    if ((m.xTable && st->colorBandsX == 0) || (!m.xTable && st->colorBandsY == 0)) put(w.stream, " opaque=true");
    put(w.stream, ";");

    const bool upperFirst = m.side == Side::Top || m.side == Side::Left;
    const bool writeUpper = m.limitKind == kLimitsBoth || m.limitKind == kLimitsUpper;
    const bool writeLower = m.limitKind == kLimitsBoth || m.limitKind == kLimitsLower;
    if (limitTables) {
        if (upperFirst && writeUpper) writeLimitTable(w, m, m.upper);
        if (!upperFirst && writeLower) writeLimitTable(w, m, m.lower);
    }
    if (int32_t rc = writeStatisticTable(w, m); rc != 0) return rc;
    if (limitTables) {
        if (upperFirst && writeLower) writeLimitTable(w, m, m.lower);
        if (!upperFirst && writeUpper) writeLimitTable(w, m, m.upper);
    }
    put(w.stream, " endinnermargin;");
    return 0;
}

}  // namespace qvplot
