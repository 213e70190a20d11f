// Pieces the annotation writers share: the columns a row is read through (resolved once for a
// data set), writing pieces of template text, and the table-driven option mechanism with its
// attribute groups.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The value of a column read as text (LABEL, IMAGE): a character value without trailing blanks;
// a number through "%g" (missing: empty).
std::string textOf(const Column& column);

// The mistakes found in the rows of a pass, each reported once when the pass ends: one message
// for each kind of mistake and the column (or function) it concerns, naming the count of rows
// it was found in and the first of them (its line in the data set's file, else its observation
// number), so that a data set of a million rows with one mistake in every row gives one line.
class Mistakes {
public:
    // Where a row stands: its observation (1-based; 0 for a writer called on its own, outside
    // any pass over a data set) and the line of the file it begins on (0 when not known).
    struct Place {
        int64_t observation = 0;
        int64_t line = 0;
    };
    // A mistake of message 854/number in the row at `place`: `subject` is what the message
    // names (a column, or the function), `column` the column a function lacks (854/70),
    // `value` the value at fault (the first one is named).
    void add(int32_t number, std::string_view subject, std::string_view column, std::string_view value, const Place& place);
    // A character value of a column that must hold numbers (854/71): whether it reads as a
    // number, so that the report can name the first value that does not.
    void addTextOfNumbers(std::string_view column, std::string_view value, const Place& place);
    // Logs each mistake once, in the order they were first met, and forgets them.
    void report();
    bool empty() const { return found_.empty(); }

private:
    struct Found {
        int32_t number = 0;
        std::string subject, column, value;
        int64_t rows = 0;
        Place first;
        // 854/71 for a column that must hold numbers: its values that read as numbers, those
        // that do not, and the first of these.
        int64_t numbers = 0, others = 0;
        std::string other;
        Place otherAt;
    };
    Found& entry(int32_t number, std::string_view subject, std::string_view column, std::string_view value, const Place& place);
    std::vector<Found> found_;
};

// The column names of the writers, resolved once for a data set's maps.
struct ResolvedColumns;

// One pass of the writers over the rows of an annotation data set, or over one row when a
// writer is called on its own. It carries what the writers share while they write: the columns
// of the current row (for a data set resolved once: the maps stay as they are for all its rows,
// and a column's value is read at its address when it is used; a character value that passed
// its check is not checked again while it stays the same), the text of the annotation stream
// gathered and written in large blocks (a data set may write a million rows of a few dozen
// pieces each), the option part of an open text statement held apart, and the mistakes found.
class Pass {
public:
    // A writer called on its own: columns looked up by name, text written at once, mistakes
    // reported when the pass ends.
    explicit Pass(const Maps& maps);
    // The reader's pass over `dataSet`: the text put to `stream` is gathered, that put to
    // `heldStream` (may be null) held until takeHeld().
    Pass(const Maps& maps, DataSet* dataSet, KxObject* stream, KxObject* heldStream);
    // Writes what is gathered and reports the mistakes (unless an exception is on its way).
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    const Maps& maps() const { return maps_; }
    Column column(ColumnName name) const;
    // validateOption on a present column: numbers with no text, character values with the
    // given length; a rejection is a mistake of the pass.
    int32_t validate(ColumnName name, const Column& column, int32_t textLength);

    // The reader: the next observation is the current row.
    void nextRow() { ++observation_; }
    // A mistake in the current row (see Mistakes::add).
    void mistake(int32_t number, std::string_view subject, std::string_view column = {}, std::string_view value = {});
    void textOfNumbers(std::string_view column, std::string_view value);
    // Logs the mistakes found so far (the end of a pass does so too).
    void report() { mistakes_.report(); }

    // Where a piece put to `stream` goes: the gathered or held text, or null (to the stream at
    // once); `gathered` says which.
    std::string* textFor(KxObject* stream, bool& gathered);
    // Writes the gathered text to its stream, before the stream is written otherwise.
    void flush();
    // The held text, handed over; the held text starts anew.
    std::string takeHeld();

private:
    Mistakes::Place place();

    Maps maps_;
    std::unique_ptr<ResolvedColumns> resolved_;
    DataSet* dataSet_ = nullptr;
    int64_t observation_ = 0;
    Mistakes mistakes_;
    KxObject* gatheredStream_ = nullptr;
    std::string gathered_;
    KxObject* heldStream_ = nullptr;
    std::string held_;
};

// Where a writer's pieces go: the gathered or held text of its pass for the stream, else the
// stream at once. Made for one statement; it writes exactly the bytes of each piece, in order.
class Sink {
public:
    Sink(Pass& pass, KxObject* stream);
    KxObject* stream() const { return stream_; }
    Pass& pass() const { return pass_; }
    void put(std::string_view text) {
        if (text_ == nullptr) {
            putDirect(text);
            return;
        }
        text_->append(text);
        if (gathered_ && text_->size() >= kBlock) pass_.flush();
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
    Pass& pass_;
    KxObject* stream_;
    std::string* text_ = nullptr;
    bool gathered_ = false;
};

// The checks of validateOption for a column of the list, its expected type already known (0:
// none); what validateOption does once it has looked the type up. A rejection is a mistake of
// `pass`, or without one logged at once.
int32_t validateKnown(ColumnName name, int32_t expectedType, int32_t actualType, const char* text, int32_t textLength,
                      double number, Pass* pass);

// The writers, over the current row of a pass. Each appends one statement (a TEXT row: its head
// and text item, and its option part to `optionStream`; a TEXTCONT row: one more text item)
// and returns 0, or writes nothing and returns 1.
enum class Shape { Line, Arrow, Rectangle, Oval, Polygon, Polyline, Polycont };
int32_t writeShape(Shape shape, Pass& pass, KxObject* stream);
int32_t writeImage(Pass& pass, KxObject* stream);
int32_t writeText(Pass& pass, KxObject* stream, KxObject* optionStream);
int32_t writeTextcont(Pass& pass, KxObject* stream);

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
void writeOptions(Pass& pass, Sink& out, const OptionTable& table);

}  // namespace zor::anno
