/*
 * Checks the smaller host services and the control block through which modules reach the host's
 * records. Run options are set before the step opens, and the services then answer from them or
 * from defaults; what the host does not have is answered with a status or a null pointer. The
 * control block tests follow its pointers from task to environment to slot tables, in one case by
 * raw byte offsets, because the layout itself is what has to hold. The task and pool pointers are
 * there only while a step is open.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "call_service.h"
#include "zor/step_exit.h"

using namespace supervisor_test;

namespace {

using XexitFn = void (*)(int32_t, int32_t);
using XoptcgtFn = const char* (*)(const char*, int32_t*);
using XoptbgtFn = int32_t (*)(const char*, int32_t*);
using XyrcgefFn = int32_t (*)(void*, int32_t, void*, void*, void*, char*, int32_t*, void*, void*);
using YyrngefFn = int32_t (*)(const char*, int32_t, void*, void*, int32_t, void*);
using Vir2gFn = int32_t (*)(void*, void**, void*, void*);

void someRoutine() {}

TEST(ServiceCalls, XexitThrowsTheStepExitWithCodeAndReason) {
    StepFixtureBase step;
    try {
        service<XexitFn>("xexit")(1012, 7);
        // Reached only when the call returns. Modules count on xexit not coming back, so returning
        // is a failure in itself.
        FAIL() << "xexit returned";
    } catch (const zor::StepExit& e) {
        EXPECT_EQ(e.code, 1012);
        EXPECT_EQ(e.reason, 7);
    }
}

TEST(ServiceCalls, OptionTextsHaveDefaultsAndFollowTheRunOptions) {
    minihost::RunOptions options;
    // A text given in the run options is returned as it stands; DEVICE and DEBUG are not given and
    // show the defaults.
    options.text["MISSING"] = "*";
    StepFixtureBase step(options);
    auto xoptcgt = service<XoptcgtFn>("xoptcgt");
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {{"DEVICE", "SVG"}, {"DEBUG", ""}, {"MISSING", "*"}, {"device", "SVG"}};
    // The lower-case "device" row shows that letter case does not matter in option names.
    for (const auto& c : cases) {
        int32_t length = -1;
        const char* v = xoptcgt(c.name, &length);
        EXPECT_STREQ(v, c.value) << c.name;
        EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.value))) << c.name;
    }
}

TEST(ServiceCalls, BylineIsOnUnlessTurnedOff) {
    {
        StepFixtureBase step;
        int32_t v = -1;
        EXPECT_NE(service<XoptbgtFn>("xoptbgt")("BYLINE", &v), 0);
        EXPECT_NE(v, 0);
    }
    // The first step is in a scope of its own, so it has ended before the second begins with other
    // options.
    minihost::RunOptions off;
    off.byline = false;
    StepFixtureBase step(off);
    // The answer is the return value, so a caller that does not want the number may pass a null
    // pointer.
    EXPECT_EQ(service<XoptbgtFn>("xoptbgt")("BYLINE", nullptr), 0);
}

TEST(ServiceCalls, SettingsCopyAtMostTheGivenLength) {
    minihost::RunOptions options;
    options.text["DEBUGMODULES"] = "QVPLOT QVPANEL";
    StepFixtureBase step(options);
    auto xyrcgef = service<XyrcgefFn>("xyrcgef");
    char buf[32] = {};
    // The length works both ways: it goes in as the room in the buffer and comes back as the
    // number of characters copied. With 4 only "STRI" is copied.
    int32_t len = 4;
    EXPECT_EQ(xyrcgef(nullptr, 4429, nullptr, nullptr, nullptr, buf, &len, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(buf, len), "STRI");
    // Set again because the call before left 4 in it. The 14 characters of the DEBUGMODULES option
    // then come back whole.
    len = sizeof buf;
    EXPECT_EQ(xyrcgef(nullptr, 4163, nullptr, nullptr, nullptr, buf, &len, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(buf, len), "QVPLOT QVPANEL");
    EXPECT_EQ(xyrcgef(nullptr, 1, nullptr, nullptr, nullptr, buf, &len, nullptr, nullptr), zor::HOST_NOT_FOUND);
}

TEST(ServiceCalls, NumericOptionsFillAnIntegerOfTheGivenSize) {
    minihost::RunOptions options;
    options.text["OBSLIMIT"] = "70000";
    StepFixtureBase step(options);
    auto yyrngef = service<YyrngefFn>("yyrngef");
    // Starting from -1 shows that the option's 0 was really written, over both bytes.
    int16_t small = -1;
    EXPECT_EQ(yyrngef("QMTLANGCHG", 10, nullptr, nullptr, 2, &small), 0);
    EXPECT_EQ(small, 0);
    // 70000 is more than 16 bits can hold, so this option is read into 8 bytes. The size argument
    // must match the variable, since it decides how many bytes are written.
    int64_t wide = 0;
    EXPECT_EQ(yyrngef("OBSLIMIT", 8, nullptr, nullptr, 8, &wide), 0);
    EXPECT_EQ(wide, 70000);
    EXPECT_EQ(yyrngef("NOSUCH", 6, nullptr, nullptr, 8, &wide), zor::HOST_NOT_FOUND);
}

TEST(ServiceCalls, GatesAreTheRoutineUnlessTheTestHookFailsThem) {
    void* routine = reinterpret_cast<void*>(&someRoutine);
    {
        StepFixtureBase step;
        void* gate = nullptr;
        EXPECT_EQ(service<Vir2gFn>("vir2g")(routine, &gate, nullptr, nullptr), 0);
        // With the hook off, the gate is the routine's own address and can be called as it is.
        EXPECT_EQ(gate, routine);
    }
    minihost::RunOptions failing;
    // Makes vir2g return 1, which lets a test take a module down its path for a gate that could
    // not be made.
    failing.failGates = true;
    StepFixtureBase step(failing);
    void* gate = nullptr;
    EXPECT_EQ(service<Vir2gFn>("vir2g")(routine, &gate, nullptr, nullptr), 1);
}

TEST(ServiceCalls, AbsentResourcesAnswerNotFound) {
    StepFixtureBase step;
    // Starts as a non-null pointer, so the call is not handed a null by chance.
    void* key = &key;
    EXPECT_EQ(service<int32_t (*)(void*, int32_t, const char*, int32_t, void**)>("xaaopen")(nullptr, 0, "K", 1, &key),
              zor::HOST_NOT_FOUND);
    EXPECT_EQ(service<int32_t (*)(int32_t, int32_t, char*, int32_t*)>("wkread")(854, 1, nullptr, nullptr),
              zor::HOST_NOT_FOUND);
    EXPECT_EQ(service<void* (*)(void*, int32_t)>("xuropen")(nullptr, 0), nullptr);
    EXPECT_NE(service<void* (*)()>("xalanch")(), nullptr);
    // Absence is not told in one way: some services return a status, xuropen a null pointer and
    // xlmread -1. xalanch is the exception that does give a pointer.
    EXPECT_EQ(service<int32_t (*)(void*, void*)>("xlmread")(nullptr, nullptr), -1);
}

TEST(ControlBlock, CharacterTablesAndEncodingRecord) {
    zor::HostControlBlock* cb = minihost::controlBlock();
    EXPECT_EQ(cb->upperTable['q'], 'Q');
    EXPECT_EQ(cb->lowerTable['Q'], 'q');
    EXPECT_EQ(cb->upperTable['_'], '_');
    // The rows show the bits add up: 0x01 for upper case, 0x02 for lower case, 0x04 for digits,
    // and 0x80 on top for hex digits, so 'A' is 0x81 but 'G' only 0x01. Blank, tab, line ends and
    // comma share 0x08; the underscore and 0xE9 have no bit.
    struct Case {
        unsigned char c;
        uint8_t bits;
    } cases[] = {{'A', 0x81}, {'G', 0x01}, {'f', 0x82}, {'z', 0x02}, {'7', 0x84}, {' ', 0x08},
                 {'\t', 0x08}, {'\r', 0x08}, {'\n', 0x08}, {',', 0x08}, {'_', 0x00}, {0xE9, 0x00}};
    for (const auto& c : cases) EXPECT_EQ(cb->classTable[c.c], c.bits) << int(c.c);
    EXPECT_EQ(cb->encodingAnchor->encoding->multibyte, 0);
    // The tables in question start at entry 2. Of these five, the third turns letters to upper
    // case and the fourth to lower case, while the others leave 'a' alone.
    const uint8_t* const* tr = cb->translationTables;
    EXPECT_EQ(tr[2 + 0]['a'], 'a');
    EXPECT_EQ(tr[2 + 1]['a'], 'a');
    EXPECT_EQ(tr[2 + 2]['a'], 'A');
    EXPECT_EQ(tr[2 + 3]['A'], 'a');
    EXPECT_EQ(tr[2 + 4]['a'], 'a');
}

TEST(ControlBlock, StepRecordsChainFromTheTaskContext) {
    StepFixtureBase step;
    zor::HostControlBlock* cb = minihost::controlBlock();
    ASSERT_NE(cb->task, nullptr);
    ASSERT_NE(cb->task->anchorA, nullptr);
    ASSERT_NE(cb->task->anchorA->b, nullptr);
    EXPECT_EQ(cb->task->anchorA->b->parseControl, nullptr);
    EXPECT_NE(cb->task->scratch, nullptr);
    zor::SlotContext* env = cb->task->sessionEnv;
    ASSERT_NE(env, nullptr);
    // Two links must follow the environment: the named slot table and the one behind it.
    ASSERT_NE(env->link, nullptr);
    EXPECT_NE(env->link->link, nullptr);
    EXPECT_EQ(env->displayHandle, nullptr);
    EXPECT_NE(cb->defaultPool, nullptr);
    EXPECT_NE(cb->temporaryPool, nullptr);
    // Ended by hand, before the fixture goes out of scope, to see that the control block drops its
    // pointers and does not keep the ones of a finished step.
    minihost::endStep();
    EXPECT_EQ(cb->task, nullptr);
    EXPECT_EQ(cb->defaultPool, nullptr);
}

TEST(ControlBlock, TitleStoreSitsAtBlock15Word18OfTheNamedSlotTable) {
    StepFixtureBase step;
    auto* store = static_cast<zor::TitleStore*>(minihost::allocateStepMemory(sizeof(zor::TitleStore)));
    minihost::setTitleStore(store);
    // Walks the records by byte offset, with pointers of 8 bytes: 16 is the environment's link and
    // 48 the table's list of blocks. Then 120 = 15 * 8 picks block 15, and 144 = 18 * 8 its word
    // 18. A field added before any of these moves the store out of reach.
    auto* env = reinterpret_cast<char*>(minihost::taskContext()->sessionEnv);
    char* table = *reinterpret_cast<char**>(env + 16);
    char* blocks = *reinterpret_cast<char**>(table + 48);
    char* block15 = *reinterpret_cast<char**>(blocks + 120);
    EXPECT_EQ(*reinterpret_cast<zor::TitleStore**>(block15 + 144), store);
    EXPECT_EQ(minihost::titleStore(), store);
}

TEST(ControlBlock, RootAndHeapServices) {
    StepFixtureBase step;
    // The root is only compared by address here, so zeroed or not, 64 bytes of step memory are
    // enough to stand for one.
    zor::KxObject* root = reinterpret_cast<zor::KxObject*>(minihost::allocateStepMemory(64));
    minihost::setStepRoot(root);
    zor::KxObject* got = nullptr;
    EXPECT_EQ(service<int32_t (*)(zor::KxObject**, int32_t)>("xobinit")(&got, 0), 0);
    EXPECT_EQ(got, root);
    EXPECT_EQ(service<zor::KxObject* (*)()>("xobgscm")(), root);
    auto xymheap = service<zor::HostPool* (*)()>("xymheap");
    EXPECT_NE(xymheap(), nullptr);
    // Repeated calls must give the same heap, since memory has to be freed to the pool it came
    // from.
    EXPECT_EQ(xymheap(), xymheap());
    minihost::setKxSystem(root);
    EXPECT_EQ(minihost::controlBlock()->kxSystem, root);
}

}  // namespace
