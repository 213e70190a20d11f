// The graphics state the host keeps in named slots of the session environment: the graph record
// ("__GCB_GRAPH"), the graphics sub-library block ("__QMT_GSUBLIB" or "__GCB_GSUBLIB") and the
// 6368-byte graphics-options block ("__GCB_GOPTIONS") shared with the host's other graphics code.
#pragma once
#include <cstdint>

#include "zor/records.h"

namespace zor {

inline constexpr int32_t kGraphicsOptionsSize = 6368;
inline constexpr char kGraphSlot[] = "__GCB_GRAPH";
inline constexpr char kOptionsSlot[] = "__GCB_GOPTIONS";
inline constexpr char kQmtSublibSlot[] = "__QMT_GSUBLIB";
inline constexpr char kGcbSublibSlot[] = "__GCB_GSUBLIB";

// Byte offsets of the options-block fields the modules read or write.
namespace gopt {
inline constexpr int kArrayCount = 4;          // int16: entries of the owned array at kArray
inline constexpr int kGraphNameCounter = 136;  // counter of the unique graph names
inline constexpr int kTexts = 144;             // four owned texts (144..168), int16 lengths at kTextLengths
inline constexpr int kTextLengths = 622;
inline constexpr int kArray = 256;             // owned array of 16-byte entries
inline constexpr int kDevice = 280;            // 8 characters: the graphics device name
inline constexpr int kGraphNameDate = 754;     // int32: date and hour code of the last graph name
inline constexpr int kExitFlags = 760;         // bit 0x04: a pending return code ends the step with it
inline constexpr int kReadFlags = 761;         // bit 0x40: a failed record read sets no pending code
inline constexpr int kSlotTable = 5704;        // the named-slot table that holds the block
inline constexpr int kPendingCode = 5712;      // int32 pending graphics return code
inline constexpr int kPrivateMark = 6358;      // 8 blanks in a private copy
}  // namespace gopt

// Graph record of the "__GCB_GRAPH" slot.
struct GraphRecord {
    uint8_t pad0[16];
    void* word16;          // +16 handed to ggzread (not used by it)
    void* optionsBlock;    // +24 the options block in use, NULL until first use
};
ZOR_CHECK_OFFSET(GraphRecord, optionsBlock, 24);

// The graphics sub-library block: "__QMT_GSUBLIB" when that slot holds one, else
// "__GCB_GSUBLIB", else NULL. A NULL context means the current session environment.
void* ggxget(void* context);

// The options block in use (made on first use and cached in the graph record; linked into the
// sub-library block when that has none yet). NULL without a session environment, graph slot or
// graph record.
void* ggzge_t(void* sublib, void* context);

// Finds or creates the shared options block and copies the DEVICE option into it. The argument
// is not used.
void* ggzread(void* word);

// Writes the defaults of the options block. Returns 0.
int32_t ggzinit(void* block);

// Clean-up routine of the "__GCB_GOPTIONS" slot: releases the block with its owned texts and
// array, empties the slot and clears the graph record's options-block word. A NULL table means
// the named-slot table of the current session environment; the second argument is not used.
void goptcln(void* slotTable, void* slotArgument);

// A private copy of the shared options block with its own copies of the owned texts.
void* localgzcom();

// Reads a host record into a buffer of *length bytes taken for it. 0 on success (or nothing to
// read); 1 after a failed read (message 228/1, pending return code 1012 unless suppressed).
int32_t ggzrd2(void* source, void** buffer, int16_t* length);

// Ends the step with the pending graphics return code or the one given.
void gexit(void* unused, int32_t returnCode, int32_t reason);

// Empties the host's note list.
void gpspnot();

}  // namespace zor
