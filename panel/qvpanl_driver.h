// The QVPANEL procedure driver: the records of one run and the stages of the entry `zorqvpan`.
//
// One call of the entry is one run. Its records (the procedure state, the axis ranges, the axis
// statements, the panel census, the section streams and the objects the entry owns) live in one
// `Run` frame on the entry's stack; the stages fill it in order and the one clean-up releases
// what was made, whatever ended the run.
#pragma once
#include <cstdint>

#include "common/driver_support.h"
#include "common/procedure_state.h"
#include "common/statement_access.h"
#include "panel/qvpanel_cells.h"
#include "zor/kx.h"
#include "zor/output.h"
#include "zor/parse.h"

namespace qvpanel {

using zor::KxObject;
using zor::StatementNode;

using zor::kReturnDone;
using zor::kReturnFailed;
using zor::kReturnOutOfMemory;

// Message set of the procedure.
inline constexpr int32_t kMessageSet = 860;

// Legend and gradient-legend positions (POSITION= ordinals).
inline constexpr int32_t kPositionTop = 1;
inline constexpr int32_t kPositionRight = 2;
inline constexpr int32_t kPositionBottom = 3;
inline constexpr int32_t kPositionLeft = 4;

// PANELBY LAYOUT= codes.
inline constexpr int32_t kLayoutPanel = 1;
inline constexpr int32_t kLayoutLattice = 2;
inline constexpr int32_t kLayoutRowLattice = 3;
inline constexpr int32_t kLayoutColumnLattice = 4;

// The last COLAXIS, ROWAXIS, COL2AXIS and ROW2AXIS statement (the grammar has only the first two).
struct AxisStatements {
    StatementNode* column;
    StatementNode* row;
    StatementNode* column2;
    StatementNode* row2;
};

// What the census and the dispatch pass learned about the step's statements.
struct PanelCensus {
    // census
    int32_t primaryLevel;
    int32_t primaryPosition;
    int32_t horizontal;
    int32_t hasParmBar;
    int32_t hasBasicBar;
    int32_t hasBar;
    int32_t hasSummarisedCategory;
    int32_t hasCategoryLimits;
    int32_t hasDot;
    int32_t hasLineChart;
    int32_t hasBox;
    int32_t hasHistogram;
    int32_t histogramCount;
    int32_t heatMapSeen;
    int32_t binnedHeatMapPrimary;
    int32_t gradientPositions[5];  // index 1..4: TOP, RIGHT, BOTTOM, LEFT
    int32_t gradientLegendCount;
    int32_t forcedUniscale;
    int32_t catOrderNoted;
    // dispatch
    int32_t nameLiterals;
    int32_t autoLegendAllowed;
    int32_t hasPlot;
    int32_t hasEllipse;
    int32_t hasEllipseParm;
    int32_t hasFit;
    int32_t hasFitCliWeight;
    int32_t linearFit;
    int32_t hasAxisTable;
    int32_t axisTablesRegistered;
    int32_t categoryOrderUsed;
    int32_t histogramDispatched;
    int32_t integerResponse;
    int32_t gradLegendDispatched;
    int32_t insetCount;
    int32_t panelBySeen;
    int32_t panelLayout;
    int32_t panelColumns;
    int32_t panelRows;
    int32_t onePanel;
    int32_t sparse;
    int32_t uniscale;
    int32_t wallBorderMode;
    int32_t legendPositions[5];  // index 1..4
    zor::TextHandle bandModelName;
    // class-data ordering
    int32_t latticeColumns;      // distinct values of the first PANELBY variable over all BY groups
    int32_t latticeRows;         // same for the second
    int32_t designKind;          // ONEPANEL: 3 square, 1 portrait, 0 none
};

// The section streams of the template, in creation order.
struct TemplateStreams {
    KxObject* panelLayoutStream;
    KxObject* templateStream;
    KxObject* attrMapStream;
    KxObject* annotationStream;
    KxObject* symbolStream;
    KxObject* insetStream;
    KxObject* legendItemStream;
    KxObject* gradientLegendStream;
    KxObject* plotStream;
    KxObject* titleStream;
    KxObject* footnoteStream;
};
inline constexpr int kTemplateStreamCount = 11;

// Everything one run owns.
struct Run {
    zor::ProcedureState state;
    zor::AxisRanges ranges;
    AxisStatements axes;
    PanelCensus census;
    TemplateStreams streams;
    int32_t returnCode;

