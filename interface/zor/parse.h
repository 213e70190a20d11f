// Records exchanged between a procedure module and the host's statement parser: the grammar
// descriptor over the fifteen grammar tables, the parse control record, the parsed statements
// with their flags and option cells, and what a grammar callback is handed.
#pragma once
#include <cstdint>

#include "zor/layout.h"

namespace zor {

struct DataSet;

// ---------------------------------------------------------------------------------------------
// Grammar descriptor (336 bytes). Built per run by a procedure's grammar builder from its header
// record, with the fifteen table pointers stored in this order.
// ---------------------------------------------------------------------------------------------
struct GrammarTables {
    const int16_t* prdlst;   // productions: count, then right side in reverse order
    const int16_t* prdndx;   // P: offset in prdlst of production p
    const int16_t* lhstbl;   // P: left-side nonterminal of production p
    const int16_t* prslst;   // parseTableLength entries: the overlaid LL(1) table
    const int16_t* prsndx;   // N: row base of nonterminal i in prslst (may be negative)
    const int16_t* actmap;   // A: action kind of action a
    const int16_t* argndx;   // A: offset in argtbl of action a's arguments, -1 for none
    const int16_t* argtbl;   // argument lists: count k then k arguments
    const uint8_t* symtbl;   // terminal names: length byte + characters, packed
    const int16_t* symndx;   // T: byte offset in symtbl of terminal t (entry t-1)
    const int16_t* symmap;   // T: identity map, entry t-1 holds t
    const uint8_t* delcost;  // T bytes: cost of deleting terminal t
    const uint8_t* inscost;  // T+N bytes: cost of inserting symbol code s (entry s-1)
    const int16_t* insndx;   // N: offset in instbl of nonterminal i's insertion string
    const int16_t* instbl;   // insertion strings: length L then L terminal codes
};
ZOR_CHECK_SIZE(GrammarTables, 120);

struct GrammarDescriptor {
    int16_t formatVersion;          // +0   1
    int16_t firstNonterminalCode;   // +2   terminalCount + 1
    int16_t terminalCount;          // +4   T ("$$$" is terminal T)
    int16_t parseTableLength;       // +6   entries of prslst
    GrammarTables tables;           // +8
    int16_t costInfinity;           // +128 127
    int16_t hostParameter;          // +130
    int16_t insertStringsLength;    // +132 entries of instbl
    uint8_t pad134[2];
    void* tokenReaderGate;          // +136 filled by xsparse
    void* semanticGate;             // +144 filled by xsparse
    uint8_t pad152[40];
    int16_t tokenClassCount;        // +192 19
    uint8_t pad194[54];
    void* tokenAnchor;              // +248 filled by xsparse
    uint8_t pad256[80];
};
ZOR_CHECK_SIZE(GrammarDescriptor, 336);
ZOR_CHECK_OFFSET(GrammarDescriptor, formatVersion, 0);
ZOR_CHECK_OFFSET(GrammarDescriptor, firstNonterminalCode, 2);
ZOR_CHECK_OFFSET(GrammarDescriptor, terminalCount, 4);
ZOR_CHECK_OFFSET(GrammarDescriptor, parseTableLength, 6);
ZOR_CHECK_OFFSET(GrammarDescriptor, tables, 8);
ZOR_CHECK_OFFSET(GrammarDescriptor, costInfinity, 128);
ZOR_CHECK_OFFSET(GrammarDescriptor, hostParameter, 130);
ZOR_CHECK_OFFSET(GrammarDescriptor, insertStringsLength, 132);
ZOR_CHECK_OFFSET(GrammarDescriptor, tokenReaderGate, 136);
ZOR_CHECK_OFFSET(GrammarDescriptor, semanticGate, 144);
ZOR_CHECK_OFFSET(GrammarDescriptor, tokenClassCount, 192);
ZOR_CHECK_OFFSET(GrammarDescriptor, tokenAnchor, 248);

inline constexpr int16_t kGrammarFormatVersion = 1;
inline constexpr int16_t kGrammarCostInfinity = 127;
inline constexpr int16_t kGrammarTokenClassCount = 19;
// Allocation flags of the grammar builder's descriptor block.
inline constexpr int32_t kDescriptorAllocFlags = 0x2004;

// Fixed terminal codes: the nineteen token classes and the eight punctuation terminals. Keywords
// follow from code 28 in ascending byte order; the last terminal is "$$$".
namespace term {
inline constexpr int16_t ENDJB = 1;
inline constexpr int16_t NAMEX = 2;
inline constexpr int16_t QS = 3;
inline constexpr int16_t INT = 4;
inline constexpr int16_t NBR = 5;
inline constexpr int16_t COMPOUND = 6;
inline constexpr int16_t FMT = 7;
inline constexpr int16_t DATE = 8;
inline constexpr int16_t TIME = 9;
inline constexpr int16_t DATETIME = 10;
inline constexpr int16_t MISSING = 11;
inline constexpr int16_t VLITERAL = 12;
inline constexpr int16_t CATNAME = 13;
inline constexpr int16_t ZORDS = 14;
inline constexpr int16_t RESERVED1 = 15;
inline constexpr int16_t RESERVED5 = 19;
inline constexpr int16_t PERCENT = 20;
inline constexpr int16_t LPAREN = 21;
inline constexpr int16_t RPAREN = 22;
inline constexpr int16_t COMMA = 23;
inline constexpr int16_t MINUS = 24;
inline constexpr int16_t SLASH = 25;
inline constexpr int16_t COLON = 26;
inline constexpr int16_t EQUALS = 27;
inline constexpr int16_t FIRST_KEYWORD = 28;
}  // namespace term

// Names of terminals 1..27 as stored in symtbl.
inline constexpr const char* kFixedTerminalNames[27] = {
    "ENDJB", "NAMEX", "QS", "INT", "NBR", "COMPOUND", "FMT", "DATE", "TIME", "DATETIME",
    "MISSING", "VLITERAL", "CATNAME", "ZORDS", "RESERVED1", "RESERVED2", "RESERVED3",
    "RESERVED4", "RESERVED5", "%", "(", ")", ",", "-", "/", ":", "="};

// ---------------------------------------------------------------------------------------------
// Parsed statements.
// ---------------------------------------------------------------------------------------------

// 256 value-less flags numbered from the high bit: flag n is byte n/8 under mask 0x80 >> (n%8).
struct StatementFlags {
    uint8_t bytes[32];
};
ZOR_CHECK_SIZE(StatementFlags, 32);

inline constexpr bool testFlag(const StatementFlags& flags, int n) {
    return n >= 0 && n < 256 && (flags.bytes[n / 8] & (0x80u >> (n % 8))) != 0;
}
inline constexpr void setFlag(StatementFlags& flags, int n) {
    if (n >= 0 && n < 256) flags.bytes[n / 8] = static_cast<uint8_t>(flags.bytes[n / 8] | (0x80u >> (n % 8)));
}

enum OptionKind : uint8_t {
    OPTION_NOT_GIVEN = 0,
    OPTION_NUMBER = 1,    // double in value; or a number list: count in value, doubles at data
    OPTION_NAMES = 3,     // variable numbers (int32 at data, count in value) or a name text
    OPTION_TEXT = 5,      // text at data, length in value; or a text list (host byte 0x01)
    OPTION_DATASET = 17,  // data-set handle in value
    OPTION_OBJECT = 99,   // object placed by a grammar callback, in value
};

// Host byte of an OptionCell.
inline constexpr uint8_t kCellHostTextList = 0x01;
inline constexpr uint8_t kCellHostDataSet = 0x02;

union OptionValue {
    double number;    // OPTION_NUMBER single value
    int32_t count;    // low four bytes: count or length
    int64_t word;
    void* object;     // OPTION_OBJECT
    DataSet* dataSet; // data-set cells
};
static_assert(sizeof(OptionValue) == 8);

struct OptionCell {
    uint8_t hostByte;  // +0
    uint8_t kind;      // +1 OptionKind
    uint8_t pad2[6];
    OptionValue value;  // +8
    void* data;         // +16 text, int32 variable numbers or doubles; NULL for a single number
};
ZOR_CHECK_SIZE(OptionCell, 24);
ZOR_CHECK_OFFSET(OptionCell, kind, 1);
ZOR_CHECK_OFFSET(OptionCell, value, 8);
ZOR_CHECK_OFFSET(OptionCell, data, 16);

struct StatementNode {
    StatementNode* next;    // +0
    char keyword[32];       // +8 upper case, blank-padded
    StatementFlags flags;   // +40
    int32_t cellCount;      // +72 cells in the array (n + 1 for cells 0..n)
    uint8_t pad76[4];
    OptionCell* cells;      // +80 cells 0..n
    int32_t sourceLine;     // +88 line of the statement's first token
    uint8_t pad92[4];
};
ZOR_CHECK_SIZE(StatementNode, 96);
ZOR_CHECK_OFFSET(StatementNode, keyword, 8);
ZOR_CHECK_OFFSET(StatementNode, flags, 40);
ZOR_CHECK_OFFSET(StatementNode, cellCount, 72);
ZOR_CHECK_OFFSET(StatementNode, cells, 80);
ZOR_CHECK_OFFSET(StatementNode, sourceLine, 88);

// What the host parser hands a grammar callback.
struct ParseToken {
    uint8_t pad0[18];
    int16_t tokenKind;       // +18 terminal code (3 = QS)
    uint8_t pad20[22];
    uint16_t tokenLength;    // +42
    uint8_t pad44[4];
    const char* tokenText;   // +48 as written, NUL-terminated
    uint8_t pad56[8];
};
ZOR_CHECK_SIZE(ParseToken, 64);
ZOR_CHECK_OFFSET(ParseToken, tokenKind, 18);
ZOR_CHECK_OFFSET(ParseToken, tokenLength, 42);
ZOR_CHECK_OFFSET(ParseToken, tokenText, 48);

struct ParseAction {
    int16_t actionKind;  // +0
    uint8_t pad2[2];
    int16_t actionCell;  // +4 first argument
    uint8_t pad6[10];
};
ZOR_CHECK_SIZE(ParseAction, 16);
ZOR_CHECK_OFFSET(ParseAction, actionKind, 0);
ZOR_CHECK_OFFSET(ParseAction, actionCell, 4);

// Grammar callback: first argument unused; returns 0; failures go to ParseControl::parseError.
using GrammarCallback = int32_t (*)(void* unused, ParseToken* token, ParseAction* action);

inline constexpr int16_t CALLBACK_PARSE_ERROR = 2000;

// Procedure environment of one step (400 bytes), made by xinit, anchored in the task context.
struct ParseControl {
    StatementNode* firstStatement;    // +0
    uint8_t pad8[8];
    StatementNode* currentStatement;  // +16
    int16_t parseError;               // +24
    uint8_t pad26[118];
    GrammarCallback grammarCallback;  // +144
    uint8_t pad152[88];
    int64_t logLineSize;              // +240
    int64_t printLineSize;            // +248
    int64_t printContext;             // +256 address handed to xpoutl
    int64_t messageLineSize;          // +264
    uint8_t pad272[40];
    uint8_t traceSyntax;              // +312
    uint8_t traceSemantics;           // +313
    uint8_t pad314[86];
};
ZOR_CHECK_SIZE(ParseControl, 400);
ZOR_CHECK_OFFSET(ParseControl, currentStatement, 16);
ZOR_CHECK_OFFSET(ParseControl, parseError, 24);
ZOR_CHECK_OFFSET(ParseControl, grammarCallback, 144);
ZOR_CHECK_OFFSET(ParseControl, logLineSize, 240);
ZOR_CHECK_OFFSET(ParseControl, printLineSize, 248);
ZOR_CHECK_OFFSET(ParseControl, printContext, 256);
ZOR_CHECK_OFFSET(ParseControl, messageLineSize, 264);
ZOR_CHECK_OFFSET(ParseControl, traceSyntax, 312);
ZOR_CHECK_OFFSET(ParseControl, traceSemantics, 313);

// Allocation flags of the parse control record and the DEBUG work buffer.
inline constexpr int32_t kParseControlAllocFlags = 0x3006;

// A cell that holds nothing: what a statement without cell k reads there.
inline constexpr OptionCell kAbsentCell{};

// Whether the statement has cell k. The grammar fixes each statement's count, but a statement
// made during error repair may carry a keyword whose cells it does not have, so every access
// checks the count the parser stored in the node.
inline bool hasCell(const StatementNode* node, int k) {
    return node != nullptr && node->cells != nullptr && k >= 0 && k < node->cellCount;
}
// Cell k of a statement for reading; a cell not given when the statement has no cell k.
inline const OptionCell* statementCell(const StatementNode* node, int k) {
    return hasCell(node, k) ? node->cells + k : &kAbsentCell;
}
// Cell k of a statement for writing; NULL when the statement has no cell k.
inline OptionCell* writableCell(StatementNode* node, int k) { return hasCell(node, k) ? node->cells + k : nullptr; }
// Stores a single number in cell k; nothing when the statement has no cell k.
inline void setCellNumber(StatementNode* node, int k, double value) {
    if (OptionCell* c = writableCell(node, k)) {
        c->kind = OPTION_NUMBER;
        c->value.number = value;
        c->data = nullptr;
    }
}

}  // namespace zor
