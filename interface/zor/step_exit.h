// The exception by which the host's exit service ends a procedure step. It is thrown by the
// host (never by module code) and crosses the module frames back to the step runner.
#pragma once
#include <cstdint>

namespace zor {

struct __attribute__((visibility("default"))) StepExit {
    int32_t code;    // 0 done, 112 step failed, 1012 parser could not start, 1016 out of memory
    int32_t reason;
};

}  // namespace zor
