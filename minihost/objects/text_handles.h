// Interned text handles: one zor::TextRec per distinct text for the whole program run, so equal
// texts give the same handle (and the same first 32-bit word, the id). NULL is the handle of
// no text and counts as id 0.
#pragma once
#include <cstdint>
#include <string_view>

#include "zor/records.h"

namespace minihost::objects {

// Handle of the text; the empty text gives NULL.
zor::TextHandle internText(std::string_view text);

// Text of a handle ("" for NULL).
std::string_view handleText(zor::TextHandle handle);

}  // namespace minihost::objects
