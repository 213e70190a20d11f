#include "host/parse_glue.h"

#include <string_view>

#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {
namespace {

constexpr int32_t kParseControlSize = 400;
constexpr int32_t kDebugLocalLimit = 200;

// Where the ParseControl hangs: task context +72 -> record A, A +80 -> record B, B +160.
ParseAnchorB* anchorRecord() {
    HostControlBlock* cb = controlBlock();
    if (!cb || !cb->task || !cb->task->anchorA) return nullptr;
    return cb->task->anchorA->b;
}

// A gate for a host routine; a failure ends the step (message 129/54, exit 1012).
void* makeGate(void* routine) {
    void* gate = nullptr;
    void* env = controlBlock()->task->sessionEnv;
    if (vir2g(routine, &gate, env, v_global_pidb_anchor) != 0) {
        xpmlog(129, 54);
        xexit(1012, 0);
        return nullptr;
    }
    return gate;
}

// No memory: the step ends as on any memory exhaustion (the exit service does not return).
void outOfMemory(int64_t bytes) {
    xmemmsg(bytes);
    xexit(1016, 0);
}

// The host's own routine behind a service slot (the gate is made for it, not for our stub).
void* hostRoutine(int vector, int slot) { return controlBlock()->vectors[vector][slot]; }

// Slots of the host token reader xttk and semantic routine xsem in the service list.
void* tokenReaderRoutine() {
    for (const auto& id : kServiceIds)
        if (std::string_view(id.name) == "xttk") return hostRoutine(id.vector, id.slot);
    return nullptr;
}
void* semanticRoutine() {
    for (const auto& id : kServiceIds)
        if (std::string_view(id.name) == "xsem") return hostRoutine(id.vector, id.slot);
    return nullptr;
}

}  // namespace

ParseControl* currentParseControl() {
    ParseAnchorB* b = anchorRecord();
    return b ? static_cast<ParseControl*>(b->parseControl) : nullptr;
}

void xinit() {
    HostControlBlock* cb = controlBlock();
    HostPool* pool = cb->defaultPool;
    auto* pc = static_cast<ParseControl*>(vmalcp_handler(pool, kParseControlSize, kParseControlAllocFlags));
    ParseAnchorB* anchor = anchorRecord();
    if (!pc || !anchor) {
        outOfMemory(kParseControlSize);
        return;
    }
    anchor->parseControl = pc;

    void* env = cb->task->sessionEnv;
    xpopen(env);
    xpoutl(env, reinterpret_cast<void**>(&pc->printContext));
    pc->printLineSize = xpprnl(0);
    pc->logLineSize = xplogl(0);
    pc->messageLineSize = xpmsgl(0);
    xpselec(nullptr, -2);

    int32_t length = 0;
    const char* debug = xoptcgt("DEBUG", &length);
    length = wzstlen(debug);
    if (length <= 0 || vzatl(' ', debug, length)) return;

    char local[256];
    char* work = local;
    if (length > kDebugLocalLimit) {
        work = static_cast<char*>(vmalcp_handler(pool, length, kParseControlAllocFlags));
        if (!work) {
            outOfMemory(length);
            return;
        }
    }
    wztxxlt(2, debug, work, length);
    pc->traceSyntax = wzstndx(work, length, "SYN", 3) >= 0 ? 1 : 0;
    pc->traceSemantics = wzstndx(work, length, "SEM", 3) >= 0 ? 1 : 0;
    if (work != local) vmfree_handler(pool, work, 0, kFreeUnsized);
}

int32_t xsparse(GrammarDescriptor* descriptor, void* extra) {
    ParseControl* pc = currentParseControl();
    if (!descriptor->tokenReaderGate) descriptor->tokenReaderGate = makeGate(tokenReaderRoutine());
    if (!descriptor->semanticGate) descriptor->semanticGate = makeGate(semanticRoutine());
    if (!descriptor->tokenAnchor) descriptor->tokenAnchor = xtanch();
    int32_t trace = 0;
    if (pc && pc->traceSyntax) trace += 2;
    if (pc && pc->traceSemantics) trace += 1;
    return xsproc(descriptor, pc, trace, extra, nullptr, nullptr);
}

void xsctok(GrammarDescriptor* descriptor, void* routine) { descriptor->tokenReaderGate = makeGate(routine); }

void xscsem(GrammarDescriptor* descriptor, void* routine) { descriptor->semanticGate = makeGate(routine); }

void xsctrak(GrammarDescriptor* descriptor, void* anchor) { descriptor->tokenAnchor = anchor; }

}  // namespace zor
