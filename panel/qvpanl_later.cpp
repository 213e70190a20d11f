// Stand-ins for the routines of later parts of the procedure (see qvpanl_later.h), and the
// report every stand-in makes. A stand-in changes nothing but reports what the step asked for;
// the driver then ends the step with return code 112.
#include <string>

#include "common/template_text.h"
#include "host/services.h"
#include "panel/qvpanl_driver.h"
#include "panel/qvpanl_later.h"

namespace qvpanel {

namespace {
bool notBuilt = false;
}  // namespace

void reportNotBuilt(std::string_view kind, std::string_view name) {
    // Report once per run: the step ends at the first thing it cannot do.
    if (notBuilt) return;
    zor::xpmlog(990, 26, static_cast<int32_t>(kind.size()), kind.data(), static_cast<int32_t>(name.size()),
                name.data());
    notBuilt = true;
}
bool notBuiltReported() { return notBuilt; }
void clearNotBuilt() { notBuilt = false; }

}  // namespace qvpanel
