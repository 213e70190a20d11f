// Graphics option blocks in the host's named slots.
#include "host/graphics_options.h"

#include <cstring>
#include <initializer_list>

#include "host/colour_slots.h"
#include "host/module_globals.h"
#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"
#include "host/titles.h"

namespace zor {
namespace {

uint8_t* bytesOf(void* block) { return static_cast<uint8_t*>(block); }

// The bytes go through memcpy because an offset need not suit T's alignment: the header's int32 at
// 754, for one, is not on a 4-byte boundary. Callers name T explicitly, since T sets the number of
// bytes written; a bare literal 1 would deduce int and write four bytes into a two-byte field.
template <class T>
void put(void* block, int offset, T value) {
    std::memcpy(bytesOf(block) + offset, &value, sizeof value);
}
template <class T>
T get(const void* block, int offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, sizeof value);
    return value;
}
void putText(void* block, int offset, const char* text, int width) {
    vzmp(text, wzstlen(text), reinterpret_cast<char*>(bytesOf(block) + offset), width);
}

// Owned pointers of the block, in the order the clean-up releases them.
constexpr int kOwnedPointers[] = {256, 144, 152, 160, 168, 2472, 2488, 2504, 2520, 3608, 2536, 5736};

// The five texts with a 16-bit length beside them, the one at 3600 and the one at 5728
// (64-bit length, length + 1 bytes).
struct OwnedText {
    int lengthOffset;
    int pointerOffset;
    bool wideLength;
};
// Each pointerOffset here also stands in kOwnedPointers, so the texts localgzcom duplicates are
// among those goptcln releases. An owned text added to one table needs its entry in the other.
constexpr OwnedText kOwnedTexts[] = {{2464, 2472, false}, {2480, 2488, false}, {2496, 2504, false},
                                     {2512, 2520, false}, {2528, 2536, false}, {3600, 3608, false},
                                     {5728, 5736, true}};

// A failed allocation is reported through xmemmsg and still comes back as NULL, so callers test
// the result before they write into it.
void* newBlock(HostPool* pool) {
    void* block = vmalcp_handler(pool, kGraphicsOptionsSize, kAllocClearedOptions);
    if (block == nullptr) xmemmsg(0);
    return block;
}

HostPool* controlPool() { return controlBlock()->defaultPool; }

// The graph record of the "__GCB_GRAPH" slot, or NULL.
GraphRecord* graphRecord(SlotContext* context) {
    void* value = nullptr;
    if (context == nullptr || !findNamedSlot(context, kGraphSlot, &value)) return nullptr;
    return static_cast<GraphRecord*>(value);
}

// Must run after ggzinit where both are used: ggzinit blanks bytes 264 to 375, and the device name
// lies in 280 to 287.
void copyDevice(void* block) {
    int32_t length = 0;
    const char* device = xoptcgt("DEVICE", &length);
    vzmp(device, wzstlen(device), reinterpret_cast<char*>(bytesOf(block) + gopt::kDevice), 8);
}

}  // namespace

void* ggxget(void* context) {
    auto* env = static_cast<SlotContext*>(context != nullptr ? context : sessionEnv());
    if (env == nullptr) return nullptr;
    void* value = nullptr;
    // A first slot that exists but holds NULL does not end the search; the second name is tried
    // then.
    if (findNamedSlot(env, kQmtSublibSlot, &value) && value != nullptr) return value;
    if (findNamedSlot(env, kGcbSublibSlot, &value)) return value;
    return nullptr;
}

void* ggzge_t(void* sublib, void* context) {
    auto* env = static_cast<SlotContext*>(context != nullptr ? context : sessionEnv());
    GraphRecord* graph = graphRecord(env);
    if (graph == nullptr) return nullptr;
    // The graph record caches the block, so ggzread runs again only after goptcln has cleared this
    // word.
    if (graph->optionsBlock == nullptr) graph->optionsBlock = ggzread(graph->word16);
    if (sublib == nullptr) sublib = ggxget(context);
    // An options pointer already in the sub-library block at 48 is left alone, even when it
    // differs from the graph record's.
    if (sublib != nullptr && get<void*>(sublib, 48) == nullptr) put<void*>(sublib, 48, graph->optionsBlock);
    return graph->optionsBlock;
}

