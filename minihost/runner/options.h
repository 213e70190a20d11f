// The OPTIONS items a program (or the command line) may set, checked and applied to the run's
// settings. Valued items are kept in RunOptions::text under their upper-case name; the on/off
// items and the test hooks set their own fields.
#pragma once
#include <optional>
#include <string>

#include "minihost/runner/program.h"
#include "minihost/supervisor/host.h"

namespace minihost::runner {

// Applies one item; returns the reason when the item is unknown or its value unusable (the
// options are then left as they were).
std::optional<std::string> applyOption(RunOptions& options, const OptionItem& item);

// Splits a command-line item "NAME=VALUE" (or a bare "NAME") into an OptionItem.
OptionItem optionItemFromText(const std::string& text);

}  // namespace minihost::runner
