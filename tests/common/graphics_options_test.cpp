// The shared graphics-options block in minihost's named slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common_fixture.h"
#include "host/colour_slots.h"
#include "host/graphics_options.h"
#include "zor/step_exit.h"

namespace zor::commontest {
namespace {

// Checks the life of the options block that graphics code shares. ggzge_t builds it on first use
// and hands out the same block afterwards; its address is kept both in the graph record and in a
// named slot, and goptcln clears both so that the next use builds a new one. The tests read and
// write the block by byte offset, so they pin its layout as well as its defaults. A failed call
// leaves a pending code in the block, which gexit turns into a StepExit.
class GraphicsOptions : public HostStep {
protected:
    // The run opened by SetUp is replaced, since start finishes an open run first. A null device
    // leaves the option unset, which differs from setting it to an empty text.
    void startWithDevice(const char* device) {
        minihost::RunOptions options;
        if (device) options.text["DEVICE"] = device;
        start({}, options);
    }
    // Text fields have a fixed width, padded with blanks and without a terminator, so the width
    // must be given.
    static std::string field(void* block, int offset, int width) {
        return std::string(static_cast<const char*>(block) + offset, static_cast<size_t>(width));
    }
    template <class T>
    static T at(void* block, int offset) {
        // Copying the bytes avoids reading through a pointer of the wrong type or alignment.
        T v;
        std::memcpy(&v, static_cast<const char*>(block) + offset, sizeof v);
        return v;
    }
    static GraphRecord* graph() {
        // The slot is looked up afresh on each call, so a test sees the record's present state and
        // not a remembered one.
        void* value = nullptr;
        findNamedSlot(sessionEnv(), kGraphSlot, &value);
        return static_cast<GraphRecord*>(value);
    }
};

TEST_F(GraphicsOptions, FirstUseMakesTheBlockWithItsDefaults) {
    void* block = ggzge_t(nullptr, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(graph()->optionsBlock, block);
    EXPECT_EQ(at<int16_t>(block, 0), 1);
    EXPECT_EQ(at<double>(block, 24), -1.0);
    EXPECT_EQ(at<double>(block, 88), 0.0625);
    EXPECT_EQ(at<double>(block, 96), -0.0625);
    EXPECT_EQ(field(block, 264, 16), std::string(16, ' '));
    // Shorter values are filled up with blanks: 8.00 takes four characters and four blanks follow.
    EXPECT_EQ(field(block, 376, 8), "8.00    ");
    EXPECT_EQ(at<uint8_t>(block, 385), 10);
    EXPECT_EQ(at<uint8_t>(block, 388), 5);
    EXPECT_EQ(field(block, 392, 8), std::string(8, ' '));
    EXPECT_EQ(field(block, 424, 8), "DEFAULT ");
    EXPECT_EQ(field(block, 464, 8), "DEFAULT ");
    EXPECT_EQ(field(block, 504, 8), "LOCAL   ");
    EXPECT_EQ(field(block, 512, 8), "ZORWTR  ");
    EXPECT_EQ(field(block, 544, 8), "WORK    ");
    EXPECT_EQ(at<int16_t>(block, 568), -1);
    EXPECT_EQ(at<int16_t>(block, 592), -1);
    EXPECT_EQ(at<int16_t>(block, 594), 1200);
    EXPECT_EQ(at<int16_t>(block, 610), -1);
    EXPECT_EQ(at<int16_t>(block, 612), 4);
    EXPECT_EQ(at<int16_t>(block, 642), 20);
    EXPECT_EQ(at<int16_t>(block, 666), 3);
    // Only the masked bits are checked; 0x4A picks bits 1, 3 and 6, and the other bits of the byte
    // may hold anything.
    EXPECT_EQ(at<uint8_t>(block, 758) & 0x4A, 0x4A);
    EXPECT_EQ(at<uint8_t>(block, 760) & 0x07, 0x07);
    EXPECT_EQ(at<uint8_t>(block, 761) & 0x88, 0x88);
    EXPECT_EQ(field(block, 763, 6), "    NG");
    EXPECT_EQ(at<int16_t>(block, 4658), 1);
    EXPECT_EQ(at<int32_t>(block, 5776), 1);
    // The block also carries the address of the host's slot table.
    EXPECT_EQ(at<void*>(block, gopt::kSlotTable), minihost::namedSlotTable());
}

TEST_F(GraphicsOptions, DeviceOptionIsCopiedIntoEightCharacters) {
    struct Case {
        const char* device;
        std::string field;
    } cases[] = {{"PNG", "PNG     "}, {"VERYLONGDEVICE", "VERYLONG"}, {"", "        "}, {nullptr, "SVG     "}};
    // PNG is padded to eight characters, VERYLONGDEVICE is cut to VERYLONG, an empty option gives
    // eight blanks, and an unset one falls back to SVG.
    for (const Case& c : cases) {
        startWithDevice(c.device);
        void* block = ggzge_t(nullptr, nullptr);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(field(block, gopt::kDevice, 8), c.field) << (c.device ? c.device : "(unset)");
    }
}

TEST_F(GraphicsOptions, SecondCallReturnsTheSameBlock) {
    void* first = ggzge_t(nullptr, nullptr);
    EXPECT_EQ(ggzge_t(nullptr, nullptr), first);
    // Passing the session environment explicitly finds the same block as passing null.
    EXPECT_EQ(ggzge_t(nullptr, sessionEnv()), first);
}

TEST_F(GraphicsOptions, BlockIsSharedAcrossStepsOfOneRun) {
    void* first = ggzge_t(nullptr, nullptr);
    // A value of 5 is planted so that the block can be recognised by its content in the next step.
    std::memcpy(static_cast<char*>(first) + gopt::kGraphNameCounter, "\x05", 1);
    // Only the object layer and the step are closed, inner one first; the program run stays open,
    // and the block lives as long as the run.
    minihost::objects::endStep();
    minihost::endStep();
    minihost::beginStep(2, "QVPLOT");
    minihost::objects::beginStep();
    // The graph record keeps the block of the run; the slot holds it too.
    void* again = ggzge_t(nullptr, nullptr);
    EXPECT_EQ(at<uint8_t>(again, gopt::kGraphNameCounter), 5);
}

TEST_F(GraphicsOptions, CleanUpReleasesTheBlockAndTheNextUseMakesAFreshOne) {
    void* first = ggzge_t(nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    goptcln(nullptr, nullptr);
    EXPECT_EQ(graph()->optionsBlock, nullptr);
    // A non-null start value shows that the null checked below came from the lookup. The slot
    // itself must still exist; only its value is cleared.
    void* slotValue = reinterpret_cast<void*>(1);
    ASSERT_TRUE(findNamedSlot(minihost::namedSlotTable(), kOptionsSlot, &slotValue));
    EXPECT_EQ(slotValue, nullptr);
    void* fresh = ggzge_t(nullptr, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(field(fresh, 504, 8), "LOCAL   ");
    EXPECT_EQ(graph()->optionsBlock, fresh);
}

TEST_F(GraphicsOptions, NoSublibraryBlockInThisHost) {
    EXPECT_EQ(ggxget(nullptr), nullptr);
}

TEST_F(GraphicsOptions, PrivateCopyIsMarkedAndIndependent) {
    void* shared = ggzge_t(nullptr, nullptr);
    void* copy = localgzcom();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shared);
    EXPECT_EQ(field(copy, gopt::kPrivateMark, 8), std::string(8, ' '));
    EXPECT_EQ(field(copy, 504, 8), "LOCAL   ");
    // The device matches the shared block's, although the copy lies at an address of its own.
    EXPECT_EQ(field(copy, gopt::kDevice, 8), field(shared, gopt::kDevice, 8));
}

TEST_F(GraphicsOptions, GexitEndsTheStepWithThePendingCode) {
    void* block = ggzge_t(nullptr, nullptr);
    int32_t pending = 1012;
    std::memcpy(static_cast<char*>(block) + gopt::kPendingCode, &pending, sizeof pending);
    try {
        // gexit leaves by throwing, so the next line is reached only if it wrongly returns. Its
        // own code arguments are 0 here, and the 1012 comes from the block.
        gexit(nullptr, 0, 0);
        FAIL() << "gexit returned";
    } catch (const StepExit& e) {
        EXPECT_EQ(e.code, 1012);
    }
    // The code is reset on the way out, so a later exit does not report it again.
    EXPECT_EQ(at<int32_t>(block, gopt::kPendingCode), 0);
}

TEST_F(GraphicsOptions, FailedRecordReadSetsThePendingCode) {
    void* block = ggzge_t(nullptr, nullptr);
    void* buffer = nullptr;
    int16_t length = 16;
    EXPECT_EQ(ggzrd2(nullptr, &buffer, &length), 1);  // this host has no records to read
    // The failure is both logged, as message 1 of set 228, and stored, so that a following gexit
    // would end the step with 1012.
    EXPECT_EQ(at<int32_t>(block, gopt::kPendingCode), 1012);
    EXPECT_EQ(count(228, 1), 1);
    // A length of 0 asks for nothing and succeeds even though there are no records.
    length = 0;
    EXPECT_EQ(ggzrd2(nullptr, &buffer, &length), 0);
}

}  // namespace
}  // namespace zor::commontest
