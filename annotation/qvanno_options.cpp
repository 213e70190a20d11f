#include <cstring>
#include <string>
#include <unordered_map>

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
constexpr std::size_t kGatheredBlock = 1 << 16;

// Columns found (ColumnCache), by name.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct Cache {
    const Maps* maps = nullptr;
    std::unordered_map<std::string, Column, NameHash, std::equal_to<>> columns;
};
thread_local Cache cache;

Column findColumn(const Maps& maps, std::string_view name) {
    Column column;
    column.address = static_cast<const char*>(cellAddress(getValue(maps.values, name, argData(0, nullptr))));
    if (column.address == nullptr) return column;
    column.present = true;
    column.length = cellInt(getValue(maps.lengths, name, argIntOut(0)));
    column.type = cellInt(getValue(maps.types, name, argIntOut(0)));
    return column;
}

}  // namespace

void putText(KxObject* stream, std::string_view text) {
    if (stream != nullptr && stream == held.stream) {
        held.text.append(text);
        return;
    }
    if (stream == nullptr || stream != gathered.stream) {
        zor::put(stream, text);
        return;
    }
    gathered.text.append(text);
    if (gathered.text.size() >= kGatheredBlock) RowText::flush();
}

RowText::RowText(KxObject* stream) {
    flush();
    gathered.stream = stream;
    gathered.text.reserve(kGatheredBlock + 4096);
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
    cache.columns.clear();
    cache.maps = &maps;
}

ColumnCache::~ColumnCache() {
    cache.maps = nullptr;
    cache.columns.clear();
}

double Column::number() const {
    double value = 0;
    if (address != nullptr) std::memcpy(&value, address, sizeof value);
    return value;
}

bool Column::missing() const { return numeric() && wzmis(number()) != 0; }

int32_t Column::stripped() const { return address == nullptr ? 0 : wzstrip(address, length); }

Column lookUp(const Maps& maps, std::string_view name) {
    const bool cached = cache.maps != nullptr && cache.maps->values == maps.values && cache.maps->lengths == maps.lengths &&
                        cache.maps->types == maps.types;
    if (!cached) return findColumn(maps, name);
    if (const auto found = cache.columns.find(name); found != cache.columns.end()) return found->second;
    const Column column = findColumn(maps, name);
    cache.columns.emplace(std::string(name), column);
    return column;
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

void putQuoted(KxObject* stream, const char* text, int32_t length) {
    putText(stream, "\"");
    if (length > 0) putText(stream, handleText(CleanChars(text, length)));
    putText(stream, "\"");
}

void reportMissingColumn(std::string_view function) {
    xpmlog(854, 70, static_cast<int32_t>(function.size()), function.data());
}

int32_t validateColumn(const Maps& maps, std::string_view name, const Column& column, int32_t textLength) {
    const auto nameLength = static_cast<int32_t>(name.size());
    if (column.numeric()) return validateOption(name.data(), nameLength, kAnnoNumeric, nullptr, 0, maps.known, column.number());
    return validateOption(name.data(), nameLength, column.type, column.address, textLength, maps.known, 0);
}

namespace {

struct GroupState {
    const GroupRule* rule;
    bool open = false;
    bool marked = false;
    bool insideWritten = false;
};

bool isOpener(const GroupRule& rule, std::string_view column) {
    for (std::string_view opener : rule.openers)
        if (!opener.empty() && opener == column) return true;
    return false;
}

void closeGroup(KxObject* stream, GroupState& group) {
    if (!group.open) return;
    const GroupRule& rule = *group.rule;
    putText(stream, !rule.closeWithout.empty() && !group.insideWritten ? rule.closeWithout : std::string_view(")"));
    group.open = false;
}

}  // namespace

void writeOptions(const Maps& maps, KxObject* stream, const OptionTable& table) {
    GroupState groups[2] = {{nullptr}, {nullptr}};
    const size_t groupCount = table.groups.size() < 2 ? table.groups.size() : 2;
    for (size_t g = 0; g < groupCount; ++g) groups[g].rule = &table.groups[g];
    bool xWritten = false;
    bool yWritten = false;

    for (const OptionEntry& entry : table.options) {
        for (size_t g = 0; g < groupCount; ++g)
            if (groups[g].rule->closeAt == entry.column) closeGroup(stream, groups[g]);

        const Column column = lookUp(maps, entry.column);
        if (!column.present) continue;
        const bool isXc = table.axisOptions && entry.column == "XC1";
        const bool isYc = table.axisOptions && entry.column == "YC1";
        if ((isXc && xWritten) || (isYc && yWritten)) continue;
        int32_t textLength = 0;
        if (column.numeric()) {
            if (column.missing()) continue;
        } else {
            textLength = column.stripped();
            if (textLength <= 0) continue;
        }
        if (validateColumn(maps, entry.column, column, textLength) != 0) continue;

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
                putText(stream, group.marked ? std::string_view("(") : rule.openText);
                group.open = true;
            }
        }

        if (table.axisOptions) {
            if (entry.column == "X1" || isXc) xWritten = true;
            if (entry.column == "Y1" || isYc) yWritten = true;
        }
        putText(stream, entry.keyword);
        putText(stream, "=");
        if (column.numeric()) {
            putNumberText(stream, column.number());
        } else if (entry.column == "URL" || isXc || isYc) {
            putQuoted(stream, column.address, textLength);
        } else if (entry.column == "DISPLAY" && textLength != 3) {
            putText(stream, "(");
            putText(stream, column.address, textLength);
            putText(stream, ")");
        } else {
            putText(stream, column.address, textLength);
        }
    }
    // Every table closes its groups at one of its own columns; this only guards the text.
    for (size_t g = 0; g < groupCount; ++g) closeGroup(stream, groups[g]);
}

}  // namespace zor::anno
