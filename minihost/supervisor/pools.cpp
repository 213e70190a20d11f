#include "minihost/supervisor/pools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "minihost/supervisor/host.h"
#include "minihost/support/large_buffer.h"

namespace minihost::pools {
namespace {

struct PoolState;

// The record a module sees: the two routines, then the host's pointer to its own state.
struct PoolHead {
    zor::HostPool routines;
    PoolState* state;
};

struct PoolState {
    PoolHead head{};
    Lifetime lifetime = Lifetime::Step;
    zor::TaskScratchStack* scratch = nullptr;  // temporary pool only
    std::unordered_map<void*, int64_t> blocks;  // block -> size
    int64_t held = 0;
    std::map<int32_t, int64_t> flagsSeen;  // recorded only: flags -> number of calls
};

struct Registry {
    std::vector<std::unique_ptr<PoolState>> pools;
    std::unordered_map<zor::HostPool*, PoolState*> byHead;
    std::vector<void*> memory[2];
    int failAfter = 0;
    int64_t allocations = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

PoolState* stateOf(zor::HostPool* pool) {
    auto& r = registry();
    auto it = r.byHead.find(pool);
    return it == r.byHead.end() ? nullptr : it->second;
}

// A block refused: the step has run out of memory, whatever its module does without the block.
void* refused() {
    markStepOutOfMemory();
    return nullptr;
}

// A heap block, cleared as calloc clears. A large one is a large buffer: fresh memory of the
// system, on huge pages where they are to be had, cleared without being touched, so a block a
// module fills bit by bit (a template's text taken from its stream, which lets go of it as it
// goes) is resident only as far as it is filled.
void* newHeapBlock(int64_t bytes) {
    const auto n = static_cast<std::size_t>(bytes);
    if (n < minihost::support::kLargeBufferFrom) return std::calloc(1, n);
    try {
        return minihost::support::allocateLargeBuffer(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void freeHeapBlock(void* block, int64_t bytes) {
    const auto n = static_cast<std::size_t>(bytes);
    if (n < minihost::support::kLargeBufferFrom) std::free(block);
    else minihost::support::freeLargeBuffer(block, n);
}

int64_t roundUp8(int64_t n) { return (std::max<int64_t>(n, 0) + 7) & ~int64_t{7}; }

void* heapAlloc(zor::HostPool* pool, int64_t size, int32_t flags) {
    PoolState* s = stateOf(pool);
    if (!s) return nullptr;
    if (!allocationAllowed()) return refused();
    ++s->flagsSeen[flags];
    int64_t bytes = std::max<int64_t>(size, 1);
    // A block that grows with the rows (a template's text, a row buffer) is placed on huge pages.
    void* block = newHeapBlock(bytes);
    if (!block) return refused();
    s->blocks.emplace(block, bytes);
    s->held += bytes;
    return block;
}

// Exact-size (flags 0) and unsized (size <= 0, flags 4) frees are both accepted; NULL and
// blocks this pool did not hand out are ignored.
void heapFree(zor::HostPool* pool, void* block, int64_t, int32_t) {
    PoolState* s = stateOf(pool);
    if (!s || !block) return;
    auto it = s->blocks.find(block);
    if (it == s->blocks.end()) return;
    s->held -= it->second;
    freeHeapBlock(block, it->second);
    s->blocks.erase(it);
}

void* temporaryAlloc(zor::HostPool* pool, int64_t size, int32_t flags) {
    PoolState* s = stateOf(pool);
    if (!s || !s->scratch) return nullptr;
    if (!allocationAllowed()) return refused();
    ++s->flagsSeen[flags];
    return scratchTake(s->scratch, size);
}

// Blocks of the temporary pool go back with the scratch mark, never one by one.
void temporaryFree(zor::HostPool*, void*, int64_t, int32_t) {}

zor::HostPool* registerPool(std::unique_ptr<PoolState> s) {
    auto& r = registry();
    s->head.state = s.get();
    auto* head = &s->head.routines;
    r.byHead[head] = s.get();
    r.pools.push_back(std::move(s));
    return head;
}

// --- scratch stack ---

zor::ScratchBlock* newScratchBlock(zor::ScratchBlock* previous, int64_t n) {
    int64_t size = std::max(roundUp8(n), kScratchBlockMinimum);
    void* raw = std::calloc(1, sizeof(zor::ScratchBlock) + static_cast<size_t>(size));
    if (!raw) throw std::bad_alloc();
    auto* block = static_cast<zor::ScratchBlock*>(raw);
    block->previous = previous;
    block->nextFree = reinterpret_cast<char*>(block + 1);
    block->bytesLeft = size;
    block->blockSize = size;
    return block;
}

char* blockData(zor::ScratchBlock* b) { return reinterpret_cast<char*>(b + 1); }

// A new block of at least max(n, 64 KiB) becomes current; its first n bytes are returned.
void* scratchAllocate(zor::TaskScratchStack* stack, int64_t n, int32_t) {
    zor::ScratchBlock* block = newScratchBlock(stack->current, n);
    stack->current = block;
    char* first = block->nextFree;
    block->nextFree += roundUp8(n);
    block->bytesLeft -= roundUp8(n);
    return first;
}

// Frees every block taken after the one holding the mark and makes the mark that block's next
// free address. A mark may equal the end of its block's data. A mark found in no block of the
// stack changes nothing.
void scratchReleaseToMark(zor::TaskScratchStack* stack, void* mark) {
    char* m = static_cast<char*>(mark);
    zor::ScratchBlock* holder = stack->current;
    while (holder && !(m >= blockData(holder) && m <= blockData(holder) + holder->blockSize))
        holder = holder->previous;
    if (!holder) return;
    while (stack->current != holder) {
        zor::ScratchBlock* newer = stack->current;
        stack->current = newer->previous;
        std::free(newer);
    }
    holder->nextFree = m;
    holder->bytesLeft = holder->blockSize - (m - blockData(holder));
}

}  // namespace

zor::HostPool* makePool(Lifetime lifetime) {
    auto s = std::make_unique<PoolState>();
    s->head.routines = {&heapAlloc, &heapFree};
    s->lifetime = lifetime;
    return registerPool(std::move(s));
}

zor::HostPool* makeTemporaryPool(zor::TaskScratchStack* scratch) {
    auto s = std::make_unique<PoolState>();
    s->head.routines = {&temporaryAlloc, &temporaryFree};
    s->lifetime = Lifetime::Step;
    s->scratch = scratch;
    return registerPool(std::move(s));
}

void releasePools(Lifetime lifetime) {
    auto& r = registry();
    std::vector<std::unique_ptr<PoolState>> kept;
    for (auto& s : r.pools) {
        if (s->lifetime != lifetime) {
            kept.push_back(std::move(s));
            continue;
        }
        for (auto& [block, size] : s->blocks) freeHeapBlock(block, size);
        r.byHead.erase(&s->head.routines);
    }
    r.pools = std::move(kept);
}

int64_t bytesHeld(zor::HostPool* pool) {
    PoolState* s = stateOf(pool);
    return s ? s->held : 0;
}

void resetAllocationCount(int failAfter) {
    auto& r = registry();
    r.failAfter = failAfter;
    r.allocations = 0;
}

bool allocationAllowed() {
    auto& r = registry();
    ++r.allocations;
    return r.failAfter <= 0 || r.allocations < r.failAfter;
}

zor::TaskScratchStack* makeScratchStack() {
    auto* stack = static_cast<zor::TaskScratchStack*>(std::calloc(1, sizeof(zor::TaskScratchStack)));
    if (!stack) throw std::bad_alloc();
    stack->allocate = &scratchAllocate;
    stack->releaseToMark = &scratchReleaseToMark;
    stack->current = newScratchBlock(nullptr, 0);
    return stack;
}

void releaseScratchStack(zor::TaskScratchStack* stack) {
    if (!stack) return;
    while (zor::ScratchBlock* b = stack->current) {
        stack->current = b->previous;
        std::free(b);
    }
    std::free(stack);
}

void* scratchTake(zor::TaskScratchStack* stack, int64_t n) {
    int64_t bytes = roundUp8(n);
    zor::ScratchBlock* b = stack->current;
    void* p;
    if (b && b->bytesLeft >= bytes) {
        p = b->nextFree;
        b->nextFree += bytes;
        b->bytesLeft -= bytes;
    } else {
        p = stack->allocate(stack, bytes, 0);
    }
    std::memset(p, 0, static_cast<size_t>(bytes));
    return p;
}

void* lifetimeMemory(Lifetime lifetime, size_t bytes) {
    void* p = std::calloc(1, std::max<size_t>(bytes, 1));
    if (!p) throw std::bad_alloc();
    registry().memory[lifetime == Lifetime::Run].push_back(p);
    return p;
}

void releaseLifetimeMemory(Lifetime lifetime) {
    auto& list = registry().memory[lifetime == Lifetime::Run];
    for (void* p : list) std::free(p);
    list.clear();
}

}  // namespace minihost::pools
