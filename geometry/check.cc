/*
 * Compares one node tree with the map it was built for and reports where the two disagree, as
 * findings by rule and as plain counts. prepareCheckLevel runs first and turns the level's
 * geometry into a CheckLevel, with the map's own faults when asked; checkTree and countTree then
 * read it for one tree at a time. Both hand the work to a Checker, which walks the tree's shape
 * before anything else, since the rules look up parents and reached subsectors there. Distances
 * stay exact fractions, compared by cross products and not by division. The costlier rules draw on
 * one step budget, and a check that exhausts it is marked incomplete.
 */
#include "geometry/check.h"

#include <algorithm>
#include <tuple>

#include "geometry/area.h"


namespace varnek::geometry {
namespace {

using tree::Fixed;
using tree::TreeVertex;
using Wide = __int128;
using UWide = unsigned __int128;

constexpr int64_t kUnit = 65536;  // one map unit in raw 16.16

// Negates in the signed type before converting, so the value must not be the lowest 128-bit
// number; sums of a few 66-bit products stay far from it.
UWide magnitude(Wide value) { return value < 0 ? static_cast<UWide>(-value) : static_cast<UWide>(value); }
int64_t absolute(int64_t value) { return value < 0 ? -value : value; }

// cross(d, q - p), exact: 16.16 values differ by less than 2^33, so each
// product stays below 2^66.
Wide crossOf(int64_t dx, int64_t dy, const TreeVertex& p, const TreeVertex& q) {
  // The sign gives the side of the line: positive on the left of d, negative on the right, 0 on
  // it. With d = (1, 0), p = (0, 0) and q = (0, 1) the result is 1 * 1 - 0 * 0 = 1, so q is on the
  // left.
  return Wide{dx} * (int64_t{q.y} - p.y) - Wide{dy} * (int64_t{q.x} - p.x);
}

// The half-width of the smallest square around a point that touches the
// line, in map units: |cross| / (|dx| + |dy|) raw.
Amount lineDistance(Wide cross, int64_t dx, int64_t dy) {
  // The factor kUnit turns raw units into map units. For d = (65536, 65536) through the origin and
  // the point (0, 65536), cross is 65536 * 65536 over 131072 * 65536, half a unit. The callers
  // pass a nonzero cross, which a direction of (0, 0) cannot give, so the denominator is not 0.
  return Amount{magnitude(cross), static_cast<UWide>(absolute(dx) + absolute(dy)) * kUnit};
}

// Beyond the allowance `h` (raw) of the line: |cross| > h * (|dx| + |dy|).
bool beyond(Wide cross, int64_t dx, int64_t dy, int64_t h) {
  // Multiplied out, so nothing is rounded, and strict: a point exactly at the allowance is still
  // within it. With h = 2 and d = (3, 4) the limit is 14, so a cross of 14 passes and 15 is
  // beyond.
  return magnitude(cross) > static_cast<UWide>(h) * static_cast<UWide>(absolute(dx) + absolute(dy));
}

bool samePoint(const TreeVertex& a, const TreeVertex& b) { return a.x == b.x && a.y == b.y; }

// ---- The map's own faults

// Whether point q lies on segment a-b, given that the three are collinear.
bool withinSpan(const TreeVertex& a, const TreeVertex& b, const TreeVertex& q) {
  // For a collinear point the bounding box decides. Both ends count as inside, so a line that
  // merely touches another at an end is seen too.
  return std::min(a.x, b.x) <= q.x && q.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= q.y &&
         q.y <= std::max(a.y, b.y);
}

int signOf(Wide value) { return (value > 0) - (value < 0); }

// Whether lines a-b and c-d meet anywhere but at an end they share: they
// cross, one's end lies inside the other, or they overlap.
bool linesCross(const TreeVertex& a, const TreeVertex& b, const TreeVertex& c, const TreeVertex& d) {
  const int64_t abx = int64_t{b.x} - a.x, aby = int64_t{b.y} - a.y;
  const int64_t cdx = int64_t{d.x} - c.x, cdy = int64_t{d.y} - c.y;
  // o1 and o2 are the sides of a-b on which c and d lie, o3 and o4 the sides of c-d for a and b; 0
  // means on the line itself.
  const int o1 = signOf(crossOf(abx, aby, a, c)), o2 = signOf(crossOf(abx, aby, a, d));
  const int o3 = signOf(crossOf(cdx, cdy, c, a)), o4 = signOf(crossOf(cdx, cdy, c, b));
  // A zero-length a-b comes here as well, as its crosses are all 0. Its span is a single point, so
  // the strict test below answers false.
  if (o1 == 0 && o2 == 0) {
    // Collinear: they overlap when their spans share more than a point.
    const bool useX = std::max(a.x, b.x) != std::min(a.x, b.x);
    // Spans are compared along x unless the line is vertical, where all x are equal and y has to
    // tell them apart.
    const int64_t lo1 = useX ? std::min(a.x, b.x) : std::min(a.y, b.y);
    const int64_t hi1 = useX ? std::max(a.x, b.x) : std::max(a.y, b.y);
    const int64_t lo2 = useX ? std::min(c.x, d.x) : std::min(c.y, d.y);
    const int64_t hi2 = useX ? std::max(c.x, d.x) : std::max(c.y, d.y);
    // Strict, so lines laid end to end do not overlap: spans 0..4 and 4..8 give 4 > 4, false,
    // while 0..4 and 3..8 give 4 > 3, true.
    return std::min(hi1, hi2) > std::max(lo1, lo2);
  }
  // The ends of each line must lie on different sides of the other, where 0 differs from both
  // signs. An end that lies on the other's line must also fall within its span: without that, c on
  // the extension of a-b beyond b would pass for a meeting.
  const bool meet = ((o1 != o2 || o1 == 0) && (o3 != o4 || o3 == 0)) &&
                    (o1 != 0 || withinSpan(a, b, c)) && (o2 != 0 || withinSpan(a, b, d)) &&
                    (o3 != 0 || withinSpan(c, d, a)) && (o4 != 0 || withinSpan(c, d, b));
  if (!meet) return false;
  // Not collinear, so they meet in one point: a fault unless it is an end of both.
  const bool shared = samePoint(a, c) || samePoint(a, d) || samePoint(b, c) || samePoint(b, d);
  // Ends are compared by position, not by vertex number. Two walls joined at a corner are fine,
  // while an end resting on the middle of another line shares no end and counts as a crossing.
  return !shared;
}

// Where two crossing lines meet, for the region test: overlapping lines
// by an end of one that lies on the other.
CheckLevel::Crossing crossingOf(uint32_t first, uint32_t second, const CheckLevel::Line& p, const CheckLevel::Line& q) {
  CheckLevel::Crossing crossing{{first, second}, false, {}};
  const Wide turn = Wide{int64_t{p.b.x} - p.a.x} * (int64_t{q.b.y} - q.a.y) -
                    Wide{int64_t{p.b.y} - p.a.y} * (int64_t{q.b.x} - q.a.x);
  // Lines that are not parallel have one meeting point, which may fall between raw units. It is
  // not stored here; inRegion works from the two lines instead.
  if (turn != 0) return crossing;
  crossing.overlap = true;
  // If neither end of q lies on p, the overlap means that p lies within q, so p.a is a point of
  // both.
  crossing.at = withinSpan(p.a, p.b, q.a) ? q.a : (withinSpan(p.a, p.b, q.b) ? q.b : p.a);
  return crossing;
}

ExactLine exactLineOf(const CheckLevel::Line& line) {
  return ExactLine{line.a.x, line.a.y, int64_t{line.b.x} - line.a.x, int64_t{line.b.y} - line.a.y};
}

// Sweeps the lines' bounding boxes from left to right and tests the pairs whose boxes touch. Lines
// that are not present are left out, but the spans keep the line numbers of the level.
void findCrossings(CheckLevel* level) {
  struct Span {
    Fixed left, right, bottom, top;
    uint32_t line;
  };
  std::vector<Span> spans;
  for (uint32_t k = 0; k < level->lines.size(); ++k) {
    const CheckLevel::Line& line = level->lines[k];
    if (!line.present) continue;
    spans.push_back(Span{std::min(line.a.x, line.b.x), std::max(line.a.x, line.b.x), std::min(line.a.y, line.b.y),
                         std::max(line.a.y, line.b.y), k});
  }
  // Ties go by line number, so the sweep order is fixed. That matters because both the budget and
  // the cap on stored crossings decide by order which pairs are kept.
  std::sort(spans.begin(), spans.end(), [](const Span& p, const Span& q) {
    return std::tie(p.left, p.line) < std::tie(q.left, q.line);
  });
  uint64_t budget = level->budgets.crossingPairs;
  for (size_t i = 0; i < spans.size(); ++i) {
    // The spans are sorted by left edge, so the first box that starts right of this one's right
    // edge ends the search. A line over x 0..10 is paired with one that starts at 10, but not with
    // one that starts at 11.
    for (size_t j = i + 1; j < spans.size() && spans[j].left <= spans[i].right; ++j) {
      // The budget pays for pairs that overlap in x, even those the y test then rejects, as they
      // cost time too. When it runs out, the crossings found so far stay and the level is marked
      // as not fully searched.
      if (budget-- == 0) {
        level->crossingsComplete = false;
        return;
      }
      if (spans[j].bottom > spans[i].top || spans[j].top < spans[i].bottom) continue;
      const CheckLevel::Line& p = level->lines[spans[i].line];
      const CheckLevel::Line& q = level->lines[spans[j].line];
      if (!linesCross(p.a, p.b, q.a, q.b)) continue;
      ++level->crossingPairs;
      // The count above goes on past the cap; only the stored list stops growing.
      if (level->crossings.size() >= kMostCrossings) continue;
      // The lower line number comes first, whichever of the two the sweep met first.
      const uint32_t first = std::min(spans[i].line, spans[j].line), second = std::max(spans[i].line, spans[j].line);
      level->crossings.push_back(crossingOf(first, second, level->lines[first], level->lines[second]));
    }
  }
}

// Sectors whose sides do not close: with each side turned so that its
// sector lies on its right, as many of a sector's sides must leave every
// point as reach it.
void findUnclosedSectors(CheckLevel* level) {
  // One end of a side, keyed by sector and point. In a closed square each corner gets +1 from one
  // side and -1 from the next, sum 0; with one side taken away, two corners are left with +1 and
  // -1.
  struct End {
    uint32_t sector;
    Fixed x, y;
    int32_t count;  // +1 a side leaves, -1 a side reaches
  };
  std::vector<End> ends;
  for (const CheckLevel::Line& line : level->lines) {
    if (!line.present) continue;
    for (int side = 0; side < 2; ++side) {
      if (line.sector[side] == kNoIndex) continue;
      // Side 0 runs from a to b and side 1 from b to a, which puts the sector of either side on
      // its right. A line with the same sector on both sides therefore adds +1 and -1 at both ends
      // and cancels out.
      const TreeVertex& from = side == 0 ? line.a : line.b;
      const TreeVertex& to = side == 0 ? line.b : line.a;
      ends.push_back(End{line.sector[side], from.x, from.y, 1});
      ends.push_back(End{line.sector[side], to.x, to.y, -1});
    }
  }
  // The count is left out of the key, so the ends of one sector at one point sort next to each
  // other and can be summed as a run.
  auto key = [](const End& e) { return std::tie(e.sector, e.x, e.y); };
  std::sort(ends.begin(), ends.end(), [&](const End& p, const End& q) { return key(p) < key(q); });
  std::vector<End> open;
  for (size_t k = 0; k < ends.size();) {
    size_t next = k;
    int64_t sum = 0;
    while (next < ends.size() && key(ends[next]) == key(ends[k])) sum += ends[next++].count;
    // One entry is kept for each open key, in sorted order; the sector count and the binary search
    // below depend on that order.
    if (sum != 0) open.push_back(ends[k]);
    k = next;
  }
  uint32_t lastSector = kNoIndex;
  for (const End& end : open) {
    // Entries of one sector are adjacent, so a change of sector number marks a new one. A sector
    // with several open points is counted once.
    if (end.sector != lastSector) ++level->unclosedSectors;
    lastSector = end.sector;
  }
  // The probe's count plays no part, because the comparison uses the key alone.
  auto isOpen = [&](uint32_t sector, const TreeVertex& at) {
    const End probe{sector, at.x, at.y, 0};
    return std::binary_search(open.begin(), open.end(), probe,
                              [&](const End& p, const End& q) { return key(p) < key(q); });
  };
  for (size_t k = 0; k < level->lines.size() && !open.empty(); ++k) {
    const CheckLevel::Line& line = level->lines[k];
    if (!line.present) continue;
    // Stops at the first side that matches, so the sector of side 0 wins when both are open here.
    // The entries must hold kNoIndex beforehand, which prepareCheckLevel sees to.
    for (int side = 0; side < 2 && level->unclosedSector[k] == kNoIndex; ++side) {
      const uint32_t sector = line.sector[side];
      if (sector != kNoIndex && (isOpen(sector, line.a) || isOpen(sector, line.b))) level->unclosedSector[k] = sector;
    }
  }
}

// ---- The tree's shape

struct Parent {
  uint32_t node = kNoIndex;  // kNoIndex: the root, or not reached
  // Which child of the parent this is; without meaning while node is kNoIndex.
  uint8_t side = 0;
};

// What the rules know of the tree's structure, filled by walkShape. An unreached node has the same
// empty parent as the root, so preorder is what tells them apart; subsectors have a flag of their
// own.
struct Shape {
  std::vector<Parent> nodeParent, subsectorParent;
  std::vector<uint8_t> subsectorReached;
  std::vector<uint32_t> preorder;  // nodes reached, parents before children
  std::vector<uint32_t> segOwner;  // the subsector of each seg, kNoIndex for none
};

// Walks down from the root with a stack of its own, so a long chain of nodes cannot exhaust the
// call stack. The first link to a node or subsector fixes its parent and later links are ignored.
// Loops in the data therefore end, and following parents upwards always arrives at the root. Child
// indices out of range are skipped.
void walkShape(const tree::Tree& tree, Shape* shape) {
  shape->nodeParent.assign(tree.nodes.size(), Parent{});
  shape->subsectorParent.assign(tree.subsectors.size(), Parent{});
  shape->subsectorReached.assign(tree.subsectors.size(), 0);
  shape->segOwner.assign(tree.segs.size(), kNoIndex);
  std::vector<uint8_t> seen(tree.nodes.size(), 0);
  std::vector<uint32_t> stack;
  const tree::Child root = tree::rootOf(tree);
  auto reach = [&](tree::Child child, Parent parent) {
    if (child.isSubsector) {
      if (child.index < tree.subsectors.size() && !shape->subsectorReached[child.index]) {
        shape->subsectorReached[child.index] = 1;
        shape->subsectorParent[child.index] = parent;
      }
    } else if (child.index < tree.nodes.size() && !seen[child.index]) {
      seen[child.index] = 1;
      shape->nodeParent[child.index] = parent;
      stack.push_back(child.index);
    }
  };
  reach(root, Parent{});
  while (!stack.empty()) {
    const uint32_t n = stack.back();
    stack.pop_back();
    shape->preorder.push_back(n);
    // Child 1 is pushed first, so that the subtree of child 0 is popped first. As the first link
    // counts, a node or subsector named by both sides is kept under side 1.
    for (int side = 1; side >= 0; --side) reach(tree.nodes[n].child[side], Parent{n, static_cast<uint8_t>(side)});
  }
  for (uint32_t s = 0; s < tree.subsectors.size(); ++s) {
    const tree::TreeSubsector& sub = tree.subsectors[s];
    if (!shape->subsectorReached[s]) continue;
    // Added in 64 bits, as the sum of a first seg and a count can pass 32, and then cut to the
    // segs that exist.
    const uint64_t end = std::min<uint64_t>(uint64_t{sub.firstSeg} + sub.segCount, tree.segs.size());
    for (uint64_t g = sub.firstSeg; g < end; ++g) {
      // Where the ranges of subsectors overlap, the lowest-numbered one that was reached owns the
      // seg.
      if (shape->segOwner[g] == kNoIndex) shape->segOwner[g] = s;
    }
  }
}

// The segs of subsector `s` that lie in the tree, as [first, end).
std::pair<uint64_t, uint64_t> segsOf(const tree::Tree& tree, uint32_t s) {
  // Both ends are clamped, so first never passes end. With 12 segs, a first seg of 10 and a count
  // of 5 give [10, 12), and a first seg of 20 gives the empty [12, 12).
  const tree::TreeSubsector& sub = tree.subsectors[s];
  const uint64_t first = std::min<uint64_t>(sub.firstSeg, tree.segs.size());
  return {first, std::min<uint64_t>(uint64_t{sub.firstSeg} + sub.segCount, tree.segs.size())};
}

// Null for an index past the vertices; callers test for it and skip that vertex, seg or loop.
const TreeVertex* vertexOf(const tree::Tree& tree, uint32_t v) {
  return v < tree.vertices.size() ? &tree.vertices[v] : nullptr;
}

// Serves one call of count or run: walkShape appends to preorder without clearing it, and budget_
// is not refilled. The tree, level and result are held by reference or pointer and must outlive
// the object.
class Checker {
 public:
  Checker(const tree::Tree& tree, bool glTree, const CheckLevel& level, TreeCheck* check)
      : tree_(tree), glTree_(glTree), level_(level), check_(check), h_(allowanceOf(tree.format)) {}

