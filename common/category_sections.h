// The role writer both procedures' translators use (each with its own table), and the sections
// of a plot statement that both write alike for summarised category charts (VBAR, HBAR, VLINE,
// HLINE, DOT) and their neighbours: the summary-column role, the statistic
// and error-limit request with its default legend label, the invisible scatter that carries the
// error bars of a line chart, the colour statistic and colour response, and the group layout,
// baseline and bubble options. Each procedure hands its cells, messages and the few places where
// it differs through a CategoryCalls record.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/limits_spec.h"
#include "common/procedure_state.h"
#include "common/shared_statements.h"
#include "zor/kx.h"
#include "zor/parse.h"

namespace zor {

// Width of the field the limit column names "_ERRORUPPER%d_" / "_ERRORLOWER%d_" are formatted in.
inline constexpr int32_t kLimitColumnField = 24;

// Limit column "_ERRORUPPER<n>_" or "_ERRORLOWER<n>_".
std::string limitColumnName(bool upper, int32_t position);

// Axis-role bits kept per numeric variable in state->columnUsage (8 bytes, bits in byte 2), and
// in byte 3 the rows a histogram or density plot leaves out by this variable.
struct ColumnUsage {
    uint8_t reserved0[2];
    uint8_t axisBits;
    uint8_t rowFilter;
    uint8_t reserved4[4];
};
static_assert(sizeof(ColumnUsage) == 8);
inline constexpr uint8_t kUsageX = 0x08;
inline constexpr uint8_t kUsageY = 0x04;
inline constexpr uint8_t kUsageX2 = 0x20;
inline constexpr uint8_t kUsageY2 = 0x10;
// Row filters: FREQ= leaves out a row whose value is missing or below 1, WEIGHT= one whose
// value is missing or not above 0.
inline constexpr uint8_t kUsageFreqFilter = 0x01;
inline constexpr uint8_t kUsageWeightFilter = 0x02;

// Marks the FREQ= (kUsageFreqFilter) or WEIGHT= (kUsageWeightFilter) variable of a histogram or
// density plot in its usage record, so that the pre-pass leaves the rows the plot drops out of
// the shared bins' range and count. Character variables are not marked.
void markRowFilter(ProcedureState* state, int32_t variable, uint8_t filter);

// What differs between the procedures' role writers (processVariable): the message of a
// character variable in a numeric role, the keywords whose " Y=" must be numeric, the keyword
// prefixes a refusal names instead of the role, the roles besides " X=", " XEr" and the X codes
// that feed the X axis (and likewise for Y), and the plot flags of the secondary axes.
struct VariableRoleTable {
    MessageRef characterInNumericRole;
    std::span<const std::string_view> numericResponseKeywords;
    std::span<const std::string_view> reportedKeywords;
    std::span<const std::string_view> moreXRoles;
    std::span<const std::string_view> moreYRoles;
    int x2AxisFlag;  // 0: the procedure has no secondary axes
    int y2AxisFlag;
    int discreteXFlag;  // DISCRETEX and DISCRETEY of a heat map
    int discreteYFlag;
    // Axis type a role that is neither discrete nor a date gives an unset axis (0 leaves it unset).
    int32_t plainAxisType;
};

// Puts an input variable into a template role (the procedures' processVariable): checks that it
// may play the role, writes the role text and the variable reference onto stream, registers the
// variable as a data column with the axes it feeds, and records the first axis type, format and
// date/time class of each axis. role is the template role with its leading blank and trailing
// "=", one of the codes XLU YLU XLL YLL XHIGH YHIGH XLOW YLOW, or " " (register only). keyword is
// the blank-padded statement keyword, or nullptr. Returns 0, or 1 when the variable has no
// descriptor or was refused (the table's message for a character variable in a numeric role).
int32_t writeVariableRole(const VariableRoleTable& table, KxObject* stream, std::string_view role, int32_t variable,
                          ProcedureState* state, const char* keyword);

// The cells and flags the category sections read, each procedure's from its generated names.
struct CategoryCells {
    int x, y, stat, limits, limitStat, numStd, alpha, group, groupOrder, clusterWidth, discreteOffset, capScale,
        transparency;
    int limitAttrs, limitColor, limitPattern, limitThickness, limitThicknessUnit, lineAttrs, lineColor;
    int colorResponse, colorStatBar, colorStatHeatMap;
    int groupDisplay, baseline, displayBaseline, bubbleRadiusMin, bubbleRadiusMinUnit, bubbleRadiusMax,
        bubbleRadiusMaxUnit, dataSkin, fillType, fillEndColor;
    int flagNoStatLabel, flagStatLabel, flagNoLimitCaps, flagProportional;
};

#define ZOR_CATEGORY_CELLS(ns)                                                                                         \
    ::zor::CategoryCells {                                                                                             \
        ns::plot::cell::X, ns::plot::cell::Y, ns::plot::cell::STAT, ns::plot::cell::LIMITS, ns::plot::cell::LIMITSTAT, \
            ns::plot::cell::NUMSTD, ns::plot::cell::ALPHA, ns::plot::cell::GROUP, ns::plot::cell::GROUPORDER,          \
            ns::plot::cell::CLUSTERWIDTH, ns::plot::cell::DISCRETEOFFSET, ns::plot::cell::CAPSCALE,                    \
            ns::plot::cell::TRANSPARENCY, ns::plot::cell::ERRORBARATTRS, ns::plot::cell::ERRORBARATTRS_COLOR,          \
            ns::plot::cell::ERRORBARATTRS_PATTERN, ns::plot::cell::ERRORBARATTRS_THICKNESS,                            \
            ns::plot::cell::ERRORBARATTRS_THICKNESS_UNIT, ns::plot::cell::LINEATTRS, ns::plot::cell::LINEATTRS_COLOR,  \
            ns::plot::cell::COLORRESPONSE, ns::plot::cell::COLORSTAT_BAR, ns::plot::cell::COLORSTAT_HEATMAP,           \
            ns::plot::cell::GROUPDISPLAY, ns::plot::cell::BASELINE, ns::plot::cell::DISPLAYBASELINE,                   \
            ns::plot::cell::BRADIUSMIN, ns::plot::cell::BRADIUSMIN_UNIT, ns::plot::cell::BRADIUSMAX,                   \
            ns::plot::cell::BRADIUSMAX_UNIT, ns::plot::cell::DATASKIN, ns::plot::cell::FILLTYPE,                      \
            ns::plot::cell::FILLENDCOLOR, ns::plot::flag::NOSTATLABEL,                                                 \
            ns::plot::flag::STATLABEL, ns::plot::flag::NOLIMITCAPS, ns::plot::flag::PROPORTIONAL                       \
    }

struct CategoryMessages {
    MessageRef limitsWithoutMean;  // LIMITS=/LIMITSTAT= with a statistic other than MEAN
    // Catalogue texts naming the limits in the default legend label: standard errors and standard
    // deviations (several, one), and confidence limits.
    MessageRef stdErrSeveral, stdDevSeveral, stdErrOne, stdDevOne, confidenceLimits;
    MessageRef colourStatNeedsVariable;   // COLORSTAT=SUM/MEAN/MEDIAN without COLORRESPONSE=
    MessageRef colourByFrequencyDrops;    // a basic bar coloured by frequency drops COLORRESPONSE=
    MessageRef characterColourResponse;   // insert " COLORRESPONSE"
    // Captions of the colour statistics 11 SUM .. 15 MEDIAN, and of any other code.
    MessageRef colourCaptions[5];
    MessageRef otherColourCaption;
    // Captions of the statistics 1 SUM .. 5 MEDIAN in a response label, and of any other code.
    MessageRef statCaptions[5];
    MessageRef otherStatCaption;
    // Axis labels of a chart of counts and of percents.
    MessageRef frequencyLabel, percentLabel;
};

// What the category sections take from the procedure that calls them.
struct CategoryCalls {
    ProcessVariableFn processVariable;
    CategoryCells cells;
    CategoryMessages messages;
    int x2AxisFlag;  // plot flags that move a plot to the secondary axes; 0: the procedure has none
    int y2AxisFlag;
    std::string_view xTableKeyword;  // axis-table keywords whose statistics go to " VALUE="
    std::string_view yTableKeyword;
    // The category of a horizontal line chart's limit scatter is written under the keyword
    // "HLIMIT" (which makes a numeric category no discrete role of its own) rather than under
    // the statement's keyword.
    bool limitScatterCategoryUnderHLimit;
    // The limit scatter's second role of a line chart's column appends another catPlotKinds
    // entry (which puts the kinds of later statements one position off).
    bool limitScatterRecordsKind;
    // The cycled line style a line chart took is styleIndex plus this (the line section may have
    // advanced styleIndex already).
    int32_t cycledStyleOffset;
    // " colorstat=" word of a code outside SUM, MEAN, FREQ and PCT.
    std::string_view otherColourStatWord;
    // STAT=FREQ of a chart with a response marks the response as integer-valued (flag 40).
    bool freqStatIsIntegerResponse;
    // A heat map coloured by a variable shows no counts, whatever COLORSTAT= says.
    bool colourResponseClearsHeatMapCount;
};

// One plot statement as the category sections see it.
struct CategorySection {
    const CategoryCalls* calls = nullptr;
    StatementNode* statement = nullptr;
    ProcedureState* state = nullptr;
    KxObject* stream = nullptr;
    const char* keyword = nullptr;  // 32 characters, blank-padded
    int elementClass = 0;
    bool isHorizontal = false;
    bool isBarChart = false;   // the six bar keywords
    bool isBasicBar = false;
    bool isPreSummarised = false;  // VBARPARM, HBARPARM, VBARBASIC, HBARBASIC
    bool isSummarisedCategory = false;
    bool isLineChart = false;
    bool isDotChart = false;
    bool isBoxPlot = false;
    bool isHeatMap = false;
    bool isScatter = false;
    bool groupGiven = false;       // the statement wrote a GROUP= role
    bool cycledLineStyle = false;  // a VLINE/HLINE took a cycled "GraphData%d" line style
    bool frequencyResponse = false;  // a summarised chart without RESPONSE=
    bool percentResponse = false;    // ... showing percents
    std::string_view responseLabel;
    std::string_view rangeAttrIdText;
    bool onSecondaryResponseAxis = false;  // a baseline on the secondary response axis is not recorded

