// The records a module hands the host when it is loaded, the shared steps of its entry, and the
// way a procedure entry leaves the step.
//
// Each module exports (names fixed by the host): mcn_main, vi_mcn, mcn_pcns, its procedure
// record, its procedure entry, kxvercn1, himodcn and the three module globals. The per-module
// records live in plot/ and panel/; their layout and the shared content are here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zor/layout.h"

#define ZOR_EXPORT __attribute__((visibility("default")))

namespace zor {

using ProcedureEntry = void (*)();

// One procedure of the module's procedure list.
struct ProcedureRecord {
    uint16_t zero;          // +0
    uint8_t marker[6];      // +2 all 0xFF
    int64_t word8;          // +8 1024
    int64_t word16;         // +16 1024
    char entryName[16];     // +24 NUL-padded
    ProcedureEntry entry;   // +40
    int64_t word48;         // +48 3
    int64_t word56;         // +56 9683
    uint64_t stamp;         // +64 per module
    int64_t word72;         // +72 15
};
ZOR_CHECK_SIZE(ProcedureRecord, 80);
ZOR_CHECK_OFFSET(ProcedureRecord, marker, 2);
ZOR_CHECK_OFFSET(ProcedureRecord, entryName, 24);
ZOR_CHECK_OFFSET(ProcedureRecord, entry, 40);
ZOR_CHECK_OFFSET(ProcedureRecord, stamp, 64);
ZOR_CHECK_OFFSET(ProcedureRecord, word72, 72);

// The procedure list: the procedures, then NULL.
using ProcedureList = const ProcedureRecord* const[2];

// What mcn_main returns. Text fields are NUL-padded.
struct ImageInformation {
    char key[24];                               // +0 "ZOR_Image_Information="
    int64_t magic;                              // +24 kImageMagic
    int64_t formatVersion;                      // +32 8
    char productVersion[6];                     // +40
    char release[20];                           // +46
    char buildDate[30];                         // +66 "Mon D YYYY"
    const ProcedureRecord* const* procedures;   // +96 the procedure list
    const char* notice;                         // +104 one NUL-terminated line
    char tail[8];                               // +112 "001"
};
ZOR_CHECK_SIZE(ImageInformation, 120);
ZOR_CHECK_OFFSET(ImageInformation, magic, 24);
ZOR_CHECK_OFFSET(ImageInformation, formatVersion, 32);
ZOR_CHECK_OFFSET(ImageInformation, productVersion, 40);
ZOR_CHECK_OFFSET(ImageInformation, release, 46);
ZOR_CHECK_OFFSET(ImageInformation, buildDate, 66);
ZOR_CHECK_OFFSET(ImageInformation, procedures, 96);
ZOR_CHECK_OFFSET(ImageInformation, notice, 104);
ZOR_CHECK_OFFSET(ImageInformation, tail, 112);

inline constexpr int64_t kImageMagic = 0xB0BDEBED;
inline constexpr int64_t kImageFormatVersion = 8;

// Build information shared by both modules.
inline constexpr char kProductVersion[] = "1.0";
inline constexpr char kReleaseId[] = "ZOR-GRAPH 1.0 R1";
inline constexpr char kBuildDate[] = "Jan 15 2025";
inline constexpr char kModuleNotice[] = "Graph procedures of the zorgraph project.";

// Size of the version record kxvercn1 copies out: 26 pointer-sized words.
inline constexpr size_t kVersionWords = 26;

namespace detail {
template <size_t N>
constexpr void putText(char (&field)[N], std::string_view text) {
    for (size_t i = 0; i < N; ++i) field[i] = i < text.size() ? text[i] : '\0';
}
}  // namespace detail

constexpr ProcedureRecord makeProcedureRecord(std::string_view entryName, ProcedureEntry entry, uint64_t stamp) {
    ProcedureRecord r{};
    r.zero = 0;
    for (auto& b : r.marker) b = 0xFF;
    r.word8 = 1024;
    r.word16 = 1024;
    detail::putText(r.entryName, entryName);
    r.entry = entry;
    r.word48 = 3;
    r.word56 = 9683;
    r.stamp = stamp;
    r.word72 = 15;
    return r;
}

constexpr ImageInformation makeImageInformation(const ProcedureRecord* const* procedures) {
    ImageInformation r{};
    detail::putText(r.key, "ZOR_Image_Information=");
    r.magic = kImageMagic;
    r.formatVersion = kImageFormatVersion;
    detail::putText(r.productVersion, kProductVersion);
    detail::putText(r.release, kReleaseId);
    detail::putText(r.buildDate, kBuildDate);
    r.procedures = procedures;
    r.notice = kModuleNotice;
    detail::putText(r.tail, "001");
    return r;
}

// The steps of mcn_main: keep both anchors, call himodcn, copy the kernel-extension handle out
// of the control block; returns image.
const void* moduleMain(void* gcbAnchor, void* pidbAnchor, const ImageInformation* image);

// Ends the step through the host's exit service, which does not come back; should it ever
// return, the process is stopped rather than running on past the exit.
[[noreturn]] void exitStep(int32_t code, int32_t reason);

// Entry of a procedure whose driver is not in this build: logs 990/25 with the procedure name
// and ends the step with 112.
[[noreturn]] void procedureNotBuilt(const char* procedureName, int32_t length);

}  // namespace zor

extern "C" {
// Platform hook called by mcn_main; does nothing.
ZOR_EXPORT void himodcn();
// Copies the module's version record (kVersionWords words) into buffer.
ZOR_EXPORT void kxvercn1(void** buffer);
}