    zor::ParseControl* parseControl;
    StatementNode* procStatement;
    zor::OutputSettings* outputSettings;
    zor::DataSet* annotationDataSet;
    int64_t observationCount;

    KxObject* kxRoot;
    KxObject* manager;
    int32_t savedManagerState;
    KxObject* legendStreams;     // stream -> position
    KxObject* titleDynamics;     // dynamic title name -> text (BY steps)
    KxObject* computedDataList;
    KxObject* templateCompiler;
    KxObject* compiledTemplate;
    KxObject* titleValueMap;     // dynamic value cell position -> title text

    // template assembly
    char* templateText;
    int64_t templateLength;
    zor::DynamicValues dynamics; // the dynamic values of every render, in cells from the root's pool
    int32_t panelNumberEntry;    // index of the panel-number entry, -1 none
    int32_t byLineEntry;         // index of the BY-line entry, -1 none
    zor::TextHandle descriptionText;
};

// Stages of the run. Each returns true to go on; false ends the run with run.returnCode set
// (the stage has reported why).
bool checkProcOptions(Run& run);      // DATA=, QVANNO=, DATTRMAP=, RATTRMAP=
bool readNameRule(Run& run);          // host setting 4429
void takeCensus(Run& run);
bool dispatchStatements(Run& run);    // dispatch pass, its checks and the automatic legends
bool orderClassData(Run& run);        // sort, cell counts, panels per page
bool writeTitlesAndPrepareData(Run& run);
bool assembleTemplate(Run& run);
bool compileTemplate(Run& run);
bool buildDynamics(Run& run);         // statistics dispatch and the dynamic values
bool renderPages(Run& run);

// The page of a LATTICE layout (host/page_layout.h), with 860/21 when a given count is cut to
// the lattice's. Returns the cells of one page.
int32_t calcLatticeCellsPerGraph(int32_t latticeRows, int32_t latticeColumns, int32_t* rows, int32_t* columns);

// ONEPANEL: the design kind (3 square, 1 portrait, 0 none) of one page holding all `cells`
// panels; without COLUMNS= and ROWS= it also chooses the columns (the rounded-up square root).
void settleOnePanelDesign(PanelCensus& census, int32_t cells);

// Without ONEPANEL: the rows and columns of a page of `cells` panels, the counts COLUMNS= and
// ROWS= leave open chosen so that the pages leave the fewest panels blank (host/page_layout.h).
void choosePanelPage(PanelCensus& census, int32_t cells);

// The panels of the largest BY group in a table of every combination of the class values: the
// product of the counts of the values each class variable takes in the group, read from the
// combinations present (no table of every combination is made); at most INT64_MAX.
int64_t everyCombinationCells(zor::ProcedureState* state);
// Counts the panels of every BY group into cellsPerGraph (and, for a lattice, the distinct
// values of its two variables per group and over all groups). False when the summary engine
// could not summarise the classes (memory refused; the host has said so): no panel is counted.
bool computeCells(KxObject* manager, zor::ProcedureState* state, int32_t lattice, int32_t* columnCount,
                  int32_t* rowCount, int32_t byFlag, int32_t tableOption);

// The default option group of one axis of the panel layout (1 row, 2 column, 3 second row,
// 4 second column); kind 0 linear, 1 discrete with grid lines, 2 discrete, 3 discrete with
// split-rotated tick values.
int32_t setDefaultAxis(int32_t axis, zor::ProcedureState* state, KxObject* stream, int32_t kind);

// Statement access.
using zor::cellGiven;
using zor::cellOf;
using zor::cellOrdinal;
using zor::keywordIs;
using zor::statementFlag;

}  // namespace qvpanel
