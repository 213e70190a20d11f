// Pieces the annotation writers share: looking a column of the current row up in the reader's
// maps, writing pieces of template text, and the table-driven option mechanism with its
// attribute groups.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/template_text.h"
#include "zor/kx.h"

namespace zor::anno {

// The reader's work maps and the stream a writer appends to.
struct Maps {
    KxObject* values;   // column name -> address of its value in the row buffer
    KxObject* lengths;  // column name -> length in bytes
    KxObject* types;    // column name -> 1 numeric, 2 character
    KxObject* known;    // known-column table: name -> expected type
};

// One column of the current row.
struct Column {
    bool present = false;
    const char* address = nullptr;
    int32_t length = 0;
    int32_t type = 0;

    bool numeric() const { return type == 1; }
    double number() const;
    bool missing() const;          // numeric and the host's missing value
    int32_t stripped() const;      // character length without trailing blanks
    bool blank() const { return stripped() <= 0; }
};

Column lookUp(const Maps& maps, std::string_view name);

// The value of a column read as text (LABEL, IMAGE): a character value without trailing blanks;
// a number through "%g" (missing: empty).
std::string textOf(const Column& column);

// Writes exactly the bytes of the piece: gathered while a RowText of the stream lives, else to
// the stream at once.
void putText(KxObject* stream, std::string_view text);
inline void putText(KxObject* stream, const char* text, int32_t length) {
    if (length > 0) putText(stream, std::string_view(text, static_cast<size_t>(length)));
}
// A number through "%g".
inline void putNumberText(KxObject* stream, double value) { putText(stream, zor::formatG(value)); }
// A double quote, the text made safe for a quoted template string, a double quote.
void putQuoted(KxObject* stream, const char* text, int32_t length);

// While one lives (one at a time on a thread), the pieces put to `stream` are gathered and
// written to it in large blocks, in their order (a data set may write a million rows of a few
// dozen pieces each); flush() writes what is gathered, before the stream is used otherwise.
class RowText {
public:
    explicit RowText(KxObject* stream);
    ~RowText();
    RowText(const RowText&) = delete;
    RowText& operator=(const RowText&) = delete;
    static void flush();
};

// While one lives (one at a time on a thread), what the writers put to `stream` is held here
// instead (the option part of a text statement, written after the text items of the rows that
// continue it): take() hands it over and starts anew.
class HeldText {
public:
    explicit HeldText(KxObject* stream);
    ~HeldText();
    HeldText(const HeldText&) = delete;
    HeldText& operator=(const HeldText&) = delete;
    static std::string take();
};

// While one lives (one at a time on a thread), lookUp keeps what it found of each column in
// these maps: the maps stay as they are for all rows of a data set, and a column's value is
// read at its address when it is used.
class ColumnCache {
public:
    explicit ColumnCache(const Maps& maps);
    ~ColumnCache();
    ColumnCache(const ColumnCache&) = delete;
    ColumnCache& operator=(const ColumnCache&) = delete;
};

// Message 854/70: the function lacks a required column.
void reportMissingColumn(std::string_view function);

// validateOption on a present column: numbers with no text, character values with the given
// length.
int32_t validateColumn(const Maps& maps, std::string_view name, const Column& column, int32_t textLength);

// An option: the column and the keyword text written before "=" (a blank and the keyword).
struct OptionEntry {
    std::string_view column;
    std::string_view keyword;
};

// An attribute group of an option table. The marker column (a style element) is written as its
// own option and marks the group's style; the first opener written opens the group, with "("
// after a written marker, else with openText. The group is closed when the options reach the
// closeAt column. A column named onlyInside is written only while the group is open; when
// closeWithout is given and that column was not written, the group is closed with it instead
// of ")".
struct GroupRule {
    std::string_view marker;
    std::string_view openers[3];
    std::string_view openText;
    std::string_view closeAt;
    std::string_view onlyInside = {};
    std::string_view closeWithout = {};
};

// An option table. With axisOptions, X1/Y1 and XC1/YC1 are options: a written X1 (Y1) marks its
// axis and XC1 (YC1) is written, quoted, only while its axis is not marked.
struct OptionTable {
    std::span<const OptionEntry> options;
    std::span<const GroupRule> groups;
    bool axisOptions = false;
};

// Writes the options of the table for the current row into stream, in table order.
void writeOptions(const Maps& maps, KxObject* stream, const OptionTable& table);

}  // namespace zor::anno
