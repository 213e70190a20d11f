/*
 * Turns the columns of an annotation row into the option text of a statement. A pass made for a
 * data set looks its columns up once and rereads the cells through the kept addresses; one made
 * from maps alone looks a column up at each request. writeOptions walks a table in order, has the
 * pass check each usable value, and writes the accepted ones through a Sink. That text lands in
 * the pass's gathered or held string, or goes straight to the stream, depending on the stream
 * given. Mistakes collect in the pass, whose destructor flushes the gathered text before
 * reporting.
 */
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "annotation/qvanno.h"
#include "annotation/qvanno_internal.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"
#include "zor/data.h"

namespace zor::anno {

namespace {

// `get` of a key; the out cell stays as given when the key is absent.
MethodArg getValue(KxObject* map, std::string_view key, MethodArg out) {
    MethodArg cells[] = {argText(0, key), out};
    kxCall(map, M_get, cells);
    return cells[1];
}

Column findColumn(const Maps& maps, std::string_view name) {
    // Presence is decided by the values map alone: a null address means the column is absent, and
    // its length and type are then not asked for.
    Column column;
    column.address = static_cast<const char*>(cellAddress(getValue(maps.values, name, argData(0, nullptr))));
    if (column.address == nullptr) return column;
    column.present = true;
    column.length = cellInt(getValue(maps.lengths, name, argIntOut(0)));
    column.type = cellInt(getValue(maps.types, name, argIntOut(0)));
    return column;
}

int32_t expectedType(const Maps& maps, std::string_view name) {
    if (maps.known == nullptr) return 0;
    return cellInt(getValue(maps.known, name, argIntOut(0)));
}

}  // namespace

// The columns of a data set's maps, by index, and for each the last character value that passed
// its check.
struct ResolvedColumns {
    Column columns[kColumnCount];
    int32_t expected[kColumnCount] = {};
    std::string accepted[kColumnCount];
    bool hasAccepted[kColumnCount] = {};
};

Pass::Pass(const Maps& maps) : maps_(maps) {}

// Address, length and type are read from the maps only here, so the cells must stay where they are
// while the pass goes from row to row.
Pass::Pass(const Maps& maps, DataSet* dataSet, KxObject* stream, KxObject* heldStream)
    : maps_(maps), resolved_(std::make_unique<ResolvedColumns>()), dataSet_(dataSet), gatheredStream_(stream),
      heldStream_(heldStream) {
    for (int i = 0; i < kColumnCount; ++i) {
        resolved_->columns[i] = findColumn(maps, kColumnNames[i]);
        resolved_->expected[i] = expectedType(maps, kColumnNames[i]);
    }
    gathered_.reserve(Sink::kBlock + 4096);
}

Pass::~Pass() {
    // While an exception unwinds, neither text nor messages are written. Held text is not written
    // here in any case: takeHeld has to fetch it first.
    if (std::uncaught_exceptions() > 0) return;
    flush();
    report();
}

Column Pass::column(ColumnName name) const {
    if (resolved_ && name.index != kNoColumn) return resolved_->columns[name.index];
    return findColumn(maps_, name.name);
}

int32_t Pass::validate(ColumnName name, const Column& column, int32_t textLength) {
    const bool resolved = resolved_ && name.index != kNoColumn;
    if (column.numeric()) {
        const int32_t expected = resolved ? resolved_->expected[name.index] : expectedType(maps_, name.name);
        return validateKnown(name, expected, kAnnoNumeric, nullptr, 0, column.number(), this);
    }
    if (!resolved)
        return validateKnown(name, expectedType(maps_, name.name), column.type, column.address, textLength, 0, this);
    // A character value that passed is the same value when it is the same bytes: its check (a
    // keyword list, a colour, a name) says the same again and finds no mistake.
    const std::string_view value(column.address, static_cast<size_t>(textLength > 0 ? textLength : 0));
    const int i = name.index;
    // The flag tells an accepted empty value from nothing accepted yet. Only the last accepted
    // value is kept: red, red, blue, red runs the check three times.
    if (resolved_->hasAccepted[i] && resolved_->accepted[i] == value) return 0;
    const int32_t result = validateKnown(name, resolved_->expected[i], column.type, column.address, textLength, 0, this);
    if (result == 0) {
        resolved_->accepted[i].assign(value);
        resolved_->hasAccepted[i] = true;
    }
    return result;
}

// The line stays 0 when there is no data set or the query fails; messages then name the
// observation instead.
Mistakes::Place Pass::place() {
    Mistakes::Place at{observation_, 0};
    if (dataSet_ != nullptr && observation_ > 0) {
        int64_t line = 0;
        if (xoinfo(dataSet_, kInfoObservationLine, &line) == 0 && line > 0) at.line = line;
    }
    return at;
}

void Pass::mistake(int32_t number, std::string_view subject, std::string_view column, std::string_view value) {
    mistakes_.add(number, subject, column, value, place());
}

void Pass::textOfNumbers(std::string_view column, std::string_view value) {
    mistakes_.addTextOfNumbers(column, value, place());
}

// The pointer returned leads into the pass itself, so the pass must outlive its sinks. Null means
// that the pass keeps no text for this stream.
std::string* Pass::textFor(KxObject* stream, bool& gathered) {
    gathered = false;
    if (stream == nullptr) return nullptr;
    if (stream == heldStream_) return &held_;
    if (stream == gatheredStream_) {
        gathered = true;
        return &gathered_;
    }
    return nullptr;
}

// Needed before anything else writes to the gathered stream directly, or the pieces would land out
// of order.
void Pass::flush() {
    if (gatheredStream_ != nullptr && !gathered_.empty()) zor::put(gatheredStream_, gathered_);
    gathered_.clear();
}

std::string Pass::takeHeld() {
    std::string text;
    text.swap(held_);
    return text;
}

Sink::Sink(Pass& pass, KxObject* stream) : pass_(pass), stream_(stream) { text_ = pass.textFor(stream, gathered_); }

void Sink::putDirect(std::string_view text) { zor::put(stream_, text); }

// The range is tested before the cast, because converting a double outside int32_t is undefined; a
// NaN already fails the first comparison.
void Sink::number(double value) {
    // Whole numbers of up to six digits read the same in "%g" as in plain digits: written
    // here without the general formatting.
    if (value > -1e6 && value < 1e6 && value == static_cast<double>(static_cast<int32_t>(value)) &&
        !(value == 0 && std::signbit(value))) {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(value));
        put(std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
        return;
    }
    // Fractions, negative zero and values from a million up come here: "%g" gives "-0" for
    // negative zero and "1e+06" for 1000000.
    put(zor::formatG(value));
}

void Sink::quoted(const char* text, int32_t length) {
    put("\"");
    // Each row's text is written once: escaped straight into the template, not kept in the
    // run's text table (a million labels would stay there to the run's end).
    CleanChars(text, length, [this](std::string_view piece) { put(piece); });
    put("\"");
}

double Column::number() const {
    double value = 0;
    // Copied bytewise, since a char address promises no alignment for a double.
    if (address != nullptr) std::memcpy(&value, address, sizeof value);
    return value;
}

// False for a character column even when it is blank; callers test stripped() for that.
bool Column::missing() const { return numeric() && wzmis(number()) != 0; }

int32_t Column::stripped() const { return address == nullptr ? 0 : wzstrip(address, length); }

std::string textOf(const Column& column) {
    if (!column.present) return {};
    if (column.numeric()) {
        if (column.missing()) return {};
        char buffer[16];
        // "%g" keeps six significant digits, so 1234567 reads "1.23457e+06". The length is clamped
        // below because a negative or larger result must not reach the string constructor.
        const int32_t n = xpsstr(buffer, 15, "%g", column.number());
        return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : (n < 15 ? n : 15)));
    }
    const int32_t n = column.stripped();
    return std::string(column.address, static_cast<size_t>(n > 0 ? n : 0));
}

