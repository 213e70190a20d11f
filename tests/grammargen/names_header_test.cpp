// The header grammargen writes for names.grammar, compiled: each constant holds its number.
#include <gtest/gtest.h>

#include "tests/grammargen/names_cells.h"

namespace cells = names_test::cells::note;

static_assert(cells::cell::POSITION == 1);
static_assert(cells::cell::PAD == 2 && cells::cell::PAD_UNIT == 3);
static_assert(cells::cell::PAD_LEFT == 4 && cells::cell::PAD_LEFT_UNIT == 5);
static_assert(cells::cell::TEXT == 7 && cells::cell::PAIRS == 9);
static_assert(cells::flag::NOBORDER == 6 && cells::flag::DISPLAY_NONE == 11);

TEST(GrammarNames, GeneratedHeaderCompiles) { EXPECT_EQ(cells::cell::PAD_LEFT_UNIT, 5); }
