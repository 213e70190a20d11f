// Routines of the QVPLOT run that belong to later parts of the procedure: the BY-group
// pre-pass, bar-parameter ranges, tick lists, attribute maps, annotation, uniform axis ranges
// and the statistics passes. The driver calls them by these names and signatures; the ones
// not yet built are stand-ins (qvplot_later.cpp) that report the statement or option they
// serve with message 990/26, so that a step needing them fails with a clear error instead of
// drawing something made up. Each stand-in goes when its real routine is built.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"
#include "plot/qvplot_driver.h"

namespace zor {
// BY-group pre-pass over all data (mode 1 class values, 2 axis ranges, 3 both).
void process_bygroup(KxObject* kxRoot, ProcedureState* state, AxisRanges* ranges, int32_t mode);
// Widens the ranges by the stacked bar-parameter sums.
int32_t calcBarParmRange(ProcedureState* state, AxisRanges* ranges, int32_t mode);
// Text of the category tick list: 0 done, 1 no category values, -1 out of memory.
int32_t createTickList(KxObject* kxRoot, ProcedureState* state, char** text, int32_t* length);
// ID set of an attribute-map data set.
int32_t initAttrMapIDLookup(KxObject* kxRoot, DataSet* dataSet, ProcedureState* state, KxObject* idSet);
int32_t processAttrMapDataSet(KxObject* kxRoot, DataSet* dataSet, ProcedureState* state, KxObject* stream);
int32_t processRangeAttrMapDataSet(KxObject* kxRoot, DataSet* dataSet, ProcedureState* state, KxObject* stream);
int32_t createAttrMapsFromVars(ProcedureState* state, KxObject* stream, int32_t cycleFlag);
int32_t processAnnoDataSet(KxObject* kxRoot, DataSet* dataSet, ProcedureState* state, KxObject* stream);
// LEGENDITEM statement into a LegendItem statement.
int32_t parseLegendItemStmt(StatementNode* statement, ProcedureState* state, KxObject* stream);
}  // namespace zor

namespace qvplot {
// Translators of the statements other than plots: reference and drop lines, legends, insets,
// symbol definitions, axes and axis tables.
int32_t parseRefline(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream);
int32_t parseDropline(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream);
int32_t parseLegend(StatementNode* statement, zor::ProcedureState* state, KxObject* legendStream,
                    int32_t legendStatementCount, int32_t outsideIndex);
int32_t parseGradLegend(StatementNode* statement, zor::ProcedureState* state, KxObject* stream,
                        int32_t acceptedCount, int32_t index);
int32_t parseInset(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream);
int32_t parseSymbolStmt(StatementNode* statement, KxObject* symbolStream);
int32_t parseAxes(StatementNode* statement, zor::ProcedureState* state, KxObject* axisOptionStream, int32_t mode);
void parseAxisTable(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream,
                    KxObject* cellStreams, int32_t categoryChart, int32_t horizontal, int32_t* leftCount,
                    int32_t* rightCount);
void parseAxisTableVars(KxObject* kxRoot, StatementNode* statement, zor::ProcedureState* state,
                        int32_t categoryChart, int32_t horizontal);
// Records the primary plot's axis variables, their label lengths and axes (qvplot_axtinfo.cpp).
void getAxisTableInfo(StatementNode* statement, zor::ProcedureState* state);

void setAxisRanges(zor::ProcedureState* state, zor::AxisRanges* ranges, AxisStatements* axes,
                   KxObject* axisOptionStream, int32_t uniformAxisMode, int32_t integerResponse,
                   int32_t horizontalLinearBox, int32_t axisTableOutside);
void evalRefValues(zor::ProcedureState* state, zor::AxisRanges* ranges);
void computeSummary(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state,
                    zor::AxisRanges* ranges, KxObject* outputList, int32_t rangeFlag);
void computeUniformHist(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state,
                        zor::AxisRanges* ranges, KxObject* outputList, int32_t binsFlag);
void computeFitRange(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state,
                     zor::AxisRanges* ranges, KxObject* list);

// Driver stages around those routines (qvplot_stages.cpp). Each returns false when the run
// must end (a routine was not available, reported with 990/26).
bool runLaterRangeSteps(Run& run);             // bar-parameter range
bool runUniformStep(Run& run);                 // UNIFORM= pre-pass and axis ranges
bool writeAttributeMapsAndAnnotation(Run& run);

// The keyword of the primary plot statement of the running step ("" before the census), for
// messages that name what a step asked for.
std::string_view primaryKeyword();
void setPrimaryKeyword(std::string_view keyword);
}  // namespace qvplot
