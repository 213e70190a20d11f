// Summarised category charts of the QVPANEL plot translator (VBAR, HBAR, VLINE, HLINE, DOT): the
// one category variable of the step, the response or count column each statement adds to the
// per-request lists, the response label, the statistic and error-limit request, and the
// invisible scatter that carries a line chart's error bars. The algorithms are the shared
// category sections, read with QVPANEL's cells and messages.
#include "common/category_sections.h"
#include "common/kx_calls.h"
#include "common/plot_sections.h"
#include "host/services.h"
#include "panel/qvpanel_cells.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanlp_work.h"

namespace qvpanel {

namespace pl = cells::plot;
namespace kx = zor::kx;

namespace {

constexpr int32_t kMsgOtherCategory = 22;
constexpr int32_t kMsgDefaultFormat = 50;
constexpr int32_t kMsgDefaultBarFormat = 45;  // of the shared set

const zor::CategoryCalls kCategoryCalls{
    processVariable,
    ZOR_CATEGORY_CELLS(cells),
    {/*limitsWithoutMean=*/{kMessageSet, 5},
     {kMessageSet, 52}, {kMessageSet, 53}, {kMessageSet, 54}, {kMessageSet, 55}, {kMessageSet, 37},
     /*colourStatNeedsVariable=*/{kMessageSet, 102},
     /*colourByFrequencyDrops=*/{kMessageSet, 105},
     /*characterColourResponse=*/{kMessageSet, 12},
     {{kMessageSet, 56}, {kMessageSet, 57}, {kMessageSet, 2}, {kMessageSet, 6}, {kMessageSet, 86}},
     /*otherColourCaption=*/{kMessageSet, 56},
     {{kMessageSet, 56}, {kMessageSet, 57}, {kMessageSet, 2}, {kMessageSet, 80}, {kMessageSet, 86}},
     /*otherStatCaption=*/{kMessageSet, 2},
     /*frequencyLabel=*/{kMessageSet, 2},
     /*percentLabel=*/{kMessageSet, 108}},
    /*x2AxisFlag=*/0,
    /*y2AxisFlag=*/0,
    "COLAXISTABLE",
    "ROWAXISTABLE",
    /*limitScatterCategoryUnderHLimit=*/false,
    // The limit scatter rewrites a column already in the lists; another plot kind would put the
    // kinds of later statements one position off.
    /*limitScatterRecordsKind=*/false,
    // The line section has handed out the next style already.
    /*cycledStyleOffset=*/-1,
    /*otherColourStatWord=*/"sum",
    /*freqStatIsIntegerResponse=*/true,
    /*colourResponseClearsHeatMapCount=*/true,
};

}  // namespace

int32_t processCatRespVariable(KxObject* stream, int32_t variable, ProcedureState* state, const char* keyword,
                               int32_t statCode, int32_t statementIndex) {
    return zor::writeCategoryResponse(kCategoryCalls, stream, variable, state, keyword, statCode, statementIndex);
}

zor::CategorySection categoryOf(PlotWork& w) {
    zor::CategorySection c;
    c.calls = &kCategoryCalls;
    c.statement = w.statement;
    c.state = w.state;
    c.stream = w.stream;
    c.keyword = w.keyword;
    c.elementClass = w.elementClass;
    c.isHorizontal = w.isHorizontal;
    c.isBarChart = w.isBarChart;
    c.isBasicBar = kindIs(w, "VBARBASIC") || kindIs(w, "HBARBASIC");
    c.isPreSummarised = c.isBasicBar || kindIs(w, "VBARPARM") || kindIs(w, "HBARPARM");
    c.isSummarisedCategory = w.isSummarised;
    c.isLineChart = w.isLineChart;
    c.isDotChart = w.isDotChart;
    c.isBoxPlot = kindIs(w, "VBOX") || kindIs(w, "HBOX");
    c.isHeatMap = std::string_view(w.keyword, 8) == "HEATMAP ";
    c.isScatter = kindIs(w, "SCATTER");
    c.groupGiven = w.groupGiven;
    c.cycledLineStyle = w.cycledLineStyle;
    c.frequencyResponse = w.countPlot;
    c.percentResponse = w.percentPlot;
    c.responseLabel = w.yLabelText;
    c.rangeAttrIdText = w.rangeAttrIdText;
    c.limits = w.limits;
    c.limitsPosition = w.limitsPosition;
    c.colorStatCode = w.colorStatCode;
    c.colorByFrequency = w.colorByFrequency;
    return c;
}

int32_t recordCategory(PlotWork& w, zor::VariableInfo* info, int32_t variable) {
    ProcedureState* st = w.state;
    const bool givenValueBar =
        kindIs(w, "VBARPARM") || kindIs(w, "HBARPARM") || kindIs(w, "VBARBASIC") || kindIs(w, "HBARBASIC");
    if (givenValueBar) {
        st->catVarNumParm = variable;
        kx::listAddInt(st->barParmCatVars, variable);
        st->catVarName = zor::textHandle(zor::variableName(info));
        st->primaryXType = info->type;
        zor::defaultCategoryFormat(w.stream, info, zor::kSharedMessageSet, kMsgDefaultBarFormat);
        return 0;
    }
    if (!w.isSummarised) return 0;
    if (st->catVarNum != 0 && st->catVarNum != variable) {
        zor::xpmlog(kMessageSet, kMsgOtherCategory);
        return 1;
    }
    st->catVarNum = variable;
    st->catVarName = zor::textHandle(zor::variableName(info));
    st->primaryXType = info->type;
    zor::defaultCategoryFormat(w.stream, info, kMessageSet, kMsgDefaultFormat);
    return 0;
}

int32_t writeSummaryResponse(PlotWork& w, int32_t variable) {
    ProcedureState* st = w.state;
    StatementNode* s = w.statement;
    kx::listAddInt(st->catResponseVars, variable);
    kx::listAddInt(st->catResponseAxis, zor::kResponseAxisPrimary);
    w.responseIndex = kx::elementCount(st->catResponseVars);
    const int32_t stat = zor::given(s, pl::cell::STAT) ? zor::cellOrdinal(s, pl::cell::STAT) : 1;
    if (zor::given(s, pl::cell::CATEGORYORDER)) {
        st->sortStatVarName = nullptr;
        st->sortStatColumn = nullptr;
        st->sortStatCode = 0;
    }
    return processCatRespVariable(w.stream, variable, st, w.keyword, stat, w.responseIndex);
}

void writeCountResponse(PlotWork& w) {
    zor::CategorySection c = categoryOf(w);
    w.yLabelText = zor::writeCountColumn(c);
    w.countPlot = c.frequencyResponse;
    w.percentPlot = c.percentResponse;
    w.responseIndex = 0;
}

void settleResponseLabel(PlotWork& w, const zor::VariableInfo* info) {
    const StatementNode* s = w.statement;
    const int32_t stat = zor::given(s, pl::cell::STAT) ? zor::cellOrdinal(s, pl::cell::STAT) : 1;
    zor::CategorySection c = categoryOf(w);
    w.yNameText = std::string(zor::variableName(info));
    w.yLabelText = zor::responseLabel(c, info, stat);
}

void writeCategoryStatistics(PlotWork& w) {
    zor::CategorySection c = categoryOf(w);
    zor::writeCategoryStatistics(c);
    w.limits = c.limits;
    w.limitsPosition = c.limitsPosition;
    if (c.limits != nullptr) w.legendLabelText = std::move(c.legendLabelText);
}

int32_t writeLimitScatter(PlotWork& w) {
    zor::CategorySection c = categoryOf(w);
    return zor::writeLimitScatter(c);
}

}  // namespace qvpanel
