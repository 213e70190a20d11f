// Status codes shared by the modules and the host. Negative int32 values mean failure.
#pragma once
#include <cstdint>

namespace zor {

inline constexpr int32_t kStatusOk = 0;
inline constexpr int32_t KX_METHOD_NOT_FOUND = static_cast<int32_t>(0x80008001u);
inline constexpr int32_t HOST_NOT_FOUND = static_cast<int32_t>(0x80008026u);
// Callers test absence with this mask: (status & HOST_NOT_FOUND_MASK) == HOST_NOT_FOUND.
inline constexpr int32_t HOST_NOT_FOUND_MASK = static_cast<int32_t>(0x803FFFFFu);
inline constexpr int32_t HOST_BAD_INDEX = static_cast<int32_t>(0x8000200Au);
inline constexpr int32_t HOST_BAD_ARGUMENT = static_cast<int32_t>(0x80008002u);
inline constexpr int32_t HOST_BAD_STATE = static_cast<int32_t>(0x80008003u);      // released object or wrong state
inline constexpr int32_t HOST_OUT_OF_MEMORY = static_cast<int32_t>(0x80008004u);
inline constexpr int32_t HOST_FILE_ERROR = static_cast<int32_t>(0x80008005u);
inline constexpr int32_t HOST_COMPILE_ERROR = static_cast<int32_t>(0x80008006u);
inline constexpr int32_t HOST_RENDER_ERROR = static_cast<int32_t>(0x80008007u);
inline constexpr int32_t HOST_NO_OUTPUT_ITEM = static_cast<int32_t>(0x80008008u);
inline constexpr int32_t HOST_SORT_FAILED = static_cast<int32_t>(0x80008009u);
inline constexpr int32_t HOST_END_OF_ITERATION = static_cast<int32_t>(0x8000800Au);
// Positive status of xvname for a variable the data set marks unusable.
inline constexpr int32_t HOST_VARIABLE_UNUSABLE = 129140;

inline bool isNotFound(int32_t status) {
    return (status & HOST_NOT_FOUND_MASK) == HOST_NOT_FOUND;
}

}  // namespace zor
