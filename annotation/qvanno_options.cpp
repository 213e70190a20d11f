#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "annotation/qvanno.h"
#include "annotation/qvanno_internal.h"
#include "common/text_escape.h"
#include "host/kx_args.h"
#include "host/kx_dispatch.h"
#include "host/services.h"
#include "host/text.h"

namespace zor::anno {

namespace {

// `get` of a key; the out cell stays as given when the key is absent.
MethodArg getValue(KxObject* map, std::string_view key, MethodArg out) {
    MethodArg cells[] = {argText(0, key), out};
    kxCall(map, M_get, cells);
    return cells[1];
}

// Gathered text (RowText): the stream it is for, and the pieces not written yet.
struct Gathered {
    KxObject* stream = nullptr;
    std::string text;
};
thread_local Gathered gathered;
// Held text (HeldText): the stream it stands for, and the pieces put to it.
thread_local Gathered held;

Column findColumn(const Maps& maps, std::string_view name) {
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

// The columns of the data set's maps (ColumnCache), by index, and for each the last character
// value that passed its check.
struct ResolvedColumns {
    Maps maps{};
    Column columns[kColumnCount];
    int32_t expected[kColumnCount] = {};
    std::string accepted[kColumnCount];
    bool hasAccepted[kColumnCount] = {};
};

namespace {

thread_local ResolvedColumns* resolved = nullptr;

bool sameMaps(const Maps& a, const Maps& b) {
    return a.values == b.values && a.lengths == b.lengths && a.types == b.types && a.known == b.known;
}

}  // namespace

void putText(KxObject* stream, std::string_view text) { Sink(stream).put(text); }

Sink::Sink(KxObject* stream) : stream_(stream) {
    if (stream == nullptr) return;
    if (stream == held.stream) {
        text_ = &held.text;
    } else if (stream == gathered.stream) {
        text_ = &gathered.text;
        gathered_ = true;
    }
}

void Sink::putDirect(std::string_view text) { zor::put(stream_, text); }

void Sink::writeGathered() {
    zor::put(stream_, *text_);
    text_->clear();
}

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
    put(zor::formatG(value));
}

void Sink::quoted(const char* text, int32_t length) {
    put("\"");
    if (length > 0) put(handleText(CleanChars(text, length)));
    put("\"");
}

RowText::RowText(KxObject* stream) {
    flush();
    gathered.stream = stream;
    gathered.text.reserve(Sink::kBlock + 4096);
}

RowText::~RowText() {
    flush();
    gathered.stream = nullptr;
    std::string().swap(gathered.text);
}

void RowText::flush() {
    if (gathered.stream != nullptr && !gathered.text.empty()) zor::put(gathered.stream, gathered.text);
    gathered.text.clear();
}

HeldText::HeldText(KxObject* stream) {
    held.stream = stream;
    held.text.clear();
}

HeldText::~HeldText() {
    held.stream = nullptr;
    std::string().swap(held.text);
}

std::string HeldText::take() {
    std::string text;
    text.swap(held.text);
    return text;
}

ColumnCache::ColumnCache(const Maps& maps) {
    auto* columns = new ResolvedColumns;
    columns->maps = maps;
    for (int i = 0; i < kColumnCount; ++i) {
        columns->columns[i] = findColumn(maps, kColumnNames[i]);
        columns->expected[i] = expectedType(maps, kColumnNames[i]);
    }
    delete resolved;
    resolved = columns;
}

ColumnCache::~ColumnCache() {
    delete resolved;
    resolved = nullptr;
}

double Column::number() const {
    double value = 0;
    if (address != nullptr) std::memcpy(&value, address, sizeof value);
    return value;
}

bool Column::missing() const { return numeric() && wzmis(number()) != 0; }

int32_t Column::stripped() const { return address == nullptr ? 0 : wzstrip(address, length); }

Row::Row(const Maps& maps) : maps_(maps), resolved_(resolved != nullptr && sameMaps(resolved->maps, maps) ? resolved : nullptr) {}

Column Row::column(ColumnName name) const {
    if (resolved_ != nullptr && name.index != kNoColumn) return resolved_->columns[name.index];
    return findColumn(maps_, name.name);
}

int32_t Row::validate(ColumnName name, const Column& column, int32_t textLength) const {
    const bool resolved = resolved_ != nullptr && name.index != kNoColumn;
    if (column.numeric()) {
        const int32_t expected = resolved ? resolved_->expected[name.index] : expectedType(maps_, name.name);
        return validateKnown(name, expected, kAnnoNumeric, nullptr, 0, column.number());
    }
    if (!resolved)
        return validateKnown(name, expectedType(maps_, name.name), column.type, column.address, textLength, 0);
    // A character value that passed is the same value when it is the same bytes: its check (a
    // keyword list, a colour, a name) says the same again and writes no message.
    const std::string_view value(column.address, static_cast<size_t>(textLength > 0 ? textLength : 0));
    const int i = name.index;
    if (resolved_->hasAccepted[i] && resolved_->accepted[i] == value) return 0;
    const int32_t result =
        validateKnown(name, resolved_->expected[i], column.type, column.address, textLength, 0);
    if (result == 0) {
        resolved_->accepted[i].assign(value);
        resolved_->hasAccepted[i] = true;
    }
    return result;
}

std::string textOf(const Column& column) {
    if (!column.present) return {};
    if (column.numeric()) {
        if (column.missing()) return {};
        char buffer[16];
        const int32_t n = xpsstr(buffer, 15, "%g", column.number());
        return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : (n < 15 ? n : 15)));
    }
    const int32_t n = column.stripped();
    return std::string(column.address, static_cast<size_t>(n > 0 ? n : 0));
}

void reportMissingColumn(std::string_view function) {
    xpmlog(854, 70, static_cast<int32_t>(function.size()), function.data());
}

namespace {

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

void writeOptions(const Row& row, Sink& out, const OptionTable& table) {
    GroupState groups[2] = {{nullptr}, {nullptr}};
    const size_t groupCount = table.groups.size() < 2 ? table.groups.size() : 2;
    for (size_t g = 0; g < groupCount; ++g) groups[g].rule = &table.groups[g];
    bool xWritten = false;
    bool yWritten = false;

    for (const OptionEntry& entry : table.options) {
        for (size_t g = 0; g < groupCount; ++g)
            if (groups[g].rule->closeAt == entry.column) closeGroup(out, groups[g]);

        const Column column = row.column(entry.column);
        if (!column.present) continue;
        const bool isXc = table.axisOptions && entry.column == kXC1;
        const bool isYc = table.axisOptions && entry.column == kYC1;
        if ((isXc && xWritten) || (isYc && yWritten)) continue;
        int32_t textLength = 0;
        if (column.numeric()) {
            if (column.missing()) continue;
        } else {
            textLength = column.stripped();
            if (textLength <= 0) continue;
        }
        if (row.validate(entry.column, column, textLength) != 0) continue;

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
