// The service vector tables of the control block, filled from the shared service list.
#pragma once
#include <cstdint>

namespace minihost {

// Array of kServiceVectorCount table pointers (index 0 unused); static storage, built once.
void*** vectorTables();
// One flag byte per vector; the modules write 0 before each call, the host ignores it.
uint8_t* vectorFlags();

}  // namespace minihost
