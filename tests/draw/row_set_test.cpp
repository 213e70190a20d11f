// The rows a panel cell takes as runs, the parts a loop over them is split into, and scales
// whose copies share what they collected.
#include <gtest/gtest.h>

#include <vector>

#include "minihost/output/draw/scales/axis.h"
#include "minihost/output/draw/base/parallel.h"
#include "minihost/output/draw/base/row_set.h"

namespace draw = minihost::output::draw;
using draw::RowSet;

namespace {

std::vector<int64_t> listed(const RowSet& set, int64_t from, int64_t past) {
    std::vector<int64_t> rows;
    for (const int64_t r : set.within(from, past)) rows.push_back(r);
    return rows;
}

// Every row below `rows` the set contains, one by one: what iterating must give.
std::vector<int64_t> byContains(const RowSet& set, int64_t from, int64_t past) {
    std::vector<int64_t> rows;
    for (int64_t r = from; r < past; ++r)
        if (set.contains(r)) rows.push_back(r);
    return rows;
}

}  // namespace

TEST(RowSets, IterationAgreesWithMembershipOverRunsAndLimits) {
    struct Case {
        const char* what;
        RowSet set;
        int64_t from, past;
        std::vector<int64_t> rows;
    };
    const std::vector<Case> cases = {
        {"every row", RowSet(), 0, 4, {0, 1, 2, 3}},
        {"every row, a stretch", RowSet(), 2, 5, {2, 3, 4}},
        {"every row of none", RowSet(), 0, 0, {}},
        {"no row", RowSet::none(), 0, 10, {}},
        {"runs", RowSet::ofRuns({{1, 3}, {5, 6}}), 0, 10, {1, 2, 5}},
        {"runs out of order, touching and overlapping",
         RowSet::ofRuns({{7, 9}, {1, 3}, {3, 4}, {2, 3}, {8, 10}}),
         0,
         20,
         {1, 2, 3, 7, 8, 9}},
        {"empty runs left out", RowSet::ofRuns({{4, 4}, {6, 5}, {2, 3}}), 0, 10, {2}},
        {"cut by the limit inside a run", RowSet::ofRuns({{1, 3}, {5, 9}}), 0, 7, {1, 2, 5, 6}},
        {"cut by the start inside a run", RowSet::ofRuns({{1, 3}, {5, 9}}), 2, 20, {2, 5, 6, 7, 8}},
        {"runs past the table", RowSet::ofRuns({{3, 100}}), 0, 5, {3, 4}},
        {"a stretch between runs", RowSet::ofRuns({{0, 2}, {8, 9}}), 3, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listed(c.set, c.from, c.past), c.rows);
        EXPECT_EQ(byContains(c.set, c.from, c.past), c.rows);
        EXPECT_EQ(c.set.countBelow(c.past) - c.set.countBelow(c.from), static_cast<int64_t>(c.rows.size()));
    }
}

TEST(RowSets, UnionOfCellsAndOfEveryRow) {
    const RowSet a = RowSet::ofRuns({{0, 2}, {6, 8}}), b = RowSet::ofRuns({{2, 3}, {7, 10}}), every;
    EXPECT_EQ(listed(RowSet::unite({&a, &b}), 0, 20), (std::vector<int64_t>{0, 1, 2, 6, 7, 8, 9}));
    EXPECT_EQ(RowSet::unite({&a, &b}).runs().size(), 2u);  // joined where they touch
    EXPECT_TRUE(RowSet::unite({&a, &every}).every());
    EXPECT_FALSE(RowSet::unite({}).every());
}

// A loop split into parts visits every row taken once, in order, each part holding about an
// equal share of them, whatever the runs look like.
TEST(RowSets, PartsShareTheRowsTakenEvenly) {
    struct Case {
        const char* what;
        RowSet set;
        int64_t rows, perPart;
    };
    const std::vector<Case> cases = {
        {"every row", RowSet(), 1000, 100},
        {"one short run at the end", RowSet::ofRuns({{990, 1000}}), 1000, 2},
        {"many runs", RowSet::ofRuns({{0, 10}, {100, 110}, {500, 700}, {900, 901}}), 1000, 20},
        {"too few rows for parts", RowSet::ofRuns({{10, 20}}), 1000, 100},
        {"no row", RowSet::none(), 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int64_t> bounds = draw::partBounds(c.set, c.rows, c.perPart);
        ASSERT_GE(bounds.size(), 2u);
        EXPECT_EQ(bounds.front(), 0);
        EXPECT_EQ(bounds.back(), c.rows);
        const int64_t count = c.set.countBelow(c.rows);
        EXPECT_EQ(static_cast<int>(bounds.size()) - 1, draw::partsFor(count, c.perPart));
        std::vector<int64_t> seen;
        std::vector<int64_t> shares;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            EXPECT_LE(bounds[k], bounds[k + 1]);
            const std::vector<int64_t> part = listed(c.set, bounds[k], bounds[k + 1]);
            shares.push_back(static_cast<int64_t>(part.size()));
            seen.insert(seen.end(), part.begin(), part.end());
        }
        EXPECT_EQ(seen, listed(c.set, 0, c.rows));
        const auto parts = static_cast<int64_t>(shares.size());
        for (int64_t share : shares) EXPECT_LE(std::abs(share - count / parts), 1) << "parts " << parts;
    }
}

// A copy of a scale shares its collected values until one of the two adds: neither sees the
// other's later values, and fitting gives what a scale collecting everything itself gives.
TEST(Scales, CopiesKeepTheirOwnValues) {
    draw::Scale a;
    for (const char* t : {"b", "a"}) a.addCategory(t);
    draw::Scale b = a;
    b.addCategory("c");
    a.addCategory("d");
    a.fit(draw::AxisType::Discrete, 0, 100, std::nullopt, std::nullopt);
    b.fit(draw::AxisType::Discrete, 0, 100, std::nullopt, std::nullopt);
    EXPECT_EQ(a.categories(), (std::vector<std::string>{"b", "a", "d"}));
    EXPECT_EQ(b.categories(), (std::vector<std::string>{"b", "a", "c"}));

    // Numbers collected in parts and added later equal numbers added one by one.
    draw::Scale whole, first, second, joined;
    for (double v : {3.0, 1.0, 3.0}) {
        whole.addNumber(v);
        first.addNumber(v);
    }
    for (double v : {2.0, 1.0, 5.0}) {
        whole.addNumber(v);
        second.addNumber(v);
    }
    joined.addLater(first);
    joined.addLater(second);
    whole.setDataOrder(true);
    joined.setDataOrder(true);
    whole.fit(draw::AxisType::Discrete, 0, 100, std::nullopt, std::nullopt);
    joined.fit(draw::AxisType::Discrete, 0, 100, std::nullopt, std::nullopt);
    EXPECT_EQ(joined.categories(), whole.categories());
    EXPECT_EQ(joined.numberRange(), whole.numberRange());
    // The parts are untouched by the scale that took their values.
    EXPECT_EQ(first.numberRange(), (std::optional<std::pair<double, double>>{{1.0, 3.0}}));
}
