// Class records as the modules walk them, creation through the root factory, release and the
// step lifecycle.
#include "kx_harness.h"
#include "minihost/objects/collections.h"

namespace {

using namespace kxtest;
namespace obj = minihost::objects;

class ClassRecords : public StepTest {};

TEST_F(ClassRecords, RootIsReachableFromEveryObjectAndKnownToTheSupervisor) {
    zor::KxObject* list = make("collection", "list");
    auto* system = static_cast<zor::KxSystem*>(list->kxClass->kxSystem);
    EXPECT_EQ(system->rootObject, root_);
    EXPECT_EQ(root_->kxClass->kxSystem->rootObject, root_);
    EXPECT_EQ(minihost::controlBlock()->kxSystem, static_cast<void*>(obj::kxSystem()));
    EXPECT_EQ(minihost::stepRoot(), root_);
}

TEST_F(ClassRecords, EveryClassHasMask63AndDescendsFromTheBaseClass) {
    std::vector<zor::KxObject*> objects{root_, make("collection", "list"), make("collection", "associativearray"),
                                        make("qmt", "stream_memory"), make("qmt", "string_manager")};
    for (zor::KxObject* o : objects) {
        zor::KxClass* c = o->kxClass;
        EXPECT_EQ(c->bucketMask, 63);
        ASSERT_NE(c->methodBuckets, nullptr);
        EXPECT_NE(c->setAttributesMethod, nullptr);
        EXPECT_NE(c->getAttributesMethod, nullptr);
        EXPECT_NE(c->releaseMethod, nullptr);
        EXPECT_EQ(c->setAttributesMethod->operationCode, zor::KX_OP_SET_ATTRIBUTES);
        EXPECT_EQ(c->getAttributesMethod->operationCode, zor::KX_OP_GET_ATTRIBUTES);
        EXPECT_EQ(c->releaseMethod->operationCode, zor::KX_OP_RELEASE);
        zor::KxClass* top = c;
        while (top->parentClass) top = top->parentClass;
        EXPECT_EQ(top, obj::baseClass()) << obj::className(c);
        EXPECT_NE(o->kxPool, nullptr);
        EXPECT_NE(o->kxPool->alloc, nullptr);
    }
    // Every method entry sits in the bucket of its id.
    zor::KxClass* c = objects[1]->kxClass;
    for (int b = 0; b < 64; ++b)
        for (zor::KxMethodEntry* e = c->methodBuckets[b]; e; e = e->nextEntry) EXPECT_EQ(e->methodId & 63, b);
}

// A class with a parent, two methods sharing a bucket (1 and 65) and one method only in the
// parent, built with the host-side builder as other families do.
struct Probe : obj::HostObject {
    explicit Probe(const obj::CreateRequest& r) : request(r) {
        if (r.nameText) name = std::string(*obj::readText(r.nameText));
        if (r.labelText) label = std::string(*obj::readText(r.labelText));
    }
    int32_t one(obj::Cells&) { return 1; }
    int32_t sixtyFive(obj::Cells&) { return 65; }
    obj::CreateRequest request;
    std::string name, label;
};

TEST_F(ClassRecords, DispatchFollowsBucketsAndParents) {
    zor::KxClass* parent = obj::ClassBuilder("test", "parent")
                               .method(7, [](zor::KxObject*, obj::Cells&) { return 700; })
                               .method(1, [](zor::KxObject*, obj::Cells&) { return -1; })
                               .build();
    zor::KxClass* child = obj::ClassBuilder("test", "child")
                              .parent(parent)
                              .method(1, &Probe::one)
                              .method(65, &Probe::sixtyFive)
                              .build();
    obj::registerClass("Test", "Probe", obj::simpleFactory<Probe>(child));
    zor::KxObject* p = make("test", "probe");
    EXPECT_EQ(call(p, 1), 1);      // own class hides the parent's id 1
    EXPECT_EQ(call(p, 65), 65);    // bucket neighbour of 1
    EXPECT_EQ(call(p, 7), 700);    // found in the parent after the own class
    EXPECT_EQ(call(p, 129), zor::KX_METHOD_NOT_FOUND);  // same bucket, nobody has it
    EXPECT_EQ(call(p, 2), zor::KX_METHOD_NOT_FOUND);    // empty bucket everywhere
}

TEST_F(ClassRecords, CreateIsCaseBlindAndHandsTheRecordedCellsToTheFactory) {
    zor::KxClass* cls = obj::ClassBuilder("test", "probe").build();
    obj::registerClass("Qmt", "Probe", obj::simpleFactory<Probe>(cls));
    zor::TextHandle label = minihost::svc::qmttxt("Label", 5);
    zor::KxObject* sm = make("qmt", "string_manager");
    zor::KxObject* p = make("QMT", "pRoBe",
                            {i32(-1, zor::A_createOption), text("name", zor::A_nameText),
                             handle(label, zor::A_labelText), object(sm, zor::A_stringManager),
                             [] { MethodArg f = cell(zor::A_managerOption, zor::MA_FLAG); f.count = 1; return f; }()});
    auto* probe = obj::liveObject<Probe>(p);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->request.package, "QMT");
    EXPECT_EQ(probe->request.createOption, -1);
    EXPECT_EQ(probe->name, "name");
    EXPECT_EQ(probe->label, "Label");
    EXPECT_EQ(probe->request.stringManager, sm);
    EXPECT_EQ(probe->request.managerOption, 1);
}

