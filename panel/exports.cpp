// The symbols zorqvpan.so exports to the host. Everything else in the module is hidden.
#include "panel/qvpanl_entry.h"

extern "C" {

[[noreturn]] ZOR_EXPORT void zorqvpan();
// A const object is local to its source file in C++ unless declared extern first, so these
// declarations are what give the records below external linkage.
ZOR_EXPORT extern const zor::ProcedureRecord pcn_ZORQVPAN;
ZOR_EXPORT extern const zor::ProcedureList mcn_pcns;
ZOR_EXPORT extern const zor::ImageInformation vi_mcn;
ZOR_EXPORT const void* mcn_main(void* gcbAnchor, void* pidbAnchor);

void zorqvpan() { qvpanel::zorqvpan(); }

const zor::ProcedureRecord pcn_ZORQVPAN =
    zor::makeProcedureRecord(qvpanel::kEntryName, &zorqvpan, qvpanel::kModuleStamp);
// The null pointer closes the list after its single procedure record.
const zor::ProcedureList mcn_pcns = {&pcn_ZORQVPAN, nullptr};
const zor::ImageInformation vi_mcn = zor::makeImageInformation(mcn_pcns);

const void* mcn_main(void* gcbAnchor, void* pidbAnchor) { return zor::moduleMain(gcbAnchor, pidbAnchor, &vi_mcn); }
}
