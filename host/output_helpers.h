// Output-delivery client helpers: the hexadecimal reader of the colour parser, the attribute
// lookup of the computed-data read-back, and builders for output data objects.
#pragma once
#include <cstdint>

#include "zor/kx.h"
#include "zor/records.h"

namespace zor {

struct OutputContext;

// Upper-cases the text in place, then reads it as hexadecimal digits (value * 16 + digit,
// modulo 2^32, so only the last eight digits count). A character that is not a hex digit
// counts as -1. 0 for a length below 1.
uint32_t gdcvhex(char* text, int32_t length);

// 1 when the output-delivery global block of the context has a bit of mask set in its flag
// word (byte 72), else 0.
int32_t qmtqbit(OutputContext* context, uint32_t mask);

// Quotes the first quotedLength characters of the buffer in place (all of them when 0 or
// equal to length); the rest follows the closing quote unchanged. kind 1: double quotes, and a
// text holding '&' or '%' is wrapped as a %nrstr("...") call instead; other kinds: apostrophes;
// kind 3 adds an 'n' after the closing quote. The buffer must have room. Returns the new length.
int32_t quote_me(char* buffer, int32_t length, int32_t kind, int32_t quotedLength);

// No effect.
int32_t qmtbdf2();

// Balanced-tree insert (node head: left +0, right +8, int16 balance +16). keyLength > 0
// compares that many bytes at keyOffset, 0 compares the int32 at keyOffset. Returns the node,
// the equal node already in the tree, or NULL after an inconsistent comparison.
void* qmtbdf(void** root, void* node, int32_t keyLength, int32_t keyOffset);
// The node whose key equals the probe's, or NULL.
void* qmtfdf(void** root, void* probe, int32_t keyLength, int32_t keyOffset);

// add on the object: key = the text handle, value = a copy of the cell (copy nonzero) or a
// counted array holding that one cell. Returns the status.
int32_t qmtadvl(KxObject* object, TextHandle key, MethodArg* valueCell, int32_t copy);

// Reads the attribute named by the handle from the object (climbing to parents through the
// "^P_S_T^" attribute when climb is nonzero). result = the value cell, or 32 zero bytes when
// the attribute is absent or cannot be read. Returns result.
MethodArg* qmtscvl(MethodArg* result, KxObject* object, TextHandle name, int32_t climb);

// Description of a table for qmttab.
struct QmtTableSpec {
    TextHandle label;
    const char* name;                // NUL-terminated
    const TextHandle* columnLabels;
    const char* const* columnNames;  // NUL-terminated
    const char* letters;             // one format letter per column
    void* const* values;             // one value address per column
    int32_t columnCount;
};

// A "qmt"/"data" object made by the manager with one column per column of the description, or NULL
// (failures are reported with xprrlog).
KxObject* qmttab(const QmtTableSpec& table, KxObject* manager);

// Adds one column described by its format letter. Returns the status (reported when negative).
int32_t qmtinsc(KxObject* data, TextHandle label, const char* name, char letter, void* address);

// Adds one named value read from the address by its format letter. 0 ok, 1 failure.
int32_t qmtaddf(KxObject* object, TextHandle label, void* address, char letter);

// Matrix outputs through addMatrix. 0 ok, 1 failure (reported with xprrlog). qmtmat and
// qmtvec turn the label texts into handles (into the caller's arrays) first.
int32_t qmtmat(KxObject* data, TextHandle templateName, TextHandle name, TextHandle label, double* values,
               int32_t rows, int32_t columns, int32_t option, const char* const* rowLabels, TextHandle* rowHandles,
               const char* const* columnLabels, TextHandle* columnHandles, TextHandle groupLabel,
               TextHandle extra);
int32_t qmtmatv(KxObject* data, TextHandle templateName, TextHandle name, TextHandle label, double* values,
                int32_t rows, int32_t columns, int32_t option, const void* rowLabels, const void* columnLabels,
                TextHandle groupLabel, TextHandle extra);
int32_t qmtvec(KxObject* data, TextHandle templateName, TextHandle name, TextHandle label, double* values,
               int32_t count, const char* const* labels, TextHandle* labelHandles, TextHandle groupLabel);

// Width, decimals, value type and format name of a format letter (L c d g i l n p s t).
// Other letters: format NULL, decimals 0, type and width untouched.
void get_format(char letter, const char** format, int32_t* decimals, int32_t* type, int32_t* width);

}  // namespace zor
