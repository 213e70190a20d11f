// Records of the data-set services: transfer lists, format information, sort information,
// the observation-read holder, the work data-set open block and the sort request.
#pragma once
#include <cstdint>

#include "zor/forward.h"
#include "zor/layout.h"

namespace zor {

// A variable-transfer list (xvgeti). Its first word is a routine with the signature of xyvget
// that delivers the current observation into every bound area; the rest belongs to the host.
using TransferDeliverFn = int32_t (*)(TransferList* list, int32_t zero);
struct TransferList {
    TransferDeliverFn deliver;  // +0
};
ZOR_CHECK_OFFSET(TransferList, deliver, 0);

// Format information filled by xfrname.
struct FormatInfo {
    int32_t kind;            // +0 1 numeric, 2 character
    int16_t defaultWidth;    // +4
    uint8_t pad6[6];
    int16_t defaultDecimals; // +12
    uint8_t pad14[2];
};
ZOR_CHECK_SIZE(FormatInfo, 16);
ZOR_CHECK_OFFSET(FormatInfo, kind, 0);
ZOR_CHECK_OFFSET(FormatInfo, defaultWidth, 4);
ZOR_CHECK_OFFSET(FormatInfo, defaultDecimals, 12);
inline constexpr int32_t kFormatNumeric = 1;
inline constexpr int32_t kFormatCharacter = 2;

// Sort information (xoinfo item 56); the caller zeroes it. Keys are signed variable numbers
// (negative = descending) owned by the host.
struct SortInfo {
    uint8_t pad0[8];
    int16_t flags;         // +8 kSortInfoValid when the order is known
    uint8_t pad10[2];
    int32_t keyCount;      // +12
    const int32_t* keys;   // +16
};
ZOR_CHECK_SIZE(SortInfo, 24);
ZOR_CHECK_OFFSET(SortInfo, flags, 8);
ZOR_CHECK_OFFSET(SortInfo, keyCount, 12);
ZOR_CHECK_OFFSET(SortInfo, keys, 16);
inline constexpr int16_t kSortInfoValid = 2;

// xoinfo item numbers.
inline constexpr int32_t kInfoObservationCount = 3;   // int64, after SKIPROWS=
inline constexpr int32_t kInfoObservationLength = 8;  // int64, sum of stored lengths
inline constexpr int32_t kInfoObservationCount2 = 24; // int64, as item 3
inline constexpr int32_t kInfoItem28 = 28;            // int32 1
inline constexpr int32_t kInfoItem35 = 35;            // int32 0
inline constexpr int32_t kInfoMaxRows = 41;           // int64 MAXROWS= cap or -1
inline constexpr int32_t kInfoValidateVariables = 45; // int32
inline constexpr int32_t kInfoSortInfo = 56;          // SortInfo
inline constexpr int32_t kInfoVariableCount = 95;     // int32
inline constexpr int32_t kInfoNoSideData = 159;       // int32 1 when side data is not allowed
inline constexpr int32_t kInfoObservationLine = 160;  // int64 line of the file the current observation
                                                      // begins on; 0 when not known

// The modules' observation-read holder: twelve zeroed words, word 0 = the data set.
struct ReadHolder {
    DataSet* dataSet;  // +0
    void* words[11];
};
ZOR_CHECK_SIZE(ReadHolder, 96);

// Open block of xoopen for a work data set (912 bytes, zero except the fields below).
struct WorkOpenBlock {
    uint8_t pad0[48];
    int16_t nameLength;   // +48
    char name[70];        // +50
    int32_t mode;         // +120 2
    uint8_t pad124[12];
    int64_t word136;      // +136 -1
    uint8_t pad144[8];
    int64_t word152;      // +152 0
    uint8_t pad160[752];
};
ZOR_CHECK_SIZE(WorkOpenBlock, 912);
ZOR_CHECK_OFFSET(WorkOpenBlock, nameLength, 48);
ZOR_CHECK_OFFSET(WorkOpenBlock, name, 50);
ZOR_CHECK_OFFSET(WorkOpenBlock, mode, 120);
ZOR_CHECK_OFFSET(WorkOpenBlock, word136, 136);
ZOR_CHECK_OFFSET(WorkOpenBlock, word152, 152);
inline constexpr int32_t kWorkOpenMode = 2;

// Sort request of zsortxo (the module zeroes bytes 32..1047). Key entries are int32 variable
// numbers in sort order; an entry of kSortDescendingMarker makes the next one descending, an
// entry of kSortRunsMarker orders the next one by the runs of its equal values in the input's
// row order (first run first), which keeps groups of unsorted data apart and in data order.
struct SortRequest {
    uint8_t pad0[32];
    DataSet* input;         // +32
    DataSet* output;        // +40
    uint8_t pad48[8];
    int32_t entryCount;     // +56
    uint8_t pad60[4];
    const int32_t* entries; // +64
    uint8_t pad72[58];
    uint8_t flag130;        // +130 1
    uint8_t pad131[917];
};
ZOR_CHECK_SIZE(SortRequest, 1048);
ZOR_CHECK_OFFSET(SortRequest, input, 32);
ZOR_CHECK_OFFSET(SortRequest, output, 40);
ZOR_CHECK_OFFSET(SortRequest, entryCount, 56);
ZOR_CHECK_OFFSET(SortRequest, entries, 64);
ZOR_CHECK_OFFSET(SortRequest, flag130, 130);
inline constexpr int32_t kSortDescendingMarker = -1;
inline constexpr int32_t kSortRunsMarker = -2;

// Codes of xbyrwnd, xoreopn, xoclose, xfrname and xffile.
inline constexpr int32_t kRewindFirstGroup = 70;
inline constexpr int32_t kRewindGroupStart = 66;
inline constexpr int32_t kReopenForReading = 0x800001;
inline constexpr int32_t kCloseDataSet = 1;
inline constexpr int32_t kFormatLookup = 70;
inline constexpr int32_t kByVariableInfo = 85;

// Capacity of a title buffer handed to xbytitl.
inline constexpr int32_t kTitleBufferBytes = 256;

}  // namespace zor
