// Rendering for the computed data and reading back what the renderer computed: the rows of the
// current BY group fed into a data object, one intermediate render of them, an intermediate output found again in the output
// store by its path, its table's columns with their row counts ("___NOBS___"), the template's
// column map, and the names by which computed columns are recognised (the column families by
// prefix, fitted and density values, fit limits, group and box-status columns). Both procedures'
// statistics use these; what they do with the values is their own.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/panel_rows.h"
#include "host/services.h"
#include "zor/data.h"
#include "zor/kx.h"
#include "zor/output.h"

namespace zor {

// Delivers the current observation through the transfer handle (none: nothing is delivered).
// Called once per row on every page of panels: defined here to be inlined.
inline void deliverRow(TransferList* transfer) {
    if (transfer == nullptr) return;
    if (transfer->deliver != nullptr)
        transfer->deliver(transfer, 0);
    else
        xyvget(transfer, 0);
}

// Reads every observation of the data set's current BY group, delivers it through the transfer
// handle and adds it as a row of the data object when it is in a panel (`rows`; by default
// every row is). Returns the rows added.
int64_t addGroupRows(DataSet* dataSet, TransferList* transfer, KxObject* data, const PanelRows& rows = PanelRows());

// One intermediate render of the current BY group through the compiled template, with the given
// dynamics cell (a counted array of dynamic values, possibly empty), of its rows in a panel; the
// output path.
TextHandle renderIntermediate(KxObject* manager, KxObject* compiledTemplate, DataSet* dataSet, KxObject* data,
                              TransferList* transfer, KxObject* stringManager, MethodArg dynamics,
                              const PanelRows& rows = PanelRows());

// A produced output opened as a host data set (none when it cannot be), and its closing.
DataSet* openOutputDataSet(KxObject* manager, TextHandle path);
void closeOutputDataSet(KxObject* manager, DataSet* dataSet);

// The output store of the output-delivery global block, or none (no block, no holder).
KxObject* outputStoreOf(OutputGlobalBlock* global);

// One produced output found in the store.
struct RenderedItem {
    KxObject* store = nullptr;
    int64_t key = 0;
    KxObject* item = nullptr;   // the item reference, released by releaseItem
    void* address = nullptr;    // the item's address, for the table reader
    KxObject* table = nullptr;  // the item's table
};
// Finds the item made under `path`; false when the store has none (item stays none).
bool findRenderedItem(KxObject* store, TextHandle path, KxObject* stringManager, RenderedItem& out);
// The first of the chained column records of a table or data object, or none.
HostColumnRecord* columnsOf(KxObject* tableOrData);
// Releases the item reference (the item stays in the store).
void releaseItem(RenderedItem& item);
// Removes the item from the store.
void removeItem(const RenderedItem& item);

// A numeric attribute of a column, read with its parents; 0 when absent or not a number.
double columnAttributeNumber(const HostColumnRecord* column, TextHandle name);
// The rows in which the column holds a value: its "___NOBS___" (the handle of that name in the
// output string manager); 0 when the column has no attributes.
double columnRowCount(const HostColumnRecord* column, TextHandle nobsName);

// The entry of the template's column map for a column name, or none.
const ColumnMapEntry* columnMapEntry(KxObject* columnMap, TextHandle name);

// A double stored in `length` bytes (fewer than 8: its leading bytes), widened to 8.
double storedNumber(const void* value, int32_t length);

// ---- names of computed columns ----
bool startsWith(std::string_view name, std::string_view head);
// The name is at least `minLength` characters long and ends with `tail`.
bool endsWith(std::string_view name, std::string_view tail, size_t minLength);
// Fitted and density values end "__Y"; with `withLimits` also the fit limits ("LL", "LU").
bool isFitValueColumn(std::string_view name, bool withLimits);
// The group column of a family ("_GP") and the box status column ("_ST").
bool isGroupColumn(std::string_view name);
bool isStatusColumn(std::string_view name);
// Origin attributes carried to the merged columns ("_OX", "OGP").
bool isOriginAttribute(std::string_view name);

// Computed-column families by prefix: the box statistics, and the families whose group column is
// held past their own rows (fit curves, histogram bins, density curves, ellipse outlines), in the
// order the merge tests them.
inline constexpr std::string_view kBoxFamily = "BOX_";
inline constexpr std::string_view kHeldFamilies[] = {"LOESS_", "REGRESSION_", "PBSPLINE_", "BIN_",
                                                     "NORMLD_", "KERNEL_",     "ELLIPSE_"};
inline constexpr int kHeldFamilyCount = static_cast<int>(std::size(kHeldFamilies));
// 2-D bin columns carrying the bin increments.
bool isBin2DCountColumn(std::string_view name);

}  // namespace zor
