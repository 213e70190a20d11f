/*
 * Routes calls on host objects to the functions their classes carry, by two paths. A method id is
 * searched in buckets along the parent chain, while attribute access and release go straight
 * through slots of the object's own class. Both paths hand the function its stored data and
 * descriptor and return its status.
 */
#include "host/kx_dispatch.h"

namespace zor {

int32_t wobmth(KxObject* object, KxClass* cls, int32_t methodId, int32_t argCount, MethodArg* args) {
    if (cls == nullptr) cls = object->kxClass;
    for (; cls != nullptr; cls = cls->parentClass) {
        KxMethodEntry* entry = cls->methodBuckets[methodId & cls->bucketMask];
        for (; entry != nullptr; entry = entry->nextEntry) {
            // Different ids can share a bucket: with a bucketMask of 7, ids 3 and 11 both fall in
            // bucket 3.
            if (entry->methodId != methodId) continue;
            KxMethodDescriptor* descriptor = entry->methodDescriptor;
            return descriptor->methodFunction(object, entry->entryData, descriptor->operationCode, argCount, args,
                                              descriptor);
        }
    }
    return KX_METHOD_NOT_FOUND;
}

int32_t bogus() { return 1; }

int32_t kxSetAttributes(KxObject* object, MethodArg* cells, int32_t count) {
    KxClass* cls = object->kxClass;
    KxMethodDescriptor* slot = cls->setAttributesMethod;
    return slot->methodFunction(object, cls->setAttributesData, KX_OP_SET_ATTRIBUTES, count, cells, slot);
}

int32_t kxGetAttributes(KxObject* object, MethodArg* cells, int32_t count) {
    KxClass* cls = object->kxClass;
    KxMethodDescriptor* slot = cls->getAttributesMethod;
    return slot->methodFunction(object, cls->getAttributesData, KX_OP_GET_ATTRIBUTES, count, cells, slot);
}

int32_t kxRelease(KxObject* object) {
    KxClass* cls = object->kxClass;
    KxMethodDescriptor* slot = cls->releaseMethod;
    return slot->methodFunction(object, cls->releaseData, KX_OP_RELEASE, 0, nullptr, slot);
}

}  // namespace zor
