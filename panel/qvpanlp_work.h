// Inside QVPANEL's plot-statement translator: the working state one translation shares between
// its sections, and the sections kept in their own units (summarised category charts, colour,
// labels, weight and the group layout).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/category_sections.h"
#include "common/statement_access.h"
#include "common/template_text.h"
#include "panel/qvpanlp.h"

namespace qvpanel {

// Working state of one translation: starts empty at every call.
struct PlotWork {
    StatementNode* statement = nullptr;
    ProcedureState* state = nullptr;
    KxObject* stream = nullptr;
    int32_t isPrimary = 0;
    const char* keyword = nullptr;
    int elementClass = 0;
    bool scatterOrSeries = false;
    bool isHorizontal = false;        // the category is on Y: HBAR, HBARPARM, HBARBASIC, HLINE, HBOX, DOT
    bool isBarChart = false;          // the six bar keywords
    bool isSummarised = false;        // VBAR, HBAR, VLINE, HLINE, DOT
    bool isLineChart = false;         // VLINE, HLINE
    bool isDotChart = false;
    bool followsCategoryChart = false;  // a later summarised statement (a category variable was set before)
    std::string yLabelText;
    std::string yNameText;
    int32_t responseIndex = 0;  // position of the response in catResponseVars, 0 without one
    bool countPlot = false;     // a summarised chart without RESPONSE=
    bool percentPlot = false;   // ... showing percents
    bool upperLimitConstant = false;
    bool lowerLimitConstant = false;
    std::string attrIdText;       // ATTRID= when the DATTRMAP= data set is usable
    std::string rangeAttrIdText;  // RATTRID= when the RATTRMAP= data set is usable
    bool colourRolesDone = false;
    bool groupGiven = false;
    std::string legendLabelText;  // the default legend label when earlier sections make one
    bool markerCharGiven = false;
    bool cycledLineStyle = false;
    bool curveLabelWritten = false;
    std::string xLabelText;   // FRINGE: the label of its X variable, or its name
    int32_t polygonIdVar = 0;
    zor::LimitsSpec* limits = nullptr;  // the statement's error-limit request, or none
    int32_t limitsPosition = 0;
    int32_t colorStatCode = 0;
    bool colorByFrequency = false;
};

inline bool kindIs(const PlotWork& w, std::string_view keyword) { return zor::keywordStarts(w.keyword, keyword); }
// First variable number of a variable-list cell, 0 when none.
inline int32_t variableOf(const StatementNode* s, int cell) {
    const zor::OptionCell& c = zor::cellOf(s, cell);
    return c.kind == zor::OPTION_NAMES && c.data != nullptr && c.value.count > 0 ? static_cast<const int32_t*>(c.data)[0]
                                                                               : 0;
}
inline std::string_view textOf(const StatementNode* s, int cell) {
    const zor::OptionCell& c = zor::cellOf(s, cell);
    if ((c.kind != zor::OPTION_TEXT && c.kind != zor::OPTION_NAMES) || c.data == nullptr || c.value.count <= 0) return {};
    return {static_cast<const char*>(c.data), static_cast<size_t>(c.value.count)};
}

// The category sections' view of the statement, with QVPANEL's cells and messages.
zor::CategorySection categoryOf(PlotWork& w);

// ---- sections of summarised category charts (qvpanlp_summary.cpp) ----
// The category of a box or summarised chart, or of a given-value bar, after its X role is
// written. Returns 0, or 1 after 860/22 (another category variable).
int32_t recordCategory(PlotWork& w, zor::VariableInfo* info, int32_t variable);
// The response column of a summarised chart with RESPONSE=. Returns 0, or the writer's result.
int32_t writeSummaryResponse(PlotWork& w, int32_t variable);
// The frequency or percent column of a summarised chart without RESPONSE=.
void writeCountResponse(PlotWork& w);
// yNameText, yLabelText and the statistic-label flags of a statement with a Y variable.
void settleResponseLabel(PlotWork& w, const zor::VariableInfo* info);
// The statistic, its label flag and the error-limit request with its error roles.
void writeCategoryStatistics(PlotWork& w);
// The invisible scatter carrying a line chart's error bars, after the statement's ";".
int32_t writeLimitScatter(PlotWork& w);

// ---- later option sections (qvpanlp_options.cpp) ----
// WEIGHT=. Returns 0, or 1 (no descriptor; a character variable, 860/12).
int32_t writeWeight(PlotWork& w);
// URL= and BARWIDTH=. Returns 0, or the role writer's result.
int32_t writeUrlAndBarWidth(PlotWork& w);
// COLORSTAT= and COLORRESPONSE=. Returns 0, or 1.
int32_t writeColourResponse(PlotWork& w);
// The data labels with their fit policy, splitting and position. Returns 0, or the role
// writer's result.
int32_t writeDataLabels(PlotWork& w);
// Bubble scaling, group display and order, baseline, cluster width, data skin.
void writeGroupLayout(PlotWork& w);
// FILLTYPE= and FILLENDCOLOR=.
void writeFillTypeAndEndColour(PlotWork& w);

}  // namespace qvpanel
