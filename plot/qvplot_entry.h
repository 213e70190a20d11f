// QVPLOT's module records and entry.
//
// The module exports these under the host's names from plot/exports.cpp. The copies here carry
// the namespaced entry so that a test binary can link both procedures' code and register them
// with the host in process.
#pragma once
#include <cstdint>

#include "host/entry.h"

namespace qvplot {

inline constexpr char kEntryName[] = "zorqvplo";
inline constexpr char kProcedureName[] = "QVPLOT";
inline constexpr uint64_t kModuleStamp = 0x5A4F525156504C4Full;  // "ZORQVPLO"

// The procedure entry: runs one QVPLOT step and ends it through the host's exit service.
[[noreturn]] void zorqvplo();

extern const zor::ProcedureRecord procedureRecord;
extern const zor::ProcedureList procedureList;
extern const zor::ImageInformation imageInformation;

// The module entry for in-process registration; returns &imageInformation.
const void* mcn_main(void* gcbAnchor, void* pidbAnchor);

}  // namespace qvplot
