// Placeholder definitions of this family's host services until the family is served.
#include "minihost/supervisor/services_decl.h"
#include "minihost/supervisor/unavailable.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace minihost::svc {
#define ZOR_SERVICE(name, v, s, ret, params, args) \
    ret name params { return minihost::unavailable<ret>(#name); }
#define ZOR_SERVICE_VA(name, v, s, ret, params, args) \
    ret name(ZOR_UNPAREN params, ...) { return minihost::unavailable<ret>(#name); }
#include "zor/services_parser.def"
#undef ZOR_SERVICE
#undef ZOR_SERVICE_VA
}  // namespace minihost::svc
