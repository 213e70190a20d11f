#include "minihost/runner/host_classes.h"

#include "minihost/output/manager.h"

namespace minihost {

void registerHostClasses() {
    output::registerOutputClasses();
}

}  // namespace minihost
