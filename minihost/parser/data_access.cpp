/*
 * Turns an unsupported data-set option name into a hint to append to the error message.
 */
#include "minihost/parser/data_access.h"

#include "zor/spelling.h"

namespace minihost {

std::string dataSetOptionHint(std::string_view name) {
    // The fallback sentence below spells these names out again, so change both together.
    static const std::vector<std::string> kSupported{"KEEP", "DROP", "MAXROWS", "SKIPROWS"};
    const std::string close = zor::spelling::closestWord(name, kSupported);
    if (!close.empty()) return " Did you mean " + close + "=?";
    return " The data-set options supported are KEEP=, DROP=, MAXROWS= and SKIPROWS=.";
}

}  // namespace minihost
