#include "minihost/objects/text_handles.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

namespace minihost::objects {
namespace {

struct Interned {
    zor::TextRec record{};
    std::unique_ptr<char[]> text;
};

struct Table {
    // Keys view the interned copies, whose addresses never move.
    std::unordered_map<std::string_view, Interned*> byText;
    std::deque<Interned> records;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

zor::TextHandle internText(std::string_view text) {
    if (text.empty()) return nullptr;
    Table& t = table();
    if (auto it = t.byText.find(text); it != t.byText.end()) return &it->second->record;
    Interned& entry = t.records.emplace_back();
    entry.text = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(entry.text.get(), text.data(), text.size());
    entry.text[text.size()] = '\0';
    entry.record.id = static_cast<uint32_t>(t.records.size());
    entry.record.length = static_cast<int32_t>(text.size());
    entry.record.text = entry.text.get();
    t.byText.emplace(std::string_view(entry.text.get(), text.size()), &entry);
    return &entry.record;
}

std::string_view handleText(zor::TextHandle handle) {
    if (!handle || !handle->text) return {};
    return std::string_view(handle->text, handle->length > 0 ? static_cast<std::size_t>(handle->length) : 0);
}

}  // namespace minihost::objects
