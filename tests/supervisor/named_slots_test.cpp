/*
 * Checks slots: numbered places in tables that hold a pointer and may have a name and a gate, a
 * routine called when the run ends. A slot is created with wtrscrt, named with xytnsl, filled with
 * wtrsset and found again by name with xytngl. The search starts at the session environment and
 * follows the links between tables, so it returns the owning table along with the index. Gates
 * receive the table and the value, and one that throws must not keep the rest from running.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "call_service.h"
#include "zor/step_exit.h"

using namespace supervisor_test;

namespace {

using XytnglFn = int32_t (*)(void*, int32_t, const char*, int32_t, int32_t*, void**);
using WtrscrtFn = int32_t (*)(void*, int32_t*, int32_t, void*);
using XytnslFn = int32_t (*)(void*, int32_t, const char*, int32_t, int32_t);
using WtrssetFn = int32_t (*)(void*, int32_t, void*);

// An index holds the block in its upper 16 bits and the place within it in the lower 16:
// 0x000F0012 is block 15, place 18. Nothing is checked here, so the index must come from a
// successful call.
void* slotValue(void* owner, int32_t index) {
    auto* ctx = static_cast<zor::SlotContext*>(owner);
    return ctx->blockTable[index >> 16][index & 0xFFFF];
}

// Filled by the gate below, which is a plain function and has no other way to hand its arguments
// to the test. A test that uses it must clear it first.
std::vector<std::pair<void*, void*>> gateCalls;
void recordingGate(void* table, void* value) { gateCalls.emplace_back(table, value); }

TEST(NamedSlots, GraphRecordIsFoundFromTheEnvironmentThroughTheLink) {
    StepFixtureBase step;
    zor::SlotContext* env = minihost::sessionEnvironment();
    int32_t index = -1;
    void* owner = nullptr;
    ASSERT_EQ(service<XytnglFn>("xytngl")(env, 0, "__GCB_GRAPH", 11, &index, &owner), 0);
    // The search began at the environment, but the record is in the table it links to; the index
    // means something only together with that owner.
    EXPECT_EQ(owner, env->link);
    auto* graph = static_cast<char*>(slotValue(owner, index));
    ASSERT_NE(graph, nullptr);
    char zeros[32] = {};
    EXPECT_EQ(std::memcmp(graph, zeros, 32), 0);
    EXPECT_EQ((index >> 16), 0) << "named slots come from block 0";
    // Absent slots and a different case are not found.
    for (const char* name : {"__QMT_GSUBLIB", "__GCB_GSUBLIB", "__EXECUTIVE_RUNMODE", "__gcb_graph"})
        EXPECT_EQ(service<XytnglFn>("xytngl")(env, 0, name, static_cast<int32_t>(std::strlen(name)), &index, &owner),
                  zor::HOST_NOT_FOUND)
            << name;
}

TEST(NamedSlots, CreateNameSetAndFind) {
    StepFixtureBase step;
    zor::SlotContext* table = minihost::namedSlotTable();
    int32_t index = -1;
    ASSERT_EQ(service<WtrscrtFn>("wtrscrt")(table, &index, 0, nullptr), 0);
    EXPECT_EQ(slotValue(table, index), nullptr);
    // The length 14 ends the name before "xx", so names are counted and need no terminator. The
    // search below finds it without the two letters.
    ASSERT_EQ(service<XytnslFn>("xytnsl")(table, 1, "__GCB_GOPTIONSxx", 14, index), 0);
    int value = 5;
    // The slot keeps the pointer itself, as the last check shows, so what it points to must live
    // as long as the slot is used.
    ASSERT_EQ(service<WtrssetFn>("wtrsset")(table, index, &value), 0);
    int32_t found = -1;
    void* owner = nullptr;
    ASSERT_EQ(service<XytnglFn>("xytngl")(minihost::sessionEnvironment(), 0, "__GCB_GOPTIONS", 14, &found, &owner), 0);
    EXPECT_EQ(found, index);
    EXPECT_EQ(owner, table);
    EXPECT_EQ(slotValue(owner, found), &value);
}

TEST(NamedSlots, GatesRunAtTheEndOfTheRunWithTableAndValue) {
    gateCalls.clear();
    minihost::beginProgramRun({}, {});
    minihost::beginStep(1, "QVPLOT");
    zor::SlotContext* table = minihost::namedSlotTable();
    // The second table hangs on the first by its link, and its gates are due at the end of the run
    // as well.
    zor::SlotContext* child = table->link;
    int a = 1, b = 2;
    int32_t ia = 0, ib = 0, ic = 0;
    service<WtrscrtFn>("wtrscrt")(table, &ia, 0, reinterpret_cast<void*>(&recordingGate));
    service<WtrssetFn>("wtrsset")(table, ia, &a);
    service<WtrscrtFn>("wtrscrt")(child, &ib, 0, reinterpret_cast<void*>(&recordingGate));
    service<WtrssetFn>("wtrsset")(child, ib, &b);
    service<WtrscrtFn>("wtrscrt")(table, &ic, 0, nullptr);  // no gate: nothing called
    minihost::endStep();
    EXPECT_TRUE(gateCalls.empty()) << "gates belong to the run, not the step";
    minihost::endProgramRun();
    // The order is part of the check: the table's gate comes before the one of the table it links
    // to, and the slot without a gate leaves no entry.
    std::vector<std::pair<void*, void*>> want = {{table, &a}, {child, &b}};
    EXPECT_EQ(gateCalls, want);
}

TEST(NamedSlots, BadIndexOrUnknownTableIsRefused) {
    StepFixtureBase step;
    zor::SlotContext* table = minihost::namedSlotTable();
    int other = 0;
    // The index 16 << 16 asks for block 16, which is refused. The next two lines try a table the
    // host did not make and a place too far into block 0.
    EXPECT_EQ(service<WtrssetFn>("wtrsset")(table, (16 << 16), nullptr), zor::HOST_BAD_INDEX);
    EXPECT_EQ(service<WtrssetFn>("wtrsset")(&other, 1, nullptr), zor::HOST_NOT_FOUND);
    EXPECT_EQ(service<XytnslFn>("xytnsl")(table, 1, "X", 1, 4000), zor::HOST_BAD_INDEX);
}

}  // namespace

namespace {

int laterGateCalls = 0;
// Leaves the way a module does when it ends its step, by throwing.
void exitingGate(void*, void*) { throw zor::StepExit{112, 0}; }
void countingGate(void*, void*) { ++laterGateCalls; }

TEST(NamedSlots, AGateThatExitsDoesNotStopTheOthers) {
    laterGateCalls = 0;
    minihost::beginProgramRun({}, {});
    zor::SlotContext* table = minihost::namedSlotTable();
    int32_t index = 0;
    // The exiting gate is registered first and the counting one after it. The index is overwritten
    // because the gates run without it, even for slots that were never given a value.
    service<WtrscrtFn>("wtrscrt")(table, &index, 0, reinterpret_cast<void*>(&exitingGate));
    service<WtrscrtFn>("wtrscrt")(table, &index, 0, reinterpret_cast<void*>(&countingGate));
    EXPECT_NO_THROW(minihost::endProgramRun());
    EXPECT_EQ(laterGateCalls, 1);
    // The run must be closed in spite of the exception, or the next test could not begin with a
    // clean state.
    EXPECT_FALSE(minihost::programRunOpen());
}

}  // namespace
