#include "compare/level_regions.h"

#include <algorithm>
#include <tuple>

namespace varnek::tree {
namespace {

using geometry::LeafPolygons;

// Tree 2's leaves in an order that holds equal polygons together: by hash,
// then by the polygons themselves (samePolygon's canonical edge order).
struct Ordered {
  uint64_t hash;
  uint32_t leaf;
};

bool segLess(const SegKey& a, const SegKey& b) {
  return std::tie(a.lineDef, a.side, a.start.x, a.start.y, a.end.x, a.end.y) <
         std::tie(b.lineDef, b.side, b.start.x, b.start.y, b.end.x, b.end.y);
}

bool segEqual(const SegKey& a, const SegKey& b) {
  return a.lineDef == b.lineDef && a.side == b.side && a.start.x == b.start.x && a.start.y == b.start.y &&
         a.end.x == b.end.x && a.end.y == b.end.y;
}

}  // namespace

bool isGlFormat(TreeFormat format) {
  return format != TreeFormat::Vanilla && format != TreeFormat::Xnod && format != TreeFormat::Znod;
}

void segKeysOf(const Tree& tree, uint32_t leaf, bool minisegs, std::vector<SegKey>* segs) {
  segs->clear();
  if (leaf >= tree.subsectors.size()) return;
  const TreeSubsector& sub = tree.subsectors[leaf];
  for (uint64_t k = sub.firstSeg; k < uint64_t{sub.firstSeg} + sub.segCount && k < tree.segs.size(); ++k) {
    const TreeSeg& seg = tree.segs[k];
    if (seg.lineDef == kNoLineDef && !minisegs) continue;
    SegKey key;
    key.lineDef = seg.lineDef;
    key.side = seg.side;
    if (seg.v1 < tree.vertices.size()) key.start = tree.vertices[seg.v1];
    if (seg.v2 < tree.vertices.size()) key.end = tree.vertices[seg.v2];
    segs->push_back(key);
  }
  std::sort(segs->begin(), segs->end(), segLess);
}

void measureLeaves(const Tree& tree, const LeafPolygons& polygons, TreeRegions* side) {
  side->status = polygons.status;
  side->problem = polygons.problem;
  side->leaves = tree.subsectors.size();
  side->emptyLeaves = 0;
  side->area = 0;
  if (polygons.status != geometry::PolygonStatus::Ok) return;
  geometry::AreaSum sum;
  for (uint32_t s = 0; s < polygons.leaves.size(); ++s) {
    if (polygons.leaves[s].empty()) {
      ++side->emptyLeaves;
    } else {
      sum.addLeaf(polygons, s);
    }
  }
  side->area = sum.value();
}

void compareRegions(const Tree& tree1, const LeafPolygons& polygons1, const Tree& tree2,
                    const LeafPolygons& polygons2, LevelRegions* regions) {
  measureLeaves(tree1, polygons1, &regions->trees[0]);
  measureLeaves(tree2, polygons2, &regions->trees[1]);
  compareMeasuredRegions(tree1, polygons1, tree2, polygons2, regions);
}

void compareMeasuredRegions(const Tree& tree1, const LeafPolygons& polygons1, const Tree& tree2,
                            const LeafPolygons& polygons2, LevelRegions* regions, const RunBoth& both) {
  regions->compared = false;
  regions->pairs.clear();
  regions->identicalArea = 0;
  regions->share = 0;
  regions->otherSegs = 0;
  regions->minisegs = isGlFormat(tree1.format) && isGlFormat(tree2.format);
  if (polygons1.status != geometry::PolygonStatus::Ok || polygons2.status != geometry::PolygonStatus::Ok) return;
  regions->compared = true;

  // Tree 2's non-empty leaves in the order of (hash, polygon), so that each
  // leaf of tree 1 finds its match by one binary search, whatever hashes
  // collide.  Polygons of one tree never repeat (leaves' regions do not
  // overlap), so one search finds at most one leaf.
  // Room kept by each thread from level to level.
  thread_local std::vector<Ordered> order;
  thread_local std::vector<uint8_t> taken;
  order.clear();
  for (uint32_t s = 0; s < polygons2.leaves.size(); ++s) {
    if (!polygons2.leaves[s].empty()) order.push_back(Ordered{geometry::polygonHash(polygons2, s), s});
  }
  std::sort(order.begin(), order.end(), [&](const Ordered& a, const Ordered& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    const int byPolygon = geometry::comparePolygons(polygons2, a.leaf, polygons2, b.leaf);
    return byPolygon != 0 ? byPolygon < 0 : a.leaf < b.leaf;
  });
  taken.assign(polygons2.leaves.size(), 0);
  for (uint32_t s = 0; s < polygons1.leaves.size(); ++s) {
    if (polygons1.leaves[s].empty()) continue;
    const uint64_t hash = geometry::polygonHash(polygons1, s);
    auto at = std::lower_bound(order.begin(), order.end(), hash, [&](const Ordered& a, uint64_t h) {
      if (a.hash != h) return a.hash < h;
      return geometry::comparePolygons(polygons2, a.leaf, polygons1, s) < 0;
    });
    // Of a repeated polygon (a tree unsound enough to have one), the first
    // leaf not taken yet.
    for (; at != order.end() && at->hash == hash && geometry::samePolygon(polygons1, s, polygons2, at->leaf); ++at) {
      if (taken[at->leaf]) continue;
      taken[at->leaf] = 1;
      IdenticalPair pair;
      pair.leaf1 = s;
      pair.leaf2 = at->leaf;
      pair.area = polygons1.leaves[s].area;
      regions->pairs.push_back(pair);
      break;
    }
  }
  // The pairs' segs and their exact area do not depend on each other: at
  // once, for the largest levels, diff --regions of freedoom2 took 4 runs'
  // medians of 24.9 to 27.8 ms where it took 25.8 to 32.1.
  const auto compareSegs = [&] {
    thread_local std::vector<SegKey> segs1, segs2;
    for (IdenticalPair& pair : regions->pairs) {
      segKeysOf(tree1, pair.leaf1, regions->minisegs, &segs1);
      segKeysOf(tree2, pair.leaf2, regions->minisegs, &segs2);
      pair.sameSegs = segs1.size() == segs2.size() && std::equal(segs1.begin(), segs1.end(), segs2.begin(), segEqual);
      if (!pair.sameSegs) ++regions->otherSegs;
    }
  };
  const auto sumArea = [&] {
    geometry::AreaSum identical;
    for (const IdenticalPair& pair : regions->pairs) identical.addLeaf(polygons1, pair.leaf1);
    regions->identicalArea = identical.value();
  };
  if (both) {
    both(compareSegs, sumArea);
  } else {
    compareSegs();
    sumArea();
  }
  regions->share = geometry::ratioOf(regions->identicalArea, regions->trees[0].area);
}

void countRegions(const LevelRegions& regions, RegionTotals* totals) {
  if (!regions.compared) return;
  ++totals->levels;
  for (int i = 0; i < 2; ++i) {
    totals->leaves[i] += regions.trees[i].leaves;
    totals->area[i] += regions.trees[i].area;
  }
  totals->identical += regions.pairs.size();
  totals->otherSegs += regions.otherSegs;
  totals->identicalArea += regions.identicalArea;
}

void clearRegionTotals(RegionTotals* totals) {
  totals->wanted = false;
  totals->levels = 0;
  totals->identical = 0;
  totals->otherSegs = 0;
  for (int i = 0; i < 2; ++i) {
    totals->leaves[i] = 0;
    totals->area[i] = 0;
  }
  totals->identicalArea = 0;
}

void addRegionTotals(const RegionTotals& from, RegionTotals* to) {
  to->levels += from.levels;
  for (int i = 0; i < 2; ++i) {
    to->leaves[i] += from.leaves[i];
    if (from.levels != 0) to->area[i] += from.area[i];
  }
  to->identical += from.identical;
  to->otherSegs += from.otherSegs;
  if (from.levels != 0) to->identicalArea += from.identicalArea;
}

}  // namespace varnek::tree
