// Collections: "collection"/"list" (1-based), "collection"/"associativearray" (insertion order;
// adding a present key replaces its value in place) and the iterator an associative array or a
// list hands out. Other families use MapObject as an attribute store: the parent store is held
// under the counted-text key "^P_S_T^".
#pragma once
#include <unordered_map>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "minihost/objects/kx_layer.h"

namespace minihost::objects {

inline constexpr std::string_view kParentStoreKey = "^P_S_T^";

// What an iterator walks: entries 0..size()-1, each with a key and a value.
class Collection : public HostObject {
public:
    virtual std::size_t size() const = 0;
    // Key of entry k; `fixed` is set when the key is a host-owned cell with a stable address.
    virtual MethodArg keyAt(std::size_t k, const MethodArg** fixed) const = 0;
    virtual const MethodArg& valueAt(std::size_t k) const = 0;
    // Entry k's stored value cell was handed out by address (an iterator's current value).
    virtual void valueHandedOut(std::size_t) const {}

    // Methods shared by both collections.
    int32_t getAttributes(Cells& cells);  // 158 elementCount
    int32_t iterator(Cells& cells);       // [object out]
};

class ListObject : public Collection {
public:
    ListObject() = default;
    explicit ListObject(const CreateRequest&) {}

    // Host side.
    void append(const MethodArg& value);
    void clearAll();
    std::size_t size() const override { return values_.size(); }
    MethodArg keyAt(std::size_t k, const MethodArg** fixed) const override;
    const MethodArg& valueAt(std::size_t k) const override { return values_[k]->cell(); }
    void valueHandedOut(std::size_t k) const override;
    // 0-based position of the first element equal to value, or -1.
    long find(const MethodArg& value) const;

    // Methods.
    int32_t add(Cells& cells);          // 164 [value]
    int32_t indexOf(Cells& cells);      // 165 [value, int32 out]
    int32_t containsKey(Cells& cells);  // 166 [value, int32 out]
    int32_t get(Cells& cells);          // 175 [position, out]
    int32_t clear(Cells& cells);        // 180
    int32_t set(Cells& cells);          // 182 [position, value]
    int32_t move(Cells& cells);         // 214 [from, to]

private:
    void changed(std::size_t k, const MethodArg& before);
    std::vector<std::unique_ptr<StoredValue>> values_;
    // Searches of long lists go through positions by keyHash, built on the first search and
    // kept up to date by the methods that change the list. A value whose address was handed
    // out (its cell, or its text) may be changed in place by whoever holds it: it leaves the
    // index and is compared on every search instead.
    mutable std::unordered_multimap<std::size_t, std::size_t> index_;
    mutable bool indexed_ = false;
    mutable std::vector<char> handedOut_;         // per position
    mutable std::vector<std::size_t> handedOutAt_;  // the positions handed out, in no order
};

class MapObject : public Collection {
public:
    MapObject() = default;
    explicit MapObject(const CreateRequest&) {}

    // Host side. put adds the key, or replaces the value of a present key in place.
    void put(const MethodArg& key, const MethodArg& value);
    // The stored value cell under key (stable address), or nullptr.
    const MethodArg* find(const MethodArg& key) const;
    void clearAll();
    std::size_t size() const override { return entries_.size(); }
    MethodArg keyAt(std::size_t k, const MethodArg** fixed) const override;
    const MethodArg& valueAt(std::size_t k) const override { return entries_[k].value->cell(); }

    // Methods.
    int32_t add(Cells& cells);          // 164 [key, value]
    int32_t containsKey(Cells& cells);  // 166 [key, int32 out]
    int32_t get(Cells& cells);          // 175 [key, out]; absent: HNF, out untouched
    int32_t getAny(Cells& cells);       // 176 [key, out]; out overwritten with the stored cell
    int32_t clear(Cells& cells);        // 180
    int32_t set(Cells& cells);          // 182 [key, value]

private:
    struct Entry {
        std::unique_ptr<StoredValue> key;
        std::unique_ptr<StoredValue> value;
    };
    long indexOfKey(const MethodArg& key) const;
    std::vector<Entry> entries_;
    std::unordered_multimap<std::size_t, std::size_t> index_;  // positions of the keys by keyHash
    // Values dropped by clear keep their text copies until the map goes.
    std::vector<Entry> dropped_;
};

class IteratorObject : public HostObject {
public:
    explicit IteratorObject(zor::KxObject* collection);

    int32_t next(Cells& cells);           // 195
    int32_t reset(Cells& cells);          // 196
    int32_t getAttributes(Cells& cells);  // 186 currentKey, 187 currentValue

private:
    const Collection* collection() const;
    zor::KxObject* collection_;
    std::size_t position_ = 0;
    bool exhausted_ = false;
};

// Host-side creation of collections (needs an open step).
zor::KxObject* newMap(Owner owner = Owner::Module);

}  // namespace minihost::objects
