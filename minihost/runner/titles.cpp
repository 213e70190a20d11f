/*
 * Keeps the current title and footnote lines in two maps keyed by line number, and turns them into
 * linked records on request. Statements change the maps; building reads them and leaves them as
 * they are, so it can be repeated. Every record, text and font name comes from the caller's
 * allocator and is not freed here, so the allocator decides how long the result lives.
 */
#include "minihost/runner/titles.h"

#include <algorithm>
#include <cstring>

namespace minihost::runner {

void TitleLines::apply(const TitleStatement& statement) {
    auto& lines = statement.footnote ? footnotes_ : titles_;
    lines.erase(lines.lower_bound(statement.number), lines.end());
    if (!statement.parts.empty()) lines[statement.number] = statement.parts;
}

void TitleLines::clear() {
    titles_.clear();
    footnotes_.clear();
}

namespace {

void* zeroed(const RecordAllocator& allocate, size_t bytes) {
    void* block = allocate(bytes);
    // Fields that the builders leave unset rely on this zero fill: the last node's next stays null
    // and ends the list, and a plain line's items stay null. The block is written at once, so the
    // allocator must not return null.
    std::memset(block, 0, bytes);
    return block;
}

char* copyText(const RecordAllocator& allocate, const std::string& text) {
    auto* out = static_cast<char*>(zeroed(allocate, text.size() + 1));
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

zor::TitleNode* buildLine(const RecordAllocator& allocate, int number, const std::vector<TitlePart>& parts) {
    auto* node = static_cast<zor::TitleNode*>(zeroed(allocate, sizeof(zor::TitleNode)));
    node->number = number;

    std::string text;
    // Only the 'T' parts make up the line's text; the other kinds live in the items alone.
    for (const auto& part : parts)
        if (part.kind == 'T') text += part.text;
    node->text = copyText(allocate, text);
    node->textLength = static_cast<int64_t>(text.size());

    // A line of one text and nothing else carries no items.
    if (parts.size() == 1 && parts[0].kind == 'T') return node;

    auto* items = static_cast<zor::TitleItem*>(zeroed(allocate, sizeof(zor::TitleItem) * parts.size()));
    node->items = items;
    node->itemBytes = static_cast<int64_t>(sizeof(zor::TitleItem) * parts.size());
    int64_t offset = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        const TitlePart& part = parts[k];
        zor::TitleItem& item = items[k];
        item.kind = part.kind;
        switch (part.kind) {
            case 'T':
                // The offset counts bytes into the node's joined text: pieces "Total " and "2" get
                // offsets 0 and 6, lengths 6 and 1.
                item.pieceOffset = offset;
                item.length = static_cast<int64_t>(part.text.size());
                offset += item.length;
                break;
            case 'C':
            case 'O': {
                char* colour = zor::titleItemColour(&item);
                // The colour field is 16 bytes, blank-padded without a terminator; a longer name
                // is cut to fit.
                std::memset(colour, ' ', 16);
                std::memcpy(colour, part.text.data(), std::min<size_t>(part.text.size(), 16));
                break;
            }
            case 'J':
                item.text16[0] = part.letter;
                break;
            case 'I':
                item.unit = part.letter;
                break;
            case 'B':
                item.box = part.box;
                break;
            case 'H':
            case 'S':
            case 'W':
                item.number = part.number;
                break;
            case 'F':
                item.fontName = copyText(allocate, part.text);
                item.length = static_cast<int64_t>(part.text.size());
                break;
            default:  // E, P: the kind says it all
                break;
        }
    }
    return node;
}

zor::TitleNode* buildList(const RecordAllocator& allocate, const std::map<int, std::vector<TitlePart>>& lines) {
    zor::TitleNode* first = nullptr;
    // link points at the pointer to fill next, first the head and then each node's next, so an
    // empty map gives a null list.
    zor::TitleNode** link = &first;
    for (const auto& [number, parts] : lines) {  // ascending numbers
        *link = buildLine(allocate, number, parts);
        link = &(*link)->next;
    }
    return first;
}

}  // namespace

zor::TitleStore* TitleLines::build(const RecordAllocator& allocate) const {
    auto* store = static_cast<zor::TitleStore*>(zeroed(allocate, sizeof(zor::TitleStore)));
    store->titles = buildList(allocate, titles_);
    store->footnotes = buildList(allocate, footnotes_);
    store->notes = nullptr;
    return store;
}

}  // namespace minihost::runner
