// Reading an attribute-map data set (DATTRMAP=, RATTRMAP=) row by row, and the pieces both map
// writers share: the references the plot translators recorded, how a reference is matched to a
// map ID, and how names read from outside are checked before they are written bare.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/procedure_state.h"
#include "common/template_text.h"
#include "zor/data.h"
#include "zor/kx.h"
#include "zor/records.h"

namespace zor::attrmap {

// One column of the data set and where its value lands in the row buffer.
struct Column {
    int32_t number = 0;
    uint8_t type = 0;      // 1 numeric, 2 character
    int32_t length = 0;    // stored length in bytes
    int32_t offset = 0;    // offset in the row buffer
};

// The data set bound column by column into one row buffer from the run's data pool.
class MapReader {
public:
    // Describes every variable and binds it into the row buffer. Returns the status of the
    // variable count (negative: the data set cannot be read; nothing is bound then).
    int32_t bind(DataSet* dataSet, ProcedureState* state);
    // Makes the next observation current and delivers it into the row buffer; false at the end.
    bool next();

    // The column of that upper-case name, or nullptr.
    const Column* column(std::string_view upperName) const;
    // The column's bytes in the current row, and its text without trailing blanks (the stored
    // bytes also for a numeric column).
    const char* bytes(const Column& c) const { return row_ + c.offset; }
    std::string_view trimmed(const Column& c) const;
    // The value of a numeric column (expanded when it is stored in fewer than 8 bytes).
    double number(const Column& c) const;
    // The column's value as text: a character value without trailing blanks; a number in its
    // "%g" form, empty when missing.
    std::string text(const Column& c) const;

private:
    DataSet* dataSet_ = nullptr;
    TransferList* transfer_ = nullptr;
    char* row_ = nullptr;
    std::vector<char> ownRow_;
    std::map<std::string, Column, std::less<>> columns_;
    ReadHolder holder_{};
};

// One entry of discreteAttrRefs or rangeAttrRefs.
struct Reference {
    std::string key;    // the variable name (upper case) or a sorted expression
    std::string value;  // the attribute-variable name written in the plot statement
};

// The registry's entries in iteration order. Returns the last status; a negative one leaves the
// entries read so far.
int32_t readReferences(KxObject* registry, std::vector<Reference>& out);

// Whether the reference belongs to the map whose ID (trimmed, upper case) is given: the
// reference's value must be the ID, an underscore and the key, composed as the translators
// compose it. The translators keep the letter case of the ID option and turn characters that
// cannot stand in a name into underscores in name-literal mode, so both texts are compared in
// upper case with such characters taken as underscores; a composed text that holds "(" is
// rewritten by the host's name rule first.
bool referenceMatches(std::string_view upperId, const Reference& reference);

// A bare word read from an attribute-map data set (a symbol, pattern, style element, weight,
// colour model): letters, digits and the characters _ # : . - only.
bool isBareWord(std::string_view text);
// Logs 990/27 for a value that cannot be written bare.
void reportNotAName(std::string_view value, std::string_view option);
// 990/68 (warning): a map value written bare that is not a name; the value is left out and
// the map is used without it.
void reportValueLeftOut(std::string_view value, std::string_view option);

// Writes a variable reference: an expression the translator built ("eval(sort(...)") as it is, a
// name as a name literal when name literals are in force or the name is not a plain name,
// otherwise the name itself.
void writeVariableReference(KxObject* stream, std::string_view key, bool nameLiterals);

using zor::handleText;
using zor::upperCase;

}  // namespace zor::attrmap
