/*
 * Fills a pool block with a procedure's parse tables and, when the host translates keyword text,
 * passes the descriptor through xsfixsym before returning it.
 */
#include "host/grammar_descriptor.h"

#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {

GrammarDescriptor* buildGrammarDescriptor(GrammarTablesFiller fillTables) {
    HostControlBlock* cb = controlBlock();
    void* block = vmalcp_handler(cb->defaultPool, sizeof(GrammarDescriptor), kDescriptorAllocFlags);
    if (!block) {
        xexit(1016, 0);
        return nullptr;
    }
    GrammarDescriptor* descriptor = fillTables(block);
    if ((wztxdotr() & 0xFFFF) != 0) {
        // The keyword table runs up to the end of its last entry, "$$$".
        const int last = descriptor->terminalCount - 1;
        const int offset = descriptor->tables.symndx[last];
        // An entry is a length byte followed by its text, so offset 500 with length 3 gives 504
        // bytes.
        const int32_t symtblBytes = offset + 1 + descriptor->tables.symtbl[offset];
        xsfixsym(kGrammarTokenClassCount, descriptor->terminalCount, symtblBytes, &descriptor);
    }
    return descriptor;
}

}  // namespace zor