  // What run counts, alone.
  void count(const LeafPolygons* leaves) {
    // checkOffLineDef adds findings here as well; countTree takes the counts and drops the rest.
    walkShape(tree_, &shape_);
    checkOffLineDef();
    if (leaves != nullptr) countLeavesOutOfBoxes(*leaves);
  }

  // Runs every rule, the polygon rules when `leaves` is not null; the
  // findings come rule by rule.
  void run(const LeafPolygons* leaves) {
    // The rules read shape_, so the walk comes first. checkWrongSide, checkLeafSectors and
    // tagMapFault share one budget in that order: what the first uses up is gone for the others,
    // while the rules that do not spend still run in full.
    walkShape(tree_, &shape_);
    checkBoxes();
    checkWrongSide();
    checkSectors();
    if (leaves != nullptr) {
      checkLeafSectors(*leaves);
      checkEmptyLeaves(*leaves);
    }
    checkOffLineDef();
    if (glTree_) checkGlLoops();
    if (leaves != nullptr) {
      countLeavesOutOfBoxes(*leaves);
      checkCoverage(*leaves);
    }
    // Runs last, over the stored findings alone, so what is left of the budget goes to explaining
    // what will be reported.
    for (CheckFinding& finding : check_->findings) tagMapFault(&finding);
  }

