// Named slots of the slot contexts and their services (vector 6). A context's header is the
// binary SlotContext the modules read; names, gates and the next free index are kept here.
#include "minihost/supervisor/named_slots.h"

#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/supervisor/host.h"
#include "zor/status.h"
#include "zor/step_exit.h"
#include "minihost/supervisor/pools.h"
#include "minihost/supervisor/services_decl.h"

namespace minihost::slots {
namespace {

using Gate = void (*)(void* table, void* value);

struct Slot {
    int32_t index;
    void* gate;
};

struct ContextState {
    std::map<std::string, int32_t, std::less<>> names;
    std::vector<Slot> slots;     // unnamed and named, in creation order
    int32_t nextWord = 1;        // named slots come from block 0; word 0 stays unused
};

struct Registry {
    std::vector<zor::SlotContext*> order;
    std::map<zor::SlotContext*, ContextState> states;
};

Registry& registry() {
    static Registry r;
    return r;
}

ContextState* stateOf(void* context) {
    auto& r = registry();
    auto it = r.states.find(static_cast<zor::SlotContext*>(context));
    return it == r.states.end() ? nullptr : &it->second;
}

zor::SlotContext* makeContext() {
    using pools::Lifetime;
    auto* ctx = static_cast<zor::SlotContext*>(pools::lifetimeMemory(Lifetime::Run, sizeof(zor::SlotContext)));
    ctx->pool = pools::makePool(Lifetime::Run);
    auto** blocks = static_cast<void***>(pools::lifetimeMemory(Lifetime::Run, kBlockCount * sizeof(void**)));
    for (int b = 0; b < kBlockCount; ++b)
        blocks[b] = static_cast<void**>(pools::lifetimeMemory(Lifetime::Run, kBlockWords * sizeof(void*)));
    ctx->blockTable = blocks;
    registry().order.push_back(ctx);
    registry().states[ctx];
    return ctx;
}

std::string_view nameOf(const char* name, int32_t length) {
    if (!name) return {};
    return length < 0 ? std::string_view(name) : std::string_view(name, static_cast<size_t>(length));
}

int32_t createSlot(ContextState& st, void* gate, int32_t* index) {
    if (st.nextWord >= kBlockWords) return zor::HOST_OUT_OF_MEMORY;
    int32_t i = st.nextWord++;
    st.slots.push_back({i, gate});
    if (index) *index = i;
    return 0;
}

}  // namespace

void** slotWord(zor::SlotContext* context, int32_t index) {
    if (!context || !context->blockTable || index < 0) return nullptr;
    int block = index >> 16, word = index & 0xFFFF;
    if (block >= kBlockCount || word >= kBlockWords) return nullptr;
    return &context->blockTable[block][word];
}

RunContexts createRunContexts() {
    RunContexts c;
    c.env = makeContext();
    c.table = makeContext();
    c.child = makeContext();
    c.env->link = c.table;
    c.table->link = c.child;
    // The graph record: +16 a word, +24 the options block in use (NULL until first use).
    void* graph = pools::lifetimeMemory(pools::Lifetime::Run, 32);
    ContextState& st = *stateOf(c.table);
    int32_t index = 0;
    createSlot(st, nullptr, &index);
    st.names.emplace("__GCB_GRAPH", index);
    *slotWord(c.table, index) = graph;
    return c;
}

void runGatesAndForget() {
    auto& r = registry();
    for (zor::SlotContext* ctx : r.order) {
        // Copy: a gate may create or look up slots while it runs.
        std::vector<Slot> slots = r.states[ctx].slots;
        for (const Slot& s : slots) {
            if (!s.gate) continue;
            void** word = slotWord(ctx, s.index);
            // A gate that ends with the exit service or fails must not stop the others.
            try {
                reinterpret_cast<Gate>(s.gate)(ctx, word ? *word : nullptr);
            } catch (const zor::StepExit& e) {
                logLine("NOTE: a slot clean-up routine ended with return code " + std::to_string(e.code) + ".");
            } catch (const std::exception& e) {
                logLine(std::string("ERROR: a slot clean-up routine failed: ") + e.what());
            }
        }
    }
    r.order.clear();
    r.states.clear();
}

}  // namespace minihost::slots

namespace minihost::svc {
using namespace minihost::slots;

// Looks the name up in the context, then in every context reached through the +16 links.
int32_t xytngl(void* context, int32_t, const char* name, int32_t length, int32_t* index, void** owner) {
    std::string_view key = nameOf(name, length);
    auto* ctx = static_cast<zor::SlotContext*>(context);
    for (int depth = 0; ctx && depth < 16; ++depth, ctx = ctx->link) {
        ContextState* st = stateOf(ctx);
        if (!st) break;
        auto it = st->names.find(key);
        if (it != st->names.end()) {
            if (index) *index = it->second;
            if (owner) *owner = ctx;
            return 0;
        }
    }
    return zor::HOST_NOT_FOUND;
}

int32_t wtrscrt(void* table, int32_t* index, int32_t, void* gate) {
    ContextState* st = stateOf(table);
    if (!st) return zor::HOST_NOT_FOUND;
    return createSlot(*st, gate, index);
}

int32_t xytnsl(void* table, int32_t, const char* name, int32_t length, int32_t index) {
    ContextState* st = stateOf(table);
    if (!st) return zor::HOST_NOT_FOUND;
    bool known = false;
    for (const Slot& s : st->slots) known = known || s.index == index;
    if (!known) return zor::HOST_BAD_INDEX;
    st->names.insert_or_assign(std::string(nameOf(name, length)), index);
    return 0;
}

int32_t wtrsset(void* table, int32_t index, void* value) {
    if (!stateOf(table)) return zor::HOST_NOT_FOUND;
    void** word = slotWord(static_cast<zor::SlotContext*>(table), index);
    if (!word) return zor::HOST_BAD_INDEX;
    *word = value;
    return 0;
}

// The graph record exists from the start of the run; a caller without a context gets the
// session environment.
int32_t ggcbini(void** context, int32_t) {
    if (context && !*context) *context = minihost::sessionEnvironment();
    return 0;
}

}  // namespace minihost::svc
