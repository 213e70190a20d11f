// Stand-in for the QVPANEL entry until the driver is built: reports that the procedure is not
// available and fails the step. Remove this file when qvpanel::zorqvpan is defined by the driver.
#include "panel/qvpanl_entry.h"

namespace qvpanel {

void zorqvpan() { zor::procedureNotBuilt(kProcedureName, sizeof kProcedureName - 1); }

}  // namespace qvpanel
