// Statement parser services (vector 8).
#include "minihost/parser/parser.h"
#include "minihost/supervisor/services_decl.h"

namespace minihost::svc {

int32_t xsproc(GrammarDescriptor* descriptor, ParseControl* control, int32_t trace, void* /*extra*/, void* /*a*/,
               void* /*b*/) {
    return minihost::parser::parseStep(descriptor, control, trace);
}

// The keyword table is used as stored: this host's character encoding needs no translation.
void xsfixsym(int32_t /*tokenClasses*/, int32_t /*terminals*/, int32_t /*symtblBytes*/,
              GrammarDescriptor** /*descriptor*/) {}

int32_t zparmn(const OptionCell* cell) { return minihost::parser::textListCount(cell); }

const char* zparm(const OptionCell* cell, int32_t index, int32_t* length) {
    return minihost::parser::textListItem(cell, index, length);
}

}  // namespace minihost::svc
