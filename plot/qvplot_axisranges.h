// Uniform scaling across BY groups: how UNIFORM= and the kinds of plots present become a mode
// for the BY-group pre-pass, how a conflict with categories ordered by a response statistic is
// settled, and the axis options written from the shared ranges.
#pragma once
#include <cstdint>

#include "plot/qvplot_driver.h"

namespace qvplot {

// UNIFORM= codes (PROC cell 2).
namespace uniform {
inline constexpr int32_t kGroup = 1;
inline constexpr int32_t kScale = 2;
inline constexpr int32_t kXScale = 3;
inline constexpr int32_t kXScaleGroup = 4;
inline constexpr int32_t kYScale = 5;
inline constexpr int32_t kYScaleGroup = 6;
inline constexpr int32_t kAll = 7;
}  // namespace uniform

// uniformAxisMode: which axes get dynamic view ranges.
namespace axismode {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kResponse = 1;      // fit, histogram or density plot (response on Y or Y2)
inline constexpr int32_t kDot = 2;           // DOT plot
inline constexpr int32_t kHorizontal = 3;    // horizontal category axis
inline constexpr int32_t kVertical = 4;      // vertical category axis
}  // namespace axismode

// What the uniform step decided, before it runs anything.
struct UniformPlan {
    bool skip = false;               // no pre-pass, no axis options
    int32_t uniformCode = 0;         // after the conflict rules
    int32_t prePassMode = 0;         // 0: no pre-pass
    int32_t uniformAxisMode = 0;
    int32_t horizontalLinearBox = 0;
    bool clearCategories = false;    // the category axis is not shared
    const char* reducedAxis = nullptr;  // axis named by message 854/85, NULL: no conflict
};

// The decision of the uniform step from the PROC statement, the census and the state.
UniformPlan planUniformStep(const Run& run);

// Writes the axis options of the shared ranges (dynamic view ranges, category values).
void setAxisRanges(zor::ProcedureState* state, zor::AxisRanges* ranges, AxisStatements* axes,
                   KxObject* axisOptionStream, int32_t uniformAxisMode, int32_t integerResponse,
                   int32_t horizontalLinearBox, int32_t axisTableOutside);
// Widens the ranges by the reference-line values.
void evalRefValues(zor::ProcedureState* state, zor::AxisRanges* ranges);

}  // namespace qvplot
