// Template statements the plot-statement translator writes behind the plot statement itself:
// the statistics margin of a category chart whose data labels sit at a side of the plot area
// (the limit scatter of a line chart is a shared category section).
#include <algorithm>
#include <string>

#include "common/attr_text.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

namespace {

// Writes the whole buffer of kColourTextLength characters, not a terminated string, so
// process_color has to fill every position of the uninitialised array.
void putColour(PlotWork& w, int cell) {
    const std::string_view text = cellText(w.statement, cell);
    char colour[kColourTextLength];
    process_color(text.data(), static_cast<int32_t>(text.size()), colour);
    put(w.stream, std::string_view(colour, kColourTextLength));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statistics tables in inner margins
// ---------------------------------------------------------------------------------------------

namespace {

// The order of the values is also the order of kSides in writeStatisticsTables, which is indexed
// by the enum's number. A new or moved side has to be changed in both places.
enum class Side { Top, Bottom, Left, Right };

// The decisions writeStatisticsTables makes once for the whole margin. The limit tables and the
// statistics table read the same record, so they agree on role, class and label side.
struct Margin {
    Side side;
    bool xTable;         // TOP and BOTTOM hold x tables, LEFT and RIGHT y tables
    bool reversed;       // the category axis is reversed
    int32_t limitKind;   // 0 none, 1 both, 2 upper, 3 lower
    std::string upper;   // limit column names
    std::string lower;
    // True when there is a group variable and it is not the category variable itself; only then do
    // the tables get a class= role.
    bool classPiece;
    // Decides how the limit names are written: data variables go through writeVariableName and may
    // become name literals, generated column names go out as they are.
    bool limitVariables = false;  // the limits are variables of the data (LIMITUPPER=, LIMITLOWER=)
};

// The label and value text attributes of a table, from DATALABELATTRS=.
void blockDataAttrs(PlotWork& w) {
    StatementNode* s = w.statement;
    // Tells whether there is anything to put in parentheses. Without this test a statement that
    // names only a style element, or nothing, would get an empty pair behind it.
    const bool members = given(s, pcell::DATALABELATTRS_COLOR) || given(s, pcell::DATALABELATTRS_SIZE) ||
                         given(s, pcell::DATALABELATTRS_FAMILY) || given(s, pcell::DATALABELATTRS_WEIGHT);
    // Label and values get the same attributes, so the text is written twice. With only a bold
    // weight given, the first pass yields " LabelAttrs=GraphDataText( Weight=bold )" and the
    // second the same behind " ValueAttrs=".
    for (std::string_view keyword : {" LabelAttrs=", " ValueAttrs="}) {
        put(w.stream, keyword);
        put(w.stream,
            given(s, pcell::DATALABELATTRS) ? cellText(s, pcell::DATALABELATTRS) : std::string_view("GraphDataText"));
        if (!members) continue;
        put(w.stream, "(");
        if (given(s, pcell::DATALABELATTRS_COLOR)) {
            put(w.stream, " Color=");
            putColour(w, pcell::DATALABELATTRS_COLOR);
        }
        if (given(s, pcell::DATALABELATTRS_FAMILY)) {
            put(w.stream, " Family=");
            putQuoted(w.stream, cellText(s, pcell::DATALABELATTRS_FAMILY));
        }
        if (given(s, pcell::DATALABELATTRS_SIZE)) {
            put(w.stream, " Size=");
            putNumber(w.stream, cellNumber(s, pcell::DATALABELATTRS_SIZE));
            // The unit follows the number directly; without a unit cell the bare number stands.
            if (given(s, pcell::DATALABELATTRS_SIZE_UNIT))
                put(w.stream, unitText(cellCode(s, pcell::DATALABELATTRS_SIZE_UNIT)));
        }
        // Code 2 is bold; every other code given is written as normal.
        if (given(s, pcell::DATALABELATTRS_WEIGHT))
            put(w.stream, cellCode(s, pcell::DATALABELATTRS_WEIGHT) == 2 ? " Weight=bold" : " Weight=normal");
        put(w.stream, " )");
    }
}

// Keeps the label at the same physical end of the table. The minimum of an x axis is at the left
// and the maximum of a y axis at the top; reversing the axis swaps the ends, so min and max are
// swapped too.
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

// Writes the class layout and order so that the table's groups follow those of the chart. Outside
// a cluster display only the internal data order can be written, and a descending group order adds
// nothing.
void putClassOrder(PlotWork& w) {
    const ProcedureState* st = w.state;
    // Internal order applies to a summarised chart whose groups are in data order while its
    // categories are ordered from kCatOrderRespAsc upwards. The reversed order below needs a
    // descending group order and a category order under that bound, so the two cannot both apply.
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

// Opens an axistable statement on the category variable, which is what lines each table up with
// the chart's categories. The caller adds the value role, the slash with the options and the
// closing semicolon.
void putTableHead(PlotWork& w, const Margin& m) {
    put(w.stream, m.xTable ? "axistable x=" : "axistable y=");
    writeVariableName(w, handleText(w.state->catVarName));
}

// Writes one complete table for one limit column. It repeats the axis, class and order options of
// writeStatisticTable, so that both kinds of table stand under the same categories and groups.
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
    // A missing STAT counts as 1, and a code below 1 is raised to 1, because the code goes into
    // the summary column's name.
    const int32_t statCode = given(s, pcell::STAT) ? std::max(cellCode(s, pcell::STAT), 1) : 1;

    putTableHead(w, m);
    if (const int32_t label = cellVariable(s, pcell::DATALABEL); label != 0) {
        VariableInfo* info = variableInfo(st, label);
        // A label variable that is also a summarised response is shown through its summary column.
        // Any other one, including one without a descriptor, goes to processVariable, which
        // registers it as a data column or returns 1. The 7 passed there is the length of "
        // value=".
        if (!k.isPreSummarised && info != nullptr && listIndexOf(st->catResponseVars, label) != 0) {
            put(w.stream, " value=");
            writeVariableName(w, summaryColumnName(statCode, w.responseIndex, nameOf(info)));
        } else if (int32_t rc = processVariable(w.stream, " value=", 7, label, st, nullptr); rc != 0) {
            return rc;
        }
        // Both ways of showing a label variable end here, so it is listed whether its summary
        // column or its own values are shown.
        if (st->dataLabelVars != nullptr) listAddInt(st->dataLabelVars, label);
    } else if (w.yVarName.empty()) {
        // Without a response variable the chart shows counts, so the table takes the frequency
        // column.
        put(w.stream, " value=_FREQUENCY_");
    } else if (k.isPreSummarised) {
        // Pre-summarised data already holds one value per bar, so the response variable is read
        // directly and no summary column name is built.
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
        // Without a class the table shows its label when limits were asked for, or when the flag
        // for several VBAR or VLINE statements is set; otherwise it shows only values.
        put(w.stream, m.limitKind != 0 || flag(st, zor::kFlagManyVbarVline) ? " display=(label)" : " display=(values)");
    }
    putClassOrder(w);
    if (!m.xTable) put(w.stream, " valuehalign=center");
    blockDataAttrs(w);
    put(w.stream, ";");
    return 0;
}

}  // namespace

// Builds the inner margin only for bar, line and dot charts with data labels at position 2 or
// higher. writeDataLabelPlacement has to run first, since it sets dataLabelPosition and
// dataLabelVariable, and writeCategoryStatistics too, since it sets limitsPosition. Returns 0 when
// there is nothing to write.
int32_t writeStatisticsTables(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    if (!flag(st, pflag::DATALABEL) || !(k.isBarChart || k.isLineChart || k.isDotChart) || w.dataLabelPosition < 2) return 0;

    Margin m;
    // Position 3, forced for a vertical bar chart with limits, gives Bottom and an x table;
    // position 5, forced for a horizontal one, gives Right and a y table.
    switch (w.dataLabelPosition) {
        case 2: m.side = Side::Top; break;
        case 3: m.side = Side::Bottom; break;
        case 4: m.side = Side::Left; break;
        default: m.side = Side::Right; break;
    }
    m.xTable = m.side == Side::Top || m.side == Side::Bottom;
    // The category axis is Y for a horizontal chart and X otherwise, and the secondary axis has
    // its own reverse setting.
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
                // When only LIMITSTAT was given there is no code for the side, and both limits are
                // shown.
                m.limitKind = given(s, pcell::LIMITS) ? cellCode(s, pcell::LIMITS) : kLimitsBoth;
            }
        } else if (k.isPreSummarised && (given(s, pcell::LIMITUPPER) || given(s, pcell::LIMITLOWER))) {
            const bool upper = given(s, pcell::LIMITUPPER);
            const bool lower = given(s, pcell::LIMITLOWER);
            if (upper)
                if (VariableInfo* info = variableInfo(st, cellVariable(s, pcell::LIMITUPPER))) m.upper = nameOf(info);
            if (lower)
                if (VariableInfo* info = variableInfo(st, cellVariable(s, pcell::LIMITLOWER))) m.lower = nameOf(info);
            // One variable alone gives a one-sided request: with only LIMITUPPER the kind is
            // kLimitsUpper and no lower table is written.
            m.limitKind = upper && lower ? kLimitsBoth : (upper ? kLimitsUpper : kLimitsLower);
            m.limitVariables = true;
        }
    }
    // Limit tables are written for charts without groups or with clustered groups; for other group
    // displays only the statistics table remains.
    const bool limitTables = m.limitKind != 0 && (st->groupVarName == nullptr || st->groupDisplay == kGroupDisplayCluster);
    m.classPiece = st->groupVarName != nullptr && st->groupVarNum != st->catVarNum;

    static constexpr std::string_view kSides[] = {"top", "bottom", "left", "right"};
    put(w.stream, " innermargin / align=");
    put(w.stream, kSides[static_cast<int>(m.side)]);
    // The margin is opaque only where the matching axis has no colour bands, because an opaque
    // background would cover them.
    if ((m.xTable && st->colorBandsX == 0) || (!m.xTable && st->colorBandsY == 0)) put(w.stream, " opaque=true");
    put(w.stream, ";");

    // The tables are stacked by side. With both limits, Top and Left give upper, statistic, lower;
    // Bottom and Right give lower, statistic, upper.
    const bool upperFirst = m.side == Side::Top || m.side == Side::Left;
    const bool writeUpper = m.limitKind == kLimitsBoth || m.limitKind == kLimitsUpper;
    const bool writeLower = m.limitKind == kLimitsBoth || m.limitKind == kLimitsLower;
    if (limitTables) {
        if (upperFirst && writeUpper) writeLimitTable(w, m, m.upper);
        if (!upperFirst && writeLower) writeLimitTable(w, m, m.lower);
    }
    // A refused label variable ends the work here with the innermargin block still open; the
    // nonzero code has to reach the driver, which fails the step.
    if (int32_t rc = writeStatisticTable(w, m); rc != 0) return rc;
    if (limitTables) {
        if (upperFirst && writeLower) writeLimitTable(w, m, m.lower);
        if (!upperFirst && writeUpper) writeLimitTable(w, m, m.upper);
    }
    put(w.stream, " endinnermargin;");
    return 0;
}

}  // namespace qvplot
