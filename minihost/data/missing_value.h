// The missing numeric value as the data room names it (the supervisor keeps the one definition,
// as the log writes values too).
#pragma once
#include "minihost/supervisor/missing_value.h"

namespace minihost::data {

using minihost::isMissing;
using minihost::missingValue;

}  // namespace minihost::data
