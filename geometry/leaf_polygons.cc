#include "geometry/leaf_polygons.h"

#include <algorithm>
#include <cmath>

namespace varnek::geometry {
namespace {

using tree::Child;

// The index of the edge whose line has the smallest key: where a polygon's
// canonical rotation starts.
uint32_t firstOf(const LeafPolygons& polygons, uint32_t leaf) {
  const LeafPolygon& p = polygons.leaves[leaf];
  uint32_t best = 0;
  for (uint32_t k = 1; k < p.edgeCount; ++k) {
    if (polygons.keys[polygons.edges[p.firstEdge + k]] < polygons.keys[polygons.edges[p.firstEdge + best]]) best = k;
  }
  return best;
}

// The room a walk works in, kept by each thread from tree to tree: fresh
// memory for every tree cost a third of diff --regions' time on eight
// threads, in page faults and in the unmapping of large blocks.
struct WalkRoom {
  struct Item {
    Child at;
    size_t edgesFrom;  // its region's edges: stackEdges[edgesFrom ..]
  };
  std::vector<int8_t> sides;       // per corner of the polygon being cut
  std::vector<uint32_t> scratch;   // a polygon's edges while it is cut
  std::vector<uint32_t> facing;    // per linedef, its pair of lines once added (or kNone)
  std::vector<uint8_t> seenNodes, seenLeaves;
  std::vector<Item> stack;
  std::vector<uint32_t> stackEdges, region, cutOne;
};

struct Walker {
  const tree::Tree& tree;
  const LevelLines& level;
  LeafPolygons* out;
  WalkRoom& room;
  uint64_t work = 0;
  std::vector<int8_t>& sides = room.sides;
  std::vector<uint32_t>& scratch = room.scratch;
  std::vector<uint32_t>& facing = room.facing;
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // A line and its reverse, the second known from the first's key.
  uint32_t addPair(const ExactLine& line) {
    const ExactLine forward = primitive(line);
    const LineKey key = keyOfPrimitive(forward);
    const LineKey back = reversedKey(key);
    out->lines.push_back(forward);
    out->lines.push_back(reversed(forward));
    out->keys.push_back(key);
    out->keys.push_back(back);
    out->hashes.push_back(hashOf(key));
    out->hashes.push_back(hashOf(back));
    return static_cast<uint32_t>(out->lines.size() - 2);
  }

  // The line that side `side` of linedef `lineDef` faces: its left, inside
  // (side 1), or its right (side 0) as the left of its reverse.  Each
  // linedef's pair is made once, for its first seg.
  uint32_t facingLine(uint32_t lineDef, uint8_t side) {
    uint32_t& pair = facing[lineDef];
    if (pair == kNone) {
      const LevelLines::Line& line = level.lines[lineDef];
      pair = addPair(ExactLine{line.v1.x, line.v1.y, int64_t{line.v2.x} - line.v1.x, int64_t{line.v2.y} - line.v1.y});
    }
    return side == 1 ? pair : pair + 1;
  }

  // Cuts the convex polygon `edges` to the left of line `m` (inclusive),
  // appending the result's edges to `result`.  Returns false when nothing
  // of positive area is left.
  bool cut(const std::vector<uint32_t>& edges, uint32_t m, std::vector<uint32_t>* result) {
    const int onEdge = classify(edges, m);
    return keep(edges, m, 1, onEdge, result);
  }

  // Finds on which side of line `m` each corner of `edges` lies, into
  // `sides`.  Returns +1 when an edge lies on `m` itself, -1 when one lies
  // on its reverse (`sides` is then not filled), 0 otherwise.  The sides
  // from the reverse of `m` are these negated, so a node's partition
  // classifies its region once for both children (8% fewer instructions
  // in diff --regions --jobs 1 of freedoom2, zdbsp against glbsp).
  int classify(const std::vector<uint32_t>& edges, uint32_t m) {
    // The same line as an edge: a convex polygon lies on the left of each
    // of its edges, so it is kept whole, or (the reverse) cut to a segment.
    // Cutting along partitions and walls that bound the leaf already is
    // the common case, and needs no corner tested.  Hashes first, keys to
    // be sure.
    const uint32_t reverse = m ^ 1u;  // lines come in pairs, a line and its reverse
    const uint64_t hash = out->hashes[m], reverseHash = out->hashes[reverse];
    for (uint32_t edge : edges) {
      const uint64_t edgeHash = out->hashes[edge];
      if (edgeHash == hash && out->keys[edge] == out->keys[m]) return 1;
      if (edgeHash == reverseHash && out->keys[edge] == out->keys[reverse]) return -1;
    }
    const size_t count = edges.size();
    sides.resize(count);
    const ExactLine& line = out->lines[m];
    size_t before = count - 1;
    for (size_t k = 0; k < count; before = k, ++k) {
      sides[k] = static_cast<int8_t>(sideOfCorner(out->lines[edges[before]], out->lines[edges[k]], line));
    }
    return 0;
  }

