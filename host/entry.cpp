/*
 * Supplies the version record and the shared steps for entering and leaving a module. The record
 * is assembled from constants, with its padded keys and rotated tokens computed at compile time,
 * and kxvercn1 copies it out as one block. moduleMain publishes the anchors before it reads the
 * control block through them, and procedureNotBuilt leaves through exitStep.
 */
#include "host/entry.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "host/module_globals.h"
#include "host/services.h"

namespace zor {

namespace {

template <size_t Width, size_t N>
constexpr std::array<char, Width + 1> blankPadded(const char (&text)[N]) {
    std::array<char, Width + 1> out{};
    // The test i + 1 < N leaves out the literal's own terminator; the extra last element stays
    // zero and ends the padded text.
    for (size_t i = 0; i < Width; ++i) out[i] = i + 1 < N ? text[i] : ' ';
    return out;
}

// Build tokens are kept enciphered (each printable byte rotated by 47 within '!'..'~').
template <size_t N>
constexpr std::array<char, N> enciphered(const char (&text)[N]) {
    std::array<char, N> out{};
    for (size_t i = 0; i < N; ++i) {
        char c = text[i];
        // There are 94 characters in the range, so rotating twice by 47 restores the text; 'z'
        // becomes 'K'. The terminator lies outside the range and is kept.
        out[i] = (c >= '!' && c <= '~') ? static_cast<char>('!' + (c - '!' + 47) % 94) : c;
    }
    return out;
}

constexpr auto kHotfixKey = blankPadded<65>("ZOR_VERSION_HOTFIX_NUMBER=");
constexpr auto kDescriptionKey = blankPadded<65>("VERCON_IMAGE_DESCRIPTION=");
constexpr auto kBaseToken = enciphered("zorbase-1.0.0");
constexpr auto kGraphToken = enciphered("zorgraph-1.0.0");
constexpr auto kHotfixToken = enciphered("hotfix-0");

struct VersionRecord {
    const char* release;
    const char* buildArea;
    const char* empty1;
    int64_t buildTime;  // seconds since 1970
    const char* base;
    const char* baseToken;
    const char* graph;
    const char* graphToken;
    const char* empty2;
    const char* version;
    const char* separator;
    const char* empty3;
    const char* hotfixKey;
    const char* hotfixToken;
    const char* descriptionKey;
    const char* platform;
    const char* buildTimeText;
    const void* zero[9];
};
// Seventeen single fields and nine zero words make the 26 words that a caller of kxvercn1 must
// provide room for.
static_assert(sizeof(VersionRecord) == kVersionWords * sizeof(void*));

const VersionRecord kVersion = {
    kReleaseId,
    "zorgraph/main",
    "",
    1736899200,  // Jan 15 2025 00:00:00 UTC
    "base",
    kBaseToken.data(),
    "graph",
    kGraphToken.data(),
    "",
    "version",
    "::",
    "",
    kHotfixKey.data(),
    kHotfixToken.data(),
    kDescriptionKey.data(),
    "linux",
    "Wed Jan 15 00:00:00 UTC 2025",
    {},
};

}  // namespace

const void* moduleMain(void* gcbAnchor, void* pidbAnchor, const ImageInformation* image) {
    v_global_gcb_anchor = gcbAnchor;
    v_global_pidb_anchor = pidbAnchor;
    himodcn();
    // Reads through the anchor stored above, so gcbAnchor must point to a valid control block.
    Exported_KXHandle = static_cast<HostControlBlock*>(v_global_gcb_anchor)->kxSystem;
    return image;
}

void exitStep(int32_t code, int32_t reason) {
    xexit(code, reason);
    // Returning from a noreturn function would be undefined behaviour.
    std::abort();
}

void procedureNotBuilt(const char* procedureName, int32_t length) {
    // The message has to be logged first, because exitStep does not return.
    xpmlog(990, 25, length, procedureName);
    exitStep(112, 0);
}

}  // namespace zor

extern "C" {

void himodcn() {}

void kxvercn1(void** buffer) { std::memcpy(buffer, &zor::kVersion, sizeof zor::kVersion); }
}
