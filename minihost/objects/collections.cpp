/*
 * Implements the list, the associative array and the iterator over both, as methods that take
 * their arguments from cells and return a status. Each value sits in its own heap-allocated
 * StoredValue, so its cell keeps its address while the vectors around it grow or reorder. The list
 * finds values through a hash index that it builds on demand, and compares directly those entries
 * whose address has been given out. The map keeps its entries in insertion order with an index
 * from key hash to position. registerCollectionClasses must run first, because new maps and
 * iterators are made from the class pointers it sets.
 */
#include "minihost/objects/collections.h"

#include "minihost/objects/builtin_classes.h"

namespace minihost::objects {
namespace {

zor::KxClass* gListClass = nullptr;
zor::KxClass* gMapClass = nullptr;
zor::KxClass* gIteratorClass = nullptr;

// Reads a 1-based position into a 0-based index within [0, limit); nullopt when outside.
std::optional<std::size_t> positionIn(const MethodArg* cell, std::size_t limit) {
    auto p = readInteger(cell);
    // The test for less than 1 comes first, since a negative number cast to unsigned would be
    // huge. With a limit of 3, position 3 gives index 2 and position 4 gives nullopt; with a limit
    // of 0 nothing passes.
    if (!p || *p < 1 || static_cast<uint64_t>(*p) > limit) return std::nullopt;
    return static_cast<std::size_t>(*p - 1);
}

}  // namespace

// ---------------------------------------------------------------- shared

int32_t Collection::getAttributes(Cells& cells) {
    // Cells with other ids are left as they are and do not make the call fail.
    for (MethodArg& cell : cells)
        if (cell.id == zor::A_elementCount) writeOut(cell, valueInt32(static_cast<int32_t>(size())));
    return zor::kStatusOk;
}

int32_t Collection::iterator(Cells& cells) {
    MethodArg* out = cells.positional(0);
    // The out cell may come as the first positional cell or under the id A_createdObject; the
    // positional one wins.
    if (!out) out = cells.find(zor::A_createdObject);
    if (!out) return zor::HOST_BAD_ARGUMENT;
    // The iterator is given the collection's record, not a copy of the entries, so later changes
    // to the collection show up in the iteration.
    zor::KxObject* it = makeObject(gIteratorClass, std::make_unique<IteratorObject>(record()));
    return writeOut(*out, valueObject(it));
}

// ---------------------------------------------------------------- list

namespace {

// Lists shorter than this are searched one value after the other.
constexpr std::size_t kIndexedListSize = 16;

// Whether writing `value` into `out` gives away an address inside the stored value.
bool givesAddress(const MethodArg& out, const MethodArg& value) {
    // A MA_CELLS out cell receives the stored cell itself, and a counted text gives out its
    // character pointer. The program could then change the value without calling set, and the hash
    // in the index would no longer fit.
    return out.type == zor::MA_CELLS || value.type == zor::MA_TEXT;
}

}  // namespace

void ListObject::append(const MethodArg& value) {
    values_.push_back(std::make_unique<StoredValue>(value));
    // handedOut_ runs parallel to values_, one mark for each entry, so both must grow, shrink and
    // reorder together.
    handedOut_.push_back(0);
    // Before the first indexed search there is nothing to maintain, as find will build the index
    // from all the values.
    if (indexed_) index_.emplace(keyHash(values_.back()->cell()), values_.size() - 1);
}

// Values, marks and index are emptied together, because the positions kept in index_ and
// handedOutAt_ mean nothing once values_ is empty.
void ListObject::clearAll() {
    values_.clear();
    index_.clear();
    indexed_ = false;
    handedOut_.clear();
    handedOutAt_.clear();
}

void ListObject::valueHandedOut(std::size_t k) const {
    // An entry is marked once, which keeps handedOutAt_ free of duplicates. Its position may stay
    // in index_, where find passes over it.
    if (k >= handedOut_.size() || handedOut_[k]) return;
    handedOut_[k] = 1;
    handedOutAt_.push_back(k);
}

// Entry k's value was replaced (it held `before`): its position moves to the new hash.
void ListObject::changed(std::size_t k, const MethodArg& before) {
    // A handed-out entry needs no index update, because find compares it by its present content.
    if (!indexed_ || handedOut_[k]) return;
    const auto [from, to] = index_.equal_range(keyHash(before));
    for (auto it = from; it != to; ++it)
        if (it->second == k) {
            // Equal values share a hash, so only the element for position k is removed. The loop
            // must end here, as erasing invalidates `it`.
            index_.erase(it);
            break;
        }
    index_.emplace(keyHash(values_[k]->cell()), k);
}

MethodArg ListObject::keyAt(std::size_t k, const MethodArg** fixed) const {
    *fixed = nullptr;
    // The key of a list entry is its 1-based position, made on the spot. With no stored cell to
    // name, `fixed` stays null and writeOut makes a step copy where it needs an address.
    return valueInt32(static_cast<int32_t>(k + 1));
}

long ListObject::find(const MethodArg& value) const {
    // The index is passed over for short lists and when more than half the entries are handed out,
    // as those are compared one by one anyway. With 16 values, 8 handed out still use the index
    // (16 > 16 is false), while 9 lead to the plain scan.
    if (values_.size() < kIndexedListSize || handedOutAt_.size() * 2 > values_.size()) {
        for (std::size_t k = 0; k < values_.size(); ++k)
            if (keysEqual(values_[k]->cell(), value)) return static_cast<long>(k);
        return -1;
    }
    if (!indexed_) {
        index_.clear();
        for (std::size_t k = 0; k < values_.size(); ++k)
            if (!handedOut_[k]) index_.emplace(keyHash(values_[k]->cell()), k);
        indexed_ = true;
    }
    // The first equal value: among the indexed ones of its hash and the handed-out ones.
    long first = -1;
    // Elements of one hash come in no useful order, so the lowest matching position is tracked to
    // give the same answer as the plain scan. The position is tested first to save comparisons.
    const auto consider = [&](std::size_t k) {
        if ((first < 0 || static_cast<long>(k) < first) && keysEqual(values_[k]->cell(), value)) first = static_cast<long>(k);
    };
    const auto [from, to] = index_.equal_range(keyHash(value));
    // Entries handed out after the index was built are still in it, perhaps under an old hash; the
    // loop below covers them.
    for (auto it = from; it != to; ++it)
        if (!handedOut_[it->second]) consider(it->second);
    for (std::size_t k : handedOutAt_) consider(k);
    return first;
}

int32_t ListObject::add(Cells& cells) {
    MethodArg* value = cells.positional(0);
    if (!value) return zor::HOST_BAD_ARGUMENT;
    append(*value);
    return zor::kStatusOk;
}

int32_t ListObject::indexOf(Cells& cells) {
    MethodArg* value = cells.positional(0);
    MethodArg* out = cells.positional(1);
    if (!value || !out) return zor::HOST_BAD_ARGUMENT;
    // find gives -1 for a missing value, so adding 1 yields 0 for "not there" and a 1-based
    // position otherwise.
    return writeOut(*out, valueInt32(static_cast<int32_t>(find(*value) + 1)));
}

int32_t ListObject::containsKey(Cells& cells) {
    MethodArg* value = cells.positional(0);
    MethodArg* out = cells.positional(1);
    if (!value || !out) return zor::HOST_BAD_ARGUMENT;
    // For a list this searches the values, not the positions.
    return writeOut(*out, valueInt32(find(*value) >= 0 ? 1 : 0));
}

int32_t ListObject::get(Cells& cells) {
    MethodArg* position = cells.positional(0);
    MethodArg* out = cells.positional(1);
    // An unreadable position is a bad argument, while a readable one outside the list is reported
    // as not found. set returns HOST_BAD_ARGUMENT for both.
    if (!position || !out || !readInteger(position)) return zor::HOST_BAD_ARGUMENT;
    auto k = positionIn(position, values_.size());
    if (!k) return zor::HOST_NOT_FOUND;
    if (givesAddress(*out, values_[*k]->cell())) valueHandedOut(*k);
    return writeOut(*out, values_[*k]->cell(), &values_[*k]->cell());
}

int32_t ListObject::clear(Cells&) {
    clearAll();
    return zor::kStatusOk;
}

int32_t ListObject::set(Cells& cells) {
    MethodArg* position = cells.positional(0);
    MethodArg* value = cells.positional(1);
    if (!position || !value) return zor::HOST_BAD_ARGUMENT;
    auto k = positionIn(position, values_.size());
    if (!k) return zor::HOST_BAD_ARGUMENT;
    // Copied before assign, because `changed` needs the old value's hash to find its place in the
    // index.
    const MethodArg before = values_[*k]->cell();  // its text stays valid while the value lives
    values_[*k]->assign(*value);
    changed(*k, before);
    return zor::kStatusOk;
}

int32_t ListObject::move(Cells& cells) {
    // positionIn gives nullopt for a missing cell too, so no separate null test is needed.
    auto from = positionIn(cells.positional(0), values_.size());
    auto to = positionIn(cells.positional(1), values_.size());
    if (!from || !to) return zor::HOST_BAD_ARGUMENT;
    auto moved = std::move(values_[*from]);
    values_.erase(values_.begin() + static_cast<long>(*from));
    // The target counts positions after the removal: moving 1 to 3 in A B C D leaves B C D, then
    // inserts at index 2 for B C A D. Only the owning pointers move, so the cells keep their
    // addresses.
    values_.insert(values_.begin() + static_cast<long>(*to), std::move(moved));
    // Positions shifted: the handed-out marks go with their values, the index is built anew.
    const char mark = handedOut_[*from];
    handedOut_.erase(handedOut_.begin() + static_cast<long>(*from));
    handedOut_.insert(handedOut_.begin() + static_cast<long>(*to), mark);
    handedOutAt_.clear();
    for (std::size_t k = 0; k < handedOut_.size(); ++k)
        if (handedOut_[k]) handedOutAt_.push_back(k);
    index_.clear();
    indexed_ = false;
    return zor::kStatusOk;
}

// ---------------------------------------------------------------- associative array

long MapObject::indexOfKey(const MethodArg& key) const {
    // The hash only narrows the search and keysEqual decides. A handle and a counted text with the
    // same characters reach the same entry.
    const auto [from, to] = index_.equal_range(keyHash(key));
    for (auto it = from; it != to; ++it)
        if (keysEqual(entries_[it->second].key->cell(), key)) return static_cast<long>(it->second);
    return -1;
}

void MapObject::put(const MethodArg& key, const MethodArg& value) {
    const long k = indexOfKey(key);
    if (k >= 0) {
        // An existing key keeps its stored cell and its place in the order. The value is replaced
        // inside its StoredValue, so addresses given out before now show the new value.
        entries_[static_cast<std::size_t>(k)].value->assign(value);
        return;
    }
    entries_.push_back(Entry{std::make_unique<StoredValue>(key), std::make_unique<StoredValue>(value)});
    // Hashes the stored key, whose text is the map's own copy.
    index_.emplace(keyHash(entries_.back().key->cell()), entries_.size() - 1);
}

const MethodArg* MapObject::find(const MethodArg& key) const {
    const long k = indexOfKey(key);
    // The pointer survives later puts, since growing entries_ moves the owning pointers and not
    // the stored values.
    return k < 0 ? nullptr : &entries_[static_cast<std::size_t>(k)].value->cell();
}

void MapObject::clearAll() {
    // Cleared entries are set aside instead of destroyed, so cells and texts already given out
    // keep their addresses.
    for (Entry& e : entries_) dropped_.push_back(std::move(e));
    entries_.clear();
    index_.clear();
}

// k must be below the number of entries and is not checked here; the iterator's getAttributes
// tests it beforehand. `fixed` names the stored key, so no step copy is needed.
MethodArg MapObject::keyAt(std::size_t k, const MethodArg** fixed) const {
    *fixed = &entries_[k].key->cell();
    return **fixed;
}

int32_t MapObject::add(Cells& cells) {
    MethodArg* key = cells.positional(0);
    MethodArg* value = cells.positional(1);
    if (!key || !value) return zor::HOST_BAD_ARGUMENT;
    put(*key, *value);
    return zor::kStatusOk;
}

// add already replaces the value of an existing key, so both methods behave alike and a duplicate
// key is no error.
int32_t MapObject::set(Cells& cells) { return add(cells); }

int32_t MapObject::containsKey(Cells& cells) {
    MethodArg* key = cells.positional(0);
    MethodArg* out = cells.positional(1);
    if (!key || !out) return zor::HOST_BAD_ARGUMENT;
    return writeOut(*out, valueInt32(find(*key) ? 1 : 0));
}

int32_t MapObject::get(Cells& cells) {
    MethodArg* key = cells.positional(0);
    MethodArg* out = cells.positional(1);
    if (!key || !out) return zor::HOST_BAD_ARGUMENT;
    const MethodArg* stored = find(*key);
    if (!stored) return zor::HOST_NOT_FOUND;
    return writeOut(*out, *stored, stored);
}

int32_t MapObject::getAny(Cells& cells) {
    MethodArg* key = cells.positional(0);
    MethodArg* out = cells.positional(1);
    if (!key || !out) return zor::HOST_BAD_ARGUMENT;
    const MethodArg* stored = find(*key);
    if (!stored) return zor::HOST_NOT_FOUND;
    // Unlike get, this ignores the out cell's type. For a stored double 2.5, get writes 2 into a
    // MA_INT32 cell, while getAny turns the cell into a MA_DOUBLE holding 2.5.
    copyCell(*out, *stored);
    return zor::kStatusOk;
}

int32_t MapObject::clear(Cells&) {
    clearAll();
    return zor::kStatusOk;
}

// ---------------------------------------------------------------- iterator

IteratorObject::IteratorObject(zor::KxObject* collection) : collection_(collection) {
    // The parameter hides the method of the same name, hence `this->`.
    const Collection* c = this->collection();
    exhausted_ = !c || c->size() == 0;
}

const Collection* IteratorObject::collection() const {
    // Looked up anew on each use. The result is null when the record's host object is not a
    // Collection, and callers must test for that.
    return dynamic_cast<const Collection*>(hostObject(collection_));
}

int32_t IteratorObject::next(Cells&) {
    // The step past the last entry still returns kStatusOk; only the call after it reports the
    // end. With two entries, after a reset, the first two calls succeed and the third returns
    // HOST_END_OF_ITERATION.
    if (exhausted_) return zor::HOST_END_OF_ITERATION;
    const Collection* c = collection();
    ++position_;
    // The size is read at each step, so entries added during the iteration are reached. Once
    // exhausted_ is set, later additions are not seen until reset.
    if (!c || position_ >= c->size()) exhausted_ = true;
    return zor::kStatusOk;
}

int32_t IteratorObject::reset(Cells&) {
    position_ = 0;
    const Collection* c = collection();
    // An empty collection starts out exhausted, so the first next already reports the end.
    exhausted_ = !c || c->size() == 0;
    return zor::kStatusOk;
}

int32_t IteratorObject::getAttributes(Cells& cells) {
    const Collection* c = collection();
    const bool onEntry = !exhausted_ && c && position_ < c->size();
    for (MethodArg& cell : cells) {
        if (cell.id != zor::A_currentKey && cell.id != zor::A_currentValue) continue;
        // Being off the entries matters only when a key or value is asked for; a call without such
        // cells succeeds.
        if (!onEntry) return zor::HOST_NOT_FOUND;
        int32_t status;
        if (cell.id == zor::A_currentKey) {
            const MethodArg* fixed = nullptr;
            MethodArg key = c->keyAt(position_, &fixed);
            status = writeOut(cell, key, fixed);
        } else {
            const MethodArg& value = c->valueAt(position_);
            // Marked before the address leaves, as ListObject::get does, so that a later find does
            // not trust the index for this entry.
            if (givesAddress(cell, value)) c->valueHandedOut(position_);
            status = writeOut(cell, value, &value);
        }
        // Stops at the first failure; cells already filled keep what was written.
        if (status < 0) return status;
    }
    return zor::kStatusOk;
}

// ---------------------------------------------------------------- classes

zor::KxObject* newMap(Owner owner) { return makeObject(gMapClass, std::make_unique<MapObject>(), owner); }

// Each class pointer is set before simpleFactory receives it below, so the building has to stay
// ahead of the registering.
void registerCollectionClasses() {
    gListClass = ClassBuilder("collection", "list")
                     .method(zor::M_add, &ListObject::add)
                     .method(zor::M_indexOf, &ListObject::indexOf)
                     .method(zor::M_containsKey, &ListObject::containsKey)
                     .method(zor::M_get, &ListObject::get)
                     .method(zor::M_iterator, &ListObject::iterator)
                     .method(zor::M_clear, &ListObject::clear)
                     .method(zor::M_set, &ListObject::set)
                     .method(zor::M_move, &ListObject::move)
                     .getAttributes(&ListObject::getAttributes)
                     .build();
    gMapClass = ClassBuilder("collection", "associativearray")
                    .method(zor::M_add, &MapObject::add)
                    .method(zor::M_containsKey, &MapObject::containsKey)
                    .method(zor::M_get, &MapObject::get)
                    .method(zor::M_getAny, &MapObject::getAny)
                    .method(zor::M_iterator, &MapObject::iterator)
                    .method(zor::M_clear, &MapObject::clear)
                    .method(zor::M_set, &MapObject::set)
                    .getAttributes(&MapObject::getAttributes)
                    .build();
    // Built but not passed to registerClass: iterators are made by Collection::iterator, which
    // supplies the record to walk.
    gIteratorClass = ClassBuilder("collection", "iterator")
                         .method(zor::M_next, &IteratorObject::next)
                         .method(zor::M_reset, &IteratorObject::reset)
                         .getAttributes(&IteratorObject::getAttributes)
                         .build();
    registerClass("collection", "list", simpleFactory<ListObject>(gListClass));
    registerClass("collection", "associativearray", simpleFactory<MapObject>(gMapClass));
}

}  // namespace minihost::objects