  // The part of `edges` left of `m` (sign +1) or of its reverse (sign -1,
  // `m` then the reverse), from what classify said of the line sign * m.
  bool keep(const std::vector<uint32_t>& edges, uint32_t m, int sign, int onEdge,
            std::vector<uint32_t>* result) {
    const size_t count = edges.size();
    work += count;
    if (work > kPolygonBudget) return false;
    if (onEdge * sign > 0) {
      result->insert(result->end(), edges.begin(), edges.end());
      return true;
    }
    if (onEdge * sign < 0) return false;
    bool anyIn = false, anyOut = false;
    for (size_t k = 0; k < count; ++k) {
      const int side = sides[k] * sign;
      anyIn = anyIn || side > 0;
      anyOut = anyOut || side < 0;
    }
    if (!anyIn) return false;
    if (!anyOut) {
      result->insert(result->end(), edges.begin(), edges.end());
      return true;
    }
    // The corners outside form one run, first .. last (cyclic); the corner
    // before it and the one after it are in or on the line.  Edges last ..
    // first - 1 survive, save one that keeps only a corner on the line; the
    // new edge on `m` closes the polygon.
    const auto sideAt = [&](size_t k) { return sides[k] * sign; };
    size_t first = 0;
    while (!(sideAt(first) < 0 && sideAt((first + count - 1) % count) >= 0)) ++first;
    size_t last = first;
    while (sideAt((last + 1) % count) < 0) last = (last + 1) % count;
    const size_t before = (first + count - 1) % count;  // the corner before the run
    const size_t after = (last + 1) % count;            // the corner after it
    for (size_t k = last;; k = (k + 1) % count) {
      const bool degenerate = (k == last && sideAt(after) == 0) || (k == before && sideAt(before) == 0);
      if (!degenerate) result->push_back(edges[k]);
      if (k == before) break;
    }
    result->push_back(m);
    return true;
  }

  // Marks `at` reached in `seen`; false, failing, when it names nothing or
  // was reached before.
  bool reachOnce(Child at, std::vector<uint8_t>& seen) {
    if (at.index < seen.size() && !seen[at.index]) {
      seen[at.index] = 1;
      return true;
    }
    fail(PolygonStatus::BadTree, std::string(at.isSubsector ? "subsector " : "node ") + std::to_string(at.index) +
                                     (at.index >= seen.size() ? " is out of range" : " is reached twice"));
    return false;
  }

  bool overBudget() {
    if (work <= kPolygonBudget) return false;
    fail(PolygonStatus::OverBudget,
         "the tree takes more than " + std::to_string(kPolygonBudget) + " corner steps to cut into polygons");
    return true;
  }

  void fail(PolygonStatus status, std::string problem) {
    out->status = status;
    out->problem = std::move(problem);
    out->leaves.clear();
    out->edges.clear();
  }

  // The polygon of subsector `index` from its region `region`.
  bool finishLeaf(uint32_t index, std::vector<uint32_t>* region) {
    const tree::TreeSubsector& sub = tree.subsectors[index];
    if (sub.firstSeg > tree.segs.size() || sub.segCount > tree.segs.size() - sub.firstSeg) {
      fail(PolygonStatus::BadTree, "subsector " + std::to_string(index) + ": its segs run past the seg count");
      return false;
    }
    bool empty = region->empty();
    // Every seg is checked, also those of a leaf that is empty already.
    for (uint32_t k = 0; k < sub.segCount; ++k) {
      const uint32_t segIndex = sub.firstSeg + k;
      const tree::TreeSeg& seg = tree.segs[segIndex];
      if (seg.lineDef == tree::kNoLineDef) continue;
      if (seg.lineDef >= level.lines.size() || !level.lines[seg.lineDef].known) {
        fail(PolygonStatus::BadSeg, "seg " + std::to_string(segIndex) + ": linedef " +
                                        std::to_string(seg.lineDef) + " is not a line of the level");
        return false;
      }
      if (seg.side > 1) {
        fail(PolygonStatus::BadSeg, "seg " + std::to_string(segIndex) + ": side " + std::to_string(seg.side) +
                                        " is neither front (0) nor back (1)");
        return false;
      }
      const LevelLines::Line& line = level.lines[seg.lineDef];
      if (line.v1.x == line.v2.x && line.v1.y == line.v2.y) {
        ++out->segsOnPointLines;
        continue;
      }
      if (empty) continue;
      scratch.clear();
      empty = !cut(*region, facingLine(seg.lineDef, seg.side), &scratch);
      region->swap(scratch);
      if (overBudget()) return false;
    }
    LeafPolygon& leaf = out->leaves[index];
    if (empty) {
      leaf = LeafPolygon{};
      return true;
    }
    leaf.firstEdge = static_cast<uint32_t>(out->edges.size());
    leaf.edgeCount = static_cast<uint32_t>(region->size());
    out->edges.insert(out->edges.end(), region->begin(), region->end());
    leaf.start = firstOf(*out, index);
    uint64_t h = leaf.edgeCount;
    for (uint32_t k = 0; k < leaf.edgeCount; ++k) {
      h = (h ^ out->hashes[out->edges[leaf.firstEdge + (leaf.start + k) % leaf.edgeCount]]) * 0x100000001B3u;
    }
    leaf.hash = h == 0 ? 1 : h;
    // The shoelace over the rounded corners, each met once as it is needed
    // (corner k between edges k - 1 and k), in the order that
    // leafCornersApprox gives them: 5% fewer instructions in computing the
    // polygons than filling that list first.
    const ExactLine* lines = out->lines.data();
    const uint32_t* edges = &out->edges[leaf.firstEdge];
    const uint32_t count = leaf.edgeCount;
    const Point first = approximateMeet(lines[edges[count - 1]], lines[edges[0]]);
    Point p = first;
    double twice = 0;
    for (uint32_t k = 1; k < count; ++k) {
      const Point q = approximateMeet(lines[edges[k - 1]], lines[edges[k]]);
      twice += p.x * q.y - q.x * p.y;
      p = q;
    }
    twice += p.x * first.y - first.x * p.y;
    leaf.area = twice / 2;
    return true;
  }