    // Results.
    std::string legendLabelText;   // the default legend label, made for a limits request
    LimitsSpec* limits = nullptr;  // the statement's error-limit request, or none
    int32_t limitsPosition = 0;    // its 1-based position in catLimits
    int32_t colorStatCode = 0;
    bool colorByFrequency = false;
    bool colourResponseDone = false;  // the plot got a colour response or colour statistic
};

// The response role of a summarised category chart: the summary column "_<Stat><index>_<name>_"
// of the variable, with the variable registered as a data column and the column recorded for
// response ordering (lastStatColumn, sortStat*). keyword is the blank-padded statement keyword,
// "HLIMIT" for a horizontal limit scatter, or one of the procedure's axis-table keywords (then
// the role is " VALUE=" and no axis is touched). Appends the plot kind to catPlotKinds unless
// recordKind is false (a second role of a column already recorded: catPlotKinds stays aligned
// with the other per-request lists). Returns 0, or 1 (no descriptor; a character variable, 854/6).
int32_t writeCategoryResponse(const CategoryCalls& calls, KxObject* stream, int32_t variable, ProcedureState* state,
                              const char* keyword, int32_t statCode, int32_t columnIndex, bool recordKind = true);

// The frequency or percent column of a summarised chart without RESPONSE= (STAT=PCT: percents):
// its statistic, its place in the per-request lists and its role; the column recorded for
// response ordering. Sets frequencyResponse (and percentResponse); returns the axis label.
std::string writeCountColumn(CategorySection& c);
// The response label of a statement with a Y variable: its label or name, for a summarised
// chart with STATLABEL followed by the statistic's caption in parentheses. Settles the flags
// STATLABEL and NOSTATLABEL: STATLABEL wins, and a variable without a label gets it unless
// NOSTATLABEL is given.
std::string responseLabel(CategorySection& c, const VariableInfo* info, int32_t statCode);

// The statistic, label flag and error-limit request of a summarised statement, with the error
// roles of bars and dots and the default legend label of a limits request.
void writeCategoryStatistics(CategorySection& c);
// After the statement's ";": the invisible scatter carrying a line chart's error bars. Returns
// 0, or a role writer's nonzero result.
int32_t writeLimitScatter(CategorySection& c);
// COLORSTAT= and COLORRESPONSE= with the colour column of summarised charts and the names the
// gradient legend shows. Returns 0, or 1 (a character colour response).
int32_t writeColourResponse(CategorySection& c);
// PROPORTIONAL, bubble radii, group display, baseline, group order, cluster width, data skin.
void writeGroupLayout(CategorySection& c);
// FILLTYPE= and FILLENDCOLOR= of bars and histograms.
void writeFillTypeAndEndColour(CategorySection& c);

}  // namespace zor
