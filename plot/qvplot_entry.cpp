/*
 * Builds the module's records in order, each taking in the one before, and hands the finished
 * image information to the host.
 */
#include "plot/qvplot_entry.h"

namespace qvplot {

const zor::ProcedureRecord procedureRecord = zor::makeProcedureRecord(kEntryName, &zorqvplo, kModuleStamp);
const zor::ProcedureList procedureList = {&procedureRecord, nullptr};
const zor::ImageInformation imageInformation = zor::makeImageInformation(procedureList);

const void* mcn_main(void* gcbAnchor, void* pidbAnchor) {
    return zor::moduleMain(gcbAnchor, pidbAnchor, &imageInformation);
}

}  // namespace qvplot
