// Translators of QVPANEL's statements other than the plots of parsePlot: reference and drop
// lines, gradient and discrete legends, the inset, the column and row axes, the axis tables, and
// the fit plots with their bands; and the passes the driver runs before rendering: the split of
// the data for the panels and BY groups, the statistics of computed data and of the sort by a
// statistic, and the widening of the axis ranges by reference values.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/procedure_state.h"
#include "panel/qvpanl_driver.h"

namespace qvpanel {

int32_t parseRefline(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream);
int32_t parseDropline(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream);
int32_t parseGradLegend(StatementNode* statement, zor::ProcedureState* state, KxObject* stream);
int32_t parseLegend(StatementNode* statement, zor::ProcedureState* state, KxObject* stream);
// Warns of each name a legend statement from `first` on lists that no plot or legend item has.
void checkLegendNames(StatementNode* first, const zor::ProcedureState* state);
int32_t parseInset(StatementNode* statement, zor::ProcedureState* state, KxObject* insetStream);
int32_t parseAxes(StatementNode* statement, zor::ProcedureState* state, KxObject* stream, int32_t horizontal);
void parseAxisTable(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream, KxObject* cellStreams,
                    int32_t categoryChart, int32_t horizontal, int32_t* leftCount, int32_t* rightCount);
// Fit plots (REG, LOESS, PBSPLINE) with their bands.
int32_t parseComposite(StatementNode* statement, zor::ProcedureState* state, KxObject* plotStream, int32_t isPrimary);

// Data split, statistics of computed data and of the sort by a statistic.
zor::DataSet* calcSortStatistics(KxObject* manager, zor::DataSet* dataSet, zor::ProcedureState* state);
void byDataSplit(KxObject* manager, zor::ProcedureState* state);
void setupPanelVars(zor::DataSet* dataSet, zor::ProcedureState* state);
// The number in data set `to` of the variable named as variable `variable` of `from`; 0 when
// `to` has none.
int32_t translateVarNum(zor::DataSet* from, zor::DataSet* to, int32_t variable);
// `shared` (optional) receives, by dynamic name, the values every panel shares that the graphs
// draw with too (the sizes of 2-D bins).
void computeFunc(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state, zor::AxisRanges* ranges,
                 KxObject* outputList, int32_t* count, int32_t scaleMode, int32_t horizontal,
                 std::vector<std::pair<std::string, double>>* shared = nullptr);
void computeSummary(KxObject* manager, KxObject* compiledTemplate, zor::ProcedureState* state,
                    zor::AxisRanges* ranges, KxObject* outputList, int32_t* count);
// Widens the axis ranges to hold the reference values.
void evalRefValues(zor::ProcedureState* state, zor::AxisRanges* ranges);

}  // namespace qvpanel
