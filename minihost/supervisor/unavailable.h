// Default answer of a host service whose family is not served yet: "not found" for
// status results, null for pointers, nothing for void.
#pragma once
#include <type_traits>

#include "zor/status.h"

namespace minihost {

template <class R>
R unavailable(const char*) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        return nullptr;
    } else if constexpr (std::is_floating_point_v<R>) {
        return 0.0;
    } else {
        return static_cast<R>(zor::HOST_NOT_FOUND);
    }
}

}  // namespace minihost
