// Balanced value tree: AVL insertion without recursion and an in-order walk that keeps its
// stack in one record from the host's temporary pool.
#include "host/value_tree.h"

#include <cstring>

#include "host/pools.h"
#include "host/services.h"
#include "host/text.h"

namespace zor {
namespace {

using Node = TreeNodeHead;

constexpr int32_t kWalkRecordFlags = 0x2004;

// The walk record: it stands for the root on its own stack while the walk runs.
struct WalkRecord {
    // These hold the root's own fields during a walk. The root's left link and balance are
    // overwritten and later restored from here; savedRight is read when the walk passes the root.
    Node* savedLeft;
    Node* savedRight;
    // Eight bytes are saved, but endWalk writes back only the width of balance, leaving the bytes
    // after it as they are.
    int64_t savedBalanceWord;
    Node* slots[1 + kTreeWalkSlots];  // slots[0] stays NULL
    Node** top;                       // topmost used slot
};

// Returning a reference lets insertion read a link and replace it through the same call, so one
// piece of code serves both mirror images.
Node*& link(Node* node, int side) { return side < 0 ? node->left : node->right; }

int32_t compareDoubles(const void* a, const void* b, int32_t keyOffset) {
    double x;
    double y;
    std::memcpy(&x, static_cast<const char*>(a) + keyOffset, sizeof x);
    std::memcpy(&y, static_cast<const char*>(b) + keyOffset, sizeof y);
    // Missing values (and anything else that is not a number) sort first and equal each other;
    // a plain numeric comparison would call them equal to every value.
    const bool mx = x != x || wzmis(x) != 0;
    const bool my = y != y || wzmis(y) != 0;
    if (mx || my) return mx && my ? 0 : (mx ? -1 : 1);
    const double difference = x - y;
    if (difference < 0) return -1;
    if (difference > 0) return 1;
    return 0;
}

int32_t compareNodes(const void* a, const void* b, int32_t keyLength, int32_t keyOffset, TreeCompare compare) {
    if (compare != nullptr) return compare(a, b, keyLength, keyOffset);
    if (keyLength > 0) return ztrecc(a, b, keyLength, keyOffset);
    if (keyLength < 0) return compareDoubles(a, b, keyOffset);
    return 0;  // no key: every node equals the first
}

// Zero would map to 1, so callers deal with equality first.
int sign(int32_t c) { return c < 0 ? -1 : 1; }

// The root is restored before the release because the saved values live in the record being freed.
void endWalk(Node* root, WalkRecord* record) {
    std::memcpy(&root->balance, &record->savedBalanceWord, sizeof root->balance);
    root->left = record->savedLeft;
    vmfree_handler(controlBlock()->temporaryPool, record, -1, kFreeUnsized);
}

// Pushes `from` and its chain of left links; false when the stack is full.
bool descend(WalkRecord* record, Node* from) {
    while (from != nullptr) {
        if (record->top == &record->slots[kTreeWalkSlots]) {
            xebug("ZTREORD: overflow stack");
            return false;
        }
        *++record->top = from;
        // The root is on the stack as the record, so its left subtree comes from savedLeft;
        // root->left points at the record during the walk.
        from = from == reinterpret_cast<Node*>(record) ? record->savedLeft : from->left;
    }
    return true;
}

}  // namespace

// Bytes compare as unsigned values in memory order, which need not be numeric order for multi-byte
// integers. The length must not be negative.
int32_t ztrecc(const void* a, const void* b, int32_t keyLength, int32_t keyOffset) {
    return std::memcmp(static_cast<const char*>(a) + keyOffset, static_cast<const char*>(b) + keyOffset,
                       static_cast<size_t>(keyLength));
}

void* ztrebdf(void** rootSlot, void* newNode, int32_t keyLength, int32_t keyOffset, TreeCompare compare) {
    Node* node = static_cast<Node*>(newNode);
    Node* root = static_cast<Node*>(*rootSlot);
    if (root == nullptr) {
        *rootSlot = node;
        node->left = node->right = nullptr;
        node->balance = 0;
        return node;
    }

    // Search, remembering S (the last unbalanced node on the path) and T (its parent).
    Node* above = nullptr;  // T
    Node* pivot = root;     // S
    for (Node* p = root;;) {
        const int32_t c = compareNodes(node, p, keyLength, keyOffset, compare);
        if (c == 0) return p;
        Node*& next = link(p, sign(c));
        if (next == nullptr) {
            next = node;
            break;
        }
        // Every path node below the deepest unbalanced one is even, so height growth stops at that
        // node and only it can need a rotation. If all are even, the pivot stays at the root.
        if (next->balance != 0) {
            above = p;
            pivot = next;
        }
        p = next;
    }
    // The head is cleared only after linking, so a duplicate leaves the caller's node unwritten.
    node->left = node->right = nullptr;
    node->balance = 0;

    // Balances on the path below S.
    const int32_t cs = compareNodes(node, pivot, keyLength, keyOffset, compare);
    // The search already found these two nodes unequal, so zero now means the comparison
    // contradicts itself.
    if (cs == 0) {
        xebug("ztrebld: invalid compare");
        return nullptr;
    }
    const int d = sign(cs);
    Node* r = link(pivot, d);
    for (Node* p = r; p != node;) {
        const int32_t c = compareNodes(node, p, keyLength, keyOffset, compare);
        if (c == 0) {
            xebug("ztrebld: invalid compare");
            return nullptr;
        }
        // These nodes were even, so each now leans toward the side that received the new node.
        p->balance = static_cast<int16_t>(sign(c));
        p = link(p, sign(c));
    }

    // Rebalance at S.
    if (pivot->balance == 0) {
        pivot->balance = static_cast<int16_t>(d);
        return node;
    }
    // The new node went to the shorter side, so the pivot becomes even and its height is
    // unchanged.
    if (pivot->balance == -d) {
        pivot->balance = 0;
        return node;
    }
    Node* top;
    // Both lean the same way, so a single rotation suffices. Inserting 1, 2, 3 makes 2 the top,
    // with 1 on its left and 3 on its right.
    if (r->balance == d) {
        top = r;
        link(pivot, d) = link(r, -d);
        link(r, -d) = pivot;
        pivot->balance = 0;
        r->balance = 0;
    } else {
        // The child leans the opposite way, so its inner child is lifted above both. Inserting 1,
        // 3, 2 makes 2 the top over 1 and 3.
        top = link(r, -d);
        link(r, -d) = link(top, d);
        link(top, d) = r;
        link(pivot, d) = link(top, -d);
        link(top, -d) = pivot;
        // The pivot receives top's subtree on the -d side and r the one on the d side; whichever
        // gets the shorter one leans away from it.
        if (top->balance == d) {
            pivot->balance = static_cast<int16_t>(-d);
            r->balance = 0;
        } else if (top->balance == -d) {
            pivot->balance = 0;
            r->balance = static_cast<int16_t>(d);
        } else {
            pivot->balance = 0;
            r->balance = 0;
        }
        top->balance = 0;
    }
    if (above == nullptr) {
        *rootSlot = top;
    } else if (above->right == pivot) {
        above->right = top;
    } else {
        above->left = top;
    }
    return node;
}

void* ztreord(void* rootNode) {
    Node* root = static_cast<Node*>(rootNode);
    if (root == nullptr) return nullptr;
    WalkRecord* record;
    bool room;
    // The walk's state hangs off the root, so this balance value tells a continuing call from a
    // first one. Nothing may be inserted until the walk ends, because root->left is not a tree
    // link meanwhile.
    if (root->balance != kTreeWalking) {
        record = static_cast<WalkRecord*>(
            vmalcp_handler(controlBlock()->temporaryPool, static_cast<int64_t>(sizeof(WalkRecord)), kWalkRecordFlags));
        if (record == nullptr) return nullptr;
        record->savedLeft = root->left;
        record->savedRight = root->right;
        std::memcpy(&record->savedBalanceWord, &root->balance, sizeof record->savedBalanceWord);
        root->balance = kTreeWalking;
        root->left = reinterpret_cast<Node*>(record);
        record->slots[0] = nullptr;
        record->top = &record->slots[0];
        room = descend(record, reinterpret_cast<Node*>(record));
    } else {
        record = reinterpret_cast<WalkRecord*>(root->left);
        // The popped node is the one returned last time, and its right link is read only now, so
        // the caller must keep it intact until this call. With root 2 over 1 and 3, successive
        // calls return 1, 2, 3 and then NULL.
        Node* done = *record->top--;
        Node* right = done == reinterpret_cast<Node*>(record) ? record->savedRight : done->right;
        room = descend(record, right);
    }
    // A full stack is emptied, so the walk ends below with the root restored and NULL returned.
    if (!room) record->top = &record->slots[0];
    if (record->top != &record->slots[0]) {
        Node* entry = *record->top;
        return entry == reinterpret_cast<Node*>(record) ? root : entry;
    }
    endWalk(root, record);
    return nullptr;
}

int32_t ztreofx(void* rootNode) {
    Node* root = static_cast<Node*>(rootNode);
    if (root == nullptr) return 0;
    // Without a walk, root->left is an ordinary child and must not be treated as a record.
    if (root->balance != kTreeWalking) return root->balance;
    endWalk(root, reinterpret_cast<WalkRecord*>(root->left));
    return 0;
}

}  // namespace zor
