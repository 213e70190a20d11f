/*
 * Checks that the pool wrappers reach the two routines stored in a HostPool and hand over block,
 * size and flags as given. RecordingPool notes each call, and the tests then compare the notes
 * with what was passed. The signed max and min helpers are checked too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/pools.h"

using namespace zor;

namespace {

struct RecordingPool {
    // Must stay the first member: the callbacks get only a HostPool pointer and cast it back to
    // the enclosing RecordingPool.
    HostPool pool{&RecordingPool::alloc, &RecordingPool::release};
    struct Call {
        void* block;
        int64_t size;
        int32_t flags;
    };
    std::vector<Call> allocs, frees;
    void* answer = nullptr;

    static void* alloc(HostPool* p, int64_t size, int32_t flags) {
        auto* self = reinterpret_cast<RecordingPool*>(p);
        self->allocs.push_back({nullptr, size, flags});
        return self->answer;
    }
    static void release(HostPool* p, void* block, int64_t size, int32_t flags) {
        reinterpret_cast<RecordingPool*>(p)->frees.push_back({block, size, flags});
    }
};

TEST(PoolWrappers, PassEverythingThroughUnchanged) {
    RecordingPool rp;
    char block[4];
    rp.answer = block;
    // 5 << 32 has its low 32 bits all zero, so a size cut to 32 bits anywhere on the way would
    // arrive as 0.
    EXPECT_EQ(vmalcp_handler(&rp.pool, int64_t{5} << 32, kAllocCleared), block);
    EXPECT_EQ(vmalloc_handler(&rp.pool, 24, -2), block);
    rp.answer = nullptr;
    EXPECT_EQ(vmalcp_handler(&rp.pool, 16, 0x2000), nullptr);  // an exhausted pool's NULL comes back
    ASSERT_EQ(rp.allocs.size(), 3u);
    EXPECT_EQ(rp.allocs[0].size, int64_t{5} << 32);
    EXPECT_EQ(rp.allocs[0].flags, 0x3006);
    EXPECT_EQ(rp.allocs[1].size, 24);
    EXPECT_EQ(rp.allocs[1].flags, -2);
    EXPECT_EQ(rp.allocs[2].flags, 0x2000);

    vmfree_handler(&rp.pool, block, 40, kFreeSized);
    vmfree_handler(&rp.pool, block, 0, kFreeUnsized);
    // Even a negative size is passed on as it stands.
    vmfree_handler(&rp.pool, block, -7, kFreeUnsized);
    ASSERT_EQ(rp.frees.size(), 3u);
    EXPECT_EQ(rp.frees[0].block, block);
    EXPECT_EQ(rp.frees[0].size, 40);
    EXPECT_EQ(rp.frees[0].flags, 0);
    EXPECT_EQ(rp.frees[1].size, 0);
    EXPECT_EQ(rp.frees[1].flags, 4);
    EXPECT_EQ(rp.frees[2].size, -7);
    EXPECT_EQ(rp.frees[2].flags, 4);
}

TEST(IntegerHelpers, MaxAndMinOfSignedValues) {
    EXPECT_EQ(zor::max(-3, 2), 2);
    EXPECT_EQ(zor::max(INT32_MIN, -1), -1);
    EXPECT_EQ(zor::min(-3, 2), -3);
    EXPECT_EQ(zor::min(INT32_MAX, 0), 0);
    EXPECT_EQ(zor::max(4, 4), 4);
}

}  // namespace
