// What the plot-statement translators cannot write yet is reported (990/26, "<keyword> <option>:
// not supported yet") and fails the translation, so that no step ends with incomplete or
// made-up template text.
#include "host/services.h"
#include "host/text.h"
#include "plot/qvplotp_internal.h"

namespace qvplot {

using namespace zor;

int32_t notBuiltYet(const PlotWork& w, std::string_view option) {
    const std::string_view keyword = keywordOf(w.statement);
    xpmlog(990, 26, static_cast<int32_t>(keyword.size()), keyword.data(), static_cast<int32_t>(option.size()), option.data());
    return 1;
}

}  // namespace qvplot
