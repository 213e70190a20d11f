// A small height-balanced binary search tree over nodes the caller allocates. Every node starts
// with the same head as the host's own tree insert (ztrebld) builds, so a tree built by either
// insert can be walked with ztreord. The key lies in the caller's part of the node at an offset
// the caller names.
#pragma once
#include <cstdint>

#include "zor/layout.h"

namespace zor {

// Head of every tree node.
struct TreeNodeHead {
    TreeNodeHead* left;   // +0 smaller keys
    TreeNodeHead* right;  // +8 larger keys
    int16_t balance;      // +16 -1 left higher, 0 even, +1 right higher; kTreeWalking on a root being walked
};
ZOR_CHECK_OFFSET(TreeNodeHead, left, 0);
ZOR_CHECK_OFFSET(TreeNodeHead, right, 8);
ZOR_CHECK_OFFSET(TreeNodeHead, balance, 16);

// Balance value of a root while a walk is in progress.
inline constexpr int16_t kTreeWalking = 17;
// Node slots of a walk's stack: bounds the height of a tree that can be walked.
inline constexpr int32_t kTreeWalkSlots = 960;

// Compares the keys of nodes a and b: negative when a sorts first, 0 equal, positive after.
using TreeCompare = int32_t (*)(const void* a, const void* b, int32_t keyLength, int32_t keyOffset);

// Inserts node unless an equal key is present. Comparison: compare when given; else memcmp of
// keyLength bytes at keyOffset (keyLength > 0); else the doubles at keyOffset numerically
// (keyLength < 0), the host's missing values sorting first and equal to each other. Returns
// node when it was linked, the node already holding an equal key (node untouched), or NULL
// after an inconsistent comparison ("ztrebld: invalid compare" goes to the diagnostic print).
void* ztrebdf(void** root, void* node, int32_t keyLength, int32_t keyOffset, TreeCompare compare);

// The next node in ascending order; the first call on a root starts the walk, the call that
// returns NULL has ended it and restored the root. NULL at once for an empty tree or when the
// walk record cannot be had.
void* ztreord(void* root);

// Ends a walk in progress on root early (restores the root, frees the walk record); does
// nothing otherwise. Returns 0 after ending a walk, else the root's balance (0 for NULL).
int32_t ztreofx(void* root);

// memcmp of keyLength bytes at keyOffset in a and b: a ready-made compare routine.
int32_t ztrecc(const void* a, const void* b, int32_t keyLength, int32_t keyOffset);

}  // namespace zor
