// Services of vectors 2, 3 and 7: options and settings, gates and roots, absent resources.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "minihost/supervisor/host.h"
#include "zor/status.h"
#include "minihost/supervisor/services_decl.h"
#include "minihost/support/text_util.h"

namespace minihost::svc {
namespace {

using zor::kSettingDebugModules;
using zor::kSettingNameRule;

// A length of 0 or less means the name ends at its null character; a null name gives an empty key.
std::string upperName(const char* name, int32_t length) {
    if (!name) return {};
    return support::upperCase(length > 0 ? std::string_view(name, static_cast<size_t>(length)) : std::string_view(name));
}

std::optional<std::string> optionValue(const std::string& name) {
    const auto& text = runOptions().text;
    auto it = text.find(name);
    if (it == text.end()) return std::nullopt;
    return it->second;
}

// Option texts handed out stay valid for the whole program: equal texts share one copy.
const char* stableText(const std::string& s) {
    // Set nodes never move and nothing is erased here, so a pointer given out earlier survives
    // later inserts.
    static std::set<std::string> texts;
    return texts.insert(s).first->c_str();
}

uint64_t anchorWords[4];  // anchors of xtanch and xalanch

}  // namespace

const char* xoptcgt(const char* name, int32_t* length) {
    std::string key = upperName(name, -1);
    std::string value;
    // A set option wins even when its text is empty; the defaults serve only options that are not
    // set, and any other name gives an empty text, not null.
    if (auto v = optionValue(key)) value = *v;
    else if (key == "DEVICE") value = "SVG";
    else if (key == "MISSING") value = ".";
    if (length) *length = static_cast<int32_t>(value.size());
    return stableText(value);
}

int32_t xoptbgt(const char* name, int32_t* value) {
    std::string key = upperName(name, -1);
    int32_t on = 0;
    if (key == "BYLINE") {
        on = runOptions().byline ? 1 : 0;
    } else if (auto v = optionValue(key)) {
        std::string u = upperName(v->c_str(), -1);
        // Anything but these five words counts as on: "no" is raised to "NO" and gives 0, while
        // "2" and an empty text give 1.
        on = !(u == "0" || u == "NO" || u == "N" || u == "OFF" || u == "FALSE");
    }
    if (value) *value = on;
    return on;
}

int32_t xyrcgef(void*, int32_t id, void*, void*, void*, char* buf, int32_t* length, void*, void*) {
    std::string value;
    if (id == kSettingDebugModules) value = optionValue("DEBUGMODULES").value_or("");
    else if (id == kSettingNameRule) value = optionValue("NAMERULE").value_or("STRICT");
    else return zor::HOST_NOT_FOUND;
    if (!length) return zor::HOST_BAD_ARGUMENT;
    // On entry *length is the room in buf, on return the bytes copied, with no null character
    // added: "STRICT" with room for 4 gives "STRI" and 4. Negative room counts as 0, and a null
    // buf reports 0, not the size needed.
    size_t n = std::min(value.size(), static_cast<size_t>(std::max(*length, 0)));
    if (buf && n) std::memcpy(buf, value.data(), n);
    *length = static_cast<int32_t>(buf ? n : 0);
    return 0;
}

// A numeric option into an integer of size bytes (1, 2, 4 or 8).
int32_t yyrngef(const char* name, int32_t length, void*, void*, int32_t size, void* out) {
    std::string key = upperName(name, length);
    // This 0 is the answer for QMTLANGCHG when it is not set; other unset names end in
    // HOST_NOT_FOUND.
    int64_t v = 0;
    if (auto text = optionValue(key)) {
        char* end = nullptr;
        v = std::strtoll(text->c_str(), &end, 10);
        // The whole text must be read, so "12x" is refused; an empty text leaves end at its null
        // character and needs its own test. strtoll clamps numbers beyond 64 bits, and they pass.
        if (text->empty() || *end != '\0') return zor::HOST_BAD_ARGUMENT;
    } else if (key != "QMTLANGCHG") {
        return zor::HOST_NOT_FOUND;
    }
    if (!out) return zor::HOST_BAD_ARGUMENT;
    switch (size) {
        case 1: *static_cast<int8_t*>(out) = static_cast<int8_t>(v); break;
        case 2: *static_cast<int16_t*>(out) = static_cast<int16_t>(v); break;
        case 4: *static_cast<int32_t*>(out) = static_cast<int32_t>(v); break;
        case 8: *static_cast<int64_t*>(out) = v; break;
        default: return zor::HOST_BAD_ARGUMENT;
    }
    return 0;
}

// The host has no language resources.
int32_t wkread(int32_t, int32_t, char*, int32_t*) { return zor::HOST_NOT_FOUND; }

// A gate is the routine itself; the test hook FAILGATES makes every request fail.
int32_t vir2g(void* routine, void** gate, void*, void*) {
    // Fails before *gate is written, so the caller's gate keeps its old value.
    if (runOptions().failGates) return 1;
    if (gate) *gate = routine;
    return 0;
}

void* xtanch() { return &anchorWords[0]; }
void xttksp(void*, int32_t, int32_t) {}
void xttk() {}
void xsem() {}

int32_t xobinit(zor::KxObject** root, int32_t) {
    // Written even when there is no step root, so the caller gets null together with
    // HOST_BAD_STATE.
    if (root) *root = stepRoot();
    return stepRoot() ? 0 : zor::HOST_BAD_STATE;
}

zor::KxObject* xobgscm() { return stepRoot(); }
zor::HostPool* xymheap() { return taskHeap(); }

// Absent resources: no registry, no display, no symbols, no record library.
int32_t xaaopen(void*, int32_t, const char*, int32_t, void** key) {
    if (key) *key = nullptr;
    return zor::HOST_NOT_FOUND;
}
int32_t xaaqval(void*, const char*, int32_t, int32_t*, void*, int32_t*) { return zor::HOST_NOT_FOUND; }
int32_t xaaclos(void*) { return 0; }
int32_t wuggdmc(int32_t, uint16_t*) { return 1; }
void* xuropen(void*, int32_t) { return nullptr; }
void xurclos(void*) {}
void* xalanch() { return &anchorWords[2]; }
// Succeeds with a null text and length 0, where xaaopen answers HOST_NOT_FOUND.
int32_t xjsymgc(void*, const char*, int32_t, char** out, int32_t* outlen, int32_t, int32_t) {
    if (out) *out = nullptr;
    if (outlen) *outlen = 0;
    return 0;
}
void xjsymfr(void*) {}
int32_t xlmread(void*, void*) { return -1; }

}  // namespace minihost::svc