 private:
  // Takes `work` steps off the budget; false, the check marked cut short,
  // when they are not left.
  bool spend(uint64_t work) {
    // A request that does not fit empties the budget, so smaller ones fail afterwards too: with 10
    // steps left, asking for 12 leaves 0, and asking for 1 then fails.
    if (work > budget_) {
      budget_ = 0;
      check_->complete = false;
      return false;
    }
    budget_ -= work;
    return true;
  }

  void add(CheckFinding finding) {
    const size_t rule = static_cast<size_t>(finding.rule);
    // The count rises for each finding, stored or not, so the totals stay right when the list has
    // reached its cap.
    if (check_->ruleCounts[rule]++ < kMostFindingsPerRule) check_->findings.push_back(finding);
  }

  // A node's box of each child against the seg ends of that child's subtree.
  void checkBoxes() {
    // Boxes are looked up by node number, so the rule applies only when there is one entry per
    // node.
    if (tree_.boxes.size() != tree_.nodes.size()) return;
    // The bounds of the seg ends below a child. While any is false the zeros are placeholders and
    // must not be compared, or the origin would enter the bounds.
    struct Extent {
      bool any = false;
      Fixed value[4] = {0, 0, 0, 0};   // min x, max x, min y, max y
      uint32_t seg[4] = {0, 0, 0, 0};  // the seg that gives each
    };
    auto take = [](Extent* e, const TreeVertex& p, uint32_t seg) {
      const Fixed values[4] = {p.x, p.x, p.y, p.y};
      // Even entries are minima and odd ones maxima. The comparison is strict, so the first seg to
      // reach a bound keeps it on a tie.
      for (int k = 0; k < 4; ++k) {
        const bool better = !e->any || (k % 2 == 0 ? values[k] < e->value[k] : values[k] > e->value[k]);
        if (better) {
          e->value[k] = values[k];
          e->seg[k] = seg;
        }
      }
      e->any = true;
    };
    auto merge = [](Extent* e, const Extent& other) {
      if (!other.any) return;
      for (int k = 0; k < 4; ++k) {
        const bool better = !e->any || (k % 2 == 0 ? other.value[k] < e->value[k] : other.value[k] > e->value[k]);
        if (better) {
          e->value[k] = other.value[k];
          e->seg[k] = other.seg[k];
        }
      }
      e->any = true;
    };
    std::vector<Extent> subsectorExtent(tree_.subsectors.size());
    for (uint32_t s = 0; s < tree_.subsectors.size(); ++s) {
      if (!shape_.subsectorReached[s]) continue;
      const auto [first, end] = segsOf(tree_, s);
      for (uint64_t g = first; g < end; ++g) {
        for (uint32_t v : {tree_.segs[g].v1, tree_.segs[g].v2}) {
          if (const TreeVertex* p = vertexOf(tree_, v)) take(&subsectorExtent[s], *p, static_cast<uint32_t>(g));
        }
      }
    }
    std::vector<Extent> nodeExtent(tree_.nodes.size());
    struct Found {
      uint32_t node;
      uint8_t child;
      int64_t over;
      uint32_t seg;
    };
    std::vector<Found> found;
    // Backwards through preorder, children come before their parents, so an extent is complete by
    // the time the parent reads it.
    for (auto it = shape_.preorder.rbegin(); it != shape_.preorder.rend(); ++it) {
      const uint32_t n = *it;
      for (uint8_t side = 0; side < 2; ++side) {
        const tree::Child child = tree_.nodes[n].child[side];
        const Extent* extent = nullptr;
        if (child.isSubsector && child.index < subsectorExtent.size()) extent = &subsectorExtent[child.index];
        // A child node counts only through the link by which the walk reached it. Through another
        // link its extent may not be formed yet, for instance when a node points back to one above
        // it.
        if (!child.isSubsector && child.index < nodeExtent.size() && shape_.nodeParent[child.index].node == n &&
            shape_.nodeParent[child.index].side == side) {
          extent = &nodeExtent[child.index];
        }
        if (extent == nullptr || !extent->any) continue;
        merge(&nodeExtent[n], *extent);
        const tree::TreeBox& box = tree_.boxes[n].child[side];
        // Box sides are whole map units and are scaled to raw; a positive value means that a seg
        // end lies past that side. With left = 10 and a smallest x of 8.5 units, 655360 - 557056 =
        // 98304 raw, 1.5 units too far.
        const int64_t over[4] = {int64_t{box.left} * kUnit - extent->value[0], extent->value[1] - int64_t{box.right} * kUnit,
                                 int64_t{box.bottom} * kUnit - extent->value[2], extent->value[3] - int64_t{box.top} * kUnit};
        int worst = 0;
        for (int k = 1; k < 4; ++k) {
          if (over[k] > over[worst]) worst = k;
        }
        // Less than one unit passes, since a box side is a whole number and cannot follow a
        // fraction. One finding is made per box, for its worst side.
        if (over[worst] >= kUnit) found.push_back(Found{n, side, over[worst], extent->seg[worst]});
      }
    }
    // The loop above met the nodes in reverse preorder. Sorting before add decides which findings
    // fall under the cap: those of the lowest node numbers.
    std::sort(found.begin(), found.end(), [](const Found& p, const Found& q) {
      return std::tie(p.node, p.child) < std::tie(q.node, q.child);
    });
    for (const Found& f : found) {
      CheckFinding finding;
      finding.rule = CheckRule::BoxTooSmall;
      finding.node = f.node;
      finding.child = f.child;
      finding.seg = f.seg;
      finding.subsector = shape_.segOwner[f.seg];
      finding.hasAmount = true;
      finding.amount = Amount{static_cast<UWide>(f.over), kUnit};
      add(finding);
    }
  }

