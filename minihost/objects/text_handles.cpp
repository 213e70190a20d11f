#include "minihost/objects/text_handles.h"

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace minihost::objects {
namespace {

struct Interned {
    zor::TextRec record{};
    std::size_t hash = 0;
};

// The records by text in an open-addressed table (a power of two of slots, probed in turn), and
// the texts' copies in large chunks: a step may intern a million distinct texts (the labels of
// an annotation data set), each then costs its bytes and a few words, not allocations of its
// own. Records and copies never move, so handles stay valid for the whole run.
class Table {
public:
    zor::TextHandle intern(std::string_view text) {
        const std::size_t hash = std::hash<std::string_view>{}(text);
        if (slots_.empty()) slots_.assign(kFirstSlots, nullptr);
        std::size_t i = hash & (slots_.size() - 1);
        for (; slots_[i] != nullptr; i = (i + 1) & (slots_.size() - 1)) {
            const Interned* found = slots_[i];
            if (found->hash == hash && std::string_view(found->record.text, static_cast<std::size_t>(found->record.length)) == text)
                return &found->record;
        }
        Interned& entry = records_.emplace_back();
        entry.hash = hash;
        entry.record.id = static_cast<uint32_t>(records_.size());
        entry.record.length = static_cast<int32_t>(text.size());
        entry.record.text = copy(text);
        slots_[i] = &entry;
        // At most half the slots used: probes stay short.
        if (records_.size() * 2 > slots_.size()) grow();
        return &entry.record;
    }

private:
    static constexpr std::size_t kFirstSlots = 1024;
    static constexpr std::size_t kChunk = std::size_t{1} << 16;

    void grow() {
        std::vector<Interned*> larger(slots_.size() * 2, nullptr);
        for (Interned* entry : slots_) {
            if (entry == nullptr) continue;
            std::size_t i = entry->hash & (larger.size() - 1);
            while (larger[i] != nullptr) i = (i + 1) & (larger.size() - 1);
            larger[i] = entry;
        }
        slots_.swap(larger);
    }

    // A NUL-terminated copy that never moves: in the current chunk, or on its own when large.
    const char* copy(std::string_view text) {
        const std::size_t need = text.size() + 1;
        char* at = nullptr;
        if (need > kChunk / 4) {
            at = own_.emplace_back(std::make_unique_for_overwrite<char[]>(need)).get();
        } else {
            if (left_ < need) {
                free_ = chunks_.emplace_back(std::make_unique_for_overwrite<char[]>(kChunk)).get();
                left_ = kChunk;
            }
            at = free_;
            free_ += need;
            left_ -= need;
        }
        std::memcpy(at, text.data(), text.size());
        at[text.size()] = '\0';
        return at;
    }

    std::vector<Interned*> slots_;
    std::deque<Interned> records_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::unique_ptr<char[]>> own_;
    char* free_ = nullptr;
    std::size_t left_ = 0;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

zor::TextHandle internText(std::string_view text) {
    if (text.empty()) return nullptr;
    return table().intern(text);
}

std::string_view handleText(zor::TextHandle handle) {
    if (!handle || !handle->text) return {};
    return std::string_view(handle->text, handle->length > 0 ? static_cast<std::size_t>(handle->length) : 0);
}

}  // namespace minihost::objects
