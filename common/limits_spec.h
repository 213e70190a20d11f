// The error-limit request of one summarised category statement, shared by both procedures: the
// translators fill it, the summary statistics read and complete it.
#pragma once
#include <cstdint>

namespace zor {

// An element of state->catLimits (allocated zero-filled from that list's pool). The translator
// fills the first four fields; the summary statistics fill the offsets and the current values.
struct LimitsSpec {
    int32_t side;          // 1 both limits, 2 upper only, 3 lower only (LIMITS=)
    int32_t statistic;     // 1 CLM, 2 mean +- multiplier x stderr, 3 the same with stddev (LIMITSTAT=)
    double multiplier;     // NUMSTD=, 1.0 by default
    double alpha;          // ALPHA= of the statement; 0: the statement asks no alpha
    int64_t upperOffset;   // offsets in the statistics engine's output row; 0 none
    int64_t lowerOffset;
    int64_t statOffset;
    int64_t meanOffset;
    double upperValue;     // the current row's limits: values of "_ERRORUPPER%d_" and "_ERRORLOWER%d_"
    double lowerValue;
};
static_assert(sizeof(LimitsSpec) == 72);
inline constexpr int32_t kLimitsBoth = 1;
inline constexpr int32_t kLimitsUpper = 2;
inline constexpr int32_t kLimitsLower = 3;
inline constexpr int32_t kLimitStatClm = 1;
inline constexpr int32_t kLimitStatStdErr = 2;
inline constexpr int32_t kLimitStatStdDev = 3;

}  // namespace zor