TEST_F(ClassRecords, UnknownClassOrMissingCellFailsWithTheOutCellUntouched) {
    static int sentinel;
    auto* preset = reinterpret_cast<zor::KxObject*>(&sentinel);
    struct Case {
        std::vector<MethodArg> cells;
        int outIndex;
    };
    std::vector<Case> cases{
        {{text("qmt", zor::A_packageName), text("nosuch", zor::A_className), object(preset, zor::A_createdObject)}, 2},
        {{text("nosuch", zor::A_packageName), text("list", zor::A_className), object(preset, zor::A_createdObject)}, 2},
        {{text("collection", zor::A_packageName), object(preset, zor::A_createdObject)}, 1},
        {{i32(3, zor::A_packageName), text("list", zor::A_className), object(preset, zor::A_createdObject)}, 2},
    };
    // Classes served by later families answer "unknown class" until they register.
    for (auto [p, c] : {std::pair{"qmt", "data"}, {"qmt", "manager"}, {"Qmt", "Table_helper"}, {"proc", "template"},
                        {"stat", "summary"}}) {
        if (obj::isClassRegistered(p, c)) continue;
        cases.push_back(
            {{text(p, zor::A_packageName), text(c, zor::A_className), object(preset, zor::A_createdObject)}, 2});
    }
    const int before = obj::liveObjectCount();
    for (Case& k : cases) {
        EXPECT_EQ(call(root_, zor::M_create, k.cells), zor::HOST_BAD_ARGUMENT);
        EXPECT_EQ(k.cells[static_cast<std::size_t>(k.outIndex)].value.p, preset);
    }
    EXPECT_EQ(obj::liveObjectCount(), before);
    // Without the out cell nothing can be returned either.
    std::vector<MethodArg> noOut{text("collection", zor::A_packageName), text("list", zor::A_className)};
    EXPECT_EQ(call(root_, zor::M_create, noOut), zor::HOST_BAD_ARGUMENT);
}

TEST_F(ClassRecords, ReleasedObjectsAnswerBadStateEverywhereButKeepTheirPoolBlocks) {
    zor::KxObject* list = make("collection", "list");
    auto* block = static_cast<char*>(list->kxPool->alloc(list->kxPool, 64, 8194));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "kept", 5);

    EXPECT_EQ(release(list), 0);
    EXPECT_EQ(list->kxClass, obj::releasedClass());
    EXPECT_EQ(release(list), zor::HOST_BAD_STATE);
    std::vector<MethodArg> add{i32(1)};
    EXPECT_EQ(call(list, zor::M_add, add), zor::HOST_BAD_STATE);
    std::vector<MethodArg> count{i32(-1, zor::A_elementCount)};
    EXPECT_EQ(getAttributes(list, count), zor::HOST_BAD_STATE);
    EXPECT_EQ(count[0].value.i32, -1);
    EXPECT_EQ(setAttributes(list, count), zor::HOST_BAD_STATE);
    // Every method id any class defines is answered by the released class.
    for (int32_t id : {zor::M_create, zor::M_write, zor::M_next, zor::M_getAny})
        EXPECT_EQ(call(list, id), zor::HOST_BAD_STATE) << id;
    EXPECT_STREQ(block, "kept");
}

TEST_F(ClassRecords, ReleaseHookRunsFirstAndCanRefuse) {
    static int hookCalls = 0;
    hookCalls = 0;
    zor::KxClass* cls = obj::ClassBuilder("test", "guarded")
                            .release([](zor::KxObject*, obj::Cells& cells) -> int32_t {
                                ++hookCalls;
                                return cells.size() == 0 ? 0 : zor::HOST_BAD_ARGUMENT;
                            })
                            .build();
    obj::registerClass("test", "guarded", obj::simpleFactory<Probe>(cls));
    zor::KxObject* g = make("test", "guarded");
    std::vector<MethodArg> extra{i32(1)};
    zor::KxClass* c = g->kxClass;
    EXPECT_EQ(c->releaseMethod->methodFunction(g, nullptr, zor::KX_OP_RELEASE, 1, extra.data(), c->releaseMethod),
              zor::HOST_BAD_ARGUMENT);
    EXPECT_EQ(g->kxClass, cls);
    EXPECT_EQ(release(g), 0);
    EXPECT_EQ(hookCalls, 2);
    EXPECT_EQ(release(g), zor::HOST_BAD_STATE);
    EXPECT_EQ(hookCalls, 2);
}

