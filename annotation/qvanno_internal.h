// Pieces the annotation writers share: the columns a row is read through (resolved once for a
// data set), writing pieces of template text, and the table-driven option mechanism with its
// attribute groups.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/template_text.h"
#include "zor/kx.h"

namespace zor::anno {

// Every column name the writers read. A ColumnName made from one of them carries its index,
// found when the tables are compiled; a constant ColumnName (every table entry is one) with a
// name not in this list does not compile.
inline constexpr std::string_view kColumnNames[] = {
    "TEXTSTYLEELEMENT", "TEXTCOLOR",  "TEXTFONT",       "TEXTSIZE",         "TEXTWEIGHT",       "TEXTSTYLE",
    "X1",               "Y1",         "X2",             "Y2",               "X1SPACE",          "Y1SPACE",
    "DISCRETEOFFSET",   "LAYER",      "TRANSPARENCY",   "JUSTIFY",          "BORDER",           "XAXIS",
    "YAXIS",            "DRAWSPACE",  "FILLSTYLEELEMENT", "FILLCOLOR",      "LINESTYLEELEMENT", "LINECOLOR",
    "LINETHICKNESS",    "ROTATE",     "ANCHOR",         "WIDTH",            "WIDTHUNIT",        "HEIGHT",
    "HEIGHTUNIT",       "IMAGESCALE", "SCALE",          "SHAPE",            "DIRECTION",        "CORNERRADIUS",
    "X2SPACE",          "Y2SPACE",    "XC1",            "YC1",              "XC2",              "YC2",
    "FILLTRANSPARENCY", "URL",        "LINEPATTERN",    "DISPLAY",          "LABEL",            "IMAGE",
};
inline constexpr int kColumnCount = static_cast<int>(std::size(kColumnNames));
inline constexpr int kNoColumn = -1;

// The index of a column name (exact spelling), kNoColumn when it is not one of the list.
constexpr int columnIndex(std::string_view name) {
    for (int i = 0; i < kColumnCount; ++i)
        if (kColumnNames[i] == name) return i;
    return kNoColumn;
}

// Reached only while a table is compiled with a name missing from kColumnNames: the table
// then fails to compile.
inline int unknownColumnName() { return kNoColumn; }

struct ColumnName {
    std::string_view name;
    int index = kNoColumn;

    constexpr ColumnName() = default;
    constexpr ColumnName(const char* text) : name(text), index(columnIndex(name)) {
        if (index == kNoColumn) index = unknownColumnName();
    }
    // Any name, with its index (kNoColumn when it is not one of the list).
    constexpr ColumnName(std::string_view text, int at) : name(text), index(at) {}
    constexpr bool empty() const { return index == kNoColumn; }
    constexpr bool operator==(const ColumnName& other) const { return index == other.index; }
};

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

struct ResolvedColumns;

// The columns of the current row as a writer reads them. While a ColumnCache for the same maps
// lives on the thread, each column is read at the address resolved once for the data set, and
// a character value that passed its check is not checked again while it stays the same;
// otherwise each column is looked up in the maps by name.
class Row {
public:
    explicit Row(const Maps& maps);
    const Maps& maps() const { return maps_; }
    Column column(ColumnName name) const;
    // validateOption on a present column: numbers with no text, character values with the
    // given length.
    int32_t validate(ColumnName name, const Column& column, int32_t textLength) const;

private:
    const Maps& maps_;
    ResolvedColumns* resolved_;
};

// The value of a column read as text (LABEL, IMAGE): a character value without trailing blanks;
// a number through "%g" (missing: empty).
std::string textOf(const Column& column);

// Where a writer's pieces go: gathered (RowText) or held (HeldText) text of the stream when one
// lives for it on the thread, else the stream at once. Made for one statement; it writes exactly
// the bytes of each piece, in order.
class Sink {
public:
    explicit Sink(KxObject* stream);
    KxObject* stream() const { return stream_; }
    void put(std::string_view text) {
        if (text_ == nullptr) {
            putDirect(text);
            return;
        }
        text_->append(text);
        if (gathered_ && text_->size() >= kBlock) writeGathered();
    }
    void put(const char* text, int32_t length) {
        if (length > 0) put(std::string_view(text, static_cast<size_t>(length)));
    }
    // A number through "%g".
    void number(double value);
    // A double quote, the text made safe for a quoted template string, a double quote.
    void quoted(const char* text, int32_t length);

    static constexpr std::size_t kBlock = std::size_t{1} << 16;

private:
    void putDirect(std::string_view text);
    void writeGathered();
    KxObject* stream_;
    std::string* text_ = nullptr;
    bool gathered_ = false;
};

// Writes exactly the bytes of the piece: gathered while a RowText of the stream lives, else to
// the stream at once.
void putText(KxObject* stream, std::string_view text);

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

// While one lives (one at a time on a thread), a Row over these maps reads its columns where
// they were found when it was made: the maps stay as they are for all rows of a data set, and a
// column's value is read at its address when it is used. The expected type of each column is
// taken from the known-column table once, too.
class ColumnCache {
public:
    explicit ColumnCache(const Maps& maps);
    ~ColumnCache();
    ColumnCache(const ColumnCache&) = delete;
    ColumnCache& operator=(const ColumnCache&) = delete;
};

// Message 854/70: the function lacks a required column.
void reportMissingColumn(std::string_view function);

// The checks of validateOption for a column of the list, its expected type already known (0:
// none); what validateOption does once it has looked the type up.
int32_t validateKnown(ColumnName name, int32_t expectedType, int32_t actualType, const char* text, int32_t textLength,
                      double number);

// An option: the column and the keyword text written before "=" (a blank and the keyword).
struct OptionEntry {
    ColumnName column;
    std::string_view keyword;
};

// An attribute group of an option table. The marker column (a style element) is written as its
// own option and marks the group's style; the first opener written opens the group, with "("
// after a written marker, else with openText. The group is closed when the options reach the
// closeAt column. A column named onlyInside is written only while the group is open; when
// closeWithout is given and that column was not written, the group is closed with it instead
// of ")".
struct GroupRule {
    ColumnName marker;
    ColumnName openers[3];
    std::string_view openText;
    ColumnName closeAt;
    ColumnName onlyInside = {};
    std::string_view closeWithout = {};
};

// An option table. With axisOptions, X1/Y1 and XC1/YC1 are options: a written X1 (Y1) marks its
// axis and XC1 (YC1) is written, quoted, only while its axis is not marked.
struct OptionTable {
    std::span<const OptionEntry> options;
    std::span<const GroupRule> groups;
    bool axisOptions = false;
};

// Writes the options of the table for the current row, in table order.
void writeOptions(const Row& row, Sink& out, const OptionTable& table);

}  // namespace zor::anno