// Expects a block that is already cleared: it writes only the fields listed, and the flag bytes
// are OR-ed into what is there. It does not touch the private mark at 6358, so localgzcom can set
// that mark before calling it.
int32_t ggzinit(void* b) {
    put<int16_t>(b, 0, 1);
    put<double>(b, 24, -1.0);
    put<double>(b, 72, -1.0);
    put<double>(b, 80, -1.0);
    put<double>(b, 88, 0.0625);
    put<double>(b, 96, -0.0625);
    put<double>(b, 112, 0.0);
    put<int64_t>(b, 248, 0);
    std::memset(bytesOf(b) + 264, ' ', 112);
    putText(b, 376, "8.00", 8);
    bytesOf(b)[385] = 10;
    bytesOf(b)[386] = 1;
    bytesOf(b)[387] = 13;
    bytesOf(b)[388] = 5;
    // Blanks fourteen 8-byte fields, 392 to 503. The two DEFAULT texts at 424 and 464 lie inside
    // this run and therefore have to be written after it.
    for (int offset = 392; offset <= 496; offset += 8) std::memset(bytesOf(b) + offset, ' ', 8);
    putText(b, 424, "DEFAULT", 8);
    putText(b, 464, "DEFAULT", 8);
    putText(b, 504, "LOCAL", 8);
    putText(b, 512, "ZORWTR", 8);
    for (int offset : {520, 528, 536}) std::memset(bytesOf(b) + offset, ' ', 8);
    putText(b, 544, "WORK", 8);
    for (int offset = 568; offset <= 592; offset += 2) put<int16_t>(b, offset, -1);
    put<int16_t>(b, 594, 1200);
    put<int16_t>(b, 608, 2);
    put<int16_t>(b, 610, -1);
    put<int16_t>(b, 612, 4);
    put<int16_t>(b, 614, 0);
    put<int16_t>(b, 630, 0);
    put<int16_t>(b, 636, 3);
    put<int16_t>(b, 642, 20);
    put<int16_t>(b, 644, 0);
    put<int16_t>(b, 646, 0);
    put<int16_t>(b, 654, 3);
    put<int16_t>(b, 656, 3);
    for (int offset : {660, 662, 668, 672}) put<int16_t>(b, offset, 0);
    put<int16_t>(b, 664, 3);
    put<int16_t>(b, 666, 3);
    bytesOf(b)[674] = 0;
    bytesOf(b)[758] |= 0x4A;
    // 0x07 includes the 0x04 bit that gexit tests, so by default a pending code is passed on. The
    // 0x88 put into byte 761 leaves 0x40 off, so by default ggzrd2 records a failed read.
    bytesOf(b)[760] |= 0x07;
    bytesOf(b)[761] |= 0x88;
    std::memset(bytesOf(b) + 763, ' ', 4);
    bytesOf(b)[767] = 'N';
    bytesOf(b)[768] = 'G';
    put<double>(b, 1344, 0.0);
    put<double>(b, 1352, 0.0);
    put<int32_t>(b, 1404, 0);
    put<int32_t>(b, 2440, 0);
    put<int32_t>(b, 2452, 0);
    for (int offset : {2444, 2446, 2448}) put<int16_t>(b, offset, 0);
    put<int16_t>(b, 2528, 0);
    put<int16_t>(b, 3060, 0);
    put<int32_t>(b, 3064, 0);
    put<int16_t>(b, 3596, 0);
    put<int16_t>(b, 3598, 0);
    put<int16_t>(b, 3600, 0);
    put<int16_t>(b, 4658, 1);
    put<int16_t>(b, 4668, 1);
    put<int64_t>(b, 5720, 0);
    put<int64_t>(b, 5728, 0);
    put<int32_t>(b, 5776, 1);
    put<int16_t>(b, 6366, 0);
    return 0;
}

namespace {

// The shared block of the "__GCB_GOPTIONS" slot, made with its defaults and registered on first
// use, with the owning table stored in it.
void* sharedBlock(SlotContext* env) {
    SlotContext* table = env != nullptr ? env->link : nullptr;
    void* block = nullptr;
    if (table == nullptr) {
        // No named-slot table to keep it in: a block of its own with the defaults.
        block = newBlock(controlPool());
        if (block != nullptr) ggzinit(block);
        return block;
    }
    int32_t index = 0;
    SlotContext* holder = nullptr;
    if (!findNamedSlot(table, kOptionsSlot, &block, &index, &holder)) {
        block = newBlock(table->pool);
        if (block == nullptr) return nullptr;
        ggzinit(block);
        void* gate = nullptr;
        // Registered only when the clean-up gate and the slot can be made; otherwise the block
        // serves this caller unregistered.
        if (vir2g(reinterpret_cast<void*>(&goptcln), &gate, env, v_global_pidb_anchor) == 0 &&
            wtrscrt(table, &index, 0, gate) == 0) {
            // The name length leaves out the terminating zero: 14 characters for "__GCB_GOPTIONS",
            // whose array has 15.
            xytnsl(table, 1, kOptionsSlot, static_cast<int32_t>(sizeof kOptionsSlot - 1), index);
            wtrsset(table, index, block);
        }
        holder = table;
    } else if (block == nullptr) {
        // An emptied slot (after its clean-up) gets a fresh block with the defaults.
        block = newBlock(holder->pool);
        if (block == nullptr) return nullptr;
        ggzinit(block);
        wtrsset(holder, index, block);
    }
    // Stored on every call that has a slot table, for found and new blocks alike.
    put<void*>(block, gopt::kSlotTable, holder);
    return block;
}

}  // namespace

