// Registers the object classes of every host family with the root factory, so that a module's
// create finds them. Called at the start of each program run.
#pragma once

namespace minihost {
void registerHostClasses();
}