  // Each seg end against every partition above its subsector.
  void checkWrongSide() {
    // A chain of nodes puts a subsector below thousands of partitions.
    for (uint32_t s = 0; s < tree_.subsectors.size(); ++s) {
      if (!shape_.subsectorReached[s]) continue;
      const auto [first, end] = segsOf(tree_, s);
      uint32_t depth = 0;
      for (Parent up = shape_.subsectorParent[s]; up.node != kNoIndex; up = shape_.nodeParent[up.node]) ++depth;
      // Charged before the work: 3 segs below 20 partitions cost 20 * 4 = 80 steps. The extra 1
      // pays for counting the depth, even when the subsector has no segs. When the budget fails,
      // the remaining subsectors are not looked at.
      if (!spend(uint64_t{depth} * (end - first + 1))) return;
      for (uint64_t g = first; g < end; ++g) {
        bool any = false;
        Amount worst;
        uint32_t worstNode = kNoIndex;
        // Climbs from the subsector to the root. up.side is the child taken at each node, and so
        // the side of its partition on which the seg should lie.
        for (Parent up = shape_.subsectorParent[s]; up.node != kNoIndex; up = shape_.nodeParent[up.node]) {
          const tree::TreeNode& node = tree_.nodes[up.node];
          const TreeVertex p{node.x, node.y};
          for (uint32_t v : {tree_.segs[g].v1, tree_.segs[g].v2}) {
            const TreeVertex* q = vertexOf(tree_, v);
            if (q == nullptr) continue;
            const Wide cross = crossOf(node.dx, node.dy, p, *q);
            // Child 0 lies on the right (cross <= 0), child 1 on the left.
            const bool far = up.side == 0 ? cross > 0 : cross < 0;
            // A point on the far side but within the format's allowance passes, so vertices
            // rounded when they were stored are not reported.
            if (!far || !beyond(cross, node.dx, node.dy, h_)) continue;
            const Amount amount = lineDistance(cross, node.dx, node.dy);
            // One finding per seg, naming the partition it strays from the most; on a tie the one
            // nearest the subsector stays.
            if (!any || amountLess(worst, amount)) {
              worst = amount;
              worstNode = up.node;
            }
            any = true;
          }
        }
        if (!any) continue;
        CheckFinding finding;
        finding.rule = CheckRule::WrongSide;
        finding.node = worstNode;
        finding.subsector = s;
        finding.seg = static_cast<uint32_t>(g);
        finding.hasAmount = true;
        finding.amount = worst;
        add(finding);
      }
    }
  }

  // kNoIndex stands for a linedef out of range, a side other than 0 or 1, and a side without a
  // sector alike; callers cannot tell these apart.
  uint32_t sectorOfSeg(const tree::TreeSeg& seg) const {
    if (seg.lineDef >= level_.lines.size() || seg.side > 1) return kNoIndex;
    return level_.lines[seg.lineDef].sector[seg.side];
  }

  void checkSectors() {
    for (uint32_t s = 0; s < tree_.subsectors.size(); ++s) {
      if (!shape_.subsectorReached[s]) continue;
      const auto [first, end] = segsOf(tree_, s);
      bool haveFirst = false;
      uint32_t sector = kNoIndex;
      for (uint64_t g = first; g < end; ++g) {
        const tree::TreeSeg& seg = tree_.segs[g];
        // Segs without a linedef face no sector and are passed over, also in the choice of the
        // first.
        if (seg.lineDef == tree::kNoLineDef) continue;
        const uint32_t faces = sectorOfSeg(seg);
        if (!haveFirst) {
          haveFirst = true;
          sector = faces;
          continue;
        }
        // Compared with the first seg, not with the previous one. Segs facing 3, 3, 5 and 5 give
        // two findings, each with the sectors 3 and 5; kNoIndex is compared like any sector.
        if (faces == sector) continue;
        CheckFinding finding;
        finding.rule = CheckRule::MixedSectors;
        finding.subsector = s;
        finding.seg = static_cast<uint32_t>(g);
        finding.sectors[0] = sector;
        finding.sectors[1] = faces;
        add(finding);
      }
    }
  }

