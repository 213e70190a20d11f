// The string-method record handed out by wztxgsmh.
#pragma once
#include <cstdint>

namespace zor {

// +0 find: 0-based index of the first occurrence of needle in text, or -1.
struct StringMethods {
    int32_t (*find)(const char* text, int32_t length, const char* needle, int32_t needleLength);
};

}  // namespace zor
