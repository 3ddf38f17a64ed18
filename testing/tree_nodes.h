// Nodes of the tree model for tests, written as one call.
#ifndef VARNEK_TESTING_TREE_NODES_H
#define VARNEK_TESTING_TREE_NODES_H

#include "tree/tree.h"

namespace varnek::testing {

/// A node on the line through (x, y) with direction (dx, dy), raw 16.16
/// values, child[0] `right` and child[1] `left`.
inline tree::TreeNode treeNode(tree::Fixed x, tree::Fixed y, tree::Fixed dx, tree::Fixed dy, tree::Child right,
                               tree::Child left) {
  tree::TreeNode node;
  node.x = x;
  node.y = y;
  node.dx = dx;
  node.dy = dy;
  node.child[0] = right;
  node.child[1] = left;
  return node;
}

/// The same from whole map units.
inline tree::TreeNode treeNodeAt(int x, int y, int dx, int dy, tree::Child right, tree::Child left) {
  return treeNode(tree::fixedFromInt(x), tree::fixedFromInt(y), tree::fixedFromInt(dx), tree::fixedFromInt(dy), right,
                  left);
}

}  // namespace varnek::testing

#endif
