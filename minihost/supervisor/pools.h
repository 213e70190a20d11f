// Host pools and the task scratch stack (supervisor internals). Every pool block comes back
// zeroed; pools are released as a whole at the end of their lifetime (step or program run).
#pragma once
#include <cstdint>

#include "zor/records.h"

namespace minihost::pools {

enum class Lifetime { Step, Run };

// A pool of ordinary heap blocks.
zor::HostPool* makePool(Lifetime lifetime);
// The temporary pool of a step: allocates from the given scratch stack, its free does nothing.
zor::HostPool* makeTemporaryPool(zor::TaskScratchStack* scratch);
// Releases every pool of that lifetime with all blocks still held.
void releasePools(Lifetime lifetime);
int64_t bytesHeld(zor::HostPool* pool);

// FAILALLOC: counts pool allocations of the run; false for the n-th and later ones.
void resetAllocationCount(int failAfter);
bool allocationAllowed();

// Scratch stack of a step, with one empty block made current.
zor::TaskScratchStack* makeScratchStack();
void releaseScratchStack(zor::TaskScratchStack* stack);
// Allocation from the scratch stack as the modules do it inline (rounded to 8), zeroed.
void* scratchTake(zor::TaskScratchStack* stack, int64_t n);

// Plain zeroed memory of a lifetime (host records), never failing.
void* lifetimeMemory(Lifetime lifetime, size_t bytes);
void releaseLifetimeMemory(Lifetime lifetime);

inline constexpr int64_t kScratchBlockMinimum = 64 * 1024;

}  // namespace minihost::pools