  bool run() {
    const LevelLines& l = level;
    out->leaves.assign(tree.subsectors.size(), LeafPolygon{});
    // The bounds, counter-clockwise: bottom, right, top, left.  A bounds
    // rectangle without area leaves every polygon empty.
    using Item = WalkRoom::Item;
    std::vector<uint32_t>& stackEdges = room.stackEdges;
    std::vector<uint32_t>& region = room.region;
    std::vector<uint32_t>& cutOne = room.cutOne;
    std::vector<Item>& stack = room.stack;
    std::vector<uint8_t>& seenNodes = room.seenNodes;
    std::vector<uint8_t>& seenLeaves = room.seenLeaves;
    stackEdges.clear();
    stack.clear();
    if (l.right > l.left && l.top > l.bottom) {
      stackEdges = {addPair({l.left, l.bottom, 1, 0}), addPair({l.right, l.bottom, 0, 1}),
                    addPair({l.right, l.top, -1, 0}), addPair({l.left, l.top, 0, -1})};
    }
    facing.assign(level.lines.size(), kNone);
    seenNodes.assign(tree.nodes.size(), 0);
    seenLeaves.assign(tree.subsectors.size(), 0);
    stack.push_back(Item{tree::rootOf(tree), 0});
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      region.assign(stackEdges.begin() + static_cast<std::ptrdiff_t>(item.edgesFrom), stackEdges.end());
      stackEdges.resize(item.edgesFrom);
      work += region.size() + 1;
      if (overBudget()) return false;
      if (!reachOnce(item.at, item.at.isSubsector ? seenLeaves : seenNodes)) return false;
      if (item.at.isSubsector) {
        if (!finishLeaf(item.at.index, &region)) return false;
        continue;
      }
      const tree::TreeNode& node = tree.nodes[item.at.index];
      if (node.dx == 0 && node.dy == 0) {
        fail(PolygonStatus::BadTree, "node " + std::to_string(item.at.index) + ": its partition has no direction");
        return false;
      }
      // Child 0 keeps the right of the partition, which is the left of its
      // reverse; child 1 the left.  Child 1 goes on the stack first, so that
      // child 0 is walked first.
      const uint32_t left = addPair(ExactLine{node.x, node.y, node.dx, node.dy});
      const int onEdge = region.empty() ? 0 : classify(region, left);
      for (int side = 1; side >= 0; --side) {
        const uint32_t m = side == 0 ? left + 1 : left;
        const size_t from = stackEdges.size();
        if (!region.empty()) {
          cutOne.clear();
          if (keep(region, m, side == 0 ? -1 : 1, onEdge, &cutOne)) {
            stackEdges.insert(stackEdges.end(), cutOne.begin(), cutOne.end());
          }
        }
        stack.push_back(Item{node.child[side], from});
      }
      if (overBudget()) return false;
    }
    for (uint32_t k = 0; k < seenLeaves.size(); ++k) {
      if (!seenLeaves[k]) {
        fail(PolygonStatus::BadTree, "subsector " + std::to_string(k) + " is never reached from the root");
        return false;
      }
    }
    return true;
  }
};

}  // namespace

