// Option sections of the plot-statement translator that write texts shown with a plot: the data
// tips with their formats and labels, the label formats, error variables and curve labels, and
// the data labels with their fit policies and splitting.
#include <string>

#include "common/text_escape.h"
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

namespace {

// One value of a text list cell (TIPFORMAT=, TIPLABEL=, DISPLAYSTATS=).
std::string_view listText(const StatementNode* s, int cell, int32_t index) {
    int32_t length = 0;
    const char* text = zparm(statementCell(s, cell), index, &length);
    return text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view{};
}

// Number of items of a number list cell (the keyword lists of TIP= and the kinds of TIPLABEL=).
int32_t numberCount(const StatementNode* s, int cell) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NUMBER) return 0;
    return c->data == nullptr ? 1 : c->value.count;
}

int32_t numberItem(const StatementNode* s, int cell, int32_t index) {
    const OptionCell* c = statementCell(s, cell);
    if (c->kind != OPTION_NUMBER) return 0;
    if (c->data == nullptr) return index == 0 ? static_cast<int32_t>(c->value.number) : 0;
    return index < c->value.count ? static_cast<int32_t>(static_cast<const double*>(c->data)[index]) : 0;
}

bool isAuto(std::string_view value) {
    if (value.size() != 4) return false;
    std::string upper(value);
    wzstrup(upper.data(), 4);
    return upper == "AUTO";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Data tips
// ---------------------------------------------------------------------------------------------
namespace {

constexpr int kTipVariables = 216;
constexpr int kTipBox = 220;
constexpr int kTipHeatMap = 303;
constexpr int kTipBasicBar = 304;
constexpr int kTipFormat = 217;
constexpr int kTipLabel = 218;
constexpr int kTipLabelKinds = 219;

std::string tipReference(int32_t role) {
    char buffer[20];
    const int32_t n = xpsstr(buffer, 20, " _tipvar%d_", role);
    return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : (n > 20 ? 20 : n)));
}

std::string_view keywordItem(int cell, int32_t code) {
    static constexpr std::string_view kBox[] = {" X", " N", " STD", " MIN", " MAX", " Q1", " Q3", " MEAN", " MEDIAN"};
    static constexpr std::string_view kHeatMap[] = {" X", " Y", " COLORRESPONSE"};
    static constexpr std::string_view kBasicBar[] = {" X", " Y", " GROUP"};
    if (cell == kTipBox) return code >= 1 && code <= 9 ? kBox[code - 1] : std::string_view{};
    if (cell == kTipHeatMap) return code >= 1 && code <= 3 ? kHeatMap[code - 1] : std::string_view{};
    return code >= 1 && code <= 3 ? kBasicBar[code - 1] : std::string_view{};
}

// TIPFORMAT= and TIPLABEL= for the first `roles` tip roles; reference(j) names role j.
template <typename Reference>
void writeTipFormatsAndLabels(PlotWork& w, int32_t roles, Reference reference) {
    const StatementNode* s = w.statement;
    if (given(s, kTipFormat)) {
        const int32_t count = std::min(zparmn(statementCell(s, kTipFormat)), roles);
        bool opened = false;
        for (int32_t j = 1; j <= count; ++j) {
            const std::string_view value = listText(s, kTipFormat, j - 1);
            if (value.find('.') != std::string_view::npos) {
                if (!opened) put(w.stream, " tipformat=(");
                opened = true;
                put(w.stream, reference(j));
                put(w.stream, "=");
                put(w.stream, value);
            } else if (!isAuto(value)) {
                std::string shown(value);
                if (shown.size() == 4) wzstrup(shown.data(), 4);
                logText(854, 94, shown);
            }
        }
        if (opened) put(w.stream, ")");
    }
    if (given(s, kTipLabel)) {
        const int32_t count = std::min(zparmn(statementCell(s, kTipLabel)), roles);
        bool opened = false;
        for (int32_t j = 1; j <= count; ++j) {
            const std::string_view value = listText(s, kTipLabel, j - 1);
            if (numberItem(s, kTipLabelKinds, j - 1) != 2) {
                if (!opened) put(w.stream, " tiplabel=(");
                opened = true;
                put(w.stream, reference(j));
                put(w.stream, "=");
                putQuoted(w.stream, value);
            } else if (!isAuto(value)) {
                std::string shown(value);
                if (shown.size() == 4) wzstrup(shown.data(), 4);
                logText(854, 94, shown);
            }
        }
        if (opened) put(w.stream, ")");
    }
}

}  // namespace

