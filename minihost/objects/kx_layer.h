// The kernel-extension object layer: class records in the binary layout the modules walk, host
// objects behind them, the class registry of the root factory and the step lifecycle.
//
// A family defines a class once per program run:
//
//   zor::KxClass* cls = ClassBuilder("qmt", "data")
//                           .method(zor::M_addColumn, &DataObject::addColumn)
//                           .getAttributes(&DataObject::getAttributes)
//                           .build();
//   registerClass("qmt", "data", simpleFactory<DataObject>(cls));
//
// and implements its objects as classes derived from HostObject. A method receives the call's
// cells (Cells) and returns the status; the cell helpers of cells.h read and write them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "minihost/objects/cells.h"
#include "zor/kx.h"

namespace minihost::objects {

// C++ side of one object. Its record (KxObject: +0 class, +8 this object, +16 kxPool) is made
// by makeObject and lives until the end of the step, also after release.
class HostObject {
public:
    virtual ~HostObject() = default;
    // Called once when the object is released (by its owner or at the end of the step),
    // after the class's own release hook and before the record switches to the released class.
    virtual void onRelease() {}

    zor::KxObject* record() const { return record_; }
    zor::HostPool* pool() const;
    bool released() const { return released_; }

private:
    friend struct LayerAccess;
    zor::KxObject* record_ = nullptr;
    bool released_ = false;
};

// Method body: the receiving object and the cells of the call.
using Method = std::function<int32_t(zor::KxObject* object, Cells& cells)>;

// What a descriptor of a class record runs: a Method (through a common entry), or an entry of
// its own with the word it reads (a member function's: no Method in between, for methods
// called once per observation).
struct MethodBody {
    Method fn;
    zor::KxMethodFunction entry = nullptr;
    std::shared_ptr<const void> word;
};

// Host object behind a record made by this layer (released ones included); nullptr for any
// other address.
HostObject* hostObject(const zor::KxObject* object);

// The status of a method that ran out of memory; the step is marked out of memory with it.
int32_t outOfMemoryStatus();

namespace detail {
// Records recently looked up in the step's index, by address: a procedure calls the same few
// objects over and over (one per observation in a row loop). A record and its object stay
// paired until the step ends (records are never freed or moved before), so the entries are
// forgotten only there. An empty entry pairs no address with no object.
struct RecentObject {
    const zor::KxObject* record;
    HostObject* object;
};
inline constexpr std::size_t kRecentObjects = 16;
extern RecentObject recentObjects[kRecentObjects];
inline RecentObject& recentEntry(const zor::KxObject* record) {
    return recentObjects[(reinterpret_cast<std::uintptr_t>(record) / sizeof(zor::KxObject)) % kRecentObjects];
}
// hostObject as found in the step's index (remembered in recentObjects).
HostObject* indexedObject(const zor::KxObject* object);
}  // namespace detail

inline HostObject* hostObject(const zor::KxObject* object) {
    const detail::RecentObject& recent = detail::recentEntry(object);
    if (recent.record == object) return recent.object;
    return detail::indexedObject(object);
}

// The object as T when it is a live (not released) object of that C++ type, else nullptr.
// An object of exactly type T (the usual case: a method of T's own class) needs no search of
// the class hierarchy.
template <class T>
T* liveObject(const zor::KxObject* object) {
    HostObject* h = hostObject(object);
    if (!h || h->released()) return nullptr;
    if (typeid(*h) == typeid(T)) return static_cast<T*>(h);
    return dynamic_cast<T*>(h);
}

// Builds one class record (mask 63, methods chained in buckets by id & 63, parent the common
// base class unless given). Records live for the program run.
class ClassBuilder {
public:
    ClassBuilder(std::string_view package, std::string_view name);
    ClassBuilder(const ClassBuilder&) = delete;
    ClassBuilder& operator=(const ClassBuilder&) = delete;
    ~ClassBuilder();

    ClassBuilder& parent(zor::KxClass* parentClass);
    ClassBuilder& method(int32_t id, Method fn);
    ClassBuilder& setAttributes(Method fn);  // default: every cell ignored, 0
    ClassBuilder& getAttributes(Method fn);  // default: every cell ignored, 0
    // Hook run by the release slot before the object is released; a negative status keeps the
    // object alive and is returned. Without a hook release takes no cells into account.
    ClassBuilder& release(Method fn);

    // Member-function forms: the receiver must be a live T (else 0x80008003).
    template <class T>
    ClassBuilder& method(int32_t id, int32_t (T::*fn)(Cells&)) { return addMethod(id, member(fn)); }
    template <class T>
    ClassBuilder& setAttributes(int32_t (T::*fn)(Cells&)) { return setSlot(zor::KX_OP_SET_ATTRIBUTES, member(fn)); }
    template <class T>
    ClassBuilder& getAttributes(int32_t (T::*fn)(Cells&)) { return setSlot(zor::KX_OP_GET_ATTRIBUTES, member(fn)); }
    template <class T>
    ClassBuilder& release(int32_t (T::*fn)(Cells&)) { return release(bind(fn)); }
    // The same for a member function known when compiling (method<&T::fn>(id)): its entry calls
    // it directly, for methods called once per observation.
    template <auto Fn>
    ClassBuilder& method(int32_t id) { return addMethod(id, MethodBody{nullptr, &fixedEntry<Fn>, nullptr}); }

