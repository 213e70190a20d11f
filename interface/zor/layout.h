// Helpers for declaring binary records: explicit padding and offset checks.
#pragma once
#include <cstddef>
#include <cstdint>

#define ZOR_CHECK_SIZE(T, n) static_assert(sizeof(T) == (n), #T " must be " #n " bytes")
#define ZOR_CHECK_OFFSET(T, f, n) static_assert(offsetof(T, f) == (n), #T "::" #f " must be at " #n)
