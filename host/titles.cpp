// Title and footnote lookup in the host's title store.
#include "host/titles.h"

#include <cstring>
#include <initializer_list>

#include "host/services.h"

namespace zor {
namespace {

// Word at byte `offset` of a host record, as a pointer.
void* wordAt(const void* record, int offset) {
    void* word = nullptr;
    std::memcpy(&word, static_cast<const char*>(record) + offset, sizeof word);
    return word;
}

constexpr int32_t kLanguageResourceSet = 205;
constexpr int32_t kLanguageResourceTitle = 121;
constexpr int32_t kLanguageCopyLimit = 32;

// Title 1 with a leading 'X' item may take its text from the host's language resources.
void replaceFromLanguageResource(TitleNode* node, int64_t* length) {
    int32_t enabled = 0;
    if (yyrngef("QMTLANGCHG", 10, nullptr, nullptr, 4, &enabled) != 0 || enabled == 0) return;
    char buffer[256];
    int32_t resourceLength = sizeof buffer;
    if (wkread(kLanguageResourceSet, kLanguageResourceTitle, buffer, &resourceLength) != 0) return;
    // Only as many bytes as the node's own text holds are copied, so the host's text is never
    // written past its end; the reported length is the copied length.
    int32_t copy = resourceLength < kLanguageCopyLimit ? resourceLength : kLanguageCopyLimit;
    if (copy > node->textLength) copy = static_cast<int32_t>(node->textLength);
    if (copy < 0) copy = 0;
    std::memcpy(const_cast<char*>(node->text), buffer, static_cast<size_t>(copy));
    *length = copy;
    node->items[0].length = copy;
}

}  // namespace

TitleStore* titleStore() {
    HostControlBlock* cb = controlBlock();
    if (cb == nullptr || cb->task == nullptr || cb->task->sessionEnv == nullptr) return nullptr;
    void* record = cb->task->sessionEnv->link;  // env +16
    for (int offset : {48, 120, 144}) {
        if (record == nullptr) return nullptr;
        record = wordAt(record, offset);
    }
    return static_cast<TitleStore*>(record);
}

int32_t ggtitle(char kind, int32_t* number, int64_t* length, const char** text, int64_t* itemBytes,
                TitleItem** items) {
    TitleStore* store = titleStore();
    if (store == nullptr) return 0;
    TitleNode* list = kind == kTitleKind ? store->titles
                    : kind == kFootnoteKind ? store->footnotes
                    : kind == kNoteKind ? store->notes
                    : nullptr;

    TitleNode* found = nullptr;
    if (kind == kNoteKind) {
        if (*number == 0) {
            int32_t count = 0;
            for (TitleNode* n = list; n; n = n->next) ++count;
            *number = count;
            return 0;
        }
        *length = 0;
        *text = nullptr;
        *itemBytes = 0;
        *items = nullptr;
        found = list;
        for (int32_t k = 2; k <= *number && found; ++k) found = found->next;
    } else {
        if (*number == 0) {
            if (list != nullptr) {
                TitleNode* last = list;
                while (last->next) last = last->next;
                *number = last->number;
            }
            return 0;
        }
        *length = 0;
        *text = nullptr;
        *itemBytes = 0;
        *items = nullptr;
        TitleNode* n = list;
        while (n && n->number < *number) n = n->next;
        if (n && n->number == *number) found = n;
    }
    if (found == nullptr) return 0;

    *length = found->textLength;
    if (found->textLength > 0) *text = found->text;
    if (kind == kTitleKind && *number == 1 && found->itemBytes > 0 && found->items != nullptr &&
        found->items[0].kind == 'X') {
        replaceFromLanguageResource(found, length);
        if (*length > 0) *text = found->text;
    }
    *items = found->items;
    *itemBytes = found->itemBytes;
    return 0;
}

}  // namespace zor
