// The computed-data pre-pass of QVPANEL (qvpanl_prepass.cpp) and its merge of one panel's
// rendered columns into one table of merged rows (qvpanl_merge.cpp). Plots whose drawn values
// the renderer computes (box statistics, fit curves with their limits, histogram bins, density
// curves, ellipses, 2-D bins) are rendered once per panel in intermediate mode with the values
// every panel must share; what each render computed is read back and written as one table per
// panel, which the page renders then draw from. The merge recognises computed columns only by
// the column families, suffixes and attributes of common/computed_readback.h, so any plot whose
// columns follow them takes part.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/computed_readback.h"
#include "common/procedure_state.h"
#include "panel/qvpanl_driver.h"
#include "zor/data.h"

namespace qvpanel::computed {

// Scale modes of the pre-pass: which values the panels must agree on.
inline constexpr int32_t kScaleMergeOnly = 0;  // box plots, ellipses, a primary heat map
inline constexpr int32_t kScaleFitY = 1;       // fit plots; histograms under UNISCALE=ROW
inline constexpr int32_t kScaleBins = 2;       // histograms under UNISCALE=COLUMN: common bins
inline constexpr int32_t kScaleBinsFitY = 3;   // histograms under UNISCALE=ALL: common bins and Y

// One data table the pre-pass reads panel by panel (its BY groups are the panels).
struct DataTable {
    zor::DataSet* dataSet = nullptr;
    KxObject* data = nullptr;             // the data object the panels are rendered through
    zor::TransferList* transfer = nullptr;
    bool split = false;                   // a BY group's own table, opened by the pre-pass
};

// A merged column: its record in the merged data object (none until the columns are fixed).
struct MergedColumn {
    zor::HostColumnRecord* record = nullptr;
};

// Everything one call of the pre-pass makes and uses.
struct PrePass {
    KxObject* manager = nullptr;
    KxObject* compiledTemplate = nullptr;
    zor::ProcedureState* st = nullptr;
    zor::AxisRanges* r = nullptr;
    KxObject* outputList = nullptr;
    int32_t scaleMode = 0;
    int32_t horizontal = 0;

    KxObject* root = nullptr;
    KxObject* stringManager = nullptr;
    zor::OutputGlobalBlock* global = nullptr;
    zor::TextHandle tableTemplate = nullptr;
    zor::TextHandle nobsName = nullptr;
    std::vector<zor::MethodArg> dynamics;  // the shared bin values, two cells each
    std::vector<std::pair<std::string, double>> shared;  // the same values by name, for the graphs

    KxObject* mergedData = nullptr;
    std::map<std::string, MergedColumn> mergedColumns;
    std::vector<std::string> classVarNames;
    std::vector<std::string> fitColumnNames;  // scale modes 1 and 3 only
    KxObject* tableReader = nullptr;
    std::vector<zor::TextHandle> renderedPaths;
    std::vector<char> row;  // the merged row buffer
    bool firstPass = true;
    // Group-row counts: the box family, then the held families in their order.
    double familyRows[1 + zor::kHeldFamilyCount] = {};

    std::vector<zor::TextHandle> mergedPaths;  // the merged tables this call produced
    int32_t count = 0;
    bool failed = false;  // the pass ended before every panel was merged

    bool isFitColumn(std::string_view name) const;
    bool isClassVariable(std::string_view name) const;
    int32_t familyMessage() const;  // 860/44 fit family, 860/43 histogram family
};

// Opens a BY group's table (split mode) for panel reading; false when it cannot be opened.
bool openSplitTable(PrePass& p, zor::TextHandle path, DataTable& table);
// Ends the transfers, closes the data set and releases the data object of a split table.
void closeSplitTable(PrePass& p, DataTable& table);
// Renders every panel (BY group) of the table once in intermediate mode, appending the output
// paths, then rewinds the table. A group of rows in no panel (a missing class value, without
// MISSING) is not rendered and gets a null path.
void renderPanels(PrePass& p, DataTable& table, const std::vector<zor::MethodArg>& dynamics,
                  std::vector<zor::TextHandle>& paths);

// The smallest X and Y increments of the 2-D bins over all panels; an output is left as it was
// when no increment was found.
void compute2DBinSize(PrePass& p, double* xBinSize, double* yBinSize);
// Defines the merged columns from the rendered outputs; 0, or 1 when a variable cannot be
// described.
int32_t initColumns(PrePass& p, const std::vector<zor::TextHandle>& paths, KxObject* columnMap);
// Split mode: the merged columns from one render of every whole BY group of the input.
int32_t byInitColumns(PrePass& p, KxObject* columnMap);

// Merges one panel's rendered output into one table of merged rows and appends its path to the
// output list (true); false when the pass must end (reported).
bool mergePanel(PrePass& p, zor::TextHandle path, KxObject* columnMap);

}  // namespace qvpanel::computed
