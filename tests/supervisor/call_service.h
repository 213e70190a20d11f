// Calls a host service the way a module does: control block word 0 -> the vector's table ->
// the slot, cast to the signature of the shared service list.
#pragma once
#include <cstdint>
#include <string_view>

#include "minihost/supervisor/host.h"
#include "zor/services.h"
#include "zor/status.h"

namespace supervisor_test {

struct Slot {
    int vector;
    int slot;
};

inline Slot slotOf(std::string_view name) {
    for (const auto& id : zor::kServiceIds)
        if (name == id.name) return {id.vector, id.slot};
    return {0, 0};
}

template <class Fn>
Fn service(std::string_view name) {
    Slot s = slotOf(name);
    zor::HostControlBlock* cb = minihost::controlBlock();
    cb->vectorFlags[s.vector] = 0;
    return reinterpret_cast<Fn>(cb->vectors[s.vector][s.slot]);
}

// A run without files and one open step, closed again at the end of the test.
struct StepFixtureBase {
    explicit StepFixtureBase(minihost::RunOptions options = {}) {
        minihost::beginProgramRun({}, std::move(options));
        minihost::beginStep(1, "QVPLOT");
    }
    ~StepFixtureBase() { minihost::endProgramRun(); }
};

}  // namespace supervisor_test
