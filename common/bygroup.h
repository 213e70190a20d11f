// The BY-group pre-pass: one read of every observation of the input, across all BY groups,
// before the template is assembled. It leaves in the procedure state and the axis ranges what
// later steps need to know about the whole data: per-axis extents of the numeric role
// variables, the distinct category values, the distinct formatted values of the class columns
// that must be uniform across BY groups (with the text of their missing values), and the
// counts of BY groups and observations. The BY groups are rewound to the first group at the end.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"

namespace zor {

// Bits of the pre-pass mode; the category values, the counts and the rewind happen always.
inline constexpr int32_t kPrePassClassValues = 1;
inline constexpr int32_t kPrePassAxisRanges = 2;

// Value type of a character column of the data object.
inline constexpr int32_t kColumnCharacter = 20;

// Description of one class column of the pre-pass.
struct ClassColumnInfo {
    void* valueAddress;   // the column's value in the data object's current row
    int32_t length;       // byte length of the column
    int32_t valueType;    // kColumnCharacter, anything else numeric
    int32_t width;        // format width
    int32_t decimals;     // format decimals
    HostFormat* format;   // host format handle (NULL: the column is skipped)
};

// The pre-pass; mode: kPrePassClassValues, kPrePassAxisRanges or both. Failures end the pass
// quietly after its clean-up; what was collected so far stays.
void process_bygroup(KxObject* kxRoot, ProcedureState* state, AxisRanges* ranges, int32_t mode);

}  // namespace zor
