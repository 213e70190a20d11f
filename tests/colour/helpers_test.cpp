// Helpers that work on their arguments alone: quoting, the balanced tree, hex digits and
// CX channels, format letters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/attr_text.h"
#include "common/gradient.h"
#include "host/output_helpers.h"

namespace zor {
namespace {

// Tests helpers that need no host run, so they use plain TEST and local buffers. The quoting
// helper rewrites text in place and returns the new length, which is why quoted copies its input
// into a buffer of three times the size plus 16 and cuts the result by that length. The tree
// helpers link nodes the caller owns, so the tests keep those nodes alive beside the root and
// inspect the links directly. The remaining tests pin down return values, including those for bad
// input.
std::string quoted(const std::string& text, int32_t kind, int32_t quotedLength = 0) {
    std::vector<char> buffer(text.size() * 3 + 16, '\0');
    std::memcpy(buffer.data(), text.data(), text.size());
    const int32_t n = quote_me(buffer.data(), static_cast<int32_t>(text.size()), kind, quotedLength);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

TEST(QuoteMe, QuotesByKind) {
    // Kind 2 uses single quotes and doubles those inside; kind 3 does the same and appends n; kind
    // 1 uses double quotes.
    EXPECT_EQ(quoted("it's", 2), "'it''s'");
    EXPECT_EQ(quoted("it's", 3), "'it''s'n");
    EXPECT_EQ(quoted("say \"hi\"", 1), "\"say \"\"hi\"\"\"");
    // With & and % in the text the quoted result is wrapped in %nrstr, and inside it parentheses
    // and percent signs each get a leading %, so (50%) becomes %(50%%%).
    EXPECT_EQ(quoted("a&b (50%)", 1), "%nrstr(\"a&b %(50%%%)\")");
    // A quoted length of 3 puts only abc between the quotes and leaves the rest behind them; 0
    // quotes the whole text.
    EXPECT_EQ(quoted("abc def", 2, 3), "'abc' def");
    EXPECT_EQ(quoted("", 2), "''");
}

// The tree code writes the two links and the balance straight into this layout, so their order and
// types must stay. The key may sit elsewhere, since its offset is passed with each call.
struct KeyNode {
    void* left;
    void* right;
    int16_t balance;
    int32_t key;
};

TEST(BalancedTree, RotationsAndDuplicates) {
    // The four orders force the four rebalancing cases: 1,2,3 and 3,2,1 need a single rotation,
    // 1,3,2 and 3,1,2 a double one. Each must end with 2 on top.
    for (const std::vector<int32_t>& order : {std::vector<int32_t>{1, 2, 3}, std::vector<int32_t>{1, 3, 2},
                                              std::vector<int32_t>{3, 2, 1}, std::vector<int32_t>{3, 1, 2}}) {
        KeyNode nodes[3] = {};
        void* root = nullptr;
        for (int i = 0; i < 3; ++i) {
            nodes[i].key = order[static_cast<size_t>(i)];
            ASSERT_EQ(qmtbdf(&root, &nodes[i], 0, offsetof(KeyNode, key)), &nodes[i]);
        }
        auto* top = static_cast<KeyNode*>(root);
        EXPECT_EQ(top->key, 2);
        EXPECT_EQ(static_cast<KeyNode*>(top->left)->key, 1);
        EXPECT_EQ(static_cast<KeyNode*>(top->right)->key, 3);
        EXPECT_EQ(top->balance, 0);
        KeyNode again{};
        again.key = 3;
        // Inserting a key that is already there returns the existing node and leaves the new one
        // out of the tree.
        EXPECT_EQ(qmtbdf(&root, &again, 0, offsetof(KeyNode, key)), top->right);
        EXPECT_EQ(qmtfdf(&root, &again, 0, offsetof(KeyNode, key)), top->right);
        again.key = 9;
        EXPECT_EQ(qmtfdf(&root, &again, 0, offsetof(KeyNode, key)), nullptr);
    }
}

// Many keys stay findable and the tree stays balanced (height within the AVL bound).
int height(const KeyNode* node) {
    if (node == nullptr) return 0;
    const int l = height(static_cast<const KeyNode*>(node->left));
    const int r = height(static_cast<const KeyNode*>(node->right));
    EXPECT_LE(std::abs(l - r), 1);
    // The balance is right height minus left, so a node with just a right leaf holds 1.
    EXPECT_EQ(node->balance, r - l);
    return 1 + std::max(l, r);
}

TEST(BalancedTree, StaysBalancedOverManyInserts) {
    std::vector<KeyNode> nodes(500);
    void* root = nullptr;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // 1009 is prime and does not divide 7919, so the 500 keys are distinct but scattered: 0,
        // 856, 703 and so on.
        nodes[i].key = static_cast<int32_t>((i * 7919) % 1009);
        qmtbdf(&root, &nodes[i], 4, offsetof(KeyNode, key));
    }
    // An AVL tree of height 13 needs at least 609 nodes, so 500 nodes stay below this limit, while
    // an unbalanced chain could reach 500.
    EXPECT_LE(height(static_cast<KeyNode*>(root)), 13);
    for (const KeyNode& n : nodes) EXPECT_NE(qmtfdf(&root, const_cast<KeyNode*>(&n), 4, offsetof(KeyNode, key)), nullptr);
}

TEST(FormatLetters, RowsAndUnknownLetters) {
    const char* format = "x";
    int32_t decimals = -1, type = -1, width = -1;
    get_format('p', &format, &decimals, &type, &width);
    EXPECT_STREQ(format, "PVALUE");
    EXPECT_EQ(type, 5);
    EXPECT_EQ(width, 6);
    get_format('g', &format, &decimals, &type, &width);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(decimals, 89);
    EXPECT_EQ(width, 12);
    // The variables carry over from the call for g, so an unknown letter is seen to reset format
    // and decimals while the width of 12 survives.
    get_format('q', &format, &decimals, &type, &width);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(decimals, 0);
    EXPECT_EQ(width, 12);  // untouched
}

TEST(GradientHelpers, HexDigitsAndChannels) {
    EXPECT_EQ(hex2int('0'), 0);
    EXPECT_EQ(hex2int('9'), 9);
    EXPECT_EQ(hex2int('a'), 10);
    EXPECT_EQ(hex2int('F'), 15);
    EXPECT_EQ(hex2int('G'), -1);
    EXPECT_EQ(getColorChannel("CXFF8001", 'r'), 255);
    EXPECT_EQ(getColorChannel("CXFF8001", 'g'), 128);
    EXPECT_EQ(getColorChannel("CXFF8001", 'b'), 1);
    EXPECT_EQ(getColorChannel("cxFF8001", 'r'), -1);
    EXPECT_EQ(getColorChannel("CXFF8001", 'a'), -1);
    // Two bad digits give -1 * 16 - 1 = -17, so -1 is not the only negative answer.
    EXPECT_EQ(getColorChannel("CXZZ0000", 'r'), -17);  // each bad digit counts as -1
}

TEST(ColourText, ZeroPaddedUpperCaseHex) {
    // Exactly eight characters with no terminator, hence the explicit length when the string is
    // built.
    char out[8];
    formatColourText(0, 0, 0, out);
    EXPECT_EQ(std::string(out, 8), "CX000000");
    formatColourText(10, 0, 255, out);
    EXPECT_EQ(std::string(out, 8), "CX0A00FF");
}

}  // namespace
}  // namespace zor
