/*
 * Cuts a convex region down a BSP tree, one partition line at a time. Both entry points start from
 * the bounds as a polygon and hand each child the part that clipToSide keeps of its parent's
 * region. walkRegions does this for the tree with an explicit stack and records the chord of each
 * node's line, while regionOfPath follows a single branch. Clipping and chords share one signed
 * distance and one tolerance, so they agree on which corners lie on a line.
 */
#include "geometry/regions.h"

#include <cmath>

namespace varnek::geometry {
namespace {

constexpr double kUnit = 65536.0;

struct Line {
  double x, y, dx, dy, length;
};

bool lineOf(const tree::TreeNode& node, Line* line) {
  line->x = node.x / kUnit;
  line->y = node.y / kUnit;
  line->dx = node.dx / kUnit;
  line->dy = node.dy / kUnit;
  line->length = std::hypot(line->dx, line->dy);
  // A zero direction must stop here, since sideDistance and chordOf divide by the length.
  return line->length > 0;
}

// Signed distance of `p` from the line: negative on the right of its
// direction (child[0]'s side, where DOOM's R_PointOnSide gives 0).
double sideDistance(const Line& line, Point p) {
  // Dividing by the length gives map units, which the tolerance needs. For a line upwards through
  // (4, 0), the point (10, 0) gives -(1 * 6) / 1 = -6: on the right.
  return (line.dx * (p.y - line.y) - line.dy * (p.x - line.x)) / line.length;
}

}  // namespace

Polygon boundsPolygon(const Bounds& bounds) {
  return {{bounds.left, bounds.bottom}, {bounds.right, bounds.bottom}, {bounds.right, bounds.top},
          {bounds.left, bounds.top}};
}

Polygon clipToSide(const Polygon& region, const tree::TreeNode& node, int side) {
  Line line;
  if (!lineOf(node, &line)) return region;
  // Distances taken towards the kept side: kept when >= -tolerance.
  const double sign = side == 0 ? -1.0 : 1.0;
  Polygon result;
  const size_t count = region.size();
  for (size_t k = 0; k < count; ++k) {
    const Point p = region[k];
    const Point q = region[(k + 1) % count];
    const double dp = sign * sideDistance(line, p);
    const double dq = sign * sideDistance(line, q);
    if (dp >= -kOnLineTolerance) result.push_back(p);
    // An edge that crosses from clearly kept to clearly dropped (or back)
    // gains the point where it meets the line.
    if ((dp > kOnLineTolerance && dq < -kOnLineTolerance) || (dp < -kOnLineTolerance && dq > kOnLineTolerance)) {
      // The distances have opposite signs here, so the divisor is never zero. Cutting (-10, -10)
      // to (10, -10) at x = 4 for side 0 gives dp = -14, dq = 6, t = 0.7 and x = 4.
      const double t = dp / (dp - dq);
      result.push_back(Point{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  // A region that only touches the line keeps one or two corners, which enclose nothing.
  if (result.size() < 3) result.clear();
  return result;
}

bool chordOf(const Polygon& region, const tree::TreeNode& node, Point* a, Point* b) {
  Line line;
  if (region.size() < 3 || !lineOf(node, &line)) return false;
  // The line as p(t) = point + t * unit direction; the chord runs between
  // the least and greatest t where the region's edges meet it.
  const double ux = line.dx / line.length, uy = line.dy / line.length;
  bool any = false;
  double low = 0, high = 0;
  auto take = [&](Point p) {
    const double t = (p.x - line.x) * ux + (p.y - line.y) * uy;
    if (!any || t < low) low = t;
    if (!any || t > high) high = t;
    any = true;
  };
  const size_t count = region.size();
  for (size_t k = 0; k < count; ++k) {
    const Point p = region[k];
    const Point q = region[(k + 1) % count];
    const double dp = sideDistance(line, p);
    const double dq = sideDistance(line, q);
    // Each corner is `p` once, so `q` needs no test; a line along an edge takes both its ends.
    if (std::fabs(dp) <= kOnLineTolerance) take(p);
    if ((dp > kOnLineTolerance && dq < -kOnLineTolerance) || (dp < -kOnLineTolerance && dq > kOnLineTolerance)) {
      const double t = dp / (dp - dq);
      take(Point{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  // Touching a single corner leaves low equal to high. `a` and `b` are then left unwritten.
  if (!any || high - low <= kOnLineTolerance) return false;
  *a = Point{line.x + low * ux, line.y + low * uy};
  *b = Point{line.x + high * ux, line.y + high * uy};
  return true;
}

RegionWalk walkRegions(const tree::Tree& tree, const Bounds& bounds, uint32_t maxDepth,
                       const std::vector<uint8_t>* marks) {
  RegionWalk walk;
  const tree::Child root = tree::rootOf(tree);
  if (root.isSubsector || maxDepth == 0) return walk;
  struct Item {
    uint32_t node;
    uint32_t depth;
    bool marked;
    Polygon region;
  };
  std::vector<uint8_t> seen(tree.nodes.size(), 0);
  std::vector<Item> stack;
  stack.push_back(Item{root.index, 0, false, boundsPolygon(bounds)});
  seen[root.index] = 1;
  uint64_t budget = kRegionBudget;
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    const tree::TreeNode& node = tree.nodes[item.node];
    // The mark passes down through the stacked items; a node beyond the end of `marks` only
    // inherits.
    const bool marked = item.marked || (marks != nullptr && item.node < marks->size() && (*marks)[item.node] != 0);
    PartitionSegment segment;
    if (chordOf(item.region, node, &segment.a, &segment.b)) {
      segment.node = item.node;
      segment.depth = item.depth;
      segment.marked = marked;
      walk.segments.push_back(segment);
    }
    // With maxDepth 2, nodes of depth 0 and 1 are walked.
    if (item.depth + 1 >= maxDepth) continue;
    // Left pushed first, so that the right side is walked first.
    for (int side = 1; side >= 0; --side) {
      const tree::Child child = node.child[side];
      if (child.isSubsector || child.index >= tree.nodes.size() || seen[child.index]) continue;
      // The extra one makes even an empty region cost something.
      if (budget < item.region.size() + 1) {
        walk.complete = false;
        return walk;
      }
      budget -= item.region.size() + 1;
      // Marked when pushed, not when popped, so a node reached twice is never stacked twice.
      seen[child.index] = 1;
      stack.push_back(Item{child.index, item.depth + 1, marked, clipToSide(item.region, node, side)});
    }
  }
  return walk;
}

bool regionOfPath(const tree::Tree& tree, const Bounds& bounds, std::string_view path, Polygon* region) {
  *region = boundsPolygon(bounds);
  tree::Child at = tree::rootOf(tree);
  for (char letter : path) {
    // Tested before each step, so a path may end on a subsector but not go past it. On failure
    // `region` keeps the cuts made so far.
    if (at.isSubsector || at.index >= tree.nodes.size()) return false;
    const tree::TreeNode* node = &tree.nodes[at.index];
    const int side = letter == '0' ? 0 : 1;
    *region = clipToSide(*region, *node, side);
    at = node->child[side];
  }
  return true;
}

}  // namespace varnek::geometry
