// Leaf polygons (geometry/leaf_polygons.h) of trees built from the input,
// checked against plain rational arithmetic on their exact corners:
// - a polygon lies inside its region: each corner on the kept side of every
//   partition on its path, and inside the bounds;
// - the polygons of the two subtrees of a node do not overlap (an edge of
//   one has the other on its closed outside);
// - without segs, the leaves tile the bounds: their areas, summed as
//   rationals from the corners, equal the bounds' area, and AreaSum agrees.
//
// The input is a program that builds a tree, so that every input gives a
// tree that holds together:
//   u8 mode: bit 0 leaves get segs on the level's lines, bit 1 partitions
//            and lines take raw 16.16 values (else whole map units, small);
//   u8 line count (1..16), then per line four coordinates;
//   then opcodes in preorder, one per open position: an even byte a leaf,
//   an odd byte a node (its partition: four coordinates, direction made
//   non-zero), and a byte 0xFF a chain of up to 255 nodes, each cutting
//   off a leaf, read from five coordinates (a partition, a step) and a
//   length byte; at most 320 nodes in all.  Past the input's
//   end, every open position is a leaf.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "geometry/area.h"
#include "geometry/leaf_polygons.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace varnek;
using Rational = boost::multiprecision::cpp_rational;
using Big = boost::multiprecision::cpp_int;

struct Builder {
  fuzz::InputReader input;
  bool raw = false;
  bool withSegs = false;
  size_t budget = 0;  // input bytes left, so that ends stop the build
  uint32_t lines = 1;

  int32_t coordinate() {
    if (raw) return static_cast<int32_t>(input.u32());
    return static_cast<int32_t>(static_cast<int8_t>(input.u8())) * 65536 * 64;
  }
};

