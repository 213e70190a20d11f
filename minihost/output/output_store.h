// The output store (found through the global block's holder): items found by path, removed by
// key; item references hand out the item's address and its table.
#pragma once
#include <cstdint>

#include "minihost/objects/kx_layer.h"
#include "minihost/output/settings.h"

namespace minihost::output {

// Holder of the store: attribute outputStore (2620).
class StoreHolder : public objects::HostObject {
public:
    explicit StoreHolder(zor::KxObject* store) : store_(store) {}
    int32_t getAttributes(objects::Cells& cells);

private:
    zor::KxObject* store_;
};

class OutputStore : public objects::HostObject {
public:
    int32_t findOutputItem(objects::Cells& cells);    // 2805 [key out, item out], 2423 path, 284
    int32_t removeOutputItem(objects::Cells& cells);  // 2424 [key]
};

// A reference to an item; releasing it keeps the item.
class ItemReference : public objects::HostObject {
public:
    explicit ItemReference(int64_t key) : key_(key) {}
    int32_t getAttributes(objects::Cells& cells);  // 2414 itemAddress, 504 dataItem
    int64_t key() const { return key_; }

private:
    int64_t key_;
};

zor::KxObject* makeStoreObject();
zor::KxObject* makeHolderObject(zor::KxObject* store);

}  // namespace minihost::output
