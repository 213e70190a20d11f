// Calling methods of the host's kernel-extension objects: the method dispatcher and the three
// fast slots (set attributes, get attributes, release) every class carries.
#pragma once
#include <cstdint>

#include "zor/kx.h"
#include "zor/status.h"

namespace zor {

// Finds methodId in the class (the object's own class when cls is NULL) and then in its parent
// classes, and calls the first entry that carries it. Returns the method's status unchanged, or
// KX_METHOD_NOT_FOUND when no class of the chain has the method.
int32_t wobmth(KxObject* object, KxClass* cls, int32_t methodId, int32_t argCount, MethodArg* args);

// Always 1; kept with the dispatcher, no caller.
int32_t bogus();

// Fast slots of the object's class. Set and get name attributes by the ids of the cells; get
// writes each value into its cell. Release passes no cells.
int32_t kxSetAttributes(KxObject* object, MethodArg* cells, int32_t count);
int32_t kxGetAttributes(KxObject* object, MethodArg* cells, int32_t count);
int32_t kxRelease(KxObject* object);

// Array forms: the count is the array's length.
template <int32_t N>
inline int32_t kxCall(KxObject* object, int32_t methodId, MethodArg (&cells)[N]) {
    return wobmth(object, nullptr, methodId, N, cells);
}
inline int32_t kxCall(KxObject* object, int32_t methodId) { return wobmth(object, nullptr, methodId, 0, nullptr); }
template <int32_t N>
inline int32_t kxSetAttributes(KxObject* object, MethodArg (&cells)[N]) {
    return kxSetAttributes(object, cells, N);
}
template <int32_t N>
inline int32_t kxGetAttributes(KxObject* object, MethodArg (&cells)[N]) {
    return kxGetAttributes(object, cells, N);
}

}  // namespace zor
