// QVPANEL's module records and entry.
//
// The module exports these under the host's names from panel/exports.cpp. The copies here carry
// the namespaced entry so that a test binary can link both procedures' code and register them
// with the host in process.
#pragma once
#include <cstdint>

#include "host/entry.h"

namespace qvpanel {

inline constexpr char kEntryName[] = "zorqvpan";
inline constexpr char kProcedureName[] = "QVPANEL";
inline constexpr uint64_t kModuleStamp = 0x5A4F52515650414Eull;  // "ZORQVPAN"

// The procedure entry: runs one QVPANEL step and ends it through the host's exit service.
[[noreturn]] void zorqvpan();

extern const zor::ProcedureRecord procedureRecord;
extern const zor::ProcedureList procedureList;
extern const zor::ImageInformation imageInformation;

// The module entry for in-process registration; returns &imageInformation.
const void* mcn_main(void* gcbAnchor, void* pidbAnchor);

}  // namespace qvpanel