void levelLinesFrom(const tree::LevelGeometry& geometry, LevelLines* lines) {
  lines->lines.assign(geometry.lineDefCount, LevelLines::Line{});
  lines->hasBounds = false;
  for (const tree::GeometryLine& line : geometry.lines) {
    if (line.lineDef >= lines->lines.size() || line.v1 >= geometry.vertices.size() ||
        line.v2 >= geometry.vertices.size()) {
      continue;
    }
    LevelLines::Line& entry = lines->lines[line.lineDef];
    entry.v1 = geometry.vertices[line.v1];
    entry.v2 = geometry.vertices[line.v2];
    entry.known = true;
    for (const tree::TreeVertex& v : {entry.v1, entry.v2}) {
      if (!lines->hasBounds) {
        lines->left = lines->right = v.x;
        lines->bottom = lines->top = v.y;
        lines->hasBounds = true;
      }
      lines->left = std::min(lines->left, v.x);
      lines->right = std::max(lines->right, v.x);
      lines->bottom = std::min(lines->bottom, v.y);
      lines->top = std::max(lines->top, v.y);
    }
  }
}

bool computeLeafPolygons(const tree::Tree& tree, const LevelLines& lines, LeafPolygons* polygons) {
  polygons->status = PolygonStatus::Ok;
  polygons->problem.clear();
  polygons->lines.clear();
  polygons->keys.clear();
  polygons->hashes.clear();
  polygons->edges.clear();
  polygons->leaves.clear();
  polygons->segsOnPointLines = 0;
  polygons->work = 0;
  if (!lines.hasBounds) {
    polygons->status = PolygonStatus::NoBounds;
    polygons->problem = "the level has no lines, so no bounds";
    return false;
  }
  const size_t lineRoom = 2 * (tree.nodes.size() + lines.lines.size() + 4);
  polygons->lines.reserve(lineRoom);
  polygons->keys.reserve(lineRoom);
  polygons->hashes.reserve(lineRoom);
  polygons->edges.reserve(8 * tree.subsectors.size());
  thread_local WalkRoom room;
  Walker walker{tree, lines, polygons, room};
  const bool ok = walker.run();
  polygons->work = walker.work;
  return ok;
}

ExactPoint leafCorner(const LeafPolygons& polygons, uint32_t leaf, uint32_t k) {
  const uint32_t count = polygons.leaves[leaf].edgeCount;
  return meetOf(edgeLine(polygons, leaf, (k + count - 1) % count), edgeLine(polygons, leaf, k));
}

void leafCornersApprox(const LeafPolygons& polygons, uint32_t leaf, std::vector<Point>* corners) {
  const uint32_t count = polygons.leaves[leaf].edgeCount;
  corners->clear();
  for (uint32_t k = 0; k < count; ++k) {
    corners->push_back(approximateMeet(edgeLine(polygons, leaf, (k + count - 1) % count), edgeLine(polygons, leaf, k)));
  }
}

bool samePolygon(const LeafPolygons& pa, uint32_t a, const LeafPolygons& pb, uint32_t b) {
  const LeafPolygon& x = pa.leaves[a];
  const LeafPolygon& y = pb.leaves[b];
  if (x.empty() || y.empty() || x.edgeCount != y.edgeCount || x.hash != y.hash) return false;
  const uint32_t fa = x.start, fb = y.start;
  for (uint32_t k = 0; k < x.edgeCount; ++k) {
    if (pa.keys[pa.edges[x.firstEdge + (fa + k) % x.edgeCount]] !=
        pb.keys[pb.edges[y.firstEdge + (fb + k) % y.edgeCount]]) {
      return false;
    }
  }
  return true;
}

int comparePolygons(const LeafPolygons& pa, uint32_t a, const LeafPolygons& pb, uint32_t b) {
  const LeafPolygon& x = pa.leaves[a];
  const LeafPolygon& y = pb.leaves[b];
  if (x.edgeCount != y.edgeCount) return x.edgeCount < y.edgeCount ? -1 : 1;
  if (x.empty()) return 0;
  const uint32_t fa = x.start, fb = y.start;
  for (uint32_t k = 0; k < x.edgeCount; ++k) {
    const LineKey& ka = pa.keys[pa.edges[x.firstEdge + (fa + k) % x.edgeCount]];
    const LineKey& kb = pb.keys[pb.edges[y.firstEdge + (fb + k) % y.edgeCount]];
    if (ka != kb) return ka < kb ? -1 : 1;
  }
  return 0;
}

const char* polygonStatusName(PolygonStatus status) {
  switch (status) {
    case PolygonStatus::Ok: return "ok";
    case PolygonStatus::NoBounds: return "no bounds";
    case PolygonStatus::BadTree: return "bad tree";
    case PolygonStatus::BadSeg: return "bad seg";
    case PolygonStatus::OverBudget: return "over budget";
  }
  return "unknown";
}

}  // namespace varnek::geometry