  void checkOffLineDef() {
    CheckCounts& counted = check_->counted;
    for (uint32_t s = 0; s < tree_.subsectors.size(); ++s) {
      if (!shape_.subsectorReached[s]) continue;
      const auto [first, end] = segsOf(tree_, s);
      for (uint64_t g = first; g < end; ++g) {
        const tree::TreeSeg& seg = tree_.segs[g];
        if (seg.lineDef >= level_.lines.size() || !level_.lines[seg.lineDef].present) continue;
        const CheckLevel::Line& line = level_.lines[seg.lineDef];
        const int64_t dx = int64_t{line.b.x} - line.a.x, dy = int64_t{line.b.y} - line.a.y;
        // A linedef of zero length has no direction to measure from; its crosses would all be 0.
        if (dx == 0 && dy == 0) continue;
        Amount worst;
        bool far = false, off = false;
        for (uint32_t v : {seg.v1, seg.v2}) {
          const TreeVertex* q = vertexOf(tree_, v);
          if (q == nullptr) continue;
          // Measured from the endless line through the linedef, so a seg that runs past the
          // linedef's ends but stays in line with it is not off.
          const Wide cross = crossOf(dx, dy, line.a, *q);
          if (cross == 0) continue;
          const Amount amount = lineDistance(cross, dx, dy);
          if (!off || amountLess(worst, amount)) worst = amount;
          off = true;
          far = far || beyond(cross, dx, dy, h_);
        }
        if (!off) continue;
        // Off the line but within the allowance: counted and not reported, as rounded vertices
        // give such offsets.
        if (!far) {
          // The increment sits in the condition and must run for each such seg. The first one sets
          // the largest outright, as there is no earlier value to compare with.
          if (counted.segsOffLineDef++ == 0 || amountLess(counted.largestOffLineDef, worst)) {
            counted.largestOffLineDef = worst;
          }
          continue;
        }
        CheckFinding finding;
        finding.rule = CheckRule::OffLineDef;
        finding.subsector = s;
        finding.seg = static_cast<uint32_t>(g);
        finding.hasAmount = true;
        finding.amount = worst;
        add(finding);
      }
    }
  }

  // The sector the first seg of s with a linedef faces; false for none.
  bool firstSector(uint32_t s, uint32_t* sector) const {
    // True means that a seg with a linedef exists; the sector can still be kNoIndex when that
    // linedef or its side has none.
    const auto [first, end] = segsOf(tree_, s);
    for (uint64_t g = first; g < end; ++g) {
      if (tree_.segs[g].lineDef == tree::kNoLineDef) continue;
      *sector = sectorOfSeg(tree_.segs[g]);
      return true;
    }
    return false;
  }

  // The sector that holds each leaf, against the one its first seg faces.
  // The point asked is the centroid of the polygon's first three corners:
  // inside the convex polygon, so in the sector of its centroid wherever
  // no linedef runs through the leaf (and where one does, that line
  // crosses the leaf, a fault the other rules meet).  Its denominator is
  // the product of three corners', where the centroid's is of all.
  void checkLeafSectors(const LeafPolygons& leaves) {
    // Asks level_.sectors, which prepareCheckLevel fills only when called with mapFaults.
    // Subsectors with no linedef seg are skipped, as they name no sector to compare.
    for (uint32_t s = 0; s < tree_.subsectors.size(); ++s) {
      if (!shape_.subsectorReached[s] || leaves.leaves[s].empty()) continue;
      uint32_t faces = kNoIndex;
      if (!firstSector(s, &faces)) continue;
      const ExactPoint c[3] = {leafCorner(leaves, s, 0), leafCorner(leaves, s, 1), leafCorner(leaves, s, 2)};
      ExactPoint inside;
      // The mean of three fractions over a common denominator. Corners (0, 0), (3, 0) and (0, 3)
      // with denominator 1 give x = 3, y = 3 and den = 3, the point (1, 1).
      inside.x = c[0].x * c[1].den * c[2].den + c[1].x * c[0].den * c[2].den + c[2].x * c[0].den * c[1].den;
      inside.y = c[0].y * c[1].den * c[2].den + c[1].y * c[0].den * c[2].den + c[2].y * c[0].den * c[1].den;
      inside.den = 3 * c[0].den * c[1].den * c[2].den;
      uint64_t work = 0;
      const uint32_t holds = sectorAt(level_.sectors, inside, nullptr, &work);
      // The cost is known only after the search, so it is charged afterwards; if the budget cannot
      // cover it, this answer is dropped and the rule ends.
      if (!spend(work)) return;
      if (holds == faces) continue;
      CheckFinding finding;
      finding.rule = CheckRule::OtherSector;
      finding.subsector = s;
      finding.sectors[0] = faces;
      finding.sectors[1] = holds;
      add(finding);
    }
  }

  void checkEmptyLeaves(const LeafPolygons& leaves) {
    for (uint32_t s = 0; s < tree_.subsectors.size(); ++s) {
      // Subsectors the walk never reached are left out, so only leaves that belong to the tree can
      // be reported as empty.
      if (!shape_.subsectorReached[s] || !leaves.leaves[s].empty()) continue;
      CheckFinding finding;
      finding.rule = CheckRule::EmptySubsector;
      finding.subsector = s;
      add(finding);
    }
  }

  // Leaves whose polygon lies partly outside the box their parent holds
  // for them: counted, as builders make boxes from segs.
  void countLeavesOutOfBoxes(const LeafPolygons& leaves) {
    CheckCounts& counted = check_->counted;
    // Without one box entry per node nothing can be compared, and the flag tells that apart from a
    // count of zero.
    counted.leavesKnown = tree_.boxes.size() == tree_.nodes.size();
    if (!counted.leavesKnown) return;
    for (uint32_t s = 0; s < tree_.subsectors.size(); ++s) {
      const Parent parent = shape_.subsectorParent[s];
      // A tree that is a single subsector has no parent and so no box to hold its leaf.
      if (!shape_.subsectorReached[s] || parent.node == kNoIndex || leaves.leaves[s].empty()) continue;
      const tree::TreeBox& box = tree_.boxes[parent.node].child[parent.side];
      // The worst overshoot as num / den raw units, num > 0.
      ExactInt worstNum = 0, worstDen = 1;
      for (uint32_t k = 0; k < cornerCount(leaves, s); ++k) {
        const ExactPoint c = leafCorner(leaves, s, k);
        // A corner is c.x / c.den, so the box side is multiplied by the denominator instead of
        // dividing the corner. The four values are overshoots times c.den, positive when outside.
        const ExactInt overs[4] = {ExactInt(int64_t{box.left} * kUnit) * c.den - c.x,
                                   c.x - ExactInt(int64_t{box.right} * kUnit) * c.den,
                                   ExactInt(int64_t{box.bottom} * kUnit) * c.den - c.y,
                                   c.y - ExactInt(int64_t{box.top} * kUnit) * c.den};
        for (const ExactInt& over : overs) {
          // Compares over / c.den with worstNum / worstDen by cross products, which needs positive
          // denominators. An overshoot of 3/2 beats 1/1, as 3 * 1 > 1 * 2.
          if (over > 0 && over * worstDen > worstNum * c.den) {
            worstNum = over;
            worstDen = c.den;
          }
        }
      }
      if (worstNum == 0) continue;
      const Amount amount{toWide(worstNum), toWide(worstDen) * kUnit};
      if (counted.leavesOutOfBox++ == 0 || amountLess(counted.largestOutOfBox, amount)) counted.largestOutOfBox = amount;
    }
  }