namespace {

// Lives for one writeOptions call. `marked` means the group's marker column was written, so its
// opener needs only "("; `insideWritten` means the onlyInside column was, so a plain ")" closes
// it.
struct GroupState {
    const GroupRule* rule;
    bool open = false;
    bool marked = false;
    bool insideWritten = false;
};

bool isOpener(const GroupRule& rule, ColumnName column) {
    for (ColumnName opener : rule.openers)
        if (!opener.empty() && opener == column) return true;
    return false;
}

void closeGroup(Sink& out, GroupState& group) {
    if (!group.open) return;
    const GroupRule& rule = *group.rule;
    out.put(!rule.closeWithout.empty() && !group.insideWritten ? rule.closeWithout : std::string_view(")"));
    group.open = false;
}

constexpr ColumnName kX1 = "X1";
constexpr ColumnName kY1 = "Y1";
constexpr ColumnName kXC1 = "XC1";
constexpr ColumnName kYC1 = "YC1";
constexpr ColumnName kUrl = "URL";
constexpr ColumnName kDisplay = "DISPLAY";

}  // namespace

// With FILLCOLOR red and LINECOLOR blue alone, the text table gives " backgroundAttrs=( COLOR=red
// transparency=0) borderAttrs=( COLOR=blue)": LINESTYLEELEMENT closes the first group and ROTATE
// the second, though neither has a value.
void writeOptions(Pass& pass, Sink& out, const OptionTable& table) {
    GroupState groups[2] = {{nullptr}, {nullptr}};
    const size_t groupCount = table.groups.size() < 2 ? table.groups.size() : 2;
    for (size_t g = 0; g < groupCount; ++g) groups[g].rule = &table.groups[g];
    bool xWritten = false;
    bool yWritten = false;

    for (const OptionEntry& entry : table.options) {
        // Closing comes before the presence test, so a group ends at its closing column even when
        // the row lacks it.
        for (size_t g = 0; g < groupCount; ++g)
            if (groups[g].rule->closeAt == entry.column) closeGroup(out, groups[g]);

        const Column column = pass.column(entry.column);
        if (!column.present) continue;
        const bool isXc = table.axisOptions && entry.column == kXC1;
        const bool isYc = table.axisOptions && entry.column == kYC1;
        // XC1 and YC1 stand in only when X1 or Y1 was not written, which relies on the table
        // listing X1 and Y1 first. A missing X1 still lets XC1 through.
        if ((isXc && xWritten) || (isYc && yWritten)) continue;
        int32_t textLength = 0;
        if (column.numeric()) {
            if (column.missing()) continue;
        } else {
            textLength = column.stripped();
            if (textLength <= 0) continue;
        }
        // Checked before the groups are touched, so a rejected value cannot open a group or mark
        // it.
        if (pass.validate(entry.column, column, textLength) != 0) continue;

        // Group bookkeeping: a column kept only inside its group is dropped outside it; a
        // marker marks its group's style; an opener opens its group when not yet open.
        bool dropped = false;
        for (size_t g = 0; g < groupCount; ++g) {
            GroupState& group = groups[g];
            const GroupRule& rule = *group.rule;
            if (!rule.onlyInside.empty() && rule.onlyInside == entry.column) {
                if (group.open) group.insideWritten = true;
                else dropped = true;
            }
        }
        if (dropped) continue;
        // Runs after the drop decision, so a dropped column writes no opening text. A marker such
        // as LINESTYLEELEMENT writes its own option first; the next opener then adds "(" right
        // behind that value.
        for (size_t g = 0; g < groupCount; ++g) {
            GroupState& group = groups[g];
            const GroupRule& rule = *group.rule;
            if (!rule.marker.empty() && rule.marker == entry.column) group.marked = true;
            if (!group.open && isOpener(rule, entry.column)) {
                out.put(group.marked ? std::string_view("(") : rule.openText);
                group.open = true;
            }
        }

        if (table.axisOptions) {
            if (entry.column == kX1 || isXc) xWritten = true;
            if (entry.column == kY1 || isYc) yWritten = true;
        }
        out.put(entry.keyword);
        out.put("=");
        if (column.numeric()) {
            out.number(column.number());
        } else if (entry.column == kUrl || isXc || isYc) {
            out.quoted(column.address, textLength);
        } else if (entry.column == kDisplay && textLength != 3) {
            // Three characters go out bare, any other length in parentheses: ALL stays ALL, FILL
            // becomes (FILL).
            out.put("(");
            out.put(column.address, textLength);
            out.put(")");
        } else {
            out.put(column.address, textLength);
        }
    }
    // Every table closes its groups at one of its own columns; this only guards the text.
    for (size_t g = 0; g < groupCount; ++g) closeGroup(out, groups[g]);
}

}  // namespace zor::anno