int sideOf(const tree::TreeNode& node, const geometry::ExactPoint& p) {
  // cross(d, q - p) with q = (x / den, y / den): sign of dx (y - py den) - dy (x - px den).
  const Big value = Big(node.dx) * (Big(p.y) - Big(node.y) * Big(p.den)) -
                    Big(node.dy) * (Big(p.x) - Big(node.x) * Big(p.den));
  return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

Rational coordinateOf(const geometry::ExactInt& num, const geometry::ExactInt& den) {
  return Rational(Big(num), Big(den) * 65536);
}

// Twice the area of the polygon through `corners`, in map units squared.
Rational twiceArea(const std::vector<geometry::ExactPoint>& corners) {
  Rational sum = 0;
  for (size_t k = 0; k < corners.size(); ++k) {
    const geometry::ExactPoint& p = corners[k];
    const geometry::ExactPoint& q = corners[(k + 1) % corners.size()];
    sum += coordinateOf(p.x, p.den) * coordinateOf(q.y, q.den) - coordinateOf(q.x, q.den) * coordinateOf(p.y, p.den);
  }
  return sum;
}

// The side of point q from the line through a towards b: the sign of
// cross(b - a, q - a), whose denominators (ad bd and ad qd) are positive.
int sideOfEdge(const geometry::ExactPoint& a, const geometry::ExactPoint& b, const geometry::ExactPoint& q) {
  const Big ax = Big(a.x), ay = Big(a.y), ad = Big(a.den);
  const Big ux = Big(b.x) * ad - ax * Big(b.den), uy = Big(b.y) * ad - ay * Big(b.den);
  const Big vx = Big(q.x) * ad - ax * Big(q.den), vy = Big(q.y) * ad - ay * Big(q.den);
  const Big value = ux * vy - uy * vx;
  return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// True when some edge of `a` has all of `b` on its closed outside.
bool separated(const std::vector<geometry::ExactPoint>& a, const std::vector<geometry::ExactPoint>& b) {
  for (size_t k = 0; k < a.size(); ++k) {
    bool outside = true;
    for (const geometry::ExactPoint& q : b) outside = outside && sideOfEdge(a[k], a[(k + 1) % a.size()], q) <= 0;
    if (outside) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Builder builder{fuzz::InputReader(ByteSpan(data, size))};
  const uint8_t mode = builder.input.u8();
  builder.withSegs = (mode & 1) != 0;
  builder.raw = (mode & 2) != 0;
  builder.lines = 1 + builder.input.u8() % 16;

  tree::LevelGeometry geometry;
  for (uint32_t k = 0; k < builder.lines; ++k) {
    geometry.vertices.push_back({builder.coordinate(), builder.coordinate()});
    geometry.vertices.push_back({builder.coordinate(), builder.coordinate()});
    geometry.lines.push_back({2 * k, 2 * k + 1, false, k});
  }
  geometry.lineDefCount = builder.lines;
  geometry::LevelLines lines;
  geometry::levelLinesFrom(geometry, &lines);

  // Nodes in preorder; each open position is (parent node, side), the root
  // (none, 0).  Every node and leaf keeps its parent, for the paths.
  tree::Tree tree;
  struct Open {
    int64_t parent;
    int side;
  };
  std::vector<Open> open{{-1, 0}};
  std::vector<Open> nodeParent, leafParent;
  auto place = [&](const Open& at, tree::Child child) {
    if (at.parent >= 0) tree.nodes[static_cast<size_t>(at.parent)].child[at.side] = child;
  };
  auto addLeaf = [&](const Open& at) {
    const uint32_t index = static_cast<uint32_t>(tree.subsectors.size());
    tree.subsectors.push_back({static_cast<uint32_t>(tree.segs.size()), 1});
    tree.segs.push_back({0, 0, tree::kNoLineDef, 0, tree::kNoPartner});
    if (builder.withSegs) {
      const uint8_t segs = builder.input.u8() % 4;
      for (uint8_t k = 0; k < segs; ++k) {
        const uint8_t pick = builder.input.u8();
        tree.segs.push_back({0, 0, static_cast<uint32_t>(pick % builder.lines), static_cast<uint8_t>(pick >> 7),
                             tree::kNoPartner});
        ++tree.subsectors.back().segCount;
      }
    }
    leafParent.push_back(at);
    place(at, tree::Child{index, true});
  };
  auto addNode = [&](const Open& at, tree::TreeNode node) -> uint32_t {
    if (node.dx == 0 && node.dy == 0) node.dx = 1;
    const uint32_t index = static_cast<uint32_t>(tree.nodes.size());
    tree.nodes.push_back(node);
    nodeParent.push_back(at);
    place(at, tree::Child{index, false});
    return index;
  };
  while (!open.empty()) {
    Open at = open.back();
    open.pop_back();
    if (builder.input.restSpan().empty() || tree.nodes.size() >= 320) {
      addLeaf(at);
      continue;
    }
    const uint8_t op = builder.input.u8();
    if (op == 0xFF) {
      // A chain: node k cuts a leaf off on its right, its left goes on.
      tree::TreeNode node;
      node.x = builder.coordinate();
      node.y = builder.coordinate();
      node.dx = builder.coordinate();
      node.dy = builder.coordinate();
      const int32_t step = builder.coordinate() / 1024;
      const uint32_t length = builder.input.u8();
      for (uint32_t k = 0; k < length; ++k) {
        const int64_t index = addNode(at, node);
        addLeaf(Open{index, 0});
        at = Open{index, 1};
        node.x = static_cast<int32_t>(static_cast<uint32_t>(node.x) + static_cast<uint32_t>(step));
        node.dy = static_cast<int32_t>(static_cast<uint32_t>(node.dy) + static_cast<uint32_t>(step) / 7);
      }
      addLeaf(at);
    } else if (op & 1) {
      tree::TreeNode node;
      node.x = builder.coordinate();
      node.y = builder.coordinate();
      node.dx = builder.coordinate();
      node.dy = builder.coordinate();
      const int64_t index = addNode(at, node);
      open.push_back(Open{index, 1});
      open.push_back(Open{index, 0});
    } else {
      addLeaf(at);
    }
  }
  // The oracle reads the tree as built; the root must be the last node, so
  // the polygons are computed on a copy numbered backwards.
  const tree::Tree built = tree;
  const uint32_t last = static_cast<uint32_t>(tree.nodes.size()) - 1;
  if (!tree.nodes.empty()) {
    std::reverse(tree.nodes.begin(), tree.nodes.end());
    for (tree::TreeNode& node : tree.nodes) {
      for (tree::Child& child : node.child) {
        if (!child.isSubsector) child.index = last - child.index;
      }
    }
  }

  geometry::LeafPolygons polygons;
  if (!geometry::computeLeafPolygons(tree, lines, &polygons)) {
    if (polygons.status != geometry::PolygonStatus::OverBudget &&
        polygons.status != geometry::PolygonStatus::NoBounds) {
      __builtin_trap();  // the tree is sound by construction
    }
    if (polygons.status == geometry::PolygonStatus::NoBounds && lines.hasBounds) __builtin_trap();
    return 0;
  }
  if (polygons.leaves.size() != tree.subsectors.size()) __builtin_trap();

  // Corners of every polygon, exactly; the checks stop after a fixed amount
  // of work so that deep chains stay quick.
  std::vector<std::vector<geometry::ExactPoint>> corners(polygons.leaves.size());
  const Rational left = Rational(lines.left, 65536), right = Rational(lines.right, 65536);
  const Rational bottom = Rational(lines.bottom, 65536), top = Rational(lines.top, 65536);
  size_t checks = 0;
  for (uint32_t s = 0; s < polygons.leaves.size(); ++s) {
    const uint32_t count = geometry::cornerCount(polygons, s);
    if (count == 1 || count == 2) __builtin_trap();
    for (uint32_t k = 0; k < count; ++k) corners[s].push_back(geometry::leafCorner(polygons, s, k));
    if (count != 0 && twiceArea(corners[s]) <= 0) __builtin_trap();  // counter-clockwise, not degenerate
    if (checks > 1000) continue;
    for (const geometry::ExactPoint& p : corners[s]) {
      const Rational x = coordinateOf(p.x, p.den), y = coordinateOf(p.y, p.den);
      if (x < left || x > right || y < bottom || y > top) __builtin_trap();
      for (Open at = leafParent[s]; at.parent >= 0 && checks <= 1000; at = nodeParent[static_cast<size_t>(at.parent)]) {
        ++checks;
        const int side = sideOf(built.nodes[static_cast<size_t>(at.parent)], p);
        if ((at.side == 0 && side > 0) || (at.side == 1 && side < 0)) __builtin_trap();
      }
    }
  }
  // Siblings: for each node, up to two leaves from each side, gathered by
  // walking up from the leaves for a bounded number of steps.
  std::vector<std::vector<uint32_t>> below(built.nodes.size() * 2);
  size_t steps = 0;
  for (uint32_t s = 0; s < leafParent.size() && steps < 1000; ++s) {
    for (Open at = leafParent[s]; at.parent >= 0 && steps < 1000; at = nodeParent[static_cast<size_t>(at.parent)]) {
      ++steps;
      std::vector<uint32_t>& list = below[2 * static_cast<size_t>(at.parent) + static_cast<size_t>(at.side)];
      if (list.size() < 2) list.push_back(s);
    }
  }
  for (uint32_t n = 0; n < built.nodes.size(); ++n) {
    for (uint32_t a : below[2 * n]) {
      for (uint32_t b : below[2 * n + 1]) {
        if (corners[a].empty() || corners[b].empty()) continue;
        if (!separated(corners[a], corners[b]) && !separated(corners[b], corners[a])) __builtin_trap();
        if (geometry::samePolygon(polygons, a, polygons, b)) __builtin_trap();
      }
    }
  }
  // Without segs the leaves tile the bounds (checked in rationals on trees
  // small enough to be quick).
  if (!builder.withSegs && polygons.leaves.size() <= 64) {
    Rational sum = 0;
    geometry::AreaSum exact;
    for (uint32_t s = 0; s < polygons.leaves.size(); ++s) {
      sum += twiceArea(corners[s]);
      exact.addLeaf(polygons, s);
    }
    const Rational bounds = (right - left) * (top - bottom);
    if (sum / 2 != bounds) __builtin_trap();
    if (geometry::compareAreas(exact.value(), bounds) != 0) __builtin_trap();
  }
  return 0;
}
