// The symbols zorqvplo.so exports to the host. Everything else in the module is hidden.
#include "plot/qvplot_entry.h"

extern "C" {

[[noreturn]] ZOR_EXPORT void zorqvplo();
ZOR_EXPORT extern const zor::ProcedureRecord pcn_ZORQVPLO;
ZOR_EXPORT extern const zor::ProcedureList mcn_pcns;
ZOR_EXPORT extern const zor::ImageInformation vi_mcn;
ZOR_EXPORT const void* mcn_main(void* gcbAnchor, void* pidbAnchor);

void zorqvplo() { qvplot::zorqvplo(); }

const zor::ProcedureRecord pcn_ZORQVPLO =
    zor::makeProcedureRecord(qvplot::kEntryName, &zorqvplo, qvplot::kModuleStamp);
// The null entry ends the list, so a further procedure record belongs before it.
const zor::ProcedureList mcn_pcns = {&pcn_ZORQVPLO, nullptr};
// Built from mcn_pcns, which holds the record's address, so record, list and image information
// stay defined in this order.
const zor::ImageInformation vi_mcn = zor::makeImageInformation(mcn_pcns);

const void* mcn_main(void* gcbAnchor, void* pidbAnchor) { return zor::moduleMain(gcbAnchor, pidbAnchor, &vi_mcn); }
}
