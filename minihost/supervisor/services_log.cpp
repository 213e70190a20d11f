// Services of vector 1: exit, log, message texts, formatting and print contexts.
#include <algorithm>
#include <cstring>

#include "minihost/supervisor/catalogue.h"
#include "minihost/supervisor/host.h"
#include "minihost/supervisor/log_state.h"
#include "minihost/supervisor/services_decl.h"
#include "zor/status.h"
#include "zor/step_exit.h"

namespace minihost::svc {
namespace {

int64_t printContextWord = 0;  // the host word handed out by xpoutl

}  // namespace

void xexit(int32_t code, int32_t reason) { throw zor::StepExit{code, reason}; }

void xpmlog(int32_t set, int32_t number, ...) {
    // A module's "template file not written" right after the host named that file and why it
    // was refused or not written (at the option that names it) would only say it again.
    if (msg::Id(set, number) == msg::m860_45 && !messages().empty()) {
        const LoggedMessage& last = messages().back();
        const msg::Id said(last.set, last.number);
        if (last.step == currentStep() && last.step > 0 &&
            (said == msg::m990_106 || said == msg::m990_29 || said == msg::m990_44 || said == msg::m990_45))
            return;
    }
    va_list args;
    va_start(args, number);
    logstate::logFromArgs(set, number, args);
    va_end(args);
}

// Copies the catalogue text (inserts not expanded), blank-filling the rest of the field.
int32_t xpmstr(char* buf, int32_t size, int32_t set, int32_t number) {
    if (!buf || size <= 0) return 0;
    const catalogue::Entry* e = catalogue::find(set, number);
    if (!e) logMessage(msg::m990_21, {set, number});
    size_t n = e ? std::min(e->text.size(), static_cast<size_t>(size)) : 0;
    if (n) std::memcpy(buf, e->text.data(), n);
    std::memset(buf + n, ' ', static_cast<size_t>(size) - n);
    return static_cast<int32_t>(n);
}

// A status of memory refused is the host's memory message (once in a step); any other names
// what failed in words. The status number is the modules' and the host's own: it never
// reaches the user.
void xprrlog(int32_t, int32_t status) {
    if (status == zor::HOST_OUT_OF_MEMORY) return logOutOfMemory(0);
    logMessage(msg::m990_23, {statusMeaning(status)});
}

void xmemmsg(int64_t bytes) { logOutOfMemory(bytes); }

void xebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    logLine("DEBUG: " + text);
}

void xpslog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    logLine(text);
}

// Writes at most size characters and a NUL only when fewer were written.
int32_t xpsstr(char* buf, int32_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    if (!buf || size <= 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(size));
    std::memcpy(buf, text.data(), n);
    if (n < static_cast<size_t>(size)) buf[n] = '\0';
    return static_cast<int32_t>(n);
}

// n right-aligned in a field of width blanks; '*' in every position when it does not fit.
int32_t xpils(int64_t n, int32_t width, char* field) {
    if (!field || width <= 0) return width;
    std::string digits = std::to_string(n);
    if (digits.size() > static_cast<size_t>(width)) {
        std::memset(field, '*', static_cast<size_t>(width));
    } else {
        size_t pad = static_cast<size_t>(width) - digits.size();
        std::memset(field, ' ', pad);
        std::memcpy(field + pad, digits.data(), digits.size());
    }
    return width;
}

// Print contexts: the host has one log and no pages; the calls succeed and change nothing.
int32_t xpopen(void*) { return 0; }
int32_t xpoutl(void*, void** context) {
    if (context) *context = &printContextWord;
    return 0;
}
int64_t xpprnl(int32_t) { return 132; }
int64_t xplogl(int32_t) { return 132; }
int64_t xpmsgl(int32_t) { return 255; }
int32_t xpselec(void*, int32_t) { return 0; }
int32_t xpopset(void*, int32_t, int32_t) { return 0; }

}  // namespace minihost::svc
