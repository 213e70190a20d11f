// QVPLOT procedure driver.
#include "host/services.h"

namespace qvplot {}
