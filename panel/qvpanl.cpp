// QVPANEL procedure driver.
#include "host/services.h"

namespace qvpanel {}