void* ggzread(void* /*word*/) {
    SlotContext* env = sessionEnv();
    GraphRecord* graph = graphRecord(env);
    void* block = nullptr;
    // A graph record that already has its options block gets a separate one from the control pool,
    // which is not put in the named slot. The call from ggzge_t with a NULL context comes while
    // that word is still NULL and so takes the shared block.
    if (graph != nullptr && graph->optionsBlock != nullptr) {
        block = newBlock(controlPool());
    } else {
        block = sharedBlock(env);
    }
    if (block == nullptr) return nullptr;
    // Done for a found block too, so each call refreshes the device name from the DEVICE option.
    copyDevice(block);
    return block;
}

void goptcln(void* slotTable, void* /*slotArgument*/) {
    auto* table = static_cast<SlotContext*>(slotTable);
    if (table == nullptr) {
        SlotContext* env = sessionEnv();
        table = env != nullptr ? env->link : nullptr;
    }
    if (table == nullptr) return;
    void* block = nullptr;
    int32_t index = 0;
    SlotContext* holder = nullptr;
    const bool haveSlot = findNamedSlot(table, kOptionsSlot, &block, &index, &holder);
    GraphRecord* graph = graphRecord(table);
    if (haveSlot && block != nullptr) {
        HostPool* heap = xymheap();
        // The owned pointers are read out of the block, so they have to be released before the
        // block itself. They go to the xymheap pool, while the block goes to the pool of the table
        // holding its slot.
        for (int offset : kOwnedPointers) {
            void* owned = get<void*>(block, offset);
            if (owned != nullptr) vmfree_handler(heap, owned, 0, kFreeUnsized);
        }
        vmfree_handler(holder->pool, block, kGraphicsOptionsSize, kFreeSized);
        // The slot must not keep the released block.
        wtrsset(holder, index, nullptr);
    }
    // Cleared even when the slot was missing or empty, so that the next ggzge_t call obtains a
    // block afresh.
    if (graph != nullptr) graph->optionsBlock = nullptr;
}

void* localgzcom() {
    HostPool* pool = controlPool();
    void* copy = newBlock(pool);
    if (copy == nullptr) return nullptr;
    std::memset(bytesOf(copy) + gopt::kPrivateMark, ' ', 8);

    void* shared = sharedBlock(sessionEnv());
    if (shared == nullptr) {
        ggzinit(copy);
        copyDevice(copy);
        return copy;
    }
    // Copies bytes 0 to 6357. The 8 blanks of the mark fill 6358 to 6365 and stay as set above,
    // and the int16 at 6366 completes the 6368 bytes.
    std::memcpy(copy, shared, gopt::kPrivateMark);  // every field before the private mark
    put<int16_t>(copy, 6366, get<int16_t>(shared, 6366));

    auto duplicate = [&](const void* source, int64_t size) -> void* {
        void* d = vmalcp_handler(pool, size, kAllocClearedOptions);
        if (d != nullptr) std::memcpy(d, source, static_cast<size_t>(size));
        return d;
    };
    // The four texts at 144..168: a step without them cannot go on.
    for (int i = 0; i < 4; ++i) {
        // Pointer and length advance in step: i = 2 pairs the text at 160 with the length at 626.
        const int offset = gopt::kTexts + 8 * i;
        const void* text = get<void*>(shared, offset);
        const int16_t length = get<int16_t>(shared, gopt::kTextLengths + 2 * i);
        if (text == nullptr || length <= 0) continue;
        void* d = duplicate(text, length);
        if (d == nullptr) xexit(1016, 0);
        put<void*>(copy, offset, d);
    }
    bool complete = true;
    const void* array = get<void*>(shared, gopt::kArray);
    const int16_t entries = get<int16_t>(shared, gopt::kArrayCount);
    // After the memcpy this word still points at the shared block's array, so it is emptied before
    // the copy's own array, 16 bytes per entry, is put there.
    put<void*>(copy, gopt::kArray, nullptr);
    if (array != nullptr && entries > 0) {
        void* d = duplicate(array, int64_t{entries} * 16);
        if (d == nullptr) complete = false;
        put<void*>(copy, gopt::kArray, d);
    }
    for (const OwnedText& t : kOwnedTexts) {
        const void* text = get<void*>(shared, t.pointerOffset);
        // A stored length of 9 in the 64-bit field means 10 bytes are copied; the 16-bit lengths
        // are used as they stand.
        const int64_t length = t.wideLength ? get<int64_t>(shared, t.lengthOffset) + 1
                                            : get<int16_t>(shared, t.lengthOffset);
        put<void*>(copy, t.pointerOffset, nullptr);
        if (text == nullptr || length <= 0) continue;
        void* d = duplicate(text, length);
        if (d == nullptr) complete = false;
        put<void*>(copy, t.pointerOffset, d);
    }
    if (!complete) {
        xmemmsg(0);
        // One failed duplicate drops the whole copy back to defaults. Clearing comes first because
        // ggzinit leaves many fields unwritten, and it wipes the private mark, which is therefore
        // set again.
        std::memset(copy, 0, kGraphicsOptionsSize);
        std::memset(bytesOf(copy) + gopt::kPrivateMark, ' ', 8);
        ggzinit(copy);
    }
    copyDevice(copy);
    return copy;
}

