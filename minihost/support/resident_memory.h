// Making fresh memory resident before it is filled.
#pragma once
#include <cstddef>

#include "minihost/support/executor.h"

namespace minihost::support {

// Makes the pages of [from, from + bytes) resident on a thread of the budget: touching fresh
// memory first (finding and clearing each page, on a virtual machine mostly) then costs the
// thread that fills it nothing. Contents are left as they are. The block must stay allocated
// until the task returned has been waited for. Does nothing (an invalid task) where the system
// cannot do it or no thread can be had.
Task makeResidentInBackground(const void* from, size_t bytes);
// The same for a block about to be filled whole, done now in a few parts side by side (a block
// of less than some 32 MiB is left to the filling).
void makeResident(const void* from, size_t bytes);

}  // namespace minihost::support
