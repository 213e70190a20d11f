#include <gtest/gtest.h>

#include "minihost/supervisor/vector_tables.h"
#include "zor/services.h"

// Every service of the shared list sits in its own slot of the host's tables.
TEST(ServiceTable, EveryListedServiceIsReachable) {
    void*** vectors = minihost::vectorTables();
    for (const auto& id : zor::kServiceIds) {
        ASSERT_NE(vectors[id.vector], nullptr) << id.name;
        EXPECT_NE(vectors[id.vector][id.slot], nullptr) << id.name;
    }
}
