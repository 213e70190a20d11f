// Records of the output-delivery system: the output context and its settings block, the
// global block, the column records of output data objects and the entries of a compiled
// template's column map.
#pragma once
#include <cstdint>

#include "zor/forward.h"
#include "zor/kx.h"
#include "zor/layout.h"
#include "zor/records.h"

namespace zor {

// Settings block shared by the output context and the global block.
struct OutputSettings {
    int32_t observationLimit;    // +0 largest number of observations of one graph (2000000)
    int32_t cellLimit;           // +4 largest number of panel cells of one graph (10000)
    int32_t subpixel;            // +8 0 off, 1 on
    int32_t panelPageCount;      // +12 pages the last render needs (the modules preset -99)
    int32_t histogramBinLimit;   // +16 largest bin count of the default bin rule (5000)
    uint8_t pad20[12];
};
ZOR_CHECK_SIZE(OutputSettings, 32);
ZOR_CHECK_OFFSET(OutputSettings, cellLimit, 4);
ZOR_CHECK_OFFSET(OutputSettings, subpixel, 8);
ZOR_CHECK_OFFSET(OutputSettings, panelPageCount, 12);
ZOR_CHECK_OFFSET(OutputSettings, histogramBinLimit, 16);

inline constexpr int32_t kDefaultObservationLimit = 2000000;
inline constexpr int32_t kDefaultCellLimit = 10000;
inline constexpr int32_t kDefaultHistogramBinLimit = 5000;

// Output context (qmttini): one per step.
struct OutputContext {
    OutputSettings* settings;  // +0
    uint8_t pad8[621];
    char escapeChar;           // +629 '^'
    uint8_t pad630;
    char functionOpen;         // +631 '{'
    char functionClose;        // +632 '}'
    uint8_t pad633[7];
};
ZOR_CHECK_OFFSET(OutputContext, settings, 0);
ZOR_CHECK_OFFSET(OutputContext, escapeChar, 629);
ZOR_CHECK_OFFSET(OutputContext, functionOpen, 631);
ZOR_CHECK_OFFSET(OutputContext, functionClose, 632);
ZOR_CHECK_SIZE(OutputContext, 640);

// Global block (qmtggcb).
struct OutputGlobalBlock {
    OutputSettings* settings;    // +0 the context's settings block
    KxObject* outputStoreHolder; // +8 object with the attribute outputStore (2620); NULL without a store
    uint8_t pad16[56];
    uint32_t flags;              // +72 always 0
    uint8_t pad76[4];
};
ZOR_CHECK_OFFSET(OutputGlobalBlock, settings, 0);
ZOR_CHECK_OFFSET(OutputGlobalBlock, outputStoreHolder, 8);
ZOR_CHECK_OFFSET(OutputGlobalBlock, flags, 72);
ZOR_CHECK_SIZE(OutputGlobalBlock, 80);

// Value types of output columns.
inline constexpr int32_t kColumnTextMirrored = 20;  // character column mirrored from a variable
inline constexpr int32_t kColumnTextDefined = 6;    // text column defined by addColumn
inline constexpr int32_t kColumnInt32 = 3;
inline constexpr int32_t kColumnInt64 = 4;
inline constexpr int32_t kColumnDouble = 5;
inline constexpr int32_t kColumnHandle = 66;

// Bits of a column's flags (columnFlags, 337): set where the column is added, copied with it.
// A statistic the procedure worked out per category (a mean, median or percent) rather than
// values as written: without a format it is shown to four significant digits.
inline constexpr int32_t kColumnFlagStatistic = 1;
// A class of a summary: the table holds a row for each combination of its class columns met,
// in the order of their levels (the first class the slowest), so that within the rows of one
// combination of the other classes this class's values come in its levels' order.
inline constexpr int32_t kColumnFlagClass = 2;
// The places of a summary's group levels: per row, where the first observation of the row's
// group value comes among the group values of its BY group (1 the first met; the rows a summary
// leaves out place nothing). A summary's rows come by their classes, so this is the one way the
// order in which the data bring the groups reaches a reader of the rows.
inline constexpr int32_t kColumnFlagGroupPlace = 4;

// One column of an output data object or an output item's table; chained from the attribute
// columns (331) by the first word.
// currentValue of a column of an output item's table (a stored item, or a table reader's current
// row) points into rows that every reader of the item shares: it is read only. Of a data object
// being filled it is the column's own place in the row being made (or the bound address).
struct HostColumnRecord {
    HostColumnRecord* next;     // +0
    TextHandle name;            // +8
    TextHandle label;           // +16 NULL none
    TextHandle formatName;      // +24 NULL none
    int32_t valueType;          // +32 20, 6, 3, 4, 5 or 66
    int32_t formatWidth;        // +36 0 none
    int32_t formatDecimals;     // +40 -1 not given
    int32_t columnFlags;        // +44 kColumnFlag* bits
    int32_t columnNumber;       // +48 1-based
    int32_t valueLength;        // +52
    KxObject* attributes;       // +56 attribute store (associative array) or NULL
    void* currentValue;         // +64 bound address, or the table reader's current row (read only)
    int32_t nulTerminated;      // +72 always 0: texts are blank-padded to the length
    uint8_t pad76[64];
    int32_t rowOffset;          // +140 offset in the row buffer
    uint8_t pad144[16];
};
ZOR_CHECK_SIZE(HostColumnRecord, 160);
ZOR_CHECK_OFFSET(HostColumnRecord, name, 8);
ZOR_CHECK_OFFSET(HostColumnRecord, label, 16);
ZOR_CHECK_OFFSET(HostColumnRecord, formatName, 24);
ZOR_CHECK_OFFSET(HostColumnRecord, valueType, 32);
ZOR_CHECK_OFFSET(HostColumnRecord, formatWidth, 36);
ZOR_CHECK_OFFSET(HostColumnRecord, formatDecimals, 40);
ZOR_CHECK_OFFSET(HostColumnRecord, columnFlags, 44);
ZOR_CHECK_OFFSET(HostColumnRecord, columnNumber, 48);
ZOR_CHECK_OFFSET(HostColumnRecord, valueLength, 52);
ZOR_CHECK_OFFSET(HostColumnRecord, attributes, 56);
ZOR_CHECK_OFFSET(HostColumnRecord, currentValue, 64);
ZOR_CHECK_OFFSET(HostColumnRecord, nulTerminated, 72);
ZOR_CHECK_OFFSET(HostColumnRecord, rowOffset, 140);

// Value of a compiled template's column map: one per computed column its plots produce.
struct ColumnMapEntry {
    uint16_t mark;      // +0 1: taken by the merge; the modules may set it
    uint8_t pad2[6];
    TextHandle role;    // +8 handle of the role text (never empty)
};
ZOR_CHECK_SIZE(ColumnMapEntry, 16);
ZOR_CHECK_OFFSET(ColumnMapEntry, role, 8);

}  // namespace zor
