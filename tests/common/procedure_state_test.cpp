// The run record's fixed layout as the other parts of both procedures rely on it.
#include <gtest/gtest.h>

#include <cstddef>

#include "common/procedure_state.h"

namespace zor {
namespace {

TEST(ProcedureStateLayout, FlagCopyLiesAtBytes8To39AndRecordIs2296Bytes) {
    EXPECT_EQ(sizeof(ProcedureState), 2296u);
    EXPECT_EQ(offsetof(ProcedureState, stmtFlags), 8u);
    EXPECT_EQ(offsetof(ProcedureState, stmtFlags) + sizeof(StatementFlags), 40u);
    EXPECT_EQ(sizeof(AxisRanges), 80u);
}

TEST(ProcedureStateFlags, SetTestAndClearUseTheStatementFlagNumbering) {
    ProcedureState state{};
    setStateFlag(&state, kFlagNameLiterals);
    EXPECT_EQ(state.stmtFlags.bytes[6], 0x80 >> 7);  // flag 55: byte 6, bit 0x01
    EXPECT_TRUE(stateFlag(&state, kFlagNameLiterals));
    setStateFlag(&state, kFlagAxisTableOutside);
    EXPECT_EQ(state.stmtFlags.bytes[8], 0x20);  // flag 66: byte 8, bit 0x20
    clearStateFlag(&state, kFlagNameLiterals);
    EXPECT_FALSE(stateFlag(&state, kFlagNameLiterals));
    EXPECT_TRUE(stateFlag(&state, kFlagAxisTableOutside));
}

TEST(AxisRangesStart, StartValuesMeanNothingSeen) {
    AxisRanges ranges{};
    EXPECT_FALSE(rangeUnseen(ranges.xMin, ranges.xMax));
    startRange(ranges.xMin, ranges.xMax);
    EXPECT_TRUE(rangeUnseen(ranges.xMin, ranges.xMax));
    ranges.xMin = 1;
    EXPECT_FALSE(rangeUnseen(ranges.xMin, ranges.xMax));
}

}  // namespace
}  // namespace zor
