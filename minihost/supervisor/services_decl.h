// Host-side declarations of every service of the shared list, in namespace minihost::svc.
// Each family defines its own services; supervisor/vector_tables.cpp puts them in the tables.
#pragma once
#include <cstdint>

#include "zor/services.h"

namespace minihost::svc {
using namespace zor;
#define ZOR_SERVICE(name, v, s, ret, params, args) ret name params;
#define ZOR_SERVICE_VA(name, v, s, ret, params, args) ret name(ZOR_UNPAREN params, ...);
#include "zor/services.def"
#undef ZOR_SERVICE
#undef ZOR_SERVICE_VA
}  // namespace minihost::svc
