// Placeholder definitions of the output-delivery services (vector 10) that the output family
// serves: output context, global block, entry removal and colour parsing.
#include "minihost/supervisor/services_decl.h"
#include "minihost/supervisor/unavailable.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace minihost::svc {

OutputContext* qmttini(int32_t zero) { return minihost::unavailable<OutputContext*>("qmttini"); }
OutputGlobalBlock* qmtggcb(OutputContext* context) { return minihost::unavailable<OutputGlobalBlock*>("qmtggcb"); }
int32_t qmtdels(const char* name, int32_t length) { return minihost::unavailable<int32_t>("qmtdels"); }
int32_t qmtgtclr(const char* text, int32_t length, void* result, int32_t zero) {
    return minihost::unavailable<int32_t>("qmtgtclr");
}

}  // namespace minihost::svc
