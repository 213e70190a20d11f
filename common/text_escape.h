// Putting user text and names into template source: the escaping of the three characters the
// template language treats specially inside a quoted string, unique plot names within a run,
// and name literals for variable names that are not plain identifiers.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "zor/kx.h"
#include "zor/records.h"

namespace zor {

struct ProcedureState;

// Escape texts of the double quote, ampersand and percent sign (24 characters each).
inline constexpr std::string_view kEscapeQuote = "(*ESC*){unicode '0022'x}";
inline constexpr std::string_view kEscapeAmpersand = "(*ESC*){unicode '0026'x}";
inline constexpr std::string_view kEscapePercent = "(*ESC*){unicode '0025'x}";
inline constexpr int32_t kEscapeLength = 24;

// Width of the caller's blank-padded name field of defaultName.
inline constexpr int32_t kNameFieldWidth = 100;

// Writes exactly `length` bytes to an open stream (write: data item and byte count). Returns the
// write's status.
int32_t writeText(KxObject* stream, const char* text, int64_t length);
inline int32_t writeText(KxObject* stream, std::string_view text) {
    return writeText(stream, text.data(), static_cast<int64_t>(text.size()));
}

// Handle of the text, or of a copy in which every '"', '&' and '%' is replaced by its escape.
// An empty text gives the host's empty handle (none). The input is never changed.
TextHandle CleanChars(const char* text, int32_t length);
// The same escaping handed to `out` in pieces (the text's runs and the escapes), with no copy
// kept: for a text written once into the template, such as an annotation row's label, which
// would otherwise stay in the run's text table to its end. An empty text gives no piece.
void CleanChars(const char* text, int32_t length, const std::function<void(std::string_view)>& out);

// Makes the name in the 100-character blank-padded field unique within the run, through the
// state's nameRegistry: a name seen for the first time is registered with the count 1 and left
// as it is; a name seen before gets its count appended (Fit, Fit1, Fit2, ...) and the count is
// raised. The generated names are not registered. Returns the status of the last registry call
// (negative: failure, field unchanged).
int32_t defaultName(char* nameField, ProcedureState* state);

// Writes the name as a name literal: a quote, the name with every quote doubled, a quote and
// the letter n ('O''Hara'n). An empty name writes nothing. Returns the write's status.
int32_t scriptVVNVar(KxObject* stream, TextHandle name);
// The same for a counted name.
int32_t writeNameLiteral(KxObject* stream, const char* name, int32_t length);

}  // namespace zor