  // Moves the value over in two 64-bit halves. It must be neither negative nor 2^128 or more; the
  // caller passes a positive overshoot and its denominator.
  static UWide toWide(const ExactInt& value) {
    const ExactInt mask = (ExactInt(1) << 64) - 1;
    return (UWide{(value >> 64).convert_to<uint64_t>()} << 64) | (value & mask).convert_to<uint64_t>();
  }

  void checkCoverage(const LeafPolygons& leaves) {
    AreaSum sum;
    for (uint32_t s = 0; s < tree_.subsectors.size(); ++s) {
      // Unreached subsectors are left out of the sum, so area that only they cover shows up as
      // missing.
      if (shape_.subsectorReached[s]) sum.addLeaf(leaves, s);
    }
    const ExactArea leafArea = sum.value();
    const UWide enclosed = magnitude(level_.enclosedArea2);
    ExactArea sectorArea = ExactArea(boost::multiprecision::cpp_int(uint64_t(enclosed >> 64)) << 64 |
                                     boost::multiprecision::cpp_int(uint64_t(enclosed)));
    if (level_.enclosedArea2 < 0) sectorArea = -sectorArea;
    // enclosedArea2 is twice the area in raw units squared. A square of one map unit holds 2 *
    // 65536 * 65536 there and comes out as 1.
    sectorArea /= ExactArea(2) * kUnit * kUnit;
    // No allowance: both areas are exact, so the smallest difference is a finding.
    if (compareAreas(leafArea, sectorArea) == 0) return;
    const ExactArea difference = leafArea < sectorArea ? ExactArea(sectorArea - leafArea) : ExactArea(leafArea - sectorArea);
    // Reported to 7 decimals, as every amount is.
    const boost::multiprecision::cpp_int scaled =
        boost::multiprecision::numerator(difference) * 10000000 / boost::multiprecision::denominator(difference);
    CheckFinding finding;
    finding.rule = CheckRule::Coverage;
    finding.hasAmount = true;
    // The decimals are cut, not rounded: a difference of 1/3 is kept as 3333333 / 10000000. One
    // below the last decimal shows as 0 and is still reported.
    finding.amount = Amount{UWide{scaled.convert_to<uint64_t>()}, 10000000};
    finding.coverageLess = leafArea < sectorArea;
    // This finding names no subsector, so tagMapFault has no segs to go by; the level's first
    // stored crossing is given here instead.
    if (!level_.crossings.empty()) {
      finding.mapFault = MapFault::Crossing;
      finding.mapLines[0] = level_.crossings[0].lines[0];
      finding.mapLines[1] = level_.crossings[0].lines[1];
    }
    add(finding);
  }

  // Whether direction (x, y) points into the upper half turn [0, pi).
  static bool upper(int64_t x, int64_t y) { return y > 0 || (y == 0 && x > 0); }

  // Checks first that the segs of a subsector join up into a loop, then the loop's shape. At most
  // one finding comes from each subsector, for the first fault met.
  void checkGlLoops() {
    std::vector<TreeVertex> corners;
    std::vector<uint32_t> cornerSeg;
    for (uint32_t s = 0; s < tree_.subsectors.size(); ++s) {
      if (!shape_.subsectorReached[s]) continue;
      const auto [first, end] = segsOf(tree_, s);
      if (first == end) continue;
      CheckFinding finding;
      finding.rule = CheckRule::GlNotConvex;
      finding.subsector = s;
      // The loop: each seg ends where the next starts, the last where the first does.
      bool known = true;
      for (uint64_t g = first; g < end && finding.loop == CheckFinding::Loop::None; ++g) {
        const uint64_t next = g + 1 == end ? first : g + 1;
        const TreeVertex* to = vertexOf(tree_, tree_.segs[g].v2);
        const TreeVertex* from = vertexOf(tree_, tree_.segs[next].v1);
        // With a vertex out of range the loop cannot be followed, so nothing is reported for this
        // subsector.
        if (to == nullptr || from == nullptr) {
          known = false;
          break;
        }
        if (samePoint(*to, *from)) continue;
        // Setting loop also ends the for, so the first gap is the one named. Its size is the
        // larger of the x and y differences.
        finding.loop = CheckFinding::Loop::Open;
        finding.seg = static_cast<uint32_t>(g);
        finding.hasAmount = true;
        finding.amount = Amount{static_cast<UWide>(std::max(absolute(int64_t{to->x} - from->x),
                                                            absolute(int64_t{to->y} - from->y))),
                                kUnit};
      }
      if (!known) continue;
      if (finding.loop == CheckFinding::Loop::None) checkLoopShape(first, end, &corners, &cornerSeg, &finding);
      if (finding.loop != CheckFinding::Loop::None) add(finding);
    }
  }

  // The corners of a closed loop: every turn to the right (clockwise, the
  // subsector on the segs' right), none back, once round.
  void checkLoopShape(uint64_t first, uint64_t end, std::vector<TreeVertex>* corners,
                      std::vector<uint32_t>* cornerSeg, CheckFinding* finding) {
    corners->clear();
    cornerSeg->clear();
    for (uint64_t g = first; g < end; ++g) {
      // Indexed directly: this runs only after checkGlLoops has looked up the first vertex of each
      // seg in the range.
      const TreeVertex& p = tree_.vertices[tree_.segs[g].v1];
      // Segs of zero length add no corner. They would give an edge without direction, whose turn
      // is 0 and says nothing of the shape.
      if (!corners->empty() && samePoint(corners->back(), p)) continue;
      corners->push_back(p);
      cornerSeg->push_back(static_cast<uint32_t>(g));
    }
    // The list is cyclic, so a last corner equal to the first is the same repetition across the
    // seam.
    while (corners->size() > 1 && samePoint(corners->back(), corners->front())) {
      corners->pop_back();
      cornerSeg->pop_back();
    }
    const size_t count = corners->size();
    // One or two distinct corners enclose no area: the loop runs out and straight back.
    if (count < 3) {
      finding->loop = CheckFinding::Loop::TurnsBack;
      finding->seg = static_cast<uint32_t>(first);
      return;
    }
    int64_t winding = 0;
    for (size_t k = 0; k < count; ++k) {
      const TreeVertex& p = (*corners)[(k + count - 1) % count];
      const TreeVertex& c = (*corners)[k];
      const TreeVertex& n = (*corners)[(k + 1) % count];
      const int64_t ax = int64_t{c.x} - p.x, ay = int64_t{c.y} - p.y;
      const int64_t bx = int64_t{n.x} - c.x, by = int64_t{n.y} - c.y;
      const Wide turn = Wide{ax} * by - Wide{ay} * bx;
      const Wide dot = Wide{ax} * bx + Wide{ay} * by;
      // With no turn, the sign of dot tells going straight on (positive) from doubling back
      // (negative). Straight on is allowed, as a wall may be split into several segs.
      if (turn == 0 && dot < 0) {
        finding->loop = CheckFinding::Loop::TurnsBack;
        finding->seg = (*cornerSeg)[k];
        return;
      }
      // A left turn puts the corner on the right of the line from p to n.
      const int64_t px = int64_t{n.x} - p.x, py = int64_t{n.y} - p.y;
      // The turn has the same size as the cross of c against the line from p to n, so the test and
      // the amount measure how far c lies from that line. Left turns within the allowance pass.
      if (turn > 0 && beyond(turn, px, py, h_)) {
        finding->loop = CheckFinding::Loop::WrongTurn;
        finding->seg = (*cornerSeg)[k];
        finding->hasAmount = true;
        finding->amount = lineDistance(turn, px, py);
        return;
      }
      // Counts the times the edge direction passes angle 0 clockwise, less the times it passes
      // back. A clockwise square goes up, right, down, left: only the step from right to down
      // leaves the upper half, so the result is 1.
      if (turn < 0 && upper(ax, ay) && !upper(bx, by)) ++winding;
      if (turn > 0 && !upper(ax, ay) && upper(bx, by)) --winding;
    }
    // Turning right at each corner is not enough: a five-pointed star drawn in one stroke does so
    // too and goes round twice, which gives 2.
    if (winding != 1) {
      finding->loop = CheckFinding::Loop::Winds;
      finding->winding = winding;
      finding->seg = static_cast<uint32_t>(first);
    }
  }

