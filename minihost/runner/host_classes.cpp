/*
 * Passes registration on to the output and statistics families, which register their own classes.
 */
#include "minihost/runner/host_classes.h"

#include "minihost/output/manager.h"
#include "minihost/stats/summary_engine.h"

namespace minihost {

void registerHostClasses() {
    output::registerOutputClasses();
    stats::registerStatsClasses();
}

}  // namespace minihost
