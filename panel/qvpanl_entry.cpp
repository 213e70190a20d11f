/*
 * Builds three constant records, each from the one before it, and a module entry that hands the
 * last one to the host's module main.
 */
#include "panel/qvpanl_entry.h"

namespace qvpanel {

const zor::ProcedureRecord procedureRecord = zor::makeProcedureRecord(kEntryName, &zorqvpan, kModuleStamp);
const zor::ProcedureList procedureList = {&procedureRecord, nullptr};
const zor::ImageInformation imageInformation = zor::makeImageInformation(procedureList);

const void* mcn_main(void* gcbAnchor, void* pidbAnchor) {
    return zor::moduleMain(gcbAnchor, pidbAnchor, &imageInformation);
}

}  // namespace qvpanel
