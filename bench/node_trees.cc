/*
 * Builds complete node trees and rewrites them into equivalent trees that are stored differently.
 * postOrderTree walks an implicit heap with its own stack and hands finished child references up
 * through a second one. storedOtherwise takes such a tree, renumbers its nodes and subsectors, and
 * varies how each partition line is written while each child keeps its side. Both draw from the
 * caller's generator, so the order of calls and draws decides the output.
 */
#include "bench/node_trees.h"

#include <utility>

namespace varnek::bench {

using testing::leaf;
using testing::makeNode;

namespace {

int16_t clamp16(int32_t value) {
  return static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

}  // namespace

std::vector<Node> postOrderTree(uint32_t count, Random& random) {
  std::vector<Node> nodes(count);
  uint32_t nextNode = 0;
  uint32_t nextLeaf = 0;
  // Iterative post order over the implicit heap layout (1-based).
  struct Frame {
    uint32_t heap;
    int state;
    uint16_t right;
  };
  std::vector<uint16_t> done;  // node index of each finished heap position
  std::vector<Frame> stack{{1, 0, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const bool internal = frame.heap <= count;
    // With count 3, positions 1 to 3 are nodes and 4 to 7 leaves; positions 2 and 3 become nodes 0
    // and 1, the root node 2.
    if (!internal) {
      done.push_back(leaf(static_cast<uint16_t>(nextLeaf++)));
      stack.pop_back();
      continue;
    }
    if (frame.state == 0) {
      frame.state = 1;
      stack.push_back({frame.heap * 2, 0, 0});
    } else if (frame.state == 1) {
      // The frame is updated before the push, which may reallocate the stack and leave the
      // reference dangling.
      frame.state = 2;
      frame.right = done.back();
      done.pop_back();
      stack.push_back({frame.heap * 2 + 1, 0, 0});
    } else {
      const uint16_t left = done.back();
      done.pop_back();
      // Small reduced directions, so that the other builder can lengthen them.
      int16_t dx = static_cast<int16_t>(random.below(17)) - 8;
      int16_t dy = static_cast<int16_t>(random.below(17)) - 8;
      if (dx == 0 && dy == 0) dx = 1;
      const int16_t x = static_cast<int16_t>(random.below(16384)) - 8192;
      const int16_t y = static_cast<int16_t>(random.below(16384)) - 8192;
      const uint32_t index = nextNode++;
      nodes[index] = makeNode(x, y, dx, dy, frame.right, left);
      stack.pop_back();
      done.push_back(static_cast<uint16_t>(index));
    }
  }
  return nodes;
}

std::vector<Node> storedOtherwise(const std::vector<Node>& tree, uint32_t leaves, Random& random) {
  const uint32_t count = static_cast<uint32_t>(tree.size());
  // A new place for every node but the root, which stays last.
  std::vector<uint32_t> place(count);
  for (uint32_t i = 0; i < count; ++i) place[i] = i;
  // Starting at count - 1 keeps the last index, the root's, out of every swap.
  for (uint32_t i = count - 1; i > 1; --i) std::swap(place[i - 1], place[random.below(i)]);
  std::vector<uint32_t> leafPlace(leaves);
  for (uint32_t i = 0; i < leaves; ++i) leafPlace[i] = i;
  for (uint32_t i = leaves; i > 1; --i) std::swap(leafPlace[i - 1], leafPlace[random.below(i)]);
  auto moved = [&](uint16_t child) -> uint16_t {
    if (child & 0x8000) return leaf(static_cast<uint16_t>(leafPlace[child & 0x7FFF]));
    return static_cast<uint16_t>(place[child]);
  };
  std::vector<Node> out(count);
  for (uint32_t i = 0; i < count; ++i) {
    Node node = tree[i];
    // Steps use the direction before it is lengthened: with components up to 8 a coordinate shifts
    // by at most 16, so postOrderTree's points never reach the clamp, which could push them off
    // their line.
    const int32_t step = static_cast<int32_t>(random.below(5)) - 2;
    node.x = clamp16(node.x + step * node.dx);
    node.y = clamp16(node.y + step * node.dy);
    const int32_t factor = 1 + static_cast<int32_t>(random.below(8));
    node.dx = static_cast<int16_t>(node.dx * factor);
    node.dy = static_cast<int16_t>(node.dy * factor);
    node.child[0] = moved(node.child[0]);
    node.child[1] = moved(node.child[1]);
    // Reversing a line exchanges its sides, so children and boxes must swap with it.
    if (random.below(2) == 1) {
      node.dx = static_cast<int16_t>(-node.dx);
      node.dy = static_cast<int16_t>(-node.dy);
      std::swap(node.child[0], node.child[1]);
      std::swap(node.bbox[0], node.bbox[1]);
    }
    out[place[i]] = node;
  }
  return out;
}


}  // namespace varnek::bench