int32_t writeDataTips(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    const OptionCell* variables = statementCell(s, kTipVariables);
    if (variables->kind == OPTION_NAMES && variables->value.count >= 1 && variables->data != nullptr) {
        const int32_t n = variables->value.count;
        const auto* numbers = static_cast<const int32_t*>(variables->data);
        const int32_t response = k.isSummarisedCategory ? cellVariable(s, pcell::Y) : 0;
        bool extraRole = false;
        put(w.stream, " rolename=(");
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t variable = numbers[i - 1];
            put(w.stream, tipReference(i));
            put(w.stream, "=");
            if (!k.isSummarisedCategory) {
                processVariable(w.stream, "  ", 2, variable, st, nullptr);
                continue;
            }
            if (st->tipVars == nullptr) st->tipVars = kx::createList(kx::rootOf(w.stream));
            if (response != 0 && variable == response) {
                put(w.stream, handleText(st->lastStatColumn));
            } else if (st->tipVars != nullptr) {
                processVariable(w.stream, "  ", 2, variable, st, nullptr);
                listAddInt(st->tipVars, variable);
                if (response == 0) extraRole = true;
            }
        }
        if (extraRole) {
            put(w.stream, tipReference(n + 1));
            put(w.stream, w.percentResponse ? "= _PERCENT_" : "= _FREQUENCY_");
        }
        put(w.stream, ")");
        put(w.stream, " tip=(");
        for (int32_t i = 1; i <= n + (extraRole ? 1 : 0); ++i) put(w.stream, tipReference(i));
        put(w.stream, ")");
        writeTipFormatsAndLabels(w, n, [](int32_t j) { return tipReference(j); });
        return 0;
    }

    for (int cell : {kTipBox, kTipHeatMap, kTipBasicBar}) {
        const int32_t m = numberCount(s, cell);
        if (m < 1) continue;
        put(w.stream, " tip=(");
        for (int32_t i = 0; i < m; ++i) put(w.stream, keywordItem(cell, numberItem(s, cell, i)));
        put(w.stream, ")");
        writeTipFormatsAndLabels(w, m, [&](int32_t j) { return std::string(keywordItem(cell, numberItem(s, cell, j - 1))); });
        return 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Label formats, error variables and curve labels
// ---------------------------------------------------------------------------------------------

int32_t writeLabelFormatsAndCurveLabels(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;

    // 1. Segment-label and bar-label formats (format names, written as the grammar took them).
    if (given(s, 278)) {
        put(w.stream, " SegmentLabelFormat=");
        put(w.stream, cellText(s, 278));
    }
    if (given(s, 279)) {
        put(w.stream, " BarLabelFormat=");
        put(w.stream, cellText(s, 279));
    }

    // 2. Label stripping.
    if (k.isScatter && flag(st, 69)) {
        if (w.markerCharacters || flag(st, pflag::DATALABEL)) put(w.stream, " LabelStrip=true");
    } else if (k.isText && flag(st, 69)) {
        put(w.stream, " strip=true");
    }

    // 3. Error-bar variables of SCATTER and STEP.
    struct ErrorRole {
        int cell;
        std::string_view scatterRole;
        std::string_view stepRole;
    };
    static constexpr ErrorRole kErrorRoles[] = {{19, " YErrorUpper=", " ErrorUpper="},
                                                {20, " YErrorLower=", " ErrorLower="},
                                                {21, " XErrorUpper=", {}},
                                                {22, " XErrorLower=", {}}};
    bool errorVariables = false;
    for (const ErrorRole& role : kErrorRoles) {
        const int32_t variable = cellVariable(s, role.cell);
        if (variable == 0) continue;
        errorVariables = true;
        const std::string_view roleText = k.isStep ? role.stepRole : role.scatterRole;
        if (roleText.empty()) continue;
        if (int32_t rc = processVariable(w.stream, roleText.data(), static_cast<int32_t>(roleText.size()), variable, st, nullptr);
            rc != 0)
            return rc;
    }
    if (errorVariables && flag(st, 68)) put(w.stream, " ErrorBarCapShape=none");

    // 4. JUSTIFY= of STEP.
    if (k.isStep && given(s, 25)) {
        const int32_t justify = cellCode(s, 25);
        put(w.stream, " Justify=");
        put(w.stream, justify == 1 ? "Left" : justify == 2 ? "Right" : "Center");
    }

    // 5. The curve label.
    if (flag(st, pflag::CURVELABEL) && !k.isPolygon) {
        put(w.stream, " CurveLabel=");
        if (given(s, 26)) {
            putQuoted(w.stream, cellText(s, 26));
            w.curveLabelWritten = !w.groupRoleGiven;
        } else if (st->groupVarName != nullptr) {
            writeVariableName(w, handleText(st->groupVarName));
            w.curveLabelWritten = true;
        } else if (k.isLineParm && cellVariable(s, pcell::SLOPE_UPPER) != 0) {
            VariableInfo* info = variableInfo(st, cellVariable(s, pcell::SLOPE_UPPER));
            if (info == nullptr) return 1;
            writeVariableName(w, nameOf(info));
            w.curveLabelWritten = true;
        } else if (k.isLineParm && cellIsNumber(s, pcell::SLOPE_UPPER)) {
            put(w.stream, "\"slope=");
            putNumber(w.stream, cellNumber(s, pcell::SLOPE_UPPER));
            put(w.stream, "\"");
            w.curveLabelWritten = true;
        } else {
            // An empty label is still written as a quoted text, so the option keeps a value.
            putQuoted(w.stream, w.responseLabel);
            w.curveLabelWritten = true;
        }
    }

    // 6. Curve-label text attributes (LABELATTRS= on HIGHLOW, BLOCK and POLYGON).
    const AttrMembers curveMembers = {{AttrKind::Color, 118},  {AttrKind::Size, 119, 133}, {AttrKind::Family, 120},
                                      {AttrKind::Weight, 121}, {AttrKind::Style, 122}};
    if (attrGroupGiven(s, 117, curveMembers)) {
        const std::string_view keyword = k.isHighLow || k.isBlock || k.isPolygon ? " LabelAttrs=" : " CurveLabelAttrs=";
        writeAttrGroup(w, keyword, 117, curveMembers, " )");
    }

    // 7. BAND's upper and lower curve labels.
    if (given(s, 88)) {
        put(w.stream, " CurveLabelUpper=");
        putQuoted(w.stream, cellText(s, 88));
        w.bandCurveLabel = true;
    }
    if (given(s, 87)) {
        put(w.stream, " CurveLabelLower=");
        putQuoted(w.stream, cellText(s, 87));
        w.bandCurveLabel = true;
    }

    // 8. Location, position and splitting of a curve label.
    if ((w.bandCurveLabel || w.curveLabelWritten) && !k.isPolygon) {
        const bool outside = given(s, 23) && cellCode(s, 23) == 2;
        put(w.stream, outside ? " CurveLabelLocation=Outside" : " CurveLabelLocation=Inside");
        if (!given(s, 24)) {
            if (k.isLineParm)
                put(w.stream, " CurveLabelPosition=Max");
            else if (!outside)
                put(w.stream, " CurveLabelPosition=End");
        } else {
            const int32_t position = cellCode(s, 24);
            put(w.stream, " CurveLabelPosition=");
            static constexpr std::string_view kPositions[] = {"Auto", "Min", "Max", "Start", "End"};
            if (position == 1 && !outside) {
                const std::string_view replacement = k.isLineParm ? "MAX" : "END";
                logText(854, 82, replacement);
                put(w.stream, k.isLineParm ? "Max" : "End");
            } else {
                put(w.stream, position >= 1 && position <= 5 ? kPositions[position - 1] : kPositions[0]);
            }
        }
        if (given(s, 205)) {
            put(w.stream, " CurveLabelSplit=true CurveLabelSplitChar=");
            putQuoted(w.stream, cellText(s, 205));
            if (flag(st, 57)) put(w.stream, " CurveLabelSplitCharDrop=false");
            if (given(s, 206)) {
                const int32_t justify = cellCode(s, 206);
                put(w.stream, " CurveLabelSplitJustify=");
                put(w.stream, justify == 1 ? "Left" : justify == 2 ? "Right" : "Center");
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Data labels and label fit policies
// ---------------------------------------------------------------------------------------------

int32_t writeDataLabels(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    const PlotKind& k = w.kind;
    if (!flag(st, pflag::DATALABEL)) return 0;

    if (k.isHistogram) {
        static constexpr std::string_view kTypes[] = {"None", "Auto", "Count", "Percent", "Proportion", "Density"};
        const int32_t type = given(s, 224) ? cellCode(s, 224) : 2;
        put(w.stream, " DataLabelType=");
        put(w.stream, type >= 1 && type <= 6 ? kTypes[type - 1] : kTypes[1]);
        return 0;
    }
    if (w.dataLabelPosition >= 2) return 0;

    const int32_t labelVariable = cellVariable(s, 18);
    int32_t statistic = 1;
    int32_t index = 0;
    bool summarisedLabel = false;
    if (k.isSummarisedCategory) {
        const int32_t colour = cellVariable(s, pcell::COLORRESPONSE);
        if (colour != 0 && labelVariable == colour) {
            statistic = w.colorStatCode - 10;
            index = elementCount(st->catResponseVars);
        } else {
            statistic = given(s, pcell::STAT) ? cellCode(s, pcell::STAT) : 1;
            index = w.responseIndex;
        }
        summarisedLabel = labelVariable != 0 && listIndexOf(st->catResponseVars, labelVariable) != 0;
    }

    if (labelVariable != 0) {
        if (summarisedLabel) {
            VariableInfo* info = variableInfo(st, labelVariable);
            if (info == nullptr) return 1;
            put(w.stream, " DataLabel=");
            writeVariableName(w, summaryColumnName(statistic, index, nameOf(info)));
        } else if (int32_t rc = processVariable(w.stream, " DataLabel=", 11, labelVariable, st, nullptr); rc != 0) {
            return rc;
        }
        if (k.isSummarisedCategory) listAddInt(st->dataLabelVars, labelVariable);
    } else if (w.yVarName.empty()) {
        if (k.isLineChart || k.isDotChart)
            put(w.stream, statistic == 4 ? " DataLabel=_PERCENT_" : " DataLabel=_FREQUENCY_");
        else if (k.isBarChart && k.isSummarisedCategory)
            put(w.stream, " DataLabelType=auto");
        else if (k.isBasicBar)
            put(w.stream, " barLabel=TRUE");
    } else {
        if (k.isBarChart && k.isSummarisedCategory) {
            put(w.stream, " DataLabelType=auto");
        } else if (k.isLineChart || k.isDotChart) {
            put(w.stream, " DataLabel=");
            writeVariableName(w, summaryColumnName(statistic, w.responseIndex, w.yVarName));
        } else if (k.isWaterfall || k.isBasicBar) {
            put(w.stream, " barLabel=TRUE");
        } else {
            put(w.stream, " DataLabel=");
            writeVariableName(w, w.yVarName);
        }
    }

    constexpr int kFitPolicy = 221;
    if (given(s, kFitPolicy)) {
        static constexpr std::string_view kPolicies[] = {"None", "Split", "SplitAlways", "Rotate", "InsidePreferred"};
        const int32_t policy = cellCode(s, kFitPolicy);
        put(w.stream, k.isBasicBar ? " barLabelFitPolicy=" : " dataLabelFitPolicy=");
        put(w.stream, policy >= 1 && policy <= 5 ? kPolicies[policy - 1] : kPolicies[0]);
    }
    if (given(s, 205)) {
        if (!k.isBarChart)
            put(w.stream, " DataLabelSplit=true");
        else if (!given(s, kFitPolicy))
            put(w.stream, " DataLabelFitPolicy=splitalways");
        put(w.stream, " DataLabelSplitChar=");
        putQuoted(w.stream, cellText(s, 205));
        if (flag(st, 57)) put(w.stream, " DataLabelSplitCharDrop=false");
        if (given(s, 206)) {
            const int32_t justify = cellCode(s, 206);
            put(w.stream, " DataLabelSplitJustify=");
            put(w.stream, justify == 1 ? "Left" : justify == 2 ? "Right" : "Center");
        }
    }
    return 0;
}

}  // namespace qvplot
