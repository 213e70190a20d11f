/*
 * Checks the memory the host hands to modules: pools that give zeroed blocks and count what is
 * held, and a scratch stack of chained blocks that is released back to a mark. Pools differ in
 * lifetime, some ending with the step and others with the run. The temporary pool draws on the
 * scratch stack, so its memory comes back through the mark and not through free. The mark is the
 * current block's nextFree, saved before the allocations it is to undo.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "call_service.h"

using namespace supervisor_test;

namespace {

bool allZero(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// Allocates inline from the scratch stack the way the modules do.
void* scratchInline(zor::TaskScratchStack* s, int64_t n) {
    // Rounds up to a multiple of 8, so 13 becomes 16 and 40 stays 40. The stack rounds in the same
    // way, and both must agree for the positions below to hold.
    n = (n + 7) & ~int64_t{7};
    // The fast path moves nextFree and bytesLeft together; their sum stays the same, which lets a
    // release restore both. Only a request that does not fit goes to allocate, which adds a block.
    if (s->current->bytesLeft >= n) {
        void* p = s->current->nextFree;
        s->current->nextFree += n;
        s->current->bytesLeft -= n;
        return p;
    }
    return s->allocate(s, n, 0);
}

TEST(Pools, EveryBlockComesBackZeroedWhateverTheFlags) {
    StepFixtureBase step;
    zor::HostPool* pools[] = {minihost::defaultPool(), minihost::temporaryPool(), minihost::taskHeap(),
                              minihost::makeObjectPool(), minihost::sessionEnvironment()->pool};
    // The flags must make no difference: with each of these values the block has to be zeroed.
    const int32_t flags[] = {0x3006, 0x2006, 0x2004, 0x2002, 0x2000, 0x3000};
    // Small blocks and large ones (a template's text: memory of its own from the system).
    const int64_t sizes[] = {100, (int64_t{5} << 20) + 3};
    for (zor::HostPool* pool : pools) {
        ASSERT_NE(pool, nullptr);
        for (int64_t size : sizes) {
            for (int32_t f : flags) {
                auto* p = static_cast<char*>(pool->alloc(pool, size, f));
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(allZero(p, static_cast<size_t>(size))) << size;
                std::memset(p, 0x5A, static_cast<size_t>(size));  // dirty it, so reuse would show
                pool->free(pool, p, size, 0);
            }
        }
    }
}

TEST(Pools, FreeAcceptsExactUnsizedAndNull) {
    StepFixtureBase step;
    zor::HostPool* pool = minihost::defaultPool();
    void* a = pool->alloc(pool, 64, 0x2006);
    void* b = pool->alloc(pool, 32, 0x2006);
    // The count is of the bytes asked for: 64 + 32.
    EXPECT_EQ(minihost::poolBytesHeld(pool), 96);
    pool->free(pool, a, 64, 0);
    // A size of -1 or 0 means that the caller does not know it. The pool must still take off the
    // right 32 bytes, as the final count of 0 shows.
    pool->free(pool, b, -1, 4);
    pool->free(pool, nullptr, 0, 4);
    pool->free(pool, b, 0, 4);  // a second release of the same block is ignored
    EXPECT_EQ(minihost::poolBytesHeld(pool), 0);
}

TEST(Pools, FailAllocMakesTheNthAndLaterAllocationsFail) {
    minihost::RunOptions options;
    // The limit counts allocations over all pools: two succeed, the third fails, and so does the
    // next one from another pool.
    options.failAllocAfter = 3;
    StepFixtureBase step(options);
    zor::HostPool* pool = minihost::defaultPool();
    EXPECT_NE(pool->alloc(pool, 8, 0), nullptr);
    EXPECT_NE(pool->alloc(pool, 8, 0), nullptr);
    EXPECT_EQ(pool->alloc(pool, 8, 0), nullptr);
    zor::HostPool* heap = minihost::taskHeap();
    EXPECT_EQ(heap->alloc(heap, 8, 0), nullptr);
}

TEST(Pools, StepPoolsEndWithTheStepAndRunPoolsWithTheRun) {
    minihost::beginProgramRun({}, {});
    minihost::beginStep(1, "QVPLOT");
    zor::HostPool* object = minihost::makeObjectPool();
    zor::HostPool* heap = minihost::taskHeap();
    // One allocation in each kind of pool: the object pool's 10 bytes go with the step, the task
    // heap's 10 stay until the run ends.
    object->alloc(object, 10, 0);
    heap->alloc(heap, 10, 0);
    minihost::endStep();
    EXPECT_EQ(minihost::poolBytesHeld(object), 0);  // no longer known: released
    EXPECT_EQ(minihost::poolBytesHeld(heap), 10);
    minihost::beginStep(2, "QVPLOT");
    // The second step gets the same heap, so what a module kept there in step 1 is still
    // reachable.
    EXPECT_EQ(minihost::taskHeap(), heap);
    minihost::endProgramRun();
    EXPECT_EQ(minihost::poolBytesHeld(heap), 0);
}

TEST(ScratchStack, MarkAllocateAcrossABlockBoundaryAndReleaseToMark) {
    StepFixtureBase step;
    zor::TaskScratchStack* s = minihost::taskContext()->scratch;
    ASSERT_NE(s->current, nullptr);
    scratchInline(s, 100);
    zor::ScratchBlock* first = s->current;
    // The mark is taken after 100 bytes are in use, so the release must stop in the middle of the
    // first block and not at its start.
    char* mark = first->nextFree;
    int64_t leftAtMark = first->bytesLeft;

    void* a = scratchInline(s, 40);
    EXPECT_EQ(a, mark);
    void* big = scratchInline(s, 100 * 1024);  // does not fit: a new block
    zor::ScratchBlock* second = s->current;
    ASSERT_NE(second, first);
    EXPECT_EQ(second->previous, first);
    // The memory handed out begins 32 bytes into the block, after its header.
    EXPECT_EQ(big, reinterpret_cast<char*>(second) + 32);
    EXPECT_GE(second->blockSize, 100 * 1024);
    scratchInline(s, 70 * 1024);  // and a third
    EXPECT_EQ(s->current->previous, second);

    // The mark lies two blocks back. The release must drop the third and second blocks and also
    // restore the room left in the first, so that the next allocation starts at the mark again.
    s->releaseToMark(s, mark);
    EXPECT_EQ(s->current, first);
    EXPECT_EQ(first->nextFree, mark);
    EXPECT_EQ(first->bytesLeft, leftAtMark);
    EXPECT_EQ(scratchInline(s, 8), mark);
}

TEST(ScratchStack, NewBlocksAreAtLeast64KiBAndRequestsRoundTo8) {
    StepFixtureBase step;
    zor::TaskScratchStack* s = minihost::taskContext()->scratch;
    auto* p = static_cast<char*>(s->allocate(s, 5, 0));
    zor::ScratchBlock* b = s->current;
    EXPECT_EQ(p, reinterpret_cast<char*>(b) + 32);
    EXPECT_EQ(b->blockSize, 64 * 1024);
    EXPECT_EQ(b->nextFree, p + 8);
    // The 5 bytes take 8, leaving 65536 - 8 = 65528. The 32 bytes of header are not counted in
    // blockSize or bytesLeft.
    EXPECT_EQ(b->bytesLeft, 64 * 1024 - 8);
}

TEST(ScratchStack, TemporaryPoolTakesZeroedMemoryFromTheStackAndKeepsItsMark) {
    StepFixtureBase step;
    zor::TaskScratchStack* s = minihost::taskContext()->scratch;
    zor::HostPool* temp = minihost::temporaryPool();
    char* mark = s->current->nextFree;
    auto* p = static_cast<char*>(temp->alloc(temp, 13, 0x2002));
    EXPECT_EQ(p, mark);
    EXPECT_EQ(s->current->nextFree, mark + 16);
    // Leaves dirt behind, so that the second allocation at the same place shows whether the memory
    // is zeroed again and not just fresh.
    std::memset(p, 0x77, 13);
    temp->free(temp, p, 13, 0);          // does nothing
    EXPECT_EQ(s->current->nextFree, mark + 16);
    s->releaseToMark(s, mark);
    auto* again = static_cast<char*>(temp->alloc(temp, 13, 0x2002));
    EXPECT_EQ(again, mark);
    // Looks at all 16 bytes, so the 3 bytes of rounding behind the 13 must be zero too.
    EXPECT_TRUE(allZero(again, 16));
}

}  // namespace
