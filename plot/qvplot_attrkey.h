// The reference of a variable under a discrete attribute map, shared by the axis-table pre-pass
// and the axis-table translator.
#pragma once
#include <string>
#include <string_view>

#include "common/procedure_state.h"

namespace qvplot {

// The ID, an underscore and the upper-cased variable name (at most 256 characters). It is
// written bare into the template, so in name-literal mode (flag 55) every character a name
// cannot hold becomes an underscore, as in the plot statements' references.
std::string attributeMapKey(const zor::ProcedureState* state, std::string_view id, std::string_view upperName);

// Whether a reference can be written bare: letters, digits and underscores, not starting with a
// digit.
bool isBareName(std::string_view text);

}  // namespace qvplot
