// Stand-ins for the routines of later parts of the procedure (see qvplot_later.h), and the
// report every stand-in makes. A stand-in changes nothing and reports what the step asked
// for; the driver then ends the step with return code 112.
#include <string>

#include "host/services.h"
#include "plot/qvplot_driver.h"
#include "plot/qvplot_later.h"

namespace qvplot {

namespace {
bool notBuilt = false;
std::string primary;
}  // namespace

void reportNotBuilt(std::string_view kind, std::string_view name) {
    zor::xpmlog(990, 26, static_cast<int32_t>(kind.size()), kind.data(), static_cast<int32_t>(name.size()),
                name.data());
    notBuilt = true;
}
bool notBuiltReported() { return notBuilt; }
void clearNotBuilt() {
    notBuilt = false;
    primary.clear();
}

std::string_view primaryKeyword() { return primary; }

void setPrimaryKeyword(std::string_view keyword) { primary.assign(keyword); }



}  // namespace qvplot

namespace zor {


}  // namespace zor
