#include "panel/qvpanlg.h"

#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace qvpanel {

zor::GrammarDescriptor* qvpanlg() {
    zor::HostControlBlock* cb = zor::controlBlock();
    void* block = zor::vmalcp_handler(cb->defaultPool, sizeof(zor::GrammarDescriptor), zor::kDescriptorAllocFlags);
    if (!block) {
        zor::xexit(1016, 0);
        return nullptr;
    }
    zor::GrammarDescriptor* descriptor = grammarTables(block);
    if ((zor::wztxdotr() & 0xFFFF) != 0) {
        // The keyword table runs up to the end of its last entry, "$$$".
        const int last = descriptor->terminalCount - 1;
        const int offset = descriptor->tables.symndx[last];
        const int32_t symtblBytes = offset + 1 + descriptor->tables.symtbl[offset];
        zor::xsfixsym(zor::kGrammarTokenClassCount, descriptor->terminalCount, symtblBytes, &descriptor);
    }
    return descriptor;
}

}  // namespace qvpanel
