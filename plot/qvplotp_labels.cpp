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

// ---------------------------------------------------------------------------------------------
// Data tips (the shared section)
// ---------------------------------------------------------------------------------------------

int32_t writeDataTips(PlotWork& w) {
    // The shared writer receives just this section, so percentResponse has to be copied in before
    // the call. The zor:: qualifier picks the shared function over this one, which has the same
    // name.
    zor::PlotSection p = sectionOf(w);
    p.percentResponse = w.percentResponse;
    zor::writeDataTips(p);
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
    if (given(s, pcell::SEGLABELFORMAT)) {
        // Option texts carry their own leading blank and equals sign, so sections can append to
        // the stream one after another without a separator.
        put(w.stream, " SegmentLabelFormat=");
        put(w.stream, cellText(s, pcell::SEGLABELFORMAT));
    }
    if (given(s, pcell::DATALABELFORMAT)) {
        put(w.stream, " BarLabelFormat=");
        put(w.stream, cellText(s, pcell::DATALABELFORMAT));
    }

    // 2. Label stripping.
    if (k.isScatter && flag(st, pflag::LABELSTRIP)) {
        // For SCATTER the flag has an effect only when there is text to strip: marker characters
        // or data labels. Without either, nothing is written, and the STRIP test below is not
        // reached because this outer condition already held.
        if (w.markerCharacters || flag(st, pflag::DATALABEL)) put(w.stream, " LabelStrip=true");
    } else if (k.isText && flag(st, pflag::STRIP)) {
        put(w.stream, " strip=true");
    }

    // 3. Error-bar variables of SCATTER and STEP.
    struct ErrorRole {
        int cell;
        std::string_view scatterRole;
        // An empty role marks an error variable that the plot kind has no option for. STEP has Y
        // limits only, so both of its X entries are empty.
        std::string_view stepRole;
    };
    static constexpr ErrorRole kErrorRoles[] = {{pcell::YERRORUPPER, " YErrorUpper=", " ErrorUpper="},
                                                {pcell::YERRORLOWER, " YErrorLower=", " ErrorLower="},
                                                {pcell::XERRORUPPER, " XErrorUpper=", {}},
                                                {pcell::XERRORLOWER, " XErrorLower=", {}}};
    bool errorVariables = false;
    for (const ErrorRole& role : kErrorRoles) {
        const int32_t variable = cellVariable(s, role.cell);
        // Variable number 0 means the option was not given.
        if (variable == 0) continue;
        errorVariables = true;
        // Every kind but STEP takes the scatter role names, so a new kind that spells these
        // options differently needs its own column in the table.
        const std::string_view roleText = k.isStep ? role.stepRole : role.scatterRole;
        if (roleText.empty()) continue;
        // A failure ends the whole section at once and hands the code to the caller. Text written
        // up to then stays in the stream.
        if (int32_t rc = processVariable(w.stream, roleText.data(), static_cast<int32_t>(roleText.size()), variable, st, nullptr);
            rc != 0)
            return rc;
    }
    if (errorVariables && flag(st, pflag::NOERRORCAPS)) put(w.stream, " ErrorBarCapShape=none");

    // 4. JUSTIFY= of STEP.
    if (k.isStep && given(s, pcell::JUSTIFY)) {
        const int32_t justify = cellCode(s, pcell::JUSTIFY);
        put(w.stream, " Justify=");
        // Code 1 is Left and 2 is Right; any other code, 3 or 0 for instance, becomes Center. The
        // two split justifications further down read their codes the same way.
        put(w.stream, justify == 1 ? "Left" : justify == 2 ? "Right" : "Center");
    }

    // 5. The curve label.
    if (flag(st, pflag::CURVELABEL) && !k.isPolygon) {
        put(w.stream, " CurveLabel=");
        // The label comes from the first source that applies: the text given, the group variable,
        // the slope variable or slope number of a LINEPARM, and last the response label. The
        // keyword is already in the stream, so each branch has to write a value or return an
        // error.
        if (given(s, pcell::CURVELABEL)) {
            putQuoted(w.stream, cellText(s, pcell::CURVELABEL));
            // With a group role the text is written but not counted as a curve label. Step 8 then
            // adds no location for it unless a band label exists, and writePlotName still gives
            // the plot a default name.
            w.curveLabelWritten = !w.groupRoleGiven;
        } else if (st->groupVarName != nullptr) {
            writeVariableName(w, handleText(st->groupVarName));
            w.curveLabelWritten = true;
        } else if (k.isLineParm && cellVariable(s, pcell::SLOPE) != 0) {
            VariableInfo* info = variableInfo(st, cellVariable(s, pcell::SLOPE));
            if (info == nullptr) return 1;
            writeVariableName(w, nameOf(info));
            w.curveLabelWritten = true;
        } else if (k.isLineParm && cellIsNumber(s, pcell::SLOPE)) {
            // The quotes are written by hand because the value is put together from a fixed word
            // and a number, with no outside text to escape.
            put(w.stream, "\"slope=");
            putNumber(w.stream, cellNumber(s, pcell::SLOPE));
            put(w.stream, "\"");
            w.curveLabelWritten = true;
        } else {
            // An empty label is still written as a quoted text, so the option keeps a value.
            putQuoted(w.stream, w.responseLabel);
            w.curveLabelWritten = true;
        }
    }

    // 6. Curve-label text attributes (LABELATTRS= on HIGHLOW, BLOCK and POLYGON).
    const AttrMembers curveMembers = {{AttrKind::Color, pcell::CURVELABELATTRS_COLOR},
                                      {AttrKind::Size, pcell::CURVELABELATTRS_SIZE, pcell::CURVELABELATTRS_SIZE_UNIT},
                                      {AttrKind::Family, pcell::CURVELABELATTRS_FAMILY},
                                      {AttrKind::Weight, pcell::CURVELABELATTRS_WEIGHT},
                                      {AttrKind::Style, pcell::CURVELABELATTRS_STYLE}};
    // One set of cells serves both keywords. HIGHLOW, BLOCK and POLYGON write it as LabelAttrs,
    // all other kinds as CurveLabelAttrs, whether or not a label was written above.
    if (attrGroupGiven(s, pcell::CURVELABELATTRS, curveMembers)) {
        const std::string_view keyword = k.isHighLow || k.isBlock || k.isPolygon ? " LabelAttrs=" : " CurveLabelAttrs=";
        writeAttrGroup(w, keyword, pcell::CURVELABELATTRS, curveMembers, " )");
    }

    // 7. BAND's upper and lower curve labels.
    if (given(s, pcell::CURVELABELUPPER)) {
        put(w.stream, " CurveLabelUpper=");
        putQuoted(w.stream, cellText(s, pcell::CURVELABELUPPER));
        // Either band label is enough to let step 8 run, even when curveLabelWritten is still
        // false.
        w.bandCurveLabel = true;
    }
    if (given(s, pcell::CURVELABELLOWER)) {
        put(w.stream, " CurveLabelLower=");
        putQuoted(w.stream, cellText(s, pcell::CURVELABELLOWER));
        w.bandCurveLabel = true;
    }

    // 8. Location, position and splitting of a curve label.
    if ((w.bandCurveLabel || w.curveLabelWritten) && !k.isPolygon) {
        // Only a given code of 2 means outside. An absent option and any other code both write
        // Inside, so the location is always explicit once this block is entered.
        const bool outside = given(s, pcell::CURVELABELLOC) && cellCode(s, pcell::CURVELABELLOC) == 2;
        put(w.stream, outside ? " CurveLabelLocation=Outside" : " CurveLabelLocation=Inside");
        // Without a position, LINEPARM gets Max in both locations. Other kinds get End when the
        // label is inside, and no position at all when it is outside.
        if (!given(s, pcell::CURVELABELPOS)) {
            if (k.isLineParm)
                put(w.stream, " CurveLabelPosition=Max");
            else if (!outside)
                put(w.stream, " CurveLabelPosition=End");
        } else {
            const int32_t position = cellCode(s, pcell::CURVELABELPOS);
            put(w.stream, " CurveLabelPosition=");
            static constexpr std::string_view kPositions[] = {"Auto", "Min", "Max", "Start", "End"};
            // Auto is kept only for outside labels. Inside, code 1 is replaced by Max for LINEPARM
            // or End for the rest, and the log message names the replacement in capitals.
            if (position == 1 && !outside) {
                const std::string_view replacement = k.isLineParm ? "MAX" : "END";
                logText(854, 82, replacement);
                put(w.stream, k.isLineParm ? "Max" : "End");
            } else {
                // Codes count from 1, so 4 reads kPositions[3], Start. A code outside 1 to 5, such
                // as 7, falls back to Auto and logs nothing.
                put(w.stream, position >= 1 && position <= 5 ? kPositions[position - 1] : kPositions[0]);
            }
        }
        // The split character is one statement option with two readers: it is written here for
        // curve labels and again in writeDataLabels for data labels.
        if (given(s, pcell::SPLITCHAR)) {
            put(w.stream, " CurveLabelSplit=true CurveLabelSplitChar=");
            putQuoted(w.stream, cellText(s, pcell::SPLITCHAR));
            // Dropping the split character is left to the default; the option is written only to
            // turn it off.
            if (flag(st, pflag::SPLITCHARNODROP)) put(w.stream, " CurveLabelSplitCharDrop=false");
            if (given(s, pcell::SPLITJUSTIFY)) {
                const int32_t justify = cellCode(s, pcell::SPLITJUSTIFY);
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
        // A missing type counts as code 2, Auto. Codes start at 1, so 4 reads kTypes[3], Percent,
        // and a code outside 1 to 6 also ends as Auto.
        const int32_t type = given(s, pcell::DATALABEL_HISTOGRAM) ? cellCode(s, pcell::DATALABEL_HISTOGRAM) : 2;
        put(w.stream, " DataLabelType=");
        put(w.stream, type >= 1 && type <= 6 ? kTypes[type - 1] : kTypes[1]);
        // Histograms leave here, so the fit policy and split options below are not written for
        // them.
        return 0;
    }
    // Positions from 2 up write nothing in this section, not even the split options.
    if (w.dataLabelPosition >= 2) return 0;

    const int32_t labelVariable = cellVariable(s, pcell::DATALABEL);
    // These starting values stay in force for kinds that are not summarised; the block below
    // replaces them for summarised category charts.
    int32_t statistic = 1;
    int32_t index = 0;
    bool summarisedLabel = false;
    if (k.isSummarisedCategory) {
        const int32_t colour = cellVariable(s, pcell::COLORRESPONSE);
        if (colour != 0 && labelVariable == colour) {
            // When the label variable is also the colour response, the label must name the
            // colour's summary column. Its statistic is stored 10 higher than the plain codes, so
            // 14 becomes 4, and its index is the size of the response list instead of the plot's
            // own response index.
            statistic = w.colorStatCode - 10;
            index = elementCount(st->catResponseVars);
        } else {
            statistic = given(s, pcell::STAT) ? cellCode(s, pcell::STAT) : 1;
            index = w.responseIndex;
        }
        // A label variable counts as summarised only if it is in the response list; listIndexOf
        // gives 0 when it is not. Otherwise the variable itself is written by processVariable.
        summarisedLabel = labelVariable != 0 && listIndexOf(st->catResponseVars, labelVariable) != 0;
    }

    if (labelVariable != 0) {
        if (summarisedLabel) {
            VariableInfo* info = variableInfo(st, labelVariable);
            if (info == nullptr) return 1;
            put(w.stream, " DataLabel=");
            // The plot reads summarised data here, so the label refers to the column named from
            // statistic, index and variable, not to the variable itself.
            writeVariableName(w, summaryColumnName(statistic, index, nameOf(info)));
        } else if (int32_t rc = processVariable(w.stream, " DataLabel=", 11, labelVariable, st, nullptr); rc != 0) {
            return rc;
        }
        // Label variables of summarised charts are recorded in the state. The line is reached only
        // after the option was written without an error.
        if (k.isSummarisedCategory) listAddInt(st->dataLabelVars, labelVariable);
    } else if (w.yVarName.empty()) {
        // With neither a label variable nor a Y variable there is just a count to show. Line and
        // dot charts name its column, _PERCENT_ for statistic 4 and _FREQUENCY_ for the rest;
        // kinds not listed here write nothing.
        if (k.isLineChart || k.isDotChart)
            put(w.stream, statistic == 4 ? " DataLabel=_PERCENT_" : " DataLabel=_FREQUENCY_");
        else if (k.isBarChart && k.isSummarisedCategory)
            put(w.stream, " DataLabelType=auto");
        else if (k.isBasicBar)
            put(w.stream, " barLabel=TRUE");
    } else {
        // With a Y variable, summarised bars let the label type follow the bar. Line and dot
        // charts need the summary column of Y, waterfall and basic bars have a switch, and every
        // other kind is labelled with the Y variable itself.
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

    if (given(s, pcell::DATALABELFITPOLICY_VBAR)) {
        static constexpr std::string_view kPolicies[] = {"None", "Split", "SplitAlways", "Rotate", "InsidePreferred"};
        const int32_t policy = cellCode(s, pcell::DATALABELFITPOLICY_VBAR);
        put(w.stream, k.isBasicBar ? " barLabelFitPolicy=" : " dataLabelFitPolicy=");
        // Codes 1 to 5 pick a policy, so 3 gives SplitAlways; anything else is None.
        put(w.stream, policy >= 1 && policy <= 5 ? kPolicies[policy - 1] : kPolicies[0]);
    }
    if (given(s, pcell::SPLITCHAR)) {
        // Bar charts split through their fit policy and not through DataLabelSplit. The policy is
        // set to splitalways only if the statement gave none, which keeps the option from being
        // written twice.
        if (!k.isBarChart)
            put(w.stream, " DataLabelSplit=true");
        else if (!given(s, pcell::DATALABELFITPOLICY_VBAR))
            put(w.stream, " DataLabelFitPolicy=splitalways");
        put(w.stream, " DataLabelSplitChar=");
        putQuoted(w.stream, cellText(s, pcell::SPLITCHAR));
        if (flag(st, pflag::SPLITCHARNODROP)) put(w.stream, " DataLabelSplitCharDrop=false");
        if (given(s, pcell::SPLITJUSTIFY)) {
            const int32_t justify = cellCode(s, pcell::SPLITJUSTIFY);
            put(w.stream, " DataLabelSplitJustify=");
            put(w.stream, justify == 1 ? "Left" : justify == 2 ? "Right" : "Center");
        }
    }
    return 0;
}

}  // namespace qvplot
