/*
 * Gives programs access to output items through three host objects: a holder that hands out the
 * store, the store that finds and removes items, and references to single items. A caller reads
 * the store from the holder, finds an item by path, then reads the item's address or table from
 * the reference. The store and references hold no items themselves; a key links each call to the
 * item.
 */
#include "minihost/output/output_store.h"

#include "minihost/output/data_object.h"

namespace minihost::output {

using objects::Cells;
using objects::MethodArg;

int32_t StoreHolder::getAttributes(Cells& cells) {
    for (MethodArg& cell : cells)
        if (cell.id == zor::A_outputStore) objects::writeOut(cell, objects::valueObject(store_));
    return zor::kStatusOk;
}

namespace {

zor::KxClass* itemClass() {
    static zor::KxClass* cls =
        objects::ClassBuilder("qmt", "output_item").getAttributes(&ItemReference::getAttributes).build();
    return cls;
}

}  // namespace

int32_t OutputStore::findOutputItem(Cells& cells) {
    auto path = objects::readText(cells.find(zor::A_itemPath));
    if (!path) return zor::HOST_BAD_ARGUMENT;
    // Both checks come before the first write, so a failed search leaves the caller's key and item
    // cells as they were.
    OutputItem* item = findItem(*path);
    if (!item) return zor::HOST_NOT_FOUND;
    zor::KxObject* ref = objects::makeObject(itemClass(), std::make_unique<ItemReference>(item->key));
    if (MethodArg* keyOut = cells.positional(0)) objects::writeOut(*keyOut, objects::valueInt64(item->key));
    if (MethodArg* itemOut = cells.positional(1)) objects::writeOut(*itemOut, objects::valueObject(ref));
    return zor::kStatusOk;
}

int32_t OutputStore::removeOutputItem(Cells& cells) {
    // The key is read from position 0, the same position where findOutputItem writes it.
    auto key = objects::readInteger(cells.positional(0));
    if (!key) return zor::HOST_BAD_ARGUMENT;
    return removeItem(*key) ? zor::kStatusOk : zor::HOST_NOT_FOUND;
}

int32_t ItemReference::getAttributes(Cells& cells) {
    // The item is looked up again on each read because the reference keeps only a key, not a
    // pointer that removal could leave dangling.
    OutputItem* item = findItemByKey(key_);
    if (!item) return zor::HOST_NOT_FOUND;
    for (MethodArg& cell : cells) {
        if (cell.id == zor::A_itemAddress)
            objects::writeOut(cell, objects::valueData(&item->record));
        else if (cell.id == zor::A_dataItem)
            objects::writeOut(cell, objects::valueObject(itemTableObject(*item)));
    }
    return zor::kStatusOk;
}

zor::KxObject* makeStoreObject() {
    static zor::KxClass* cls = objects::ClassBuilder("qmt", "output_store")
                                   .method(zor::M_findOutputItem, &OutputStore::findOutputItem)
                                   .method(zor::M_removeOutputItem, &OutputStore::removeOutputItem)
                                   .build();
    return objects::makeObject(cls, std::make_unique<OutputStore>(), objects::Owner::Host);
}

// The holder keeps the bare pointer, so the store must be made first and outlive it.
zor::KxObject* makeHolderObject(zor::KxObject* store) {
    static zor::KxClass* cls =
        objects::ClassBuilder("qmt", "output_holder").getAttributes(&StoreHolder::getAttributes).build();
    return objects::makeObject(cls, std::make_unique<StoreHolder>(store), objects::Owner::Host);
}

}  // namespace minihost::output
