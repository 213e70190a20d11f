// The QVPLOT procedure driver: the records of one run and the stages of the entry `zorqvplo`.
//
// One call of the entry is one run. The run's records (the procedure state, the axis ranges,
// the axis statements, the statement census, the template streams and the objects the entry
// owns) live in one `Run` frame on the entry's stack; the stages below fill it in order and
// the clean-up releases what was made, whatever ended the run.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/driver_support.h"
#include "common/kx_calls.h"
#include "common/procedure_state.h"
#include "common/statement_access.h"
#include "plot/qvplot_cells.h"
#include "zor/kx.h"
#include "zor/output.h"
#include "zor/parse.h"

namespace qvplot {

namespace kx = zor::kx;

using zor::KxObject;
using zor::StatementNode;

using zor::kReturnDone;
using zor::kReturnFailed;
using zor::kReturnOutOfMemory;

// The last XAXIS, YAXIS, X2AXIS and Y2AXIS statement of the step (NULL: none of that kind).
struct AxisStatements {
    StatementNode* x;
    StatementNode* y;
    StatementNode* x2;
    StatementNode* y2;
};

// The driver's summary of the step's statements, with the run values of the PROC checks and
// the decisions of the dispatch pass. All zero at the start except where noted.
struct StatementCensus {
    // PROC options and input checks
    int32_t uniformScaling;      // BY and UNIFORM= above 1
    int32_t anyNameLiterals;     // host variable-name setting reads ANY
    int64_t observationCount;    // observations of DATA= after the limit
    // census
    int32_t primaryLevel;
    int32_t primaryIndex;        // -1 none; statements count from 0 after the PROC statement
    int32_t gradientLegendCount;
    int32_t gradientPositions[9];
    int32_t legendStatementCount;
    int32_t autoLegend;          // starts 1
    int32_t summarisedCategory;
    int32_t parmBar;
    int32_t limitsRequested;
    int32_t horizontalChart;
    int32_t dotChart;
    int32_t barChart;
    int32_t verticalCategoryCount;
    int32_t catOrderNoted;
    int32_t boxPrimary;
    int32_t boxSecondaryAxis;
    int32_t histogramCount;
    int32_t histogramOrDensity;
    int32_t heatMapPrimary;
    int32_t binnedHeatMap;
    int32_t axisTableOutside;
    // dispatch pass
    int32_t fitSeen;
    int32_t otherPlotSeen;
    int32_t ellipseSeen;
    int32_t ellipseParmSeen;
    int32_t integerResponse;
    int32_t catAxisMatched;
    int32_t lowDegreeRegX;
    int32_t lowDegreeRegY;
    zor::TextHandle bandModelName;
    int32_t gradientLegendIndex;
    int32_t outsideLegendIndex;
    int32_t firstOutsidePosition;
    int32_t outsideLegendLayout;  // 0 none, 1 top, 2 right, 3 bottom, 4 left
    int32_t histogramDispatched;
    int32_t axisTableSeen;
    int32_t axisTablesPending;
    int32_t reflineLabelVariable;
    int32_t linearTypeX;
    int32_t linearTypeY;
    int32_t linearTypeX2;
    int32_t linearTypeY2;
    // uniform scaling (0 while the uniform step has not run)
    int32_t uniformCode;
    int32_t uniformAxisMode;
};

// The section streams of the template, in creation order.
struct TemplateStreams {
    KxObject* axisOptionStream;
    KxObject* plotStream;
    KxObject* legendItemStream;
    KxObject* gradientLegendStream;
    KxObject* outsideLegendStream;
    KxObject* insideLegendStream;
    KxObject* titleStream;
    KxObject* footnoteStream;
    KxObject* templateStream;
    KxObject* attrMapStream;
    KxObject* symbolStream;
    KxObject* annotationStream;
};
inline constexpr int kTemplateStreamCount = 12;

using zor::DynamicEntry;

// Everything one run owns.
struct Run {
    zor::ProcedureState state;
    zor::AxisRanges ranges;
    AxisStatements axes;
    StatementCensus census;
    TemplateStreams streams;
    int32_t returnCode;

    zor::ParseControl* parseControl;
    StatementNode* procStatement;     // the first statement
    zor::OutputSettings* outputSettings;
    zor::DataSet* annotationDataSet;  // QVANNO= when accepted

    KxObject* kxRoot;
    KxObject* manager;
    int32_t savedManagerState;
    KxObject* titleDynamicsMap;
    KxObject* axisTableCellStreams;
    KxObject* templateCompiler;       // the "proc"/"template" object
    KxObject* compiledTemplate;
    KxObject* renderList;

    // template assembly
    int32_t latticeColumns;
    int32_t leftCellCount;
    int32_t rightCellCount;
    char* templateText;
    int64_t templateLength;

    // data binding and rendering
    char* dataRowBuffer;
    zor::TextHandle descriptionText;
    zor::TextHandle tickListText;
    DynamicEntry* dynamicCells;
    int32_t dynamicCapacity;  // in entries (two cells each)
};

// Stages of the run. Each returns true to go on; false ends the run with run.returnCode
// already set (the stage has reported why).
bool checkProcOptions(Run& run);      // input data set, QVANNO=, DATTRMAP=, RATTRMAP=
bool readNameRule(Run& run);          // host setting 4429
void setUniformState(Run& run);       // UNIFORM= with BY
void setSubpixelMode(Run& run);
void takeCensus(Run& run);
bool dispatchStatements(Run& run);    // dispatch pass and the decisions after it
void writeTitlesAndFootnotes(Run& run);
void bindData(Run& run);
bool setPercentOptions(Run& run);  // false after PCTNDEC= out of range (990/40)
bool runAxisTableCellPass(Run& run);
bool assembleTemplate(Run& run);
bool compileAndRender(Run& run);

using zor::cellGiven;
using zor::cellOf;
using zor::cellOrdinal;
using zor::keywordIs;
using zor::statementFlag;

// Driver stages between the titles and the joining of the template (qvplot_stages.cpp,
// qvplot_axisranges.cpp).
void runLaterRangeSteps(Run& run);  // bar-parameter range
bool runUniformStep(Run& run);      // UNIFORM= pre-pass and axis ranges; always true
bool writeAttributeMapsAndAnnotation(Run& run);

}  // namespace qvplot
