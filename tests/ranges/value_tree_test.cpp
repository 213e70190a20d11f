// The balanced value tree: insertion order, balance, duplicates, missing values and walks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "host/text.h"
#include "host/value_tree.h"
#include "ranges_fixture.h"

namespace zor::rangetest {
namespace {

// Tests the host's balanced tree, in which the caller owns the nodes and the tree links them
// through the TreeNodeHead at their start. Tests insert with ztrebdf, which finds the key by its
// offset, and walk with ztreord, which gives one node per call and null at the end. A walk keeps
// its state in the root node, so it must run to null or be ended with ztreofx before the tree is
// checked or changed. checkedHeight recomputes the heights to verify the stored balance fields.
struct Node {
    TreeNodeHead head;
    double key;
    char text[8];
};
// Passed in place of a key length: -1 makes ztrebdf compare doubles, while byte keys pass their
// size, such as 8 for text.
constexpr int32_t kDoubleKey = -1;
constexpr int32_t kKeyOffset = offsetof(Node, key);
constexpr int32_t kTextOffset = offsetof(Node, text);

double missing() {
    const uint64_t bits = 0xFFFFFE0000000000ull;
    double d;
    // The value is a NaN, so plain < and == could not place it among other keys.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

class ValueTree : public HostStep {
protected:
    Node* node(double key) {
        // The vector holds pointers, so its growth moves those and not the nodes; the links inside
        // a tree stay valid.
        nodes_.push_back(std::make_unique<Node>());
        Node* n = nodes_.back().get();
        std::memset(n, 0xAB, sizeof *n);  // the insert must set links and balance itself
        n->key = key;
        return n;
    }
    Node* insert(void** root, double key) {
        // Returns the node now in the tree for this key: the new one, or the one that was there
        // already.
        return static_cast<Node*>(ztrebdf(root, node(key), kDoubleKey, kKeyOffset, nullptr));
    }
    static std::vector<double> walk(void* root) {
        std::vector<double> keys;
        while (auto* n = static_cast<Node*>(ztreord(root))) keys.push_back(n->key);
        return keys;
    }
    // Height of the subtree; fails the test when a balance field or the AVL property is wrong.
    static int checkedHeight(const TreeNodeHead* n) {
        if (n == nullptr) return 0;
        const int l = checkedHeight(n->left);
        const int r = checkedHeight(n->right);
        // Balance is right height minus left height: a left side of 1 and a right side of 2 must
        // give 1.
        EXPECT_EQ(n->balance, r - l);
        EXPECT_LE(std::abs(r - l), 1);
        return 1 + std::max(l, r);
    }
    std::vector<std::unique_ptr<Node>> nodes_;
};

TEST_F(ValueTree, SingleAndDoubleRotationsGiveTheSameTree) {
    // 1,2,3 and 3,2,1 need one rotation, 1,3,2 and 3,1,2 a double one.
    for (std::vector<double> order : {std::vector<double>{1, 2, 3}, std::vector<double>{1, 3, 2},
                                      std::vector<double>{3, 2, 1}, std::vector<double>{3, 1, 2}}) {
        void* root = nullptr;
        for (double k : order) insert(&root, k);
        auto* top = static_cast<Node*>(root);
        EXPECT_EQ(top->key, 2);
        ASSERT_NE(top->head.left, nullptr);
        ASSERT_NE(top->head.right, nullptr);
        EXPECT_EQ(reinterpret_cast<Node*>(top->head.left)->key, 1);
        EXPECT_EQ(reinterpret_cast<Node*>(top->head.right)->key, 3);
        EXPECT_EQ(checkedHeight(&top->head), 2);
    }
}

TEST_F(ValueTree, AnEqualKeyReturnsTheNodeAlreadyThereAndChangesNothing) {
    void* root = nullptr;
    Node* first = insert(&root, 5);
    insert(&root, 7);
    Node* again = node(5);
    std::memset(&again->head, 0x11, sizeof again->head);
    EXPECT_EQ(ztrebdf(&root, again, kDoubleKey, kKeyOffset, nullptr), first);
    // Eight bytes of 0x11 read back as one pointer, which takes 64-bit pointers for granted.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(again->head.left), 0x1111111111111111u);  // not linked, not touched
    EXPECT_EQ(walk(root), (std::vector<double>{5, 7}));
}

TEST_F(ValueTree, ManyKeysStayBalancedAndWalkInOrder) {
    // The fixed seed repeats the same keys in each run. 2000 draws from 1500 possible values
    // contain at least 500 duplicates.
    std::mt19937 random(7);
    std::vector<double> keys;
    for (int i = 0; i < 2000; ++i) keys.push_back(static_cast<double>(random() % 1500));
    void* root = nullptr;
    for (double k : keys) insert(&root, k);
    std::vector<double> expected = keys;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    const int height = checkedHeight(static_cast<TreeNodeHead*>(root));
    // An AVL tree is at most about 1.44 * log2(n + 2) high. If all 1500 values occurred, the limit
    // would be 1.45 * 10.55, cut to 15.
    EXPECT_LE(height, static_cast<int>(1.45 * std::log2(static_cast<double>(expected.size()) + 2)));
    EXPECT_EQ(walk(root), expected);
    // the walk restored the root: the tree can be walked again and is still balanced
    EXPECT_EQ(walk(root), expected);
    checkedHeight(static_cast<TreeNodeHead*>(root));
}

TEST_F(ValueTree, MissingValuesSortFirstAndEqualEachOther) {
    void* root = nullptr;
    insert(&root, 3);
    Node* m = insert(&root, missing());
    insert(&root, -10);
    EXPECT_EQ(insert(&root, missing()), m);
    const std::vector<double> keys = walk(root);
    ASSERT_EQ(keys.size(), 3u);
    // A NaN is not equal even to itself, so wzmis has to recognise it.
    EXPECT_NE(wzmis(keys[0]), 0);
    EXPECT_EQ(keys[1], -10);
    EXPECT_EQ(keys[2], 3);
}

TEST_F(ValueTree, ByteKeysAndACompareRoutine) {
    void* root = nullptr;
    for (const char* t : {"pear", "fig", "apple", "kiwi"}) {
        Node* n = node(0);
        // All 8 bytes are compared, so the filler bytes from node() must be replaced by blanks
        // first.
        std::memset(n->text, ' ', sizeof n->text);
        std::memcpy(n->text, t, std::strlen(t));
        ztrebdf(&root, n, sizeof n->text, kTextOffset, ztrecc);
    }
    Node* dup = node(0);
    std::memset(dup->text, ' ', sizeof dup->text);
    std::memcpy(dup->text, "fig", 3);
    EXPECT_NE(ztrebdf(&root, dup, sizeof dup->text, kTextOffset, nullptr), dup);  // memcmp without a routine
    // Four characters of each text are kept, so "apple" shows as "appl".
    std::vector<std::string> order;
    while (auto* n = static_cast<Node*>(ztreord(root))) order.emplace_back(n->text, 4);
    EXPECT_EQ(order, (std::vector<std::string>{"appl", "fig ", "kiwi", "pear"}));
}

TEST_F(ValueTree, WalksOfOneNodeAndOfNothing) {
    EXPECT_EQ(ztreord(nullptr), nullptr);
    void* root = nullptr;
    Node* only = insert(&root, 1);
    EXPECT_EQ(ztreord(root), only);
    // During a walk the root's balance field holds this marker instead of a height difference.
    EXPECT_EQ(only->head.balance, kTreeWalking);
    EXPECT_EQ(ztreord(root), nullptr);
    EXPECT_EQ(only->head.left, nullptr);
    EXPECT_EQ(only->head.right, nullptr);
    EXPECT_EQ(only->head.balance, 0);
}

TEST_F(ValueTree, AWalkEndedEarlyRestoresTheRoot) {
    void* root = nullptr;
    for (double k : {4, 2, 6, 1, 3, 5, 7}) insert(&root, k);
    auto* top = static_cast<TreeNodeHead*>(root);
    // A copy, because the walk changes the head in place. The seven keys fill three levels
    // exactly, so the saved balance is 0.
    TreeNodeHead saved = *top;
    EXPECT_EQ(static_cast<Node*>(ztreord(root))->key, 1);
    EXPECT_EQ(static_cast<Node*>(ztreord(root))->key, 2);
    EXPECT_EQ(ztreofx(root), 0);
    EXPECT_EQ(top->left, saved.left);
    EXPECT_EQ(top->balance, saved.balance);
    EXPECT_EQ(walk(root), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ztreofx(root), top->balance);  // no walk: nothing to end
}

TEST_F(ValueTree, ATreeBuiltByTheHostInsertWalksTheSame) {
    void* root = nullptr;
    // ztrebld is given -2 where ztrebdf takes -1 for these double keys.
    for (double k : {9.5, -1.0, 3.25, 100.0, 0.0}) ztrebld(&root, node(k), -2, kKeyOffset);
    EXPECT_EQ(walk(root), (std::vector<double>{-1.0, 0.0, 3.25, 9.5, 100.0}));
}

int calls = 0;
// Sorts every node after the others, except that the sixth call claims equality.
int32_t sixthCallEqual(const void*, const void*, int32_t, int32_t) { return ++calls == 6 ? 0 : 1; }

TEST_F(ValueTree, AnInconsistentCompareGivesNull) {
    // The counter outlives a single run of the test, so it starts again from 0 here.
    calls = 0;
    void* root = nullptr;
    // The first node goes into an empty tree and needs no compare, so the counter is still 0
    // afterwards.
    ztrebdf(&root, node(1), 0, 0, sixthCallEqual);
    ASSERT_NE(ztrebdf(&root, node(2), 0, 0, sixthCallEqual), nullptr);  // calls 1, 2
    // calls 3, 4 search; 5 at the unbalanced node; 6 on the path below it answers 0
    EXPECT_EQ(ztrebdf(&root, node(3), 0, 0, sixthCallEqual), nullptr);
    // The log text names ztrebld although the insert was made through ztrebdf.
    EXPECT_NE(minihost::logText().find("ztrebld: invalid compare"), std::string::npos);
}

}  // namespace
}  // namespace zor::rangetest
