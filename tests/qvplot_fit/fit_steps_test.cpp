// Whole QVPLOT steps with fit plots through the in-process runner (placeholder, filled below).
#include <gtest/gtest.h>
