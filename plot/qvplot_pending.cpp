// Stand-in for the QVPLOT entry until the driver is built: reports that the procedure is not
// available and fails the step. Remove this file when qvplot::zorqvplo is defined by the driver.
#include "plot/qvplot_entry.h"

namespace qvplot {

void zorqvplo() { zor::procedureNotBuilt(kProcedureName, sizeof kProcedureName - 1); }

}  // namespace qvplot
