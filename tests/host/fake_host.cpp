/*
 * Builds a host control block in memory and makes it current through v_global_gcb_anchor. The
 * constructor fills the service slots and character tables, empties the shared logs and installs
 * the block; the destructor reinstates the anchor it found. The message and string services append
 * to static lists that a test reads afterwards, while the exit service throws. Hosts that overlap
 * must be destroyed in reverse order of construction, or a stale anchor comes back.
 */
#include "fake_host.h"

#include <cctype>
#include <cstdarg>

#include "host/module_globals.h"
#include "zor/services.h"
#include "zor/step_exit.h"

namespace fakehost {

std::vector<LoggedMessage> FakeHost::messages;
std::vector<ServiceCall> FakeHost::calls;

namespace {

// Throwing keeps control from returning to the caller, and a test can still catch the code and
// reason.
void fakeXexit(int32_t code, int32_t reason) { throw zor::StepExit{code, reason}; }

void fakeXpmlog(int32_t set, int32_t number, ...) {
    LoggedMessage m{set, number, {}};
    // Variable arguments can only be read when their types are known, so just this message is
    // unpacked: an int length, then text that needs no terminator because the length bounds it.
    if (set == 990 && number == 25) {
        va_list ap;
        va_start(ap, number);
        int length = va_arg(ap, int);
        const char* text = va_arg(ap, const char*);
        va_end(ap);
        m.insert.assign(text, static_cast<size_t>(length));
    }
    FakeHost::messages.push_back(m);
}

void recordCall(const char* name, const char* text, int32_t length) {
    FakeHost::calls.push_back({name, std::string(text, static_cast<size_t>(length))});
}

void fakeWzstrup(char* text, int32_t length) {
    // Logged before the loop, so the record keeps the input and not the uppercased bytes.
    recordCall("wzstrup", text, length);
    for (int32_t i = 0; i < length; ++i) text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
}
void fakeWzstrlo(char* text, int32_t length) {
    recordCall("wzstrlo", text, length);
    for (int32_t i = 0; i < length; ++i) text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
}
int32_t fakeWzsxcch(const char* src, int32_t length, char* dst, int32_t dlength, int32_t flag) {
    // A question mark in the logged name shows that the flag was not 1 or that the two lengths
    // differed.
    recordCall(flag == 1 && dlength == length ? "wzsxcch" : "wzsxcch?", src, length);
    for (int32_t i = 0; i < length; ++i) dst[i] = '#';
    return 0;
}
int32_t fakeWzsxrch(const char* src, int32_t length, char* dst, int32_t dlength, int32_t flag) {
    recordCall(flag == 1 && dlength == length ? "wzsxrch" : "wzsxrch?", src, length);
    for (int32_t i = 0; i < length; ++i) dst[i] = '%';
    return 0;
}

template <class Fn>
void* asSlot(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace

FakeHost::FakeHost() {
    for (int v = 0; v < zor::kServiceVectorCount; ++v) tables_[v] = slots_[v];
    slots_[1][0] = asSlot(&fakeXexit);
    slots_[1][1] = asSlot(&fakeXpmlog);
    slots_[4][0] = asSlot(&fakeWzstrup);
    slots_[4][1] = asSlot(&fakeWzstrlo);
    slots_[4][2] = asSlot(&fakeWzsxcch);
    slots_[4][3] = asSlot(&fakeWzsxrch);
    block_.vectors = tables_;
    block_.vectorFlags = flags_;

    for (int c = 0; c < 256; ++c) {
        upper_[c] = static_cast<uint8_t>(std::toupper(c));
        lower_[c] = static_cast<uint8_t>(std::tolower(c));
        // The bits combine: 'A' gets upper and hex digit, '7' gets digit and hex digit, a space
        // gets none.
        uint8_t k = 0;
        if (std::isupper(c)) k |= zor::kClassUpper;
        if (std::islower(c)) k |= zor::kClassLower;
        if (std::isdigit(c)) k |= zor::kClassDigit;
        if (std::isxdigit(c)) k |= zor::kClassHexDigit;
        classes_[c] = k;
        translation_[0][c] = static_cast<uint8_t>(c);
        translation_[1][c] = static_cast<uint8_t>(c);
        translation_[2][c] = upper_[c];
        translation_[3][c] = lower_[c];
        // Table 4 is a recognisable non-identity map so that tests see it was used.
        translation_[4][c] = static_cast<uint8_t>(c ^ 0x20);
    }
    block_.upperTable = upper_;
    block_.lowerTable = lower_;
    block_.classTable = classes_;
    // Table n sits at index n + 2, so table 4 is entry 6; entries 0, 1 and 7 stay null.
    for (int i = 0; i < 5; ++i) translationTables_[i + 2] = translation_[i];
    block_.translationTables = translationTables_;
    encodingAnchor_.encoding = &encoding_;
    block_.encodingAnchor = &encodingAnchor_;

    messages.clear();
    calls.clear();
    previousAnchor_ = v_global_gcb_anchor;
    v_global_gcb_anchor = &block_;
}

FakeHost::~FakeHost() { v_global_gcb_anchor = previousAnchor_; }

}  // namespace fakehost