  // Whether the crossing point lies in the region of subsector s: on the
  // side of every partition above it that the path takes, lines included.
  bool inRegion(uint32_t s, const CheckLevel::Crossing& crossing) const {
    // A subsector that is the root has no partitions above it, so its region is the whole plane
    // and any crossing is in it.
    for (Parent up = shape_.subsectorParent[s]; up.node != kNoIndex; up = shape_.nodeParent[up.node]) {
      const tree::TreeNode& node = tree_.nodes[up.node];
      // A partition without direction has no sides and cannot exclude a point.
      if (node.dx == 0 && node.dy == 0) continue;
      const ExactLine partition{node.x, node.y, node.dx, node.dy};
      // An overlap has a stored point with raw coordinates. Otherwise the meeting point of the two
      // lines is tested against the partition without being rounded to raw units first.
      const int side = crossing.overlap ? sideOfPoint(partition, crossing.at.x, crossing.at.y)
                                        : sideOfCorner(exactLineOf(level_.lines[crossing.lines[0]]),
                                                       exactLineOf(level_.lines[crossing.lines[1]]), partition);
      if (up.side == 0 ? side > 0 : side < 0) return false;
    }
    return true;
  }

  // Whether a seg of [first, end) lies on linedef `line` (a miniseg along
  // it, say): then the line bounds the leaf.
  bool segOnLine(uint64_t first, uint64_t end, uint32_t line) const {
    const CheckLevel::Line& on = level_.lines[line];
    const int64_t dx = int64_t{on.b.x} - on.a.x, dy = int64_t{on.b.y} - on.a.y;
    for (uint64_t g = first; g < end; ++g) {
      const TreeVertex* p = vertexOf(tree_, tree_.segs[g].v1);
      const TreeVertex* q = vertexOf(tree_, tree_.segs[g].v2);
      if (p == nullptr || q == nullptr) continue;
      // Exact, with no allowance, and both ends must lie within the linedef, not just on its
      // extension.
      if (crossOf(dx, dy, on.a, *p) == 0 && crossOf(dx, dy, on.a, *q) == 0 && withinSpan(on.a, on.b, *p) &&
          withinSpan(on.a, on.b, *q)) {
        return true;
      }
    }
    return false;
  }

  // Looks for a fault of the map that may explain the finding, and the first match stays. The
  // order is a crossing of one of the subsector's own linedefs, a crossing within its region or
  // along its segs, an unclosed sector, and a linedef with one sector on both sides.
  void tagMapFault(CheckFinding* finding) {
    const uint32_t s = finding->subsector;
    if (s == kNoIndex || s >= tree_.subsectors.size()) return;
    const auto [first, end] = segsOf(tree_, s);
    for (uint64_t g = first; g < end; ++g) {
      const uint32_t line = tree_.segs[g].lineDef;
      if (line >= level_.lines.size()) continue;
      if (level_.crossingOf[line] != kNoIndex) {
        const CheckLevel::Crossing& crossing = level_.crossings[level_.crossingOf[line]];
        finding->mapFault = MapFault::Crossing;
        finding->mapLines[0] = crossing.lines[0];
        finding->mapLines[1] = crossing.lines[1];
        return;
      }
    }
    uint64_t depth = 0;
    // Each step up is paid for; if the budget runs out on the way, the loop below returns at its
    // first crossing.
    for (Parent up = shape_.subsectorParent[s]; up.node != kNoIndex && spend(1); up = shape_.nodeParent[up.node]) ++depth;
    for (const CheckLevel::Crossing& crossing : level_.crossings) {
      // Once the check is cut short, by this search or an earlier rule, the finding is left
      // without a map fault, and the later kinds are not tried either.
      if (!check_->complete || !spend(depth + (end - first))) return;
      if (!inRegion(s, crossing) && !segOnLine(first, end, crossing.lines[0]) &&
          !segOnLine(first, end, crossing.lines[1])) {
        continue;
      }
      finding->mapFault = MapFault::Crossing;
      finding->mapLines[0] = crossing.lines[0];
      finding->mapLines[1] = crossing.lines[1];
      return;
    }
    for (uint64_t g = first; g < end; ++g) {
      const uint32_t line = tree_.segs[g].lineDef;
      if (line >= level_.lines.size() || level_.unclosedSector[line] == kNoIndex) continue;
      finding->mapFault = MapFault::Unclosed;
      finding->mapLines[0] = line;
      finding->mapSector = level_.unclosedSector[line];
      return;
    }
    for (uint64_t g = first; g < end; ++g) {
      const uint32_t line = tree_.segs[g].lineDef;
      if (line >= level_.lines.size()) continue;
      const CheckLevel::Line& on = level_.lines[line];
      // Two sides without a sector are equal as well, hence the test for kNoIndex first.
      if (on.sector[0] == kNoIndex || on.sector[0] != on.sector[1]) continue;
      finding->mapFault = MapFault::SameSector;
      finding->mapLines[0] = line;
      finding->mapSector = on.sector[0];
      return;
    }
  }

