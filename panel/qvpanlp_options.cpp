// Later option sections of the QVPANEL plot translator: the weight variable, URL= and bar
// width, the colour statistic and colour response (the shared section), the data labels with
// their fit policy, splitting and position, the group layout and baseline (the shared section),
// and the fill type and end colour of bars.
#include <cstring>
#include <initializer_list>

#include "common/attr_text.h"
#include "common/category_sections.h"
#include "common/kx_calls.h"
#include "common/plot_sections.h"
#include "common/text_escape.h"
#include "host/services.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanlp_work.h"

namespace qvpanel {

namespace pl = cells::plot;
namespace kx = zor::kx;
using zor::put;

namespace {

constexpr int32_t kMsgCharacterInNumericRole = 12;
constexpr int32_t kMsgOtherWeight = 60;
constexpr int32_t kMsgSplitLabelPlaced = 91;

// Codes count from 1: with Left, Right, Center, code 2 gives Right, while 0 or 4 gives the
// fallback. The lower bound is tested first because code 0 would otherwise read before the start
// of the list.
std::string_view wordOf(int32_t code, std::initializer_list<std::string_view> words, std::string_view otherwise) {
    if (code >= 1 && static_cast<size_t>(code) <= words.size()) return *(words.begin() + (code - 1));
    return otherwise;
}

// A variable or column name: bare when it is a plain name, else (or in name-literal mode) as a
// name literal.
void putName(const PlotWork& w, std::string_view name) {
    if (zor::stateFlag(w.state, zor::kFlagNameLiterals) || !zor::isPlainName(name))
        zor::writeNameLiteral(w.stream, name.data(), static_cast<int32_t>(name.size()));
    else
        put(w.stream, name);
}

// Passes the length along with the text, since a string_view need not end in a null character. The
// nullptr means that no statement keyword goes with the role.
int32_t role(PlotWork& w, std::string_view text, int32_t variable) {
    return processVariable(w.stream, text.data(), static_cast<int32_t>(text.size()), variable, w.state, nullptr);
}

// These two kinds take the label options under other names, barLabel and barLabelFitPolicy, which
// is why writeDataLabels asks for them separately.
bool basicBar(const PlotWork& w) { return kindIs(w, "VBARBASIC") || kindIs(w, "HBARBASIC"); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Weight variable
// ---------------------------------------------------------------------------------------------

int32_t writeWeight(PlotWork& w) {
    // Zero means no WEIGHT= was given, which is no error. A missing descriptor or a character
    // variable returns 1 before any column is registered or text written.
    const int32_t variable = variableOf(w.statement, pl::cell::WEIGHT);
    if (variable == 0) return 0;
    ProcedureState* st = w.state;
    zor::VariableInfo* info = zor::describeVariable(st, variable);
    if (info == nullptr) return 1;
    if (info->type == zor::kVarCharacter) {
        zor::logCharacterInNumericRole(kMessageSet, kMsgCharacterInNumericRole, info, " WEIGHT=");
        return 1;
    }
    // The column without a label of its own and without axis use.
    if (kx::listIndexOf(st->columnVarNums, info->number) == 0) {
        if (st->dataObject != nullptr) zor::addMirroredColumn(st->dataObject, info);
        kx::listAddInt(st->columnVarNums, info->number);
    }
    // With weight 4 recorded and 7 named here, message 60 is logged, 4 stays in force and the
    // result is still 0. No Weight= role is written for these charts, as the weighting happens in
    // the statistics.
    if (w.isSummarised) {
        // The statistics weight every summarised chart of the step with the first weight.
        if (st->weightVarNum != 0 && st->weightVarNum != variable)
            zor::xpmlog(kMessageSet, kMsgOtherWeight);
        else
            st->weightVarNum = variable;
        return 0;
    }
    // Summarised charts have already returned, so the filter mark and the role below apply to the
    // remaining plots only.
    if (keywordIs(w.statement, "HISTOGRAM") || keywordIs(w.statement, "DENSITY"))
        zor::markRowFilter(st, variable, zor::kUsageWeightFilter);
    put(w.stream, " Weight=");
    putName(w, zor::variableName(info));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// URL= and BARWIDTH=
// ---------------------------------------------------------------------------------------------

int32_t writeUrlAndBarWidth(PlotWork& w) {
    if (const int32_t variable = variableOf(w.statement, pl::cell::URL); variable != 0) {
        // The variable joins urlVars only after its role was written successfully; on failure
        // BARWIDTH= is skipped as well.
        if (int32_t rc = role(w, " URL=", variable); rc != 0) return rc;
        kx::listAddInt(w.state->urlVars, variable);
    }
    if (zor::given(w.statement, pl::cell::BARWIDTH)) {
        put(w.stream, " barwidth=");
        zor::putNumber(w.stream, zor::cellOf(w.statement, pl::cell::BARWIDTH).value.number);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Colour statistic and colour response
// ---------------------------------------------------------------------------------------------

int32_t writeColourResponse(PlotWork& w) {
    // The shared section works on its own structure, so its findings must be copied back to w.
    // writeDataLabels reads colorStatCode and colorByFrequency to name the label column, so this
    // has to run before it. Both are copied even when rc is nonzero; colourRolesDone is only ever
    // set here, never cleared.
    zor::CategorySection c = categoryOf(w);
    const int32_t rc = zor::writeColourResponse(c);
    w.colorStatCode = c.colorStatCode;
    w.colorByFrequency = c.colorByFrequency;
    if (c.colourResponseDone) w.colourRolesDone = true;
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Data labels
// ---------------------------------------------------------------------------------------------

int32_t writeDataLabels(PlotWork& w) {
    StatementNode* s = w.statement;
    ProcedureState* st = w.state;
    // Without the data label flag nothing below runs, so the fit policy, split character and label
    // position are ignored too.
    if (!zor::stateFlag(st, pl::flag::DATALABEL_FLAG)) return 0;

    // Histograms take a label type instead of a label column and return here, before the fit
    // policy, splitting and position. A left-out value and a code outside the list both end as
    // Auto.
    if (kindIs(w, "HISTOGRAM")) {
        put(w.stream, " DataLabelType=");
        put(w.stream, zor::given(s, pl::cell::DATALABEL_HISTOGRAM)
                          ? wordOf(zor::cellOrdinal(s, pl::cell::DATALABEL_HISTOGRAM),
                                   {"None", "Auto", "Count", "Percent", "Proportion", "Density"}, "Auto")
                          : "Auto");
        return 0;
    }

    const int32_t labelVariable = variableOf(s, pl::cell::DATALABEL);
    // Without STAT= the statistic is 1; it goes into the summary column name and decides between
    // frequency and percent further down.
    int32_t statistic = zor::given(s, pl::cell::STAT) ? zor::cellOrdinal(s, pl::cell::STAT) : 1;
    int32_t index = w.responseIndex;
    bool summaryColumn = false;
    if (w.isSummarised) {
        const int32_t colour = variableOf(s, pl::cell::COLORRESPONSE);
        // A label variable that is also the colour response must show the colour's statistic, not
        // the bar's. The colour codes lie 10 higher, so 13 becomes 3, and 0 (none recorded)
        // becomes 1. The index is then the present length of catResponseVars instead of the
        // response's own.
        if (colour != 0 && !w.colorByFrequency && labelVariable == colour) {
            statistic = w.colorStatCode != 0 ? w.colorStatCode - 10 : 1;
            index = kx::elementCount(st->catResponseVars);
        }
        // Only a variable already among the summarised responses has a summary column to point at;
        // other label variables are written as ordinary roles.
        summaryColumn = labelVariable != 0 && kx::listIndexOf(st->catResponseVars, labelVariable) != 0;
    }

    if (labelVariable != 0) {
        if (summaryColumn) {
            zor::VariableInfo* info = zor::describeVariable(st, labelVariable);
            if (info == nullptr) return 1;
            put(w.stream, " DataLabel=");
            putName(w, zor::summaryColumnName(statistic, index, zor::variableName(info)));
        } else if (int32_t rc = role(w, " DataLabel=", labelVariable); rc != 0) {
            return rc;
        }
        // Reached only after the label was written without error, and only when the step keeps
        // such a list.
        if (w.isSummarised && st->dataLabelVars != nullptr) kx::listAddInt(st->dataLabelVars, labelVariable);
    } else if (w.yNameText.empty()) {
        // With no response name, line and dot charts are labelled with a count column: statistic 4
        // picks _PERCENT_, all others, including the default 1, _FREQUENCY_. A plot that is
        // neither summarised nor a basic bar gets no label text here.
        if (w.isLineChart || w.isDotChart)
            put(w.stream, statistic == 4 ? " DataLabel=_PERCENT_" : " DataLabel=_FREQUENCY_");
        else if (w.isSummarised)
            put(w.stream, " DataLabelType=auto");
        else if (basicBar(w))
            put(w.stream, " barLabel=TRUE");
    } else {
        // Line and dot charts need the summary column by name, built from the statistic, the
        // response index and the response name; other summarised charts leave the choice to the
        // automatic label type. Plots outside these groups and the basic bars are labelled with
        // the response column itself.
        if (w.isLineChart || w.isDotChart) {
            put(w.stream, " DataLabel=");
            putName(w, zor::summaryColumnName(statistic, w.responseIndex, w.yNameText));
        } else if (w.isSummarised) {
            put(w.stream, " DataLabelType=auto");
        } else if (basicBar(w)) {
            put(w.stream, " barLabel=TRUE");
        } else {
            put(w.stream, " DataLabel=");
            putName(w, w.yNameText);
        }
    }

    // Kept in a variable because the split section must know whether a policy has been written
    // already.
    const bool fitPolicy = zor::given(s, pl::cell::DATALABELFITPOLICY_VBAR);
    if (fitPolicy) {
        put(w.stream, basicBar(w) ? " barLabelFitPolicy=" : " dataLabelFitPolicy=");
        put(w.stream, wordOf(zor::cellOrdinal(s, pl::cell::DATALABELFITPOLICY_VBAR),
                             {"None", "Split", "SplitAlways", "Rotate", "InsidePreferred"}, "None"));
    }
    const bool splitChar = zor::given(s, pl::cell::SPLITCHAR);
    if (splitChar) {
        // Bars split through the fit policy and other plots through a switch of their own. A bar
        // whose policy was given keeps it, since splitalways would write the option a second time;
        // so with Rotate plus a split character, only the character is added.
        if (!w.isBarChart)
            put(w.stream, " DataLabelSplit=true");
        else if (!fitPolicy)
            put(w.stream, " DataLabelFitPolicy=splitalways");
        put(w.stream, " DataLabelSplitChar=");
        zor::putQuoted(w.stream, textOf(s, pl::cell::SPLITCHAR));
        if (zor::stateFlag(st, pl::flag::SPLITCHARNODROP)) put(w.stream, " DataLabelSplitCharDrop=false");
        if (zor::given(s, pl::cell::SPLITJUSTIFY)) {
            put(w.stream, " DataLabelSplitJustify=");
            put(w.stream, wordOf(zor::cellOrdinal(s, pl::cell::SPLITJUSTIFY), {"Left", "Right", "Center"}, "Center"));
        }
    }
    // The ordinals run one ahead of the word list: 3 becomes 2 and gives Bottom. Ordinal 1 becomes
    // 0, falls outside the list and gives Top, the same as ordinal 2.
    if (zor::given(s, pl::cell::DATALABELPOS)) {
        put(w.stream, " dataLabelPosition=");
        put(w.stream, wordOf(zor::cellOrdinal(s, pl::cell::DATALABELPOS) - 1,
                             {"Top", "Bottom", "Left", "Right", "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center"},
                             "Top"));
    } else if (splitChar && !kindIs(w, "BLOCK") && !kindIs(w, "VBOX") && !kindIs(w, "HBOX") && !w.isBarChart) {
        // Split labels with no position of their own are put at the top right and the log says so;
        // block plots, box plots and bar charts are exempt.
        put(w.stream, " dataLabelPosition=TopRight");
        zor::xpmlog(kMessageSet, kMsgSplitLabelPlaced);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Group layout, baseline, fill type and end colour
// ---------------------------------------------------------------------------------------------

void writeGroupLayout(PlotWork& w) {
    // Unlike writeColourResponse, this copies no field from the section back into w.
    zor::CategorySection c = categoryOf(w);
    zor::writeGroupLayout(c);
}

void writeFillTypeAndEndColour(PlotWork& w) {
    // The section is taken from w again at this call, not kept from writeGroupLayout. The function
    // is void, so a caller learns of no failure from it.
    zor::CategorySection c = categoryOf(w);
    zor::writeFillTypeAndEndColour(c);
}

}  // namespace qvpanel
