// The stand-in module as a loadable file: exports only mcn_main.
#include "host/entry.h"
#include "tests/runner/fake_module.h"

extern "C" ZOR_EXPORT const void* mcn_main(void* gcbAnchor, void* pidbAnchor) {
    return fake::mcn_main(gcbAnchor, pidbAnchor);
}
