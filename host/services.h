// Module side of the host services: one inline stub per service of the shared list. A stub
// clears the vector's flag byte and calls slot S of vector table V of the control block.
#pragma once
#include <cstdint>

#include "host/module_globals.h"
#include "zor/services.h"

namespace zor {

template <class Fn>
inline Fn serviceEntry(int vector, int slot) {
    auto* cb = static_cast<HostControlBlock*>(v_global_gcb_anchor);
    cb->vectorFlags[vector] = 0;
    return reinterpret_cast<Fn>(cb->vectors[vector][slot]);
}

inline HostControlBlock* controlBlock() { return static_cast<HostControlBlock*>(v_global_gcb_anchor); }

#define ZOR_SERVICE(name, v, s, ret, params, args) \
    inline ret name params { return serviceEntry<ret(*) params>(v, s) args; }
#define ZOR_SERVICE_VA(name, v, s, ret, params, args)                                       \
    template <class... Rest>                                                                \
    inline ret name(ZOR_UNPAREN params, Rest... rest) {                                     \
        return serviceEntry<ret (*)(ZOR_UNPAREN params, ...)>(v, s)(ZOR_UNPAREN args, rest...); \
    }
#include "zor/services.def"
#undef ZOR_SERVICE
#undef ZOR_SERVICE_VA

}  // namespace zor
