/*
 * Turns hexadecimal text into numbers, tests context flag bits, quotes text in place, searches
 * keyed trees and builds calls on host objects. The object helpers share one pattern: names become
 * text handles, the arguments are packed into an array of cells, and the array goes to the host in
 * one method call. Results come back through cells of that same array, so a cell's position
 * matters wherever one is read afterwards. Among the builders a negative status means failure and
 * is logged before it is returned or reduced to 0 or 1. One table of format letters supplies the
 * column widths, decimals and value types.
 */
#include "host/output_helpers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/value_tree.h"
#include "host/services.h"
#include "host/text.h"
#include "zor/status.h"

namespace zor {

uint32_t gdcvhex(char* text, int32_t length) {
    if (length < 1) return 0;
    wzstrup(text, length);
    static const char kDigits[] = "0123456789ABCDEF";
    // For "1F" the value goes 0, 1, then 1 * 16 + 15 = 31. A position of -1 becomes 2^32 - 1 in
    // the cast, so adding it subtracts one: "1G" gives 16 - 1 = 15.
    uint32_t value = 0;
    for (int32_t i = 0; i < length; ++i)
        value = value * 16u + static_cast<uint32_t>(wzstpos(kDigits, 17, text[i]));
    return value;
}

int32_t qmtqbit(OutputContext* context, uint32_t mask) {
    OutputGlobalBlock* block = qmtggcb(context);
    // Without a block every bit counts as clear.
    if (block == nullptr) return 0;
    uint32_t flags;
    // Copying the bytes reads the word at its fixed offset without assuming anything about the
    // type found there.
    std::memcpy(&flags, reinterpret_cast<const char*>(block) + 72, sizeof flags);
    // One common bit is enough: flags 4 with mask 6 gives 1.
    return (flags & mask) != 0 ? 1 : 0;
}

int32_t quote_me(char* buffer, int32_t length, int32_t kind, int32_t quotedLength) {
    const char quote = kind == 1 ? '"' : '\'';
    // quotedLength has to lie between 0 and length. A larger one would make length - n negative,
    // and the cast below would turn that into a huge size.
    const int32_t n = quotedLength == 0 || quotedLength == length ? length : quotedLength;
    // Both pieces are copied out first, because the result is written over the same buffer.
    const std::string part(buffer, static_cast<size_t>(n));
    const std::string rest(buffer + n, static_cast<size_t>(length - n));
    std::string out;
    // Inside double quotes the SAS macro processor still acts on '&' and '%', so such a text needs
    // the masking call. The six characters a&b(c) become %nrstr("a&b%(c%)"), 18 characters.
    if (kind == 1 && wzstcsp(part.data(), n, "&%", 2) >= 0) {
        out = "%nrstr(\"";
        for (char c : part) {
            if (c == '"') out += '"';
            // Within %nrstr a percent sign marks the next '%' or parenthesis as plain text, so an
            // unmatched parenthesis cannot end the call early.
            if (c == '%' || c == '(' || c == ')') out += '%';
            out += c;
        }
        out += '"';
        if (kind == 3) out += 'n';
        out += ')';
    } else {
        out += quote;
        for (char c : part) {
            // A quote inside the text is doubled so that it does not close the literal: it's
            // becomes 'it''s', growing from 4 to 7 characters.
            if (c == quote) out += quote;
            out += c;
        }
        out += quote;
        if (kind == 3) out += 'n';
    }
    out += rest;
    // The result can reach length + n + 10 characters: each quoted character may double, and the
    // %nrstr wrapping adds ten. No terminating NUL is written, so the caller has to go by the
    // returned length.
    std::memcpy(buffer, out.data(), out.size());
    return static_cast<int32_t>(out.size());
}

int32_t qmtbdf2() { return 0; }

namespace {

// The int32 keys at keyOffset, numerically.
int32_t compareInt32Keys(const void* a, const void* b, int32_t, int32_t keyOffset) {
    int32_t ia;
    int32_t ib;
    std::memcpy(&ia, static_cast<const char*>(a) + keyOffset, sizeof ia);
    std::memcpy(&ib, static_cast<const char*>(b) + keyOffset, sizeof ib);
    // Comparing instead of subtracting keeps the sign right for keys far apart, where a difference
    // would overflow int32.
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

// keyLength > 0: the bytes at keyOffset; 0: the int32 at keyOffset.
TreeCompare keyCompare(int32_t keyLength) { return keyLength > 0 ? ztrecc : compareInt32Keys; }

}  // namespace

// The root is passed by address because an insert may put another node at the top. Every insert
// and lookup on one tree must use the same keyLength and keyOffset, since these choose the
// comparison that orders it.
void* qmtbdf(void** rootPtr, void* newNode, int32_t keyLength, int32_t keyOffset) {
    return ztrebdf(rootPtr, newNode, keyLength, keyOffset, keyCompare(keyLength));
}

// The probe is laid out like a node: its key is read at the same keyOffset, counted from the start
// of the record. An empty tree gives NULL.
void* qmtfdf(void** rootPtr, void* probe, int32_t keyLength, int32_t keyOffset) {
    const TreeCompare compare = keyCompare(keyLength);
    auto* p = static_cast<TreeNodeHead*>(*rootPtr);
    while (p != nullptr) {
        const int32_t c = compare(probe, p, keyLength, keyOffset);
        if (c == 0) return p;
        // The probe is the first operand, so a negative result means its key is smaller and the
        // search goes left. This relies on the insert having ordered the nodes with the same
        // comparison.
        p = c < 0 ? p->left : p->right;
    }
    return nullptr;
}

int32_t qmtadvl(KxObject* object, TextHandle key, MethodArg* valueCell, int32_t copy) {
    // With copy the caller's cell itself becomes the second argument, whatever its type. Without
    // it the argument points at the caller's cell, which must therefore stay valid during the
    // call.
    MethodArg cells[] = {argHandle(0, key), copy != 0 ? *valueCell : argCells(0, valueCell, 1)};
    return kxCall(object, M_add, cells);
}

namespace {

// The lookup passes this text with an explicit length of 7, so a change here needs a change there.
constexpr char kParentAttribute[] = "^P_S_T^";

// get of one attribute: the value cell on success.
int32_t getAttribute(KxObject* object, const MethodArg& key, MethodArg& value) {
    // The second cell goes out as an empty counted array and is overwritten by the answer. The
    // host may answer with an array of cells or with the value placed directly in this cell, and
    // both forms are accepted.
    MethodArg cells[] = {key, argCells(0, nullptr, 0)};
    const int32_t status = kxCall(object, M_get, cells);
    if (status != 0) return status;
    const MethodArg& out = cells[1];
    if (out.type == MA_CELLS) {
        // An array without storage counts as a missing attribute, although the call itself
        // succeeded.
        if (out.pointer == nullptr) return HOST_NOT_FOUND;
        // Just the first cell of the array is taken.
        value = *static_cast<const MethodArg*>(out.pointer);
    } else {
        value = out;
    }
    return 0;
}

}  // namespace

MethodArg* qmtscvl(MethodArg* result, KxObject* object, TextHandle name, int32_t climb) {
    MethodArg value{};
    int32_t status = getAttribute(object, argHandle(0, name), value);
    // Climbing goes on only while the attribute is missing; another error stops it at once. If the
    // object and its parent lack the name but the grandparent has it, the loop runs twice and the
    // grandparent's value is returned.
    while (isNotFound(status) && climb != 0) {
        MethodArg parent{};
        // At the top of the chain status still holds the failed lookup, so leaving the loop here
        // produces the zeroed result.
        if (getAttribute(object, argText(0, kParentAttribute, 7), parent) != 0 || parent.value.p == nullptr) break;
        object = static_cast<KxObject*>(parent.value.p);
        status = getAttribute(object, argHandle(0, name), value);
    }
    *result = status == 0 ? value : MethodArg{};
    return result;
}

namespace {

// A null format means that width and decimals alone describe the column. A named format is applied
// by name, in qmttab through a separate call once the column exists.
struct FormatRow {
    char letter;
    int32_t width;
    int32_t decimals;
    int32_t type;
    const char* format;
};

// Format letters: output column width, decimals and value type (3 int32, 4 int64, 5 double,
// 6 text).
constexpr FormatRow kFormats[] = {
    {'L', 6, 0, 4, nullptr},  {'c', 9, 0, 6, nullptr},  {'d', 3, 0, 3, nullptr},
    {'g', 12, 89, 5, nullptr}, {'i', 6, 0, 3, nullptr}, {'l', 30, 0, 6, nullptr},
    {'n', 8, 89, 5, nullptr},  {'p', 6, 0, 5, "PVALUE"}, {'s', 5, 2, 5, nullptr},
    {'t', 15, 0, 6, nullptr},
};

// Letters are case-sensitive: 'L' is an int64 column and 'l' a text column. NULL tells get_format
// to fall back.
const FormatRow* formatOf(char letter) {
    for (const FormatRow& row : kFormats)
        if (row.letter == letter) return &row;
    return nullptr;
}

// Every letter but 'l' gets -32, the numeric ones included, because qmttab passes a text length
// for all its columns.
int32_t textLengthOf(char letter) { return letter == 'l' ? -256 : -32; }

TextHandle handleOf(const char* text) { return qmttxt(text, wzstlen(text)); }

// Hands the status back unchanged, so a call can be logged and tested in one expression. Zero and
// positive values are not logged.
int32_t reported(int32_t status) {
    if (status < 0) xprrlog(0, status);
    return status;
}

}  // namespace

void get_format(char letter, const char** format, int32_t* decimals, int32_t* type, int32_t* width) {
    const FormatRow* row = formatOf(letter);
    // Callers must set type and width beforehand, because an unknown letter leaves them alone.
    // With the presets used here, type 5 and width 0, such a column becomes a double without a
    // width.
    if (row == nullptr) {
        *format = nullptr;
        *decimals = 0;
        return;
    }
    *format = row->format;
    *decimals = row->decimals;
    *type = row->type;
    *width = row->width;
}

// Works in a fixed order: create the object, add the columns from left to right, then end the
// columns. The first failing call stops the sequence and gives NULL.
KxObject* qmttab(const QmtTableSpec& table, KxObject* manager) {
    MethodArg create[] = {argText(A_packageName, "qmt"), argText(A_className, "data"), argObjectOut(A_createdObject),
                          argInt(A_createOption, -1), argHandle(A_labelText, table.label),
                          argHandle(A_nameText, handleOf(table.name))};
    if (reported(kxCall(manager, M_create, create)) < 0) return nullptr;
    // Index 2 is the output cell for the created object, so it must follow any reordering of the
    // array above.
    KxObject* data = cellObject(create[2]);
    for (int32_t i = 0; i < table.columnCount; ++i) {
        const char letter = table.letters[i];
        const char* format = nullptr;
        int32_t decimals = 0, type = 5, width = 0;
        get_format(letter, &format, &decimals, &type, &width);
        // The column receives the address of its value, not the value itself.
        MethodArg column[] = {argInt(A_formatWidth, width),
                              argInt(A_formatDecimals, decimals),
                              argHandle(A_nameText, handleOf(table.columnNames[i])),
                              argHandle(A_labelText, table.columnLabels[i]),
                              argAddress(A_valueAddress, table.values[i]),
                              argInt(A_textLength, textLengthOf(letter)),
                              argInt(A_valueType, type)};
        if (reported(kxCall(data, M_addColumn, column)) < 0) return nullptr;
        if (format != nullptr) {
            // Column numbers start at 1, so the column at index 0 is number 1.
            MethodArg set[] = {argInt(A_columnNumber, i + 1), argText(A_formatName, format)};
            if (reported(kxCall(data, M_setColumn, set)) < 0) return nullptr;
        }
    }
    // This call is made even for a table with no columns, where the loop is skipped.
    if (reported(kxCall(data, M_endColumns)) < 0) return nullptr;
    return data;
}

// Adds the column in one call with one of three argument lists: text columns carry a text length
// but no width, 'p' names its format directly, and other letters take width and decimals from the
// format table. It does not end the columns, so further ones can follow.
int32_t qmtinsc(KxObject* data, TextHandle label, const char* name, char letter, void* address) {
    const TextHandle nameHandle = handleOf(name);
    int32_t status;
    // These are the letters with value type 6 in the format table; a new text letter there must be
    // added here too.
    if (letter == 'c' || letter == 'l' || letter == 't') {
        MethodArg cells[] = {argHandle(A_nameText, nameHandle), argHandle(A_labelText, label),
                             argAddress(A_valueAddress, address), argInt(A_textLength, textLengthOf(letter)),
                             argInt(A_valueType, 6)};
        status = kxCall(data, M_addColumn, cells);
    } else if (letter == 'p') {
        MethodArg cells[] = {argText(A_formatName, "PVALUE"), argHandle(A_nameText, nameHandle),
                             argHandle(A_labelText, label), argAddress(A_valueAddress, address),
                             argInt(A_textLength, -32), argInt(A_valueType, 5)};
        status = kxCall(data, M_addColumn, cells);
    } else {
        const char* format = nullptr;
        // Presets for a letter missing from the table, which get_format would leave unset.
        int32_t decimals = 0, type = 5, width = 0;
        get_format(letter, &format, &decimals, &type, &width);
        MethodArg cells[] = {argInt(A_formatWidth, width), argInt(A_formatDecimals, decimals),
                             argHandle(A_nameText, nameHandle), argHandle(A_labelText, label),
                             argAddress(A_valueAddress, address), argInt(A_valueType, type)};
        status = kxCall(data, M_addColumn, cells);
    }
    return reported(status);
}

// The letters have their own meaning here and do not follow the column table: 'd' reads an int64
// where the table has int32, and 's' reads text where the table has a double. The address must
// point at the type its letter reads.
int32_t qmtaddf(KxObject* object, TextHandle label, void* address, char letter) {
    MethodArg cells[3] = {argHandle(A_labelText, label), argNone(A_itemValue), argNone(0)};
    // Label and value are the usual two cells; the third is sent only by letters that raise the
    // count to 3.
    int32_t count = 2;
    switch (letter) {
    case 'd': cells[1] = argInt64(A_itemValue, *static_cast<const int64_t*>(address)); break;
    case 'i': cells[1] = argInt(A_itemValue, *static_cast<const int32_t*>(address)); break;
    case 'l': {
        const auto* text = static_cast<const char*>(address);
        // Long text is passed whole through a handle, with its full length as the width.
        const int32_t n = wzstlen(text);
        cells[1] = argHandle(A_itemValue, qmttxt(text, n));
        cells[2] = argInt(A_formatWidth, n);
        count = 3;
        break;
    }
    case 'n':
    case 'p':
        cells[1] = argDouble(A_itemValue, *static_cast<const double*>(address));
        cells[2] = argText(A_formatName, letter == 'n' ? "BEST8." : "PNAME6.");
        count = 3;
        break;
    case 's': {
        const auto* text = static_cast<const char*>(address);
        // Short text is cut at 256 characters: a text of 300 is sent as its first 256, with width
        // 256.
        const int32_t n = std::min(wzstlen(text), 256);
        cells[1] = argText(A_itemValue, text, n);
        cells[2] = argInt(A_formatWidth, n);
        count = 3;
        break;
    }
    default: {
        const char name[2] = {letter, '\0'};
        xebug("odsaddfact: unknown format %s", name);
        // An unknown letter fails before the object is touched.
        return 1;
    }
    }
    // The count is passed explicitly, so an unused third cell stays out of the call.
    return reported(wobmth(object, nullptr, M_add, count, cells)) < 0 ? 1 : 0;
}

namespace {

// Argument ids of addMatrix whose roles lie in the host.
enum MatrixArg : uint16_t {
    A_matrixMode = 105, A_matrixLabel = 267, A_matrixOption = 278, A_matrixFlag280 = 280, A_matrixFlag366 = 366,
    A_matrixKind = 371, A_matrixValues = 389, A_matrixRows = 390, A_matrixColumns = 391, A_matrixHandle = 394,
    A_matrixChar396 = 396, A_matrixChar397 = 397, A_matrixColumnAddress = 398, A_matrixColumnLabels = 399,
    A_matrixRowAddress = 408, A_matrixRowLabels = 409,
};

// If either array is null nothing is converted, and the handles go on as the caller left them.
// Otherwise the handle array needs room for n entries.
void toHandles(const char* const* texts, TextHandle* handles, int32_t n) {
    if (texts == nullptr || handles == nullptr) return;
    for (int32_t i = 0; i < n; ++i) handles[i] = handleOf(texts[i]);
}

int32_t matrixResult(int32_t status) { return reported(status) < 0 ? 1 : 0; }

// The full addMatrix call of qmtmat and qmtmatv: they differ only in how the row and column
// labels are passed (handles or addresses).
int32_t addFullMatrix(KxObject* data, TextHandle templateName, TextHandle name, TextHandle label, double* values,
                      int32_t rows, int32_t columns, int32_t option, MethodArg rowLabels, MethodArg columnLabels,
                      TextHandle groupLabel, TextHandle extra) {
    // The row and column labels arrive as finished cells that already carry their argument ids,
    // which lets handles and addresses share this list.
    MethodArg cells[] = {argHandle(A_templateRef, templateName), argHandle(A_nameText, name),
                         argHandle(A_labelText, label),         argBuffer(A_matrixValues, values),
                         argInt(A_matrixRows, rows),            argInt(A_matrixColumns, columns),
                         argText(A_matrixMode, "sc"),           argInt(A_matrixOption, option),
                         rowLabels,                             columnLabels,
                         argInt(A_matrixKind, 2),               argHandle(A_matrixLabel, groupLabel),
                         argInt(A_matrixFlag280, 1),            argInt(A_matrixFlag366, 1),
                         argChar(A_matrixChar396, 0),           argChar(A_matrixChar397, 0),
                         argHandle(A_matrixHandle, extra)};
    // Fixes the number of arguments, so a cell added or dropped by accident stops the build.
    static_assert(std::size(cells) == 17);
    return matrixResult(kxCall(data, M_addMatrix, cells));
}

}  // namespace

int32_t qmtmat(KxObject* data, TextHandle templateName, TextHandle name, TextHandle label, double* values,
               int32_t rows, int32_t columns, int32_t option, const char* const* rowLabels, TextHandle* rowHandles,
               const char* const* columnLabels, TextHandle* columnHandles, TextHandle groupLabel,
               TextHandle extra) {
    // The handles must be filled in before the call, because its cells refer to the caller's
    // arrays.
    toHandles(rowLabels, rowHandles, rows);
    toHandles(columnLabels, columnHandles, columns);
    return addFullMatrix(data, templateName, name, label, values, rows, columns, option,
                         argHandleAt(A_matrixRowLabels, rowHandles), argHandleAt(A_matrixColumnLabels, columnHandles),
                         groupLabel, extra);
}

int32_t qmtmatv(KxObject* data, TextHandle templateName, TextHandle name, TextHandle label, double* values,
                int32_t rows, int32_t columns, int32_t option, const void* rowLabels, const void* columnLabels,
                TextHandle groupLabel, TextHandle extra) {
    // The labels go over as plain addresses, so there are no texts to convert and no handle arrays
    // to supply.
    return addFullMatrix(data, templateName, name, label, values, rows, columns, option,
                         argAddress(A_matrixRowAddress, rowLabels), argAddress(A_matrixColumnAddress, columnLabels),
                         groupLabel, extra);
}

// Sends the vector as a matrix of one row and count columns, so its labels are column labels and
// no row labels are passed.
int32_t qmtvec(KxObject* data, TextHandle templateName, TextHandle name, TextHandle label, double* values,
               int32_t count, const char* const* labels, TextHandle* labelHandles, TextHandle groupLabel) {
    toHandles(labels, labelHandles, count);
    MethodArg cells[] = {argHandle(A_templateRef, templateName), argHandle(A_nameText, name),
                         argHandle(A_labelText, label),         argBuffer(A_matrixValues, values),
                         argInt(A_matrixRows, 1),               argInt(A_matrixColumns, count),
                         argHandleAt(A_matrixColumnLabels, labelHandles), argInt(A_matrixKind, 2),
                         argHandle(A_matrixLabel, groupLabel),  argInt(A_matrixFlag280, 0),
                         argInt(A_matrixFlag280, 1),            argInt(A_matrixFlag366, 1)};
    static_assert(std::size(cells) == 12);
    return matrixResult(kxCall(data, M_addMatrix, cells));
}

}  // namespace zor