TEST_F(ClassRecords, EndStepReleasesAndCountsWhatTheModulesLeft) {
    zor::KxObject* a = make("collection", "list");
    zor::KxObject* m = make("collection", "associativearray");
    make("qmt", "stream_memory");
    std::vector<MethodArg> it{object(nullptr)};
    ASSERT_EQ(call(m, zor::M_iterator, it), 0);
    EXPECT_EQ(release(a), 0);
    obj::stepStringManager();  // host-owned: released but not counted
    obj::newMap(obj::Owner::Host);
    EXPECT_EQ(obj::endStep(), 3);  // map, stream, iterator
    EXPECT_EQ(obj::stepRoot(), nullptr);
    EXPECT_EQ(obj::kxSystem()->rootObject, nullptr);
    EXPECT_EQ(minihost::stepRoot(), nullptr);

    // A new step starts with nothing left over.
    obj::beginStep();
    EXPECT_NE(obj::stepRoot(), nullptr);
    EXPECT_EQ(obj::liveObjectCount(), 1);  // the root
    EXPECT_EQ(obj::endStep(), 0);
}

// Member-function methods and slots run straight from their descriptors, and a procedure calls
// the same object over and over: every call still checks its receiver. A copy of a live record
// (same class, same host word) at another address, an object of another type reached through an
// explicit class, and a released object reached through its former class are all refused; a
// type derived from the method's own is accepted.
struct OtherProbe : obj::HostObject {
    explicit OtherProbe(const obj::CreateRequest&) {}
};
struct DerivedProbe : Probe {
    using Probe::Probe;
};

TEST_F(ClassRecords, MemberMethodsCheckTheirReceiverOnEveryCall) {
    zor::KxClass* cls = obj::ClassBuilder("test", "checked")
                            .method(1, &Probe::one)
                            .getAttributes(&Probe::sixtyFive)
                            .build();
    obj::registerClass("test", "checked", obj::simpleFactory<Probe>(cls));
    obj::registerClass("test", "other", obj::simpleFactory<OtherProbe>(obj::ClassBuilder("test", "other").build()));
    obj::registerClass("test", "derived", obj::simpleFactory<DerivedProbe>(cls));
    zor::KxObject* p = make("test", "checked");
    zor::KxObject* other = make("test", "other");
    zor::KxObject* derived = make("test", "derived");
    std::vector<MethodArg> none;
    const auto slot = [&](zor::KxObject* o) {
        return cls->getAttributesMethod->methodFunction(o, nullptr, zor::KX_OP_GET_ATTRIBUTES, 0, nullptr,
                                                        cls->getAttributesMethod);
    };

    for (int pass = 0; pass < 2; ++pass) {  // the second pass finds every receiver looked up before
        EXPECT_EQ(wobmth(p, nullptr, 1, 0, nullptr), 1);
        EXPECT_EQ(slot(p), 65);
        zor::KxObject copy = *p;
        EXPECT_EQ(wobmth(&copy, nullptr, 1, 0, nullptr), zor::HOST_BAD_STATE);
        EXPECT_EQ(slot(&copy), zor::HOST_BAD_STATE);
        EXPECT_EQ(wobmth(other, cls, 1, 0, nullptr), zor::HOST_BAD_STATE);
        EXPECT_EQ(slot(other), zor::HOST_BAD_STATE);
        EXPECT_EQ(wobmth(derived, nullptr, 1, 0, nullptr), 1);
    }

    ASSERT_EQ(release(p), 0);
    EXPECT_EQ(call(p, 1, none), zor::HOST_BAD_STATE);
    EXPECT_EQ(wobmth(p, cls, 1, 0, nullptr), zor::HOST_BAD_STATE);
    EXPECT_EQ(slot(p), zor::HOST_BAD_STATE);
    EXPECT_EQ(wobmth(derived, nullptr, 1, 0, nullptr), 1);

    // The step's end forgets every record, those looked up last included.
    obj::endStep();
    EXPECT_EQ(obj::hostObject(derived), nullptr);
    EXPECT_EQ(obj::hostObject(other), nullptr);
}

TEST_F(ClassRecords, HostObjectLookupRejectsForeignAddresses) {
    zor::KxObject fake{};
    EXPECT_EQ(obj::hostObject(&fake), nullptr);
    EXPECT_EQ(obj::releaseObject(&fake), zor::HOST_BAD_STATE);
    EXPECT_EQ(obj::hostObject(nullptr), nullptr);
}

}  // namespace
