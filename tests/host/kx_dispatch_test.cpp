/*
 * Checks how a method call finds its function and how argument cells are laid out in memory. The
 * dispatch tests build a derived and a base class from TestClass, add entries with small tags, and
 * call through an object of the derived class. Each entry and slot leads to recordingMethod, which
 * logs its arguments in the shared calls list and returns the tag, so the status tells which one
 * ran. The list has to be cleared before each test that counts calls. The cell tests need no
 * class: they build single cells and read them back by byte offset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "host/kx_args.h"
#include "host/kx_dispatch.h"

using namespace zor;

namespace {

// What a method or slot function was called with.
struct Call {
    KxObject* object;
    void* data;
    int32_t operation;
    int32_t argCount;
    MethodArg* args;
    KxMethodDescriptor* descriptor;
};
std::vector<Call> calls;

int32_t recordingMethod(KxObject* object, void* data, int32_t operation, int32_t argCount, MethodArg* args,
                        KxMethodDescriptor* descriptor) {
    calls.push_back({object, data, operation, argCount, args, descriptor});
    // The data word doubles as the status: a tag of 7 comes back as 7. Going through intptr_t
    // first is needed because a pointer cannot be cast straight to a narrower integer.
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
}

// A class with 64 buckets built the way the host lays them out. Entry data words are small
// integers that the recording method returns, so a test sees which entry ran.
class TestClass {
public:
    // The parent is only pointed to, so it must outlive this class. Slot data 101, 102 and 104
    // differ from the tags the tests give to entries, which keeps slot calls and bucket calls
    // apart.
    explicit TestClass(KxClass* parent = nullptr) : buckets_(64, nullptr) {
        cls_.parentClass = parent;
        cls_.methodBuckets = buckets_.data();
        // The mask must be the bucket count less one, and the count a power of two, so that id &
        // 63 stays within the 64 buckets.
        cls_.bucketMask = 63;
        cls_.setAttributesMethod = &setSlot_;
        cls_.setAttributesData = reinterpret_cast<void*>(intptr_t{101});
        cls_.getAttributesMethod = &getSlot_;
        cls_.getAttributesData = reinterpret_cast<void*>(intptr_t{102});
        cls_.releaseMethod = &releaseSlot_;
        cls_.releaseData = reinterpret_cast<void*>(intptr_t{104});
    }
    // Adds an entry at the head of its bucket's chain.
    void addMethod(int32_t id, intptr_t tag, int32_t operationCode = 0) {
        KxMethodDescriptor& d = descriptors_.emplace_back();
        d.methodFunction = recordingMethod;
        d.operationCode = operationCode;
        KxMethodEntry& e = entries_.emplace_back();
        e.methodId = id;
        e.entryData = reinterpret_cast<void*>(tag);
        e.methodDescriptor = &d;
        // The old head becomes the second entry, so of two entries with the same id the one added
        // last is met first.
        e.nextEntry = buckets_[id & 63];
        buckets_[id & 63] = &e;
    }
    KxClass* get() { return &cls_; }
    KxMethodDescriptor* setSlot() { return &setSlot_; }
    KxMethodDescriptor* getSlot() { return &getSlot_; }
    KxMethodDescriptor* releaseSlot() { return &releaseSlot_; }

private:
    KxClass cls_{};
    std::vector<KxMethodEntry*> buckets_;
    // Deques, because emplace_back leaves existing elements where they are. The buckets and chains
    // hold raw pointers to them, which a growing vector would invalidate.
    std::deque<KxMethodDescriptor> descriptors_;
    std::deque<KxMethodEntry> entries_;
    // The operation codes held in the slot descriptors are deliberately not the call-site codes.
    KxMethodDescriptor setSlot_{recordingMethod, nullptr, 77, 0};
    KxMethodDescriptor getSlot_{recordingMethod, nullptr, 77, 0};
    KxMethodDescriptor releaseSlot_{recordingMethod, nullptr, 77, 0};
};

class WobmthTest : public ::testing::Test {
protected:
    // The log is shared by the whole file, so calls left by an earlier test would upset the size
    // checks and the indexes.
    void SetUp() override { calls.clear(); }
    TestClass base;
    // Members are built in declaration order: base must come before derived, which keeps its
    // address, and derived before object.
    TestClass derived{base.get()};
    KxObject object{derived.get(), nullptr, nullptr};
    MethodArg cells[2] = {argInt(A_elementCount, 5), argObjectOut(A_createdObject)};
};

TEST_F(WobmthTest, MethodOnlyInParentIsFoundAfterOwnClass) {
    derived.addMethod(M_get, 1);  // other ids in the own class, one of them in the same bucket as M_add
    // Adding 64 leaves the low six bits alone, so this id lands in the bucket of M_add. The search
    // must compare full ids there and then go on to the parent.
    derived.addMethod(M_add + 64, 2);
    // The tag 7 comes back as the status, while 9 is the operation code in the descriptor, which
    // the method should receive as its operation.
    base.addMethod(M_add, 7, 9);
    ASSERT_EQ(wobmth(&object, nullptr, M_add, 2, cells), 7);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].object, &object);
    EXPECT_EQ(calls[0].data, reinterpret_cast<void*>(intptr_t{7}));
    EXPECT_EQ(calls[0].operation, 9);
    EXPECT_EQ(calls[0].argCount, 2);
    EXPECT_EQ(calls[0].args, cells);
}

TEST_F(WobmthTest, OnlyTheEntryWithTheRequestedIdOfASharedBucketIsCalled) {
    ASSERT_EQ(M_add & 63, (M_add + 64) & 63);
    derived.addMethod(M_add, 3);
    derived.addMethod(M_add + 64, 4);  // now at the head of the chain
    // The wanted entry is second in the chain here, so the search has to step past the head, whose
    // id differs.
    EXPECT_EQ(wobmth(&object, nullptr, M_add, 0, nullptr), 3);
    EXPECT_EQ(wobmth(&object, nullptr, M_add + 64, 0, nullptr), 4);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(WobmthTest, FirstMatchWinsInChainAndOverParent) {
    base.addMethod(M_write, 10);
    derived.addMethod(M_write, 11);
    derived.addMethod(M_write, 12);  // nearest the head
    EXPECT_EQ(wobmth(&object, nullptr, M_write, 0, nullptr), 12);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(WobmthTest, GivenClassStartsTheSearchThere) {
    // Starting at the object's own class would return 11. Getting 10 shows that the given class
    // replaces it as the starting point, while the method still receives the original object.
    derived.addMethod(M_write, 11);
    base.addMethod(M_write, 10);
    EXPECT_EQ(wobmth(&object, base.get(), M_write, 0, nullptr), 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].object, &object);
}

TEST_F(WobmthTest, MethodInNoClassOfTheChainIsNotFound) {
    // The literal pins the numeric status, and the later check ties the named constant to it. The
    // cast is needed because the hexadecimal value does not fit a signed 32-bit integer. The first
    // search meets empty buckets, the second meets entries with other ids in the same bucket of
    // both classes.
    EXPECT_EQ(wobmth(&object, nullptr, M_add, 0, nullptr), static_cast<int32_t>(0x80008001u));
    derived.addMethod(M_add + 64, 1);  // same bucket, other id
    base.addMethod(M_add + 128, 2);
    EXPECT_EQ(wobmth(&object, nullptr, M_add, 0, nullptr), KX_METHOD_NOT_FOUND);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WobmthTest, NegativeStatusComesBackUnchanged) {
    // The status travels as the entry's data word: it is widened to pointer size here and narrowed
    // again by recordingMethod, which gives the same value back.
    derived.addMethod(M_close, static_cast<intptr_t>(HOST_BAD_STATE));
    EXPECT_EQ(wobmth(&object, nullptr, M_close, 0, nullptr), HOST_BAD_STATE);
}

TEST_F(WobmthTest, FastSlotsPassCallSiteOperationDataAndExactCells) {
    // The explicit count of 1 must win over the array's real length of 2; the next call passes no
    // count, so the length is taken from the array type.
    EXPECT_EQ(kxSetAttributes(&object, cells, 1), 101);
    EXPECT_EQ(kxGetAttributes(&object, cells), 102);  // array form: both cells
    EXPECT_EQ(kxRelease(&object), 104);
    ASSERT_EQ(calls.size(), 3u);

    // The slot descriptors hold 77, so seeing the KX_OP code here proves that the operation comes
    // from the call site. Calls through the buckets do the reverse and use the descriptor's code.
    EXPECT_EQ(calls[0].operation, KX_OP_SET_ATTRIBUTES);
    EXPECT_EQ(calls[0].argCount, 1);
    EXPECT_EQ(calls[0].args, cells);
    EXPECT_EQ(calls[0].descriptor, derived.setSlot());

    EXPECT_EQ(calls[1].operation, KX_OP_GET_ATTRIBUTES);
    EXPECT_EQ(calls[1].argCount, 2);
    EXPECT_EQ(calls[1].descriptor, derived.getSlot());

    EXPECT_EQ(calls[2].object, &object);
    EXPECT_EQ(calls[2].operation, KX_OP_RELEASE);
    EXPECT_EQ(calls[2].argCount, 0);
    EXPECT_EQ(calls[2].args, nullptr);
    EXPECT_EQ(calls[2].descriptor, derived.releaseSlot());
}

TEST(KxCall, ArrayFormPassesTheArrayLength) {
    calls.clear();
    TestClass cls;
    cls.addMethod(M_create, 5);
    KxObject root{cls.get(), nullptr, nullptr};
    MethodArg create[] = {argText(A_packageName, "collection"), argText(A_className, "list"),
                          argObjectOut(A_createdObject)};
    EXPECT_EQ(kxCall(&root, M_create, create), 5);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argCount, 3);
    // With no cells the call must pass a count of 0 and a null pointer.
    EXPECT_EQ(kxCall(&root, M_create), 5);
    EXPECT_EQ(calls[1].argCount, 0);
    EXPECT_EQ(calls[1].args, nullptr);
}

// Reads `width` bytes of a cell at `offset`, as the host does.
template <class T>
T at(const MethodArg& cell, size_t offset) {
    T v;
    // Copying the bytes avoids the alignment and aliasing trouble of reading the cell through a
    // cast pointer.
    std::memcpy(&v, reinterpret_cast<const char*>(&cell) + offset, sizeof v);
    return v;
}

TEST(KxArgs, CellsPlaceValuesWhereTheHostReadsThem) {
    static const char text[] = "stream_memory";
    // The length 13 is given explicitly and is stored at offset 16. The check on offset 24
    // compares addresses, so the cell must refer to the caller's text and not to a copy, which
    // means the text has to outlive the cell.
    MethodArg t = argText(A_className, text, 13);
    EXPECT_EQ(at<uint16_t>(t, 0), A_className);
    EXPECT_EQ(at<uint8_t>(t, 2), 20);
    EXPECT_EQ(at<int64_t>(t, 16), 13);
    EXPECT_EQ(at<const char*>(t, 24), text);

    MethodArg lit = argText(A_packageName, "qmt");
    // Without a length the literal's own size is used, less its terminator: "qmt" gives 3, not 4.
    EXPECT_EQ(at<int64_t>(lit, 16), 3);
    EXPECT_EQ(std::memcmp(at<const char*>(lit, 24), "qmt", 3), 0);

    EXPECT_EQ(at<int32_t>(argInt(0, -7), 8), -7);
    EXPECT_EQ(at<uint8_t>(argInt(0, -7), 2), 3);
    // This value needs more than 32 bits, so a cell that cut it down to an int would read back as
    // 0.
    EXPECT_EQ(at<int64_t>(argInt64(A_byteCount, int64_t{1} << 40), 8), int64_t{1} << 40);
    EXPECT_EQ(at<double>(argDouble(0, 2.5), 8), 2.5);
    EXPECT_EQ(at<char>(argChar(0, 'O'), 8), 'O');
    EXPECT_EQ(at<uint8_t>(argChar(0, 'O'), 2), 1);

    MethodArg flag = argFlag(A_managerOption, 1);
    EXPECT_EQ(at<uint8_t>(flag, 2), 13);
    EXPECT_EQ(at<int32_t>(flag, 16), 1);
    // A flag lives at offset 16, unlike a plain int at offset 8, which has to stay zero. The mixed
    // cell below fills both places.
    EXPECT_EQ(at<int64_t>(flag, 8), 0);

    MethodArg mixed = argInt64Int(A_weightOption, 9, 1);
    EXPECT_EQ(at<uint8_t>(mixed, 2), 50);
    EXPECT_EQ(at<int64_t>(mixed, 8), 9);
    EXPECT_EQ(at<int32_t>(mixed, 16), 1);

    MethodArg inner[2] = {};
    // Lists share the layout of text: the count at offset 16 and the pointer at 24. The type byte
    // at offset 2 tells them apart, 28 here against 20.
    MethodArg list = argCells(A_dynamics, inner, 2);
    EXPECT_EQ(at<uint8_t>(list, 2), 28);
    EXPECT_EQ(at<int64_t>(list, 16), 2);
    EXPECT_EQ(at<MethodArg*>(list, 24), inner);

    double values[3] = {};
    EXPECT_EQ(at<uint8_t>(argValues(0, values, 3), 2), 27);
    EXPECT_EQ(at<const void*>(argValues(0, values, 3), 24), values);

    TextHandle sink = nullptr;
    MethodArg out = argHandleAt(A_outputPath, &sink);
    EXPECT_EQ(at<uint8_t>(out, 2), 67);
    // The cell holds the address of the caller's handle, not its value, so the receiver can store
    // a result there; sink must live through the call.
    EXPECT_EQ(at<TextHandle*>(out, 8), &sink);

    EXPECT_EQ(at<uint8_t>(argObjectOut(A_createdObject), 2), 12);
    EXPECT_EQ(at<void*>(argObjectOut(A_createdObject), 8), nullptr);
    EXPECT_EQ(at<uint8_t>(argData(A_dataItem, values), 2), 17);
    EXPECT_EQ(at<uint8_t>(argAddress(A_variableInfo, values), 2), 7);
    EXPECT_EQ(at<uint8_t>(argBuffer(A_rowValue, values), 2), 11);
    EXPECT_EQ(at<uint8_t>(argHandle(A_nameText, nullptr), 2), 66);
    EXPECT_EQ(at<uint8_t>(argNone(A_currentValue), 2), 0);
}

TEST(KxArgs, CellsBuildAtCompileTime) {
    // The static_asserts do the work: if a builder stops being constexpr, the file no longer
    // compiles. At run time nothing is left to check.
    constexpr MethodArg cell = argInt(A_appendOption, 1);
    static_assert(cell.id == A_appendOption && cell.type == MA_INT32 && cellInt(cell) == 1);
    constexpr MethodArg flag = argFlag(A_managerState, 1);
    static_assert(cellFlag(flag) == 1);
    SUCCEED();
}

}  // namespace