int32_t ggzrd2(void* source, void** buffer, int16_t* length) {
    // Nothing to read: *buffer is left as the caller had it.
    if (*length <= 0) return 0;
    *buffer = vmalcp_handler(controlPool(), *length, kAllocClearedOptions);
    if (*buffer == nullptr) {
        xmemmsg(0);
        *length = 0;
        return 0;
    }
    void* readBlock[5] = {*buffer, nullptr, nullptr, nullptr, nullptr};
    if (xlmread(source, readBlock) >= 0) return 0;
    if (void* options = ggzge_t(nullptr, nullptr)) {
        // With the 0x40 bit on, a failed read also wipes a code that was already pending.
        // Otherwise the code is only ever raised: 8 becomes 1012, while 1016 stays.
        if (bytesOf(options)[gopt::kReadFlags] & 0x40) {
            put<int32_t>(options, gopt::kPendingCode, 0);
        } else if (get<int32_t>(options, gopt::kPendingCode) < 1012) {
            put<int32_t>(options, gopt::kPendingCode, 1012);
        }
    }
    xpmlog(228, 1);
    return 1;
}

// Frees each note with its text, its item array and the pointers that some items own. Without a
// title store or a slot table the list is left as it is.
void gpspnot() {
    xttksp(xtanch(), 24, 0);
    TitleStore* store = titleStore();
    SlotContext* env = sessionEnv();
    if (store == nullptr || env == nullptr || env->link == nullptr) return;
    HostPool* pool = env->link->pool;
    for (TitleNode* node = store->notes; node != nullptr;) {
        TitleNode* next = node->next;
        if (node->text != nullptr) vmfree_handler(pool, const_cast<char*>(node->text), 0, kFreeUnsized);
        if (node->items != nullptr) {
            const uint8_t* items = reinterpret_cast<const uint8_t*>(node->items);
            // Items are packed records of two sizes, told apart by their first byte. With
            // itemBytes 152, an 'M' item takes 0 to 87 and a 64-byte one ends at 152; with
            // itemBytes 100 the second would overrun, so the walk stops after the first.
            for (int64_t offset = 0; offset < node->itemBytes;) {
                const char type = static_cast<char>(items[offset]);
                const int64_t size = (type == 'M' || type == 'D') ? 88 : 64;
                if (offset + size > node->itemBytes) break;
                if (type == 'F' || type == 'G' || type == 'V' || type == 'Z') {
                    void* owned = get<void*>(items + offset, 24);
                    if (owned != nullptr) vmfree_handler(pool, owned, 0, kFreeUnsized);
                }
                offset += size;
            }
            vmfree_handler(pool, node->items, 0, kFreeUnsized);
        }
        vmfree_handler(pool, node, 0, kFreeUnsized);
        node = next;
    }
    // Emptied after the walk so that a later call does not meet the released nodes.
    store->notes = nullptr;
}

// Example: ggzrd2 left 1012 pending and the 0x04 bit is on. A call with 0, 0 then ends through
// xexit(1012, 0); with the bit off it is xexit(0, 0). Codes given by the caller take precedence
// over the pending one, but they too are passed on only when the bit is on.
void gexit(void* /*unused*/, int32_t returnCode, int32_t reason) {
    void* options = ggzge_t(nullptr, nullptr);
    if (options != nullptr) {
        const int32_t pending = get<int32_t>(options, gopt::kPendingCode);
        // Reset before any exit, so the code is reported at most once.
        put<int32_t>(options, gopt::kPendingCode, 0);
        const bool passOn = (bytesOf(options)[gopt::kExitFlags] & 0x04) != 0;
        if (returnCode == 0 && reason == 0) xexit(passOn ? pending : 0, 0);
        gpspnot();
        if (passOn) xexit(returnCode, reason);
        xexit(0, 0);
    }
    // Without an options block there is no flag to consult: codes other than 0 still empty the
    // note list, but the step ends with 0.
    if (returnCode != 0 || reason != 0) gpspnot();
    xexit(0, 0);
}

}  // namespace zor