  const tree::Tree& tree_;
  const bool glTree_;
  const CheckLevel& level_;
  TreeCheck* check_;
  // How far, in raw units, a point may stray from a line before it is reported.
  const int64_t h_;
  Shape shape_;
  // Initialized from level_, so it must stay declared after it: members are initialized in order
  // of declaration.
  uint64_t budget_ = level_.budgets.steps;
};

}  // namespace

const char* checkRuleName(CheckRule rule) {
  switch (rule) {
    case CheckRule::BoxTooSmall: return "box-too-small";
    case CheckRule::WrongSide: return "wrong-side";
    case CheckRule::MixedSectors: return "mixed-sectors";
    case CheckRule::OtherSector: return "other-sector";
    case CheckRule::EmptySubsector: return "empty-subsector";
    case CheckRule::OffLineDef: return "off-linedef";
    case CheckRule::GlNotConvex: return "gl-not-convex";
    case CheckRule::Coverage: return "coverage";
  }
  // Reached by a value that none of the cases names.
  return "?";
}

const char* checkRuleEffect(CheckRule rule) {
  switch (rule) {
    case CheckRule::BoxTooSmall: return "what lies outside the box is culled: subsectors in view are not drawn";
    case CheckRule::WrongSide: return "the seg is drawn and clipped on the wrong side of the partition";
    case CheckRule::MixedSectors:
      return "part of the subsector takes the first seg's sector: wrong floor, ceiling and height";
    case CheckRule::OtherSector:
      return "the subsector takes another sector's floor: players stand on air or stick to an invisible step";
    case CheckRule::EmptySubsector: return "the subsector covers nothing: renderers and collision meet an empty leaf";
    case CheckRule::OffLineDef: return "the drawn wall and the blocking line differ: slime trails and gaps";
    case CheckRule::GlNotConvex: return "GL renderers draw the subsector's floor wrong or not at all";
    case CheckRule::Coverage: return "leaves overlap or leave holes: floors drawn twice or missing";
  }
  return "?";
}

bool checkRuleNeedsPolygons(CheckRule rule) {
  // Must agree with run, which makes the calls for these three rules only when it has polygons.
  return rule == CheckRule::OtherSector || rule == CheckRule::EmptySubsector || rule == CheckRule::Coverage;
}

// a.num / a.den < b.num / b.den with both sides multiplied out, so the denominators must be
// positive. For 1/2 and 2/3 it compares 1 * 3 with 2 * 2.
bool amountLess(const Amount& a, const Amount& b) { return productLess(a.num, b.den, b.num, a.den); }

int64_t allowanceOf(tree::TreeFormat format) {
  // One map unit for the two formats whose vertices are whole map units, where a split point is
  // rounded to the grid; 2 raw units, 2/65536 of a map unit, for the others.
  return format == tree::TreeFormat::Vanilla || format == tree::TreeFormat::GlV1 ? kUnit : 2;
}

uint64_t TreeCheck::total() const {
  // Sums the counts and not the list, so findings beyond the cap per rule are included.
  uint64_t sum = 0;
  for (uint64_t count : ruleCounts) sum += count;
  return sum;
}

// Run once per level, after which the result can serve several trees. Without mapFaults it stops
// before the crossings, the unclosed sectors and the sector finder; that is enough for countTree,
// which uses none of them.
void prepareCheckLevel(const tree::LevelGeometry& geometry, uint32_t lineCount, CheckLevel* level, bool mapFaults,
                       const CheckBudgets& budgets) {
  *level = CheckLevel{};
  // Set after the reset above, which would wipe it.
  level->budgets = budgets;
  // As many lines as the level names, up to the last that it holds: a
  // count is the caller's, the lines are bytes read.
  uint32_t held = 0;
  // Highest line number plus one: a count of 50000 with lines numbered up to 11 makes an array of
  // 12, not of 50000.
  for (const tree::GeometryLine& line : geometry.lines) held = std::max(held, line.lineDef + 1);
  lineCount = std::min(lineCount, held);
  level->lines.resize(lineCount);
  for (const tree::GeometryLine& line : geometry.lines) {
    // A line that names a vertex out of range keeps its slot but stays not present, so line
    // numbers still index the array.
    if (line.lineDef >= lineCount || line.v1 >= geometry.vertices.size() || line.v2 >= geometry.vertices.size()) continue;
    CheckLevel::Line& kept = level->lines[line.lineDef];
    kept.present = true;
    kept.a = geometry.vertices[line.v1];
    kept.b = geometry.vertices[line.v2];
    for (int side = 0; side < 2; ++side) {
      const uint32_t sector = tree::sectorOfSide(geometry, line, side);
      kept.sector[side] = sector == tree::kNoSide ? kNoIndex : sector;
      if (kept.sector[side] == kNoIndex) continue;
      // A side turned so that its sector lies on its right: the shoelace
      // sum of such sides is minus twice the area they enclose.
      const TreeVertex& from = side == 0 ? kept.a : kept.b;
      const TreeVertex& to = side == 0 ? kept.b : kept.a;
      // A unit square with its sector on the right runs (0,0), (0,1), (1,1), (1,0); the terms are
      // 0, -1, -1 and 0, and taking them away gives 2, twice its area. A line with a sector on
      // both sides adds and removes the same amount, so only borders with a sector on one side are
      // left.
      level->enclosedArea2 -= Wide{from.x} * to.y - Wide{to.x} * from.y;
    }
  }
  for (const CheckLevel::Line& line : level->lines) {
    if (line.present && line.sector[0] != kNoIndex && line.sector[0] == line.sector[1]) ++level->sameSectorLines;
  }
  // Filled before the early return, so that tagMapFault can index both lists by line whether or
  // not map faults were sought.
  level->crossingOf.assign(lineCount, kNoIndex);
  level->unclosedSector.assign(lineCount, kNoIndex);
  levelLinesFrom(geometry, &level->leafLines);
  if (!mapFaults) return;
  findCrossings(level);
  for (uint32_t k = 0; k < level->crossings.size(); ++k) {
    for (uint32_t line : level->crossings[k].lines) {
      // A line in several crossings keeps the first one.
      if (level->crossingOf[line] == kNoIndex) level->crossingOf[line] = k;
    }
  }
  findUnclosedSectors(level);
  buildSectorFinder(level->lines, &level->sectors);
}

namespace {

// The polygons of a tree, kept by each thread from tree to tree.
thread_local LeafPolygons keptPolygons;

}  // namespace

// Passes false for glTree because count does not check loops. If the polygons cannot be formed it
// passes null, and only the segs off their linedefs are counted.
void countTree(const tree::Tree& tree, const CheckLevel& level, CheckCounts* counted) {
  TreeCheck check;
  const bool polygons = computeLeafPolygons(tree, level.leafLines, &keptPolygons);
  Checker(tree, false, level, &check).count(polygons ? &keptPolygons : nullptr);
  *counted = check.counted;
}

// Rounded to a double; where the order of two amounts matters, amountLess compares the exact
// fractions.
double amountValue(const Amount& amount) { return static_cast<double>(amount.num) / static_cast<double>(amount.den); }

// Resets the result first, then records whether the polygon rules could run. The polygons live in
// storage that the next tree on this thread overwrites, so nothing in the result may point into
// them.
void checkTree(const tree::Tree& tree, bool glTree, const CheckLevel& level, TreeCheck* check, bool polygons) {
  LeafPolygons& kept = keptPolygons;
  *check = TreeCheck{};
  const LeafPolygons* leaves = nullptr;
  if (polygons) {
    if (computeLeafPolygons(tree, level.leafLines, &kept)) {
      leaves = &kept;
      check->polygonRules = true;
    } else {
      // A tree whose polygons cannot be formed is still checked by the other rules; the reason is
      // kept so that a caller can tell rules not run from rules that found nothing.
      check->polygonProblem = kept.problem;
    }
  }
  Checker(tree, glTree, level, check).run(leaves);
}

}  // namespace varnek::geometry
