// Services of vector 4: text and character helpers and the host's tree insert.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <string_view>

#include "minihost/supervisor/host.h"
#include "zor/status.h"
#include "minihost/supervisor/services_decl.h"
#include "minihost/supervisor/text_services.h"

namespace minihost::svc {
namespace {

int32_t findText(const char* text, int32_t length, const char* needle, int32_t needleLength) {
    if (!text || !needle || length < 0 || needleLength < 0) return -1;
    std::string_view hay(text, static_cast<size_t>(length));
    size_t at = hay.find(std::string_view(needle, static_cast<size_t>(needleLength)));
    return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

zor::StringMethods stringMethods{&findText};

// Node head of the modules' trees.
struct TreeNode {
    TreeNode* left;   // +0 smaller keys
    TreeNode* right;  // +8 larger keys
    int16_t balance;  // +16 -1 left higher, 0 equal, +1 right higher
};
static_assert(offsetof(TreeNode, balance) == 16);

bool isMissingNumber(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 48) == 0xFFFF || std::isnan(v);
}

// keyLength -2 (any negative): doubles, numeric order, missing values first and all equal;
// > 0: that many bytes; 0: int32.
int compareKeys(const TreeNode* a, const TreeNode* b, int32_t keyLength, int32_t keyOffset) {
    auto* ka = reinterpret_cast<const char*>(a) + keyOffset;
    auto* kb = reinterpret_cast<const char*>(b) + keyOffset;
    if (keyLength > 0) {
        int c = std::memcmp(ka, kb, static_cast<size_t>(keyLength));
        return (c > 0) - (c < 0);
    }
    if (keyLength == 0) {
        int32_t x, y;
        std::memcpy(&x, ka, 4);
        std::memcpy(&y, kb, 4);
        return (x > y) - (x < y);
    }
    double x, y;
    std::memcpy(&x, ka, 8);
    std::memcpy(&y, kb, 8);
    bool mx = isMissingNumber(x), my = isMissingNumber(y);
    if (mx || my) return mx && my ? 0 : (mx ? -1 : 1);
    return (x > y) - (x < y);
}

TreeNode*& child(TreeNode* n, int side) { return side < 0 ? n->left : n->right; }

}  // namespace

void wzstrup(char* text, int32_t length) {
    for (int32_t i = 0; text && i < length; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
}

void wzstrlo(char* text, int32_t length) {
    for (int32_t i = 0; text && i < length; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] + 32);
}

int32_t wzsxcch(const char* src, int32_t length, char* dst, int32_t dlength, int32_t) {
    int32_t n = std::max(0, std::min(length, dlength));
    if (n && src && dst) std::memmove(dst, src, static_cast<size_t>(n));
    return src && dst ? n : 0;
}

int32_t wzsxrch(const char* src, int32_t length, char* dst, int32_t dlength, int32_t flag) {
    return wzsxcch(src, length, dst, dlength, flag);
}

int32_t wzsxchr(const char*, int32_t) { return 1; }

void wzfmhc(const uint8_t* in, int32_t n, char* out) {
    static const char digits[] = "0123456789ABCDEF";
    for (int32_t i = 0; in && out && i < n; ++i) {
        out[2 * i] = digits[in[i] >> 4];
        out[2 * i + 1] = digits[in[i] & 15];
    }
}

// Leading blanks, an optional sign, decimal digits; *used counts every character read.
int32_t wzrlchr(const char* text, int32_t length, int32_t, int32_t* used, int64_t* value) {
    int32_t i = 0;
    while (text && i < length && text[i] == ' ') ++i;
    bool negative = false;
    if (text && i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int32_t firstDigit = i;
    uint64_t v = 0;
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0);
    while (text && i < length && text[i] >= '0' && text[i] <= '9') {
        uint64_t d = static_cast<uint64_t>(text[i++] - '0');
        v = v > (limit - d) / 10 ? limit : v * 10 + d;
    }
    if (i == firstDigit) {
        if (used) *used = 0;
        return zor::HOST_BAD_ARGUMENT;
    }
    if (used) *used = i;
    if (value) *value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return 0;
}

// A numeric stored in length < 8 bytes holds the top bytes of the double.
void wzrftrc(const void* src, int32_t length, double* out) {
    if (!out) return;
    unsigned char bytes[8] = {};
    int32_t n = std::max(0, std::min(length, 8));
    if (src && n) std::memcpy(bytes + 8 - n, src, static_cast<size_t>(n));
    std::memcpy(out, bytes, 8);
}

zor::StringMethods* wztxgsmh(const char*, int32_t) { return &stringMethods; }

// In place: characters other than letters, digits and '_' become '_', as does a leading digit.
void zname(int32_t, char* text, int32_t length) {
    for (int32_t i = 0; text && i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        if (!(letter || digit || c == '_') || (i == 0 && digit)) text[i] = '_';
    }
}

// AVL insert (no recursion). Returns node, or the node already holding an equal key.
void* ztrebld(void** root, void* newNode, int32_t keyLength, int32_t keyOffset) {
    if (!root || !newNode) return nullptr;
    auto* node = static_cast<TreeNode*>(newNode);
    auto cmp = [&](const TreeNode* a, const TreeNode* b) { return compareKeys(a, b, keyLength, keyOffset); };
    auto*& top = reinterpret_cast<TreeNode*&>(*root);
    if (!top) {
        node->left = node->right = nullptr;
        node->balance = 0;
        top = node;
        return node;
    }
    // s: the deepest node on the path with a nonzero balance (the root when none); t above it.
    TreeNode *t = nullptr, *s = top, *p = top;
    for (;;) {
        int c = cmp(node, p);
        if (c == 0) return p;
        TreeNode* q = child(p, c);
        if (!q) {
            node->left = node->right = nullptr;
            node->balance = 0;
            child(p, c) = node;
            break;
        }
        if (q->balance != 0) t = p, s = q;
        p = q;
    }
    int d = cmp(node, s) < 0 ? -1 : 1;
    TreeNode* r = child(s, d);
    for (p = r; p != node;) {
        int c = cmp(node, p);
        if (c == 0) {  // the order is not consistent: report it, leave the tree as it is
            xebug("ztrebld: invalid compare");
            return nullptr;
        }
        p->balance = static_cast<int16_t>(c);
        p = child(p, c);
    }
    if (s->balance == 0) {
        s->balance = static_cast<int16_t>(d);
        return node;
    }
    if (s->balance == -d) {
        s->balance = 0;
        return node;
    }
    TreeNode* newTop;
    if (r->balance == d) {
        child(s, d) = child(r, -d);
        child(r, -d) = s;
        s->balance = r->balance = 0;
        newTop = r;
    } else {
        p = child(r, -d);
        child(r, -d) = child(p, d);
        child(p, d) = r;
        child(s, d) = child(p, -d);
        child(p, -d) = s;
        s->balance = static_cast<int16_t>(p->balance == d ? -d : 0);
        r->balance = static_cast<int16_t>(p->balance == -d ? d : 0);
        p->balance = 0;
        newTop = p;
    }
    if (!t) top = newTop;
    else if (t->right == s) t->right = newTop;
    else t->left = newTop;
    return node;
}

}  // namespace minihost::svc
