// The colour roles of HEATMAPPARM with their attribute-map references (the shared section).
#include "plot/qvplotp_internal.h"

namespace qvplot {

// ---------------------------------------------------------------------------------------------
// Colour roles of HEATMAPPARM (the shared section)
// ---------------------------------------------------------------------------------------------

int32_t writeHeatMapColourRoles(PlotWork& w) {
    w.colorResponsePresent = false;
    if (!w.kind.isHeatMapParm) return 0;
    zor::PlotSection p = sectionOf(w);
    p.rangeAttrIdText = w.rangeAttrIdText;
    const int32_t rc = zor::writeHeatMapColourRoles(p);
    w.colorResponsePresent = p.colourRolesDone;
    return rc;
}

}  // namespace qvplot
