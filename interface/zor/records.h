// Host records the modules read or write at fixed offsets: control block, task context,
// slot contexts, pools, the task scratch stack, title store and variable descriptors.
#pragma once
#include <cstdint>

#include "zor/layout.h"

namespace zor {

struct HostPool;
using PoolAllocFn = void* (*)(HostPool* pool, int64_t size, int32_t flags);
using PoolFreeFn = void (*)(HostPool* pool, void* block, int64_t size, int32_t flags);

// A memory pool: the first two words are its allocation and release routines.
struct HostPool {
    PoolAllocFn alloc;
    PoolFreeFn free;
};
ZOR_CHECK_OFFSET(HostPool, alloc, 0);
ZOR_CHECK_OFFSET(HostPool, free, 8);

// One block of the task scratch stack; data starts right after the header.
struct ScratchBlock {
    ScratchBlock* previous;  // +0
    char* nextFree;          // +8
    int64_t bytesLeft;       // +16
    int64_t blockSize;       // +24 (bytes of data)
};
ZOR_CHECK_SIZE(ScratchBlock, 32);

struct TaskScratchStack;
using ScratchAllocateFn = void* (*)(TaskScratchStack* stack, int64_t n, int32_t flags);
using ScratchReleaseFn = void (*)(TaskScratchStack* stack, void* mark);

// Per-step stack allocator the modules use inline: a mark is the current block's next free
// address, restored with releaseToMark.
struct TaskScratchStack {
    ScratchBlock* current;      // +0
    void* hostWord;             // +8
    ScratchAllocateFn allocate; // +16
    ScratchReleaseFn releaseToMark;  // +24
};
ZOR_CHECK_OFFSET(TaskScratchStack, allocate, 16);
ZOR_CHECK_OFFSET(TaskScratchStack, releaseToMark, 24);

// Header shared by the session environment and named-slot tables.
struct SlotContext {
    uint8_t pad0[16];
    SlotContext* link;      // +16 env: the named-slot table; table: its child table
    uint8_t pad24[16];
    HostPool* pool;         // +40 program-run lifetime
    void*** blockTable;     // +48 slot value = blockTable[index >> 16][index & 0xFFFF]
    uint8_t pad56[8];
    void* displayHandle;    // +64 env only; always 0
    uint8_t pad72[56];
};
ZOR_CHECK_OFFSET(SlotContext, link, 16);
ZOR_CHECK_OFFSET(SlotContext, pool, 40);
ZOR_CHECK_OFFSET(SlotContext, blockTable, 48);
ZOR_CHECK_OFFSET(SlotContext, displayHandle, 64);
ZOR_CHECK_SIZE(SlotContext, 128);

// Anchor chain of the parse control record: task +72 -> A, A+80 -> B, B+160 -> ParseControl.
struct ParseAnchorB {
    uint8_t pad0[160];
    void* parseControl;  // +160
    uint8_t pad168[8];
};
ZOR_CHECK_SIZE(ParseAnchorB, 176);
ZOR_CHECK_OFFSET(ParseAnchorB, parseControl, 160);

struct ParseAnchorA {
    uint8_t pad0[80];
    ParseAnchorB* b;  // +80
    uint8_t pad88[8];
};
ZOR_CHECK_SIZE(ParseAnchorA, 96);
ZOR_CHECK_OFFSET(ParseAnchorA, b, 80);

// One per step, zeroed.
struct HostTaskContext {
    uint8_t pad0[72];
    ParseAnchorA* anchorA;        // +72
    uint8_t pad80[8];
    TaskScratchStack* scratch;    // +88
    uint8_t pad96[176];
    SlotContext* sessionEnv;      // +272
    uint8_t pad280[232];
};
ZOR_CHECK_SIZE(HostTaskContext, 512);
ZOR_CHECK_OFFSET(HostTaskContext, anchorA, 72);
ZOR_CHECK_OFFSET(HostTaskContext, scratch, 88);
ZOR_CHECK_OFFSET(HostTaskContext, sessionEnv, 272);

// R+24 -> E; byte E+72 nonzero marks a multibyte encoding.
struct EncodingRecord {
    uint8_t pad0[72];
    uint8_t multibyte;  // +72
    uint8_t pad73[7];
};
struct EncodingAnchor {
    uint8_t pad0[24];
    EncodingRecord* encoding;  // +24
};

// One per program run; v_global_gcb_anchor points to it.
struct HostControlBlock {
    void*** vectors;                 // +0 one table of service pointers per vector
    uint8_t* vectorFlags;            // +8 one byte per vector, written 0 before each call
    HostPool* defaultPool;           // +16
    HostPool* temporaryPool;         // +24
    HostTaskContext* task;           // +32
    uint8_t pad40[8];
    const uint8_t* upperTable;       // +48 256 bytes
    const uint8_t* lowerTable;       // +56
    const uint8_t* classTable;       // +64 character classes (kClass* bits)
    uint8_t pad72[32];
    EncodingAnchor* encodingAnchor;  // +104
    uint8_t pad112[104];
    const uint8_t** translationTables;  // +216 entry i+2 = translation table i
    uint8_t pad224[432];
    void* kxSystem;                  // +656
    uint8_t pad664[360];
};
ZOR_CHECK_SIZE(HostControlBlock, 1024);
ZOR_CHECK_OFFSET(HostControlBlock, vectorFlags, 8);
ZOR_CHECK_OFFSET(HostControlBlock, defaultPool, 16);
ZOR_CHECK_OFFSET(HostControlBlock, temporaryPool, 24);
ZOR_CHECK_OFFSET(HostControlBlock, task, 32);
ZOR_CHECK_OFFSET(HostControlBlock, upperTable, 48);
ZOR_CHECK_OFFSET(HostControlBlock, lowerTable, 56);
ZOR_CHECK_OFFSET(HostControlBlock, classTable, 64);
ZOR_CHECK_OFFSET(HostControlBlock, encodingAnchor, 104);
ZOR_CHECK_OFFSET(HostControlBlock, translationTables, 216);
ZOR_CHECK_OFFSET(HostControlBlock, kxSystem, 656);

// Character-class bits of HostControlBlock::classTable.
inline constexpr uint8_t kClassUpper = 0x01;
inline constexpr uint8_t kClassLower = 0x02;
inline constexpr uint8_t kClassDigit = 0x04;
inline constexpr uint8_t kClassSeparator = 0x08;
inline constexpr uint8_t kClassHexDigit = 0x80;

// Procedure identity block handed to mcn_main.
struct ProcedureIdentity {
    char name[16];       // +0
    void* moduleHandle;  // +16
    uint8_t pad24[40];
};
ZOR_CHECK_SIZE(ProcedureIdentity, 64);

// Title store: rebuilt from TITLE/FOOTNOTE at each step start.
struct TitleItem {
    char kind;            // +0
    char text16[2];       // +1 colour (16 chars from +1) or justification letter; see below
    char unit;            // +3 unit letter of item I
    int32_t box;          // +4
    union {
        double number;    // +8 H, S, W
        int64_t pieceOffset;  // +8 T
    };
    int64_t length;       // +16 piece length (T) or font-name length (F)
    const char* fontName; // +24 F
    uint8_t pad32[32];
};
ZOR_CHECK_SIZE(TitleItem, 64);
ZOR_CHECK_OFFSET(TitleItem, unit, 3);
ZOR_CHECK_OFFSET(TitleItem, box, 4);
ZOR_CHECK_OFFSET(TitleItem, number, 8);
ZOR_CHECK_OFFSET(TitleItem, length, 16);
ZOR_CHECK_OFFSET(TitleItem, fontName, 24);
// Colour items (C, O) hold a 16-character blank-padded colour name starting at +1; it
// overlaps the following fields, so those items use only kind and that text.
inline char* titleItemColour(TitleItem* item) { return reinterpret_cast<char*>(item) + 1; }
inline const char* titleItemColour(const TitleItem* item) { return reinterpret_cast<const char*>(item) + 1; }

struct TitleNode {
    TitleNode* next;      // +0
    int32_t number;       // +8
    int32_t pad12;
    int64_t textLength;   // +16
    int64_t itemBytes;    // +24 64 per item, 0 none
    const char* text;     // +32
    TitleItem* items;     // +40
};
ZOR_CHECK_SIZE(TitleNode, 48);

struct TitleStore {
    TitleNode* titles;     // +0
    TitleNode* footnotes;  // +8
    TitleNode* notes;      // +16 always NULL
};
ZOR_CHECK_SIZE(TitleStore, 24);

// The host's variable descriptor, filled by xvname.
struct VariableInfo {
    uint8_t pad0[24];
    int16_t formatWidth;     // +24 0 none
    int16_t formatDecimals;  // +26
    uint8_t pad28[28];
    int32_t storedLength;    // +56
    uint8_t pad60[4];
    int16_t nameLength;      // +64
    int16_t labelLength;     // +66 0 none
    uint8_t type;            // +68 1 numeric, 2 character
    uint8_t pad69[3];
    int32_t number;          // +72
    uint8_t pad76[28];
    const char* name;        // +104
    const char* label;       // +112 may be NULL
    uint8_t pad120[40];
    const char* formatName;  // +160
    uint8_t pad168[8];
    int16_t formatNameLength;  // +176
    uint8_t pad178[14];
};
ZOR_CHECK_SIZE(VariableInfo, 192);
ZOR_CHECK_OFFSET(VariableInfo, formatWidth, 24);
ZOR_CHECK_OFFSET(VariableInfo, formatDecimals, 26);
ZOR_CHECK_OFFSET(VariableInfo, storedLength, 56);
ZOR_CHECK_OFFSET(VariableInfo, nameLength, 64);
ZOR_CHECK_OFFSET(VariableInfo, labelLength, 66);
ZOR_CHECK_OFFSET(VariableInfo, type, 68);
ZOR_CHECK_OFFSET(VariableInfo, number, 72);
ZOR_CHECK_OFFSET(VariableInfo, name, 104);
ZOR_CHECK_OFFSET(VariableInfo, label, 112);
ZOR_CHECK_OFFSET(VariableInfo, formatName, 160);
ZOR_CHECK_OFFSET(VariableInfo, formatNameLength, 176);

inline constexpr uint8_t kVarNumeric = 1;
inline constexpr uint8_t kVarCharacter = 2;

// The host's missing numeric value; any double whose top 16 bits are all ones is missing.
inline constexpr uint64_t kMissingBits = 0xFFFFFE0000000000ull;

// Interned text handle record: equal texts share one record and so one first word.
struct TextRec {
    uint32_t id;       // +0 unique per distinct text, never 0
    int32_t length;    // +4
    const char* text;  // +8 NUL-terminated
};
ZOR_CHECK_SIZE(TextRec, 16);
using TextHandle = const TextRec*;

// Host record handed out by wztxgsmh: +0 find gives the 0-based index of the first occurrence
// of needle in text, or -1.
struct StringMethods {
    int32_t (*find)(const char* text, int32_t length, const char* needle, int32_t needleLength);
};
ZOR_CHECK_OFFSET(StringMethods, find, 0);

}  // namespace zor
