/*
 * Builds class records whose method tables point at host functions, and keeps the objects created
 * from them for the length of one step. ClassBuilder collects method bodies, and build() turns
 * them into descriptors that the trampoline or a body's own entry function serves. beginStep opens
 * the step and makes the root object. Its create method goes through createMethod and createObject
 * to a factory found by lowercased package and name. makeObject records new objects, and
 * releaseObject swaps their class for one that answers HOST_BAD_STATE. Their memory stays until
 * endStep, while classes and factories outlive the step.
 */
#include "minihost/objects/kx_layer.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

#include "minihost/objects/builtin_classes.h"
#include "minihost/objects/text_origins.h"
#include "minihost/supervisor/host.h"

namespace minihost::objects {

// Gives the layer write access to HostObject's bookkeeping.
struct LayerAccess {
    static void attach(HostObject& h, zor::KxObject* record) { h.record_ = record; }
    static void markReleased(HostObject& h) { h.released_ = true; }
};

// Null until makeObject has attached a record, so a HostObject constructor can't use the pool yet.
zor::HostPool* HostObject::pool() const { return record_ ? record_->kxPool : nullptr; }

namespace {

// Must stay a power of two minus one, because an id's bucket is id & kBucketMask. Ids 164 and 228
// both give 36 and so share one chain.
constexpr int32_t kBucketMask = 63;
constexpr int kBucketCount = kBucketMask + 1;

// Every method and slot goes through this function; the descriptor's host word holds the
// Method to run.
int32_t trampoline(zor::KxObject* object, void*, int32_t, int32_t argCount, zor::MethodArg* args,
                   zor::KxMethodDescriptor* descriptor) {
    auto* fn = static_cast<Method*>(descriptor->hostWord);
    Cells cells(args, argCount);
    // Turns bad_alloc into a status and marks the step as out of memory. Other exception types
    // pass through to the caller.
    try {
        return (*fn)(object, cells);
    } catch (const std::bad_alloc&) {
        return outOfMemoryStatus();
    }
}

// Storage of one class record and everything it points to.
struct ClassStorage {
    // Callers hold raw pointers into this storage. The deques only grow at the end, which leaves
    // their elements in place, and buckets keeps its initial size because record.methodBuckets
    // points at its data.
    zor::KxClass record{};
    std::string package;
    std::string name;
    std::vector<zor::KxMethodEntry*> buckets = std::vector<zor::KxMethodEntry*>(kBucketCount, nullptr);
    std::deque<zor::KxMethodEntry> entries;
    std::deque<zor::KxMethodDescriptor> descriptors;
    std::deque<Method> methods;
    std::vector<std::shared_ptr<const void>> words;  // of the descriptors with entries of their own

    zor::KxMethodDescriptor* describe(MethodBody body, int32_t operation) {
        zor::KxMethodDescriptor& d = descriptors.emplace_back();
        // A body with its own entry is called directly, so the trampoline's handling of bad_alloc
        // doesn't cover it.
        if (body.entry) {
            d.methodFunction = body.entry;
            // The descriptor keeps just a raw pointer. Moving the shared pointer into words keeps
            // its target alive as long as the class.
            d.hostWord = const_cast<void*>(body.word.get());
            words.push_back(std::move(body.word));
        } else {
            d.methodFunction = &trampoline;
            d.hostWord = &methods.emplace_back(std::move(body.fn));
        }
        d.operationCode = operation;
        return &d;
    }
    zor::KxMethodDescriptor* describe(Method fn, int32_t operation) { return describe(MethodBody{std::move(fn), nullptr, nullptr}, operation); }

    // Appends an entry at the end of its chain, or replaces the method of an entry with that id.
    void addMethod(int32_t id, MethodBody body) {
        // link is the address of the pointer to follow: first the bucket head, then a nextEntry
        // field. When the loop runs out, writing through it fills an empty bucket or extends the
        // chain alike.
        zor::KxMethodEntry** link = &buckets[static_cast<std::size_t>(id & kBucketMask)];
        for (; *link; link = &(*link)->nextEntry) {
            if ((*link)->methodId == id) {
                (*link)->methodDescriptor = describe(std::move(body), 0);
                return;
            }
        }
        zor::KxMethodEntry& e = entries.emplace_back();
        e.methodId = id;
        e.methodDescriptor = describe(std::move(body), 0);
        *link = &e;
    }
    void addMethod(int32_t id, Method fn) { addMethod(id, MethodBody{std::move(fn), nullptr, nullptr}); }