    zor::KxClass* build();

private:
    template <class T>
    static Method bind(int32_t (T::*fn)(Cells&)) {
        return [fn](zor::KxObject* object, Cells& cells) -> int32_t {
            T* self = liveObject<T>(object);
            return self ? (self->*fn)(cells) : zor::HOST_BAD_STATE;
        };
    }
    template <class T>
    struct Member {
        int32_t (T::*fn)(Cells&);
    };
    // Runs a member function on the receiver, checked as bind's Method does.
    template <class T>
    static int32_t callMember(zor::KxObject* object, int32_t argCount, zor::MethodArg* args, int32_t (T::*fn)(Cells&)) {
        T* self = liveObject<T>(object);
        if (!self) return zor::HOST_BAD_STATE;
        Cells cells(args, argCount);
        try {
            return (self->*fn)(cells);
        } catch (const std::bad_alloc&) {
            return outOfMemoryStatus();
        }
    }
    // The descriptor's entry for a member function, which its word names.
    template <class T>
    static int32_t memberEntry(zor::KxObject* object, void*, int32_t, int32_t argCount, zor::MethodArg* args,
                               zor::KxMethodDescriptor* descriptor) {
        return callMember<T>(object, argCount, args, static_cast<const Member<T>*>(descriptor->hostWord)->fn);
    }
    template <class F>
    struct MemberOf;
    template <class T>
    struct MemberOf<int32_t (T::*)(Cells&)> {
        using type = T;
    };
    template <auto Fn>
    [[gnu::flatten]] static int32_t fixedEntry(zor::KxObject* object, void*, int32_t, int32_t argCount, zor::MethodArg* args,
                              zor::KxMethodDescriptor*) {
        return callMember<typename MemberOf<decltype(Fn)>::type>(object, argCount, args, Fn);
    }
    template <class T>
    static MethodBody member(int32_t (T::*fn)(Cells&)) {
        return MethodBody{nullptr, &memberEntry<T>, std::make_shared<const Member<T>>(Member<T>{fn})};
    }
    ClassBuilder& addMethod(int32_t id, MethodBody body);
    ClassBuilder& setSlot(int32_t operation, MethodBody body);
    struct Pending;
    std::unique_ptr<Pending> pending_;
};

// Class name of a record made by ClassBuilder ("package/name"), for messages.
std::string className(const zor::KxClass* cls);

zor::KxClass* baseClass();      // parent of every class
zor::KxClass* releasedClass();  // class of released objects: every method and slot 0x80008003

// Who releases an object: the module (counted at the end of the step when left alive) or the
// host (the root, the step's string manager, maps owned by other objects).
enum class Owner { Module, Host };

// Makes the record of a new object of class cls (needs an open step). The object gets its own
// step-lifetime pool (kxPool).
zor::KxObject* makeObject(zor::KxClass* cls, std::unique_ptr<HostObject> object, Owner owner = Owner::Module);

// Releases an object as its release slot does: 0, or 0x80008003 when already released or not
// an object of this layer.
int32_t releaseObject(zor::KxObject* object);

// --- the root factory ---

// Cells of a create call handed to the factory: package and class as given, and the optional
// cells the factories use (recorded here as given).
struct CreateRequest {
    std::string package;
    std::string className;
    std::optional<int64_t> createOption;   // 148
    const MethodArg* nameText = nullptr;   // 138 (66, or 20 for a flat file)
    const MethodArg* labelText = nullptr;  // 296
    zor::KxObject* stringManager = nullptr;  // 284
    std::optional<int64_t> managerOption;  // 2481
    Cells* cells = nullptr;                // every cell of the call (nullptr for host-side creation)
};

// Makes the object; on success stores it in `created` and returns 0, else returns the failure
// status and leaves `created` alone.
using Factory = std::function<int32_t(const CreateRequest& request, zor::KxObject*& created)>;

// Registers (or replaces) the class package/name of the root factory; names are case-blind.
void registerClass(std::string_view package, std::string_view name, Factory factory);
bool isClassRegistered(std::string_view package, std::string_view name);

// A factory that makes a T from the request (T constructible from const CreateRequest&).
template <class T>
Factory simpleFactory(zor::KxClass* cls) {
    return [cls](const CreateRequest& request, zor::KxObject*& created) -> int32_t {
        created = makeObject(cls, std::make_unique<T>(request));
        return zor::kStatusOk;
    };
}

// The create method (147): 143 package, 146 class (case-blind), 144 object out; 148, 138, 296,
// 284, 2481 handed to the factory. Unknown class or a missing cell: 0x80008002, out untouched.
// Also usable by other classes that answer create (the manager).
int32_t createMethod(zor::KxObject* receiver, Cells& cells);

// Host-side creation through the same registry.
int32_t createObject(std::string_view package, std::string_view name, zor::KxObject*& created,
                     const CreateRequest* options = nullptr);

// --- step lifecycle ---

// Makes the step's KxSystem and root factory object and hands them to the supervisor.
void beginStep();
// Releases every object still alive; returns how many of them the modules had left (host-owned
// objects are released without being counted). Then frees every record and object pool.
int endStep();
bool stepOpen();

zor::KxSystem* kxSystem();   // the same record for the whole run; its root changes per step
zor::KxObject* stepRoot();   // nullptr outside a step
// The step's output-delivery string manager (made on first use; nullptr outside a step).
zor::KxObject* stepStringManager();

// Objects of this step not yet released (module- and host-owned).
int liveObjectCount();

}  // namespace minihost::objects
