/*
 * Builds, on the first request, one table of service addresses per vector from the list in
 * zor/services.def. Each list entry stores its function at its vector and slot; slots without an
 * entry stay null. Both accessors hand out pointers into that one object.
 */
#include "minihost/supervisor/vector_tables.h"

#include <array>

#include "minihost/supervisor/services_decl.h"

namespace minihost {
namespace {

struct Tables {
    std::array<std::array<void*, zor::kServiceSlotsPerVector>, zor::kServiceVectorCount> slots{};
    std::array<void**, zor::kServiceVectorCount> vectors{};
    std::array<uint8_t, zor::kServiceVectorCount> flags{};

    Tables() {
#define ZOR_SERVICE(name, v, s, ret, params, args) slots[v][s] = reinterpret_cast<void*>(&svc::name);
#define ZOR_SERVICE_VA(name, v, s, ret, params, args) slots[v][s] = reinterpret_cast<void*>(&svc::name);
#include "zor/services.def"
#undef ZOR_SERVICE
#undef ZOR_SERVICE_VA
        // These pointers lead into this object's own slots, so a copied Tables would still point
        // at the original's.
        for (int v = 0; v < zor::kServiceVectorCount; ++v) vectors[v] = slots[v].data();
    }
};

Tables& tables() {
    static Tables t;
    return t;
}

}  // namespace

void*** vectorTables() { return tables().vectors.data(); }
uint8_t* vectorFlags() { return tables().flags.data(); }

}  // namespace minihost