    // Looks at this class's own entries and not at those of its parent.
    bool hasMethod(int32_t id) const {
        for (auto* e = buckets[static_cast<std::size_t>(id & kBucketMask)]; e; e = e->nextEntry)
            if (e->methodId == id) return true;
        return false;
    }
};

// The record and the host object are separate allocations tied together here. The owner decides
// whether endStep counts an unreleased object as left behind.
struct ObjectSlot {
    zor::KxObject* record = nullptr;
    std::unique_ptr<HostObject> object;
    Owner owner = Owner::Module;
};

struct StepState {
    bool open = false;
    zor::KxObject* root = nullptr;
    zor::KxObject* stringManager = nullptr;
    std::deque<zor::KxObject> records;
    std::vector<ObjectSlot> objects;  // creation order
    // Maps a record to its position in objects. Slots aren't erased while the step runs, so the
    // positions hold even after a release.
    std::unordered_map<const zor::KxObject*, std::size_t> index;
    LentBlocks lent;  // blocks the step's streams were read into
};

void forgetRecentObjects() {
    // The entries are keyed by record address. A later step may reuse an address, and a stale
    // entry would then lead to a destroyed object.
    for (detail::RecentObject& e : detail::recentObjects) e = detail::RecentObject{nullptr, nullptr};
}

std::string lowered(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Layer {
    zor::KxSystem system{};
    std::deque<std::unique_ptr<ClassStorage>> classes;
    std::unordered_map<const zor::KxClass*, ClassStorage*> classByRecord;
    ClassStorage* base = nullptr;
    ClassStorage* released = nullptr;
    zor::KxClass* rootClass = nullptr;
    std::map<std::pair<std::string, std::string>, Factory> factories;
    StepState step;
    bool builtinsRegistered = false;

    Layer();
    ClassStorage& newClass(std::string_view package, std::string_view name) {
        // The unique_ptr keeps the storage at a fixed address, which classByRecord, the
        // parentClass links and objects' kxClass rely on.
        auto& storage = *classes.emplace_back(std::make_unique<ClassStorage>());
        storage.package = std::string(package);
        storage.name = std::string(name);
        storage.record.kxSystem = &system;
        storage.record.methodBuckets = storage.buckets.data();
        storage.record.bucketMask = kBucketMask;
        classByRecord[&storage.record] = &storage;
        return storage;
    }
    void teachReleased(const ClassStorage& cls);
};

Layer& layer();

int32_t ignoreCells(zor::KxObject*, Cells&) { return zor::kStatusOk; }
int32_t answerReleased(zor::KxObject*, Cells&) { return zor::HOST_BAD_STATE; }

Layer::Layer() {
    // The two basic classes are filled in by hand: ClassBuilder::build() calls layer(), which must
    // not be entered again while its static is still being constructed.
    ClassStorage& b = newClass("", "base");
    b.record.setAttributesMethod = b.describe(&ignoreCells, zor::KX_OP_SET_ATTRIBUTES);
    b.record.getAttributesMethod = b.describe(&ignoreCells, zor::KX_OP_GET_ATTRIBUTES);
    b.record.releaseMethod = b.describe([](zor::KxObject* o, Cells&) { return releaseObject(o); }, zor::KX_OP_RELEASE);
    base = &b;

    ClassStorage& r = newClass("", "released");
    r.record.setAttributesMethod = r.describe(&answerReleased, zor::KX_OP_SET_ATTRIBUTES);
    r.record.getAttributesMethod = r.describe(&answerReleased, zor::KX_OP_GET_ATTRIBUTES);
    r.record.releaseMethod = r.describe(&answerReleased, zor::KX_OP_RELEASE);
    released = &r;
}

// The released class answers every method id any class defines.
void Layer::teachReleased(const ClassStorage& cls) {
    // build() calls this for the class it has finished, so an id is known here before an object of
    // that class can be released. An id that several classes share is added once.
    for (const zor::KxMethodEntry& e : cls.entries)
        if (!released->hasMethod(e.methodId)) released->addMethod(e.methodId, &answerReleased);
}

Layer& layer() {
    static Layer l;
    return l;
}

void ensureBuiltins() {
    Layer& l = layer();
    if (l.builtinsRegistered) return;
    // Set before the registrations, since registerClass calls ensureBuiltins itself and would
    // otherwise recurse without end.
    l.builtinsRegistered = true;
    l.rootClass = ClassBuilder("kx", "root").method(zor::M_create, &createMethod).build();
    registerCollectionClasses();
    registerStreamClasses();
}

// The root factory object and the string manager carry no state of their own.
struct PlainObject : HostObject {};

}  // namespace

int32_t outOfMemoryStatus() {
    // The mark outlasts the returned status, so the step still knows of the failure if the caller
    // ignores the result.
    markStepOutOfMemory();
    return zor::HOST_OUT_OF_MEMORY;
}

// ---------------------------------------------------------------- ClassBuilder

struct ClassBuilder::Pending {
    std::string package, name;
    zor::KxClass* parent = nullptr;
    std::vector<std::pair<int32_t, MethodBody>> methods;
    // An empty optional means the slot wasn't set, and build() then uses the base class's
    // descriptor.
    std::optional<MethodBody> setAttributes, getAttributes;
    Method release;
};

ClassBuilder::ClassBuilder(std::string_view package, std::string_view name) : pending_(std::make_unique<Pending>()) {
    pending_->package = std::string(package);
    pending_->name = std::string(name);
}
ClassBuilder::~ClassBuilder() = default;

ClassBuilder& ClassBuilder::parent(zor::KxClass* parentClass) {
    pending_->parent = parentClass;
    return *this;
}
ClassBuilder& ClassBuilder::method(int32_t id, Method fn) { return addMethod(id, MethodBody{std::move(fn), nullptr, nullptr}); }
ClassBuilder& ClassBuilder::addMethod(int32_t id, MethodBody body) {
    // Repeated ids are kept in call order. build() adds them in that order, so the last body given
    // for an id wins.
    pending_->methods.emplace_back(id, std::move(body));
    return *this;
}
ClassBuilder& ClassBuilder::setAttributes(Method fn) { return setSlot(zor::KX_OP_SET_ATTRIBUTES, MethodBody{std::move(fn), nullptr, nullptr}); }
ClassBuilder& ClassBuilder::getAttributes(Method fn) { return setSlot(zor::KX_OP_GET_ATTRIBUTES, MethodBody{std::move(fn), nullptr, nullptr}); }
ClassBuilder& ClassBuilder::setSlot(int32_t operation, MethodBody body) {
    (operation == zor::KX_OP_SET_ATTRIBUTES ? pending_->setAttributes : pending_->getAttributes) = std::move(body);
    return *this;
}
ClassBuilder& ClassBuilder::release(Method fn) {
    pending_->release = std::move(fn);
    return *this;
}

zor::KxClass* ClassBuilder::build() {
    Layer& l = layer();
    ClassStorage& c = l.newClass(pending_->package, pending_->name);
    // Without a parent the class hangs under base. The named parent affects this link alone: unset
    // slots below come from base whichever parent was given.
    c.record.parentClass = pending_->parent ? pending_->parent : &l.base->record;
    for (auto& [id, body] : pending_->methods) c.addMethod(id, std::move(body));
    c.record.setAttributesMethod = pending_->setAttributes
                                       ? c.describe(std::move(*pending_->setAttributes), zor::KX_OP_SET_ATTRIBUTES)
                                       : l.base->record.setAttributesMethod;
    c.record.getAttributesMethod = pending_->getAttributes
                                       ? c.describe(std::move(*pending_->getAttributes), zor::KX_OP_GET_ATTRIBUTES)
                                       : l.base->record.getAttributesMethod;
    if (pending_->release) {
        Method hook = std::move(pending_->release);
        c.record.releaseMethod = c.describe(
            [hook = std::move(hook)](zor::KxObject* o, Cells& cells) -> int32_t {
                // The hook runs while the object is still live. A negative status from it stops
                // the release and leaves the object usable; zero or a positive status goes on to
                // releaseObject. endStep calls releaseObject directly, so there onRelease runs but
                // this hook doesn't.
                HostObject* h = hostObject(o);
                if (!h || h->released()) return zor::HOST_BAD_STATE;
                const int32_t status = hook(o, cells);
                if (status < 0) return status;
                return releaseObject(o);
            },
            zor::KX_OP_RELEASE);
    } else {
        c.record.releaseMethod = l.base->record.releaseMethod;
    }
    l.teachReleased(c);
    // The bodies were moved out, so the builder starts over empty, with no names or parent.
    pending_ = std::make_unique<Pending>();
    return &c.record;
}

// Gives "kx/root" for the root class, "/base" for the base class, whose package is empty, and "?"
// for a record not built here.
std::string className(const zor::KxClass* cls) {
    Layer& l = layer();
    auto it = l.classByRecord.find(cls);
    if (it == l.classByRecord.end()) return "?";
    return it->second->package + "/" + it->second->name;
}

zor::KxClass* baseClass() { return &layer().base->record; }
zor::KxClass* releasedClass() { return &layer().released->record; }

// ---------------------------------------------------------------- objects

detail::RecentObject detail::recentObjects[detail::kRecentObjects] = {};

// Finds released objects too, because they stay indexed until the step ends. Callers that need a
// live one must check released(). Misses aren't stored among the recent entries.
HostObject* detail::indexedObject(const zor::KxObject* object) {
    if (!object) return nullptr;
    StepState& s = layer().step;
    auto it = s.index.find(object);
    if (it == s.index.end()) return nullptr;
    HostObject* found = s.objects[it->second].object.get();
    recentEntry(object) = {object, found};
    return found;
}

// Needs a non-null object and an open step; it checks neither. The returned record belongs to the
// step and dangles after endStep.
zor::KxObject* makeObject(zor::KxClass* cls, std::unique_ptr<HostObject> object, Owner owner) {
    Layer& l = layer();
    StepState& s = l.step;
    zor::KxObject& record = s.records.emplace_back();
    record.kxClass = cls;
    // Has to be read before object is moved into its slot below.
    record.hostWord8 = object.get();
    record.kxPool = minihost::makeObjectPool();
    LayerAccess::attach(*object, &record);
    // The size before push_back is the position the new slot will get.
    s.index[&record] = s.objects.size();
    s.objects.push_back(ObjectSlot{&record, std::move(object), owner});
    return &record;
}

// Frees nothing. onRelease runs first, while released() is still false. The class swap then makes
// later calls through the same pointer answer HOST_BAD_STATE, and a second release fails likewise.
int32_t releaseObject(zor::KxObject* object) {
    HostObject* h = hostObject(object);
    if (!h || h->released()) return zor::HOST_BAD_STATE;
    h->onRelease();
    LayerAccess::markReleased(*h);
    object->kxClass = releasedClass();
    return zor::kStatusOk;
}

// Host-owned objects count as well, so the result is 1 right after beginStep because of the root.
int liveObjectCount() {
    int n = 0;
    for (const ObjectSlot& slot : layer().step.objects)
        if (!slot.object->released()) ++n;
    return n;
}

// ---------------------------------------------------------------- registry and create

void registerClass(std::string_view package, std::string_view name, Factory factory) {
    ensureBuiltins();
    // Names match without regard to case, and a second registration of the same pair replaces the
    // first. The built-ins go in before it, so a caller's factory prevails over one of the same
    // name.
    layer().factories[{lowered(package), lowered(name)}] = std::move(factory);
}

bool isClassRegistered(std::string_view package, std::string_view name) {
    ensureBuiltins();
    return layer().factories.count({lowered(package), lowered(name)}) != 0;
}

int32_t createObject(std::string_view package, std::string_view name, zor::KxObject*& created,
                     const CreateRequest* options) {
    ensureBuiltins();
    Layer& l = layer();
    // A closed step is reported before the name is looked up, so an unknown class gives
    // HOST_BAD_ARGUMENT only while a step is open.
    if (!l.step.open) return zor::HOST_BAD_STATE;
    auto it = l.factories.find({lowered(package), lowered(name)});
    if (it == l.factories.end()) return zor::HOST_BAD_ARGUMENT;
    // Works on a copy, so the caller's options stay unchanged. The factory sees the names as the
    // caller spelled them, not the lowercased keys.
    CreateRequest request = options ? *options : CreateRequest{};
    request.package = std::string(package);
    request.className = std::string(name);
    return it->second(request, created);
}

int32_t createMethod(zor::KxObject*, Cells& cells) {
    auto package = readText(cells.find(zor::A_packageName));
    auto name = readText(cells.find(zor::A_className));
    MethodArg* out = cells.find(zor::A_createdObject);
    // Package, class name and the out cell are required. The cells read below are optional and are
    // passed on without a check here.
    if (!package || !name || !out) return zor::HOST_BAD_ARGUMENT;

    CreateRequest request;
    request.createOption = readInteger(cells.find(zor::A_createOption));
    request.nameText = cells.find(zor::A_nameText);
    request.labelText = cells.find(zor::A_labelText);
    if (auto sm = readObject(cells.find(zor::A_stringManager))) request.stringManager = *sm;
    request.managerOption = readInteger(cells.find(zor::A_managerOption));
    request.cells = &cells;

    zor::KxObject* created = nullptr;
    const int32_t status = createObject(*package, *name, created, &request);
    // On failure the out cell is left as it was.
    if (status < 0) return status;
    return writeOut(*out, valueObject(created));
}

// ---------------------------------------------------------------- step lifecycle

void beginStep() {
    ensureBuiltins();
    Layer& l = layer();
    // Closes a step left open; the count of objects it left behind is dropped.
    if (l.step.open) endStep();
    forgetRecentObjects();
    l.step.open = true;
    // Cleared in place, since class records keep the address of this one system structure from
    // step to step.
    l.system = zor::KxSystem{};
    l.step.root = makeObject(l.rootClass, std::make_unique<PlainObject>(), Owner::Host);
    l.system.rootObject = l.step.root;
    minihost::setKxSystem(&l.system);
    minihost::setStepRoot(l.step.root);
}

int endStep() {
    Layer& l = layer();
    StepState& s = l.step;
    if (!s.open) return 0;
    // Counts module-owned objects that weren't released. If a module made two maps and released
    // one, the result is 1; the root is host-owned and isn't counted.
    int leftByModules = 0;
    // Newest first: iterators and contained objects go before what they belong to.
    for (std::size_t k = s.objects.size(); k-- > 0;) {
        ObjectSlot& slot = s.objects[k];
        if (slot.object->released()) continue;
        if (slot.owner == Owner::Module) ++leftByModules;
        releaseObject(slot.record);
    }
    // Must come before the objects are destroyed, or the recent entries would point at freed
    // memory.
    forgetRecentObjects();
    // A second pass, so that during the releases above the other objects still exist for onRelease
    // to reach. Destroying by hand keeps the newest-first order, which clearing the vector
    // wouldn't promise.
    for (std::size_t k = s.objects.size(); k-- > 0;) s.objects[k].object.reset();
    // Frees the records and the lent blocks and marks the step closed.
    s = StepState{};
    l.system.rootObject = nullptr;
    minihost::setStepRoot(nullptr);
    releaseStepCells();
    return leftByModules;
}

bool stepOpen() { return layer().step.open; }
// The blocks last until endStep replaces the step state.
LentBlocks& stepLentBlocks() { return layer().step.lent; }
zor::KxSystem* kxSystem() { return &layer().system; }
zor::KxObject* stepRoot() { return layer().step.root; }

zor::KxObject* stepStringManager() {
    Layer& l = layer();
    if (!l.step.open) return nullptr;
    // Made on first request and then shared for the rest of the step. If creation fails, the
    // pointer stays null and the next call tries again.
    if (!l.step.stringManager) {
        zor::KxObject* created = nullptr;
        if (createObject("qmt", "string_manager", created) < 0) return nullptr;
        // The step's own manager belongs to the host.
        l.step.objects[l.step.index[created]].owner = Owner::Host;
        l.step.stringManager = created;
    }
    return l.step.stringManager;
}

}  // namespace minihost::objects
