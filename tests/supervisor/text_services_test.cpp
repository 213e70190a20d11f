/*
 * Looks up text, tree and clock services by name and calls them through typed function pointers,
 * so the signature written at each call has to match the service. The tree tests insert nodes that
 * the test owns, starting from a null root, then walk the links to check both key order and stored
 * balances. The helper tests compare returned values and buffers edited in place. The clock test
 * runs inside a step with a fixed time, so its results do not depend on the day it runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "call_service.h"
#include "minihost/supervisor/text_services.h"

using namespace supervisor_test;

namespace {

using ZtrebldFn = void* (*)(void**, void*, int32_t, int32_t);

// The service writes the links and the balance. It finds the key by a byte offset passed with each
// insert, so the layout matters: value is at 24 and id follows its eight bytes at 32.
struct Node {
    Node* left;
    Node* right;
    int16_t balance;
    int16_t pad[3];
    double value;  // key at 24
    int32_t id;
};
static_assert(offsetof(Node, value) == 24);

// The value is defined by its bits, so they are copied unchanged; a cast from the integer would
// convert the number instead.
double missing() {
    uint64_t bits = zor::kMissingBits;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void inOrder(Node* n, std::vector<Node*>& out) {
    if (!n) return;
    inOrder(n->left, out);
    out.push_back(n);
    inOrder(n->right, out);
}

// Height of the subtree, checking every stored balance against the real heights.
int checkedHeight(Node* n) {
    if (!n) return 0;
    int l = checkedHeight(n->left), r = checkedHeight(n->right);
    // Balance is right height minus left height: 0 for a leaf, 1 for a node whose only child is a
    // right leaf.
    EXPECT_EQ(n->balance, r - l);
    EXPECT_LE(std::abs(r - l), 1);
    return 1 + std::max(l, r);
}

TEST(Ztrebld, DoubleKeysOrderNumericallyWithMissingFirstAndEqual) {
    auto ztrebld = service<ZtrebldFn>("ztrebld");
    std::vector<double> keys = {5, -1, missing(), 3.5, 100, missing(), -20, 3.5, 0, 7, 8, 9, 10, 11, 12};
    // Sized once before the loop, because the tree keeps pointers into it and a growing vector
    // would move the nodes.
    std::vector<Node> nodes(keys.size());
    void* root = nullptr;
    std::vector<void*> results;
    for (size_t i = 0; i < keys.size(); ++i) {
        nodes[i].value = keys[i];
        nodes[i].id = static_cast<int>(i);
        nodes[i].balance = 99;  // the insert sets the head itself
        // The third argument tells the kind of key: -2 here for a double, 0 below for a 32-bit
        // integer, and 4 for a key of four bytes.
        results.push_back(ztrebld(&root, &nodes[i], -2, 24));
    }
    EXPECT_EQ(results[5], &nodes[2]) << "a second missing value is equal to the first";
    EXPECT_EQ(results[7], &nodes[3]) << "an equal key returns the node present";
    EXPECT_EQ(results[0], &nodes[0]);
    std::vector<Node*> order;
    inOrder(static_cast<Node*>(root), order);
    std::vector<int> ids;
    for (Node* n : order) ids.push_back(n->id);
    // Thirteen ids come from fifteen keys: nodes 5 and 7 were duplicates and never entered the
    // tree. Node 2 holds the missing value and comes before node 6, which holds -20.
    EXPECT_EQ(ids, (std::vector<int>{2, 6, 1, 8, 3, 0, 9, 10, 11, 12, 13, 14, 4}));
    checkedHeight(static_cast<Node*>(root));
}

TEST(Ztrebld, ByteAndInt32KeysKeepTheTreeBalanced) {
    auto ztrebld = service<ZtrebldFn>("ztrebld");
    std::vector<Node> nodes(64);
    void* root = nullptr;
    for (int i = 0; i < 64; ++i) {
        // 37 is odd and so shares no factor with 64, which makes each id from 0 to 63 appear once:
        // 0, 37, 10, 47 and so on.
        nodes[i].id = (i * 37) % 64;  // a permutation
        EXPECT_EQ(ztrebld(&root, &nodes[i], 0, 32), &nodes[i]);
    }
    std::vector<Node*> order;
    inOrder(static_cast<Node*>(root), order);
    // ASSERT stops the test here, since the next loop would index past the end of a shorter list.
    ASSERT_EQ(order.size(), 64u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(order[i]->id, i);
    // A balanced tree of height 9 needs at least 88 nodes and one of height 8 needs 54, so 64
    // nodes cannot go above 8.
    EXPECT_LE(checkedHeight(static_cast<Node*>(root)), 8);

    // The node comes first, so the address of a Text is also the address of its node.
    struct Text {
        Node head;
        char key[4];
    };
    std::vector<Text> texts(4);
    const char* keys[] = {"bbbb", "aaaa", "bbbb", "cccc"};
    void* troot = nullptr;
    std::vector<void*> got;
    for (int i = 0; i < 4; ++i) {
        std::memcpy(texts[i].key, keys[i], 4);
        got.push_back(ztrebld(&troot, &texts[i], 4, offsetof(Text, key)));
    }
    EXPECT_EQ(got[2], &texts[0]);
    // With bbbb first, aaaa goes left and cccc right; no rotation is needed and the first node
    // stays the root.
    EXPECT_EQ(troot, &texts[0]);
}

TEST(TextHelpers, NamesBecomeValidNames) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"Sales Total", "Sales_Total"}, {"2nd-col", "_nd_col"}, {"ok_1", "ok_1"}, {"a.b%", "a_b_"}};
    for (const auto& c : cases) {
        std::string s = c.in;
        // The name is edited in place and keeps its length: each unsuitable character becomes one
        // underscore, as does a leading digit.
        service<void (*)(int32_t, char*, int32_t)>("zname")(2, s.data(), static_cast<int32_t>(s.size()));
        EXPECT_EQ(s, c.out);
    }
}

TEST(TextHelpers, IntegerReading) {
    auto wzrlchr = service<int32_t (*)(const char*, int32_t, int32_t, int32_t*, int64_t*)>("wzrlchr");
    struct Case {
        const char* text;
        int32_t status;
        int32_t used;
        int64_t value;
    } cases[] = {{"  -42x", 0, 5, -42}, {"17", 0, 2, 17}, {"+8", 0, 2, 8}, {"  x", zor::HOST_BAD_ARGUMENT, 0, 0}};
    for (const auto& c : cases) {
        // Starts at -1 so that the expected 0 of the failing case proves the service wrote it.
        int32_t used = -1;
        int64_t value = 0;
        EXPECT_EQ(wzrlchr(c.text, static_cast<int32_t>(std::strlen(c.text)), 0, &used, &value), c.status) << c.text;
        // Leading blanks and the sign count as used: two blanks, a minus and two digits make 5,
        // and reading stops at the x.
        EXPECT_EQ(used, c.used) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TextHelpers, ShortNumericsHoldTheTopBytes) {
    double full = 1234.5;
    unsigned char bytes[8];
    std::memcpy(bytes, &full, 8);
    double out = 0;
    // On a little-endian machine the last four bytes hold the sign, the exponent and the top of
    // the fraction. The service is expected to put them back there with zeros below, and the
    // results are compared as bits.
    service<void (*)(const void*, int32_t, double*)>("wzrftrc")(bytes + 4, 4, &out);
    uint64_t want = 0, got = 0;
    std::memcpy(reinterpret_cast<unsigned char*>(&want) + 4, bytes + 4, 4);
    std::memcpy(&got, &out, 8);
    EXPECT_EQ(got, want);
    service<void (*)(const void*, int32_t, double*)>("wzrftrc")(bytes, 8, &out);
    EXPECT_EQ(out, full);
}

TEST(TextHelpers, HexCaseCopyAndFind) {
    char hex[7] = {};
    const uint8_t in[] = {0x0A, 0xFF, 0x3c};
    service<void (*)(const uint8_t*, int32_t, char*)>("wzfmhc")(in, 3, hex);
    EXPECT_STREQ(hex, "0AFF3C");
    std::string s = "Mixed 1";
    service<void (*)(char*, int32_t)>("wzstrup")(s.data(), 7);
    EXPECT_EQ(s, "MIXED 1");
    service<void (*)(char*, int32_t)>("wzstrlo")(s.data(), 3);
    EXPECT_EQ(s, "mixED 1");
    char dst[4];
    EXPECT_EQ((service<int32_t (*)(const char*, int32_t, char*, int32_t, int32_t)>("wzsxcch")("abcdef", 6, dst, 4, 0)), 4);
    auto* methods = service<zor::StringMethods* (*)(const char*, int32_t)>("wztxgsmh")("x", 1);
    EXPECT_EQ(methods, (service<zor::StringMethods* (*)(const char*, int32_t)>("wztxgsmh")("y", 1)));
    // Positions count from 0, so the percent sign in the fourth place is 3; -1 means not found.
    EXPECT_EQ(methods->find("a&b%", 4, "%", 1), 3);
    EXPECT_EQ(methods->find("a&b%", 4, "\"", 1), -1);
}

TEST(Clock, FixedClockGivesDateAndTimeParts) {
    minihost::RunOptions options;
    options.clock = "2024-02-29T13:45:30";
    StepFixtureBase step(options);
    int32_t month = 0, day = 0, year = 0;
    service<void (*)(int32_t*, int32_t*, int32_t*)>("zdate")(&month, &day, &year);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(day, 29);
    EXPECT_EQ(year, 2024);
    double t = service<double (*)()>("ztime")();
    EXPECT_EQ(service<double (*)(double)>("zhour")(t), 13);
    EXPECT_EQ(service<double (*)(double)>("zminute")(t), 45);
    EXPECT_EQ(service<double (*)(double)>("zsecond")(t), 30);
    // The result counts seconds from the start of 1970, and a date without a time means midnight,
    // so one day later is 86400.
    EXPECT_EQ(minihost::parseClock("1970-01-02"), 86400.0);
    // In turn: a leap day in a common year, month 13, hour 25, no date at all, and seconds with
    // one digit.
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-01-01T25:00", "yesterday", "2024-01-01T10:00:5"})
        EXPECT_FALSE(minihost::parseClock(bad)) << bad;
}

}  // namespace
