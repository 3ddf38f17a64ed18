#include "tree/integrity.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tree/fixed_decimal.h"

namespace varnek::tree {
namespace {

enum Kind : uint8_t {
  kEmptyTree,
  kChildRange,
  kNoDirection,
  kNodeTwice,
  kNodeNever,
  kSubsectorTwice,
  kSubsectorNever,
  kSubsectorSegs,
  kSegVertex,
  kSegLine,
  kMiniseg,
  kPartnerRange,
  kPartnerMirror,
  kOpenChain,
  kKindCount,
};

// How the count of the findings not shown names them.
const char* const kKindNames[kKindCount] = {
    "trees without nodes",
    "children out of range",
    "partitions without direction",
    "nodes reached twice",
    "nodes never reached",
    "subsectors reached twice",
    "subsectors never reached",
    "subsectors without their segs",
    "seg vertices out of range",
    "seg linedefs out of range",
    "minisegs",
    "partners out of range",
    "partners that do not mirror their segs",
    "subsectors whose segs do not close",
};

// What a wrecked lump yields is mostly the same fault over and over: a few
// of each kind tell the story, a count tells the rest.
constexpr uint64_t kShownPerKind = 20;

class Report {
 public:
  explicit Report(Findings* findings) : findings_(findings) {}
  ~Report() {
    for (int kind = 0; kind < kKindCount; ++kind) {
      if (counts_[kind] <= kShownPerKind) continue;
      findings_->push_back({severities_[kind], "... and " +
                                                   std::to_string(counts_[kind] - kShownPerKind) +
                                                   " more " + kKindNames[kind]});
    }
  }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // True when a finding of `kind` will still be shown: the caller builds the
  // text only then, so a million faults cost no million strings.
  bool wants(Kind kind, Severity severity) {
    severities_[kind] = severity;
    return ++counts_[kind] <= kShownPerKind;
  }
  void add(Severity severity, std::string message) {
    findings_->push_back({severity, std::move(message)});
  }

 private:
  Findings* findings_;
  uint64_t counts_[kKindCount] = {};
  Severity severities_[kKindCount] = {};
};

std::string point(const TreeVertex& v) {
  return "(" + fixedDecimal(v.x) + ", " + fixedDecimal(v.y) + ")";
}

std::string n(uint64_t value) { return std::to_string(value); }

bool samePosition(const TreeVertex& a, const TreeVertex& b) { return a.x == b.x && a.y == b.y; }

void checkNodes(const Tree& tree, Report& report) {
  const uint64_t nodes = tree.nodes.size(), subsectors = tree.subsectors.size();
  for (uint64_t i = 0; i < nodes; ++i) {
    const TreeNode& node = tree.nodes[i];
    if (node.dx == 0 && node.dy == 0 && report.wants(kNoDirection, Severity::Error)) {
      report.add(Severity::Error, "node " + n(i) + ": the partition has no direction (dx = dy = 0)");
    }
    for (int side = 0; side < 2; ++side) {
      const Child& child = node.child[side];
      const uint64_t limit = child.isSubsector ? subsectors : nodes;
      if (child.index < limit || !report.wants(kChildRange, Severity::Error)) continue;
      const char* what = child.isSubsector ? "subsector" : "node";
      report.add(Severity::Error, "node " + n(i) + ": child " + n(side) + " is " + what + " " +
                                      n(child.index) + ", but there are " + n(limit) + " " + what +
                                      "s");
    }
  }
}

void walk(const Tree& tree, Report& report) {
  const uint64_t nodes = tree.nodes.size(), subsectors = tree.subsectors.size();
  if (nodes == 0 && subsectors != 1) {
    if (report.wants(kEmptyTree, Severity::Error)) {
      report.add(Severity::Error, "the tree has no nodes and " + n(subsectors) +
                                      " subsectors; a tree without nodes is one subsector");
    }
    return;
  }
  std::vector<uint8_t> nodeSeen(nodes, 0), subsectorSeen(subsectors, 0);
  std::vector<Child> stack{rootOf(tree)};
  while (!stack.empty()) {
    const Child at = stack.back();
    stack.pop_back();
    if (at.isSubsector) {
      if (at.index >= subsectors) continue;  // reported with the node
      if (subsectorSeen[at.index]++ && report.wants(kSubsectorTwice, Severity::Error)) {
        report.add(Severity::Error, "subsector " + n(at.index) + " is reached twice from the root");
      }
      continue;
    }
    if (at.index >= nodes) continue;
    if (nodeSeen[at.index]++) {
      // A second arrival is never followed on, so a cycle ends here.
      if (report.wants(kNodeTwice, Severity::Error)) {
        report.add(Severity::Error, "node " + n(at.index) +
                                        " is reached twice from the root (a cycle or a shared subtree)");
      }
      continue;
    }
    stack.push_back(tree.nodes[at.index].child[1]);
    stack.push_back(tree.nodes[at.index].child[0]);
  }
  for (uint64_t i = 0; i < nodes; ++i) {
    if (!nodeSeen[i] && report.wants(kNodeNever, Severity::Error)) {
      report.add(Severity::Error, "node " + n(i) + " is never reached from the root");
    }
  }
  for (uint64_t i = 0; i < subsectors; ++i) {
    if (!subsectorSeen[i] && report.wants(kSubsectorNever, Severity::Error)) {
      report.add(Severity::Error, "subsector " + n(i) + " is never reached from the root");
    }
  }
}

void checkSegs(const Tree& tree, uint32_t lineCount, bool glTree, Report& report) {
  const uint64_t segs = tree.segs.size(), vertices = tree.vertices.size();
  for (uint64_t i = 0; i < segs; ++i) {
    const TreeSeg& seg = tree.segs[i];
    for (int end = 0; end < 2; ++end) {
      const uint32_t v = end == 0 ? seg.v1 : seg.v2;
      if (v >= vertices && report.wants(kSegVertex, Severity::Error)) {
        report.add(Severity::Error, "seg " + n(i) + ": " + (end == 0 ? "v1" : "v2") + " is vertex " +
                                        n(v) + ", but there are " + n(vertices) + " vertices");
      }
    }
    if (seg.lineDef == kNoLineDef) {
      if (!glTree && report.wants(kMiniseg, Severity::Error)) {
        report.add(Severity::Error,
                   "seg " + n(i) + " has no linedef (a miniseg), which only GL trees have");
      }
    } else if (seg.lineDef >= lineCount && report.wants(kSegLine, Severity::Error)) {
      report.add(Severity::Error, "seg " + n(i) + ": linedef " + n(seg.lineDef) +
                                      ", but there are " + n(lineCount) + " lines");
    }
    if (seg.partner == kNoPartner) continue;
    if (seg.partner >= segs) {
      if (report.wants(kPartnerRange, Severity::Error)) {
        report.add(Severity::Error, "seg " + n(i) + ": partner is seg " + n(seg.partner) +
                                        ", but there are " + n(segs) + " segs");
      }
      continue;
    }
    // Each pair is looked at from its lower seg only, so it is told once.
    const TreeSeg& other = tree.segs[seg.partner];
    if (seg.partner < i && other.partner == i) continue;
    if (seg.v1 >= vertices || seg.v2 >= vertices || other.v1 >= vertices || other.v2 >= vertices) {
      continue;
    }
    const bool mirrored = samePosition(tree.vertices[seg.v1], tree.vertices[other.v2]) &&
                          samePosition(tree.vertices[seg.v2], tree.vertices[other.v1]);
    if (!mirrored && report.wants(kPartnerMirror, Severity::Warning)) {
      report.add(Severity::Warning, "seg " + n(i) + " runs " + point(tree.vertices[seg.v1]) +
                                        " to " + point(tree.vertices[seg.v2]) + ", but its partner " +
                                        n(seg.partner) + " runs " + point(tree.vertices[other.v1]) +
                                        " to " + point(tree.vertices[other.v2]));
    }
  }
}

void checkSubsectors(const Tree& tree, bool glTree, Report& report) {
  const uint64_t segs = tree.segs.size(), vertices = tree.vertices.size();
  for (uint64_t i = 0; i < tree.subsectors.size(); ++i) {
    const TreeSubsector& sub = tree.subsectors[i];
    const uint64_t first = sub.firstSeg, end = first + sub.segCount;
    if (sub.segCount == 0) {
      if (report.wants(kSubsectorSegs, Severity::Error)) {
        report.add(Severity::Error, "subsector " + n(i) + " has no segs");
      }
      continue;
    }
    if (end > segs) {
      if (report.wants(kSubsectorSegs, Severity::Error)) {
        report.add(Severity::Error, "subsector " + n(i) + ": segs " + n(first) + ".." + n(end - 1) +
                                        ", but there are " + n(segs) + " segs");
      }
      continue;
    }
    if (!glTree) continue;
    // Each seg's end must be the next one's start, the last's the first's.
    for (uint64_t k = first; k < end; ++k) {
      const TreeSeg& seg = tree.segs[k];
      const uint64_t nextIndex = k + 1 < end ? k + 1 : first;
      const TreeSeg& next = tree.segs[nextIndex];
      if (seg.v2 >= vertices || next.v1 >= vertices) break;  // reported with the seg
      if (samePosition(tree.vertices[seg.v2], tree.vertices[next.v1])) continue;
      if (report.wants(kOpenChain, Severity::Warning)) {
        report.add(Severity::Warning, "subsector " + n(i) + ": its segs do not close: seg " + n(k) +
                                          " ends at " + point(tree.vertices[seg.v2]) + ", seg " +
                                          n(nextIndex) + " starts at " + point(tree.vertices[next.v1]));
      }
      break;
    }
  }
}

// The flags and the queue of nodesSound, kept from call to call on each
// thread, so that checking a level touches no fresh memory.
thread_local std::vector<uint8_t> childSeen;
thread_local std::vector<uint32_t> nodeQueue;

// How many nodes a walk from the root reaches, breadth first, in a tree
// where no node is named twice and the root not at all: each node then has
// at most one parent, so none is queued twice and no flags are needed.
// Breadth first, because the nodes to come are then known well ahead and
// fetched before they are needed, where a depth-first walk waits for each
// node of a tree stored out of order in turn.
size_t nodesReached(const Tree& tree) {
  const TreeNode* const nodes = tree.nodes.data();
  std::vector<uint32_t>& queue = nodeQueue;
  queue.resize(tree.nodes.size());
  uint32_t* const queued = queue.data();
  constexpr size_t kAhead = 8;
  size_t end = 0;
  queued[end++] = static_cast<uint32_t>(tree.nodes.size() - 1);
  for (size_t at = 0; at < end; ++at) {
    if (at + kAhead < end) __builtin_prefetch(&nodes[queued[at + kAhead]].child);
    const TreeNode& node = nodes[queued[at]];
    for (const Child& child : node.child) {
      if (!child.isSubsector) queued[end++] = child.index;
    }
  }
  return end;
}

// True when checkNodes and walk would find nothing, told in one pass over
// the nodes and, for a tree not numbered children first, one walk without
// flags: every partition has a direction, every child is in range and
// named once, the root is named by none, and the children name every node
// but the root and every subsector.  Then each node but the root has one
// parent.  When every parent has a higher number than its children, as
// builders write them, induction down from the root (the last node) shows
// that the walk reaches each node and subsector exactly once; otherwise
// the flagless walk counts whether it does (a node it leaves out lies on a
// cycle of its own).  A tree with a fault is left to the exact checks,
// which tell what they find.
// Pays for itself: the exact walk's stack and flags took most of the
// check's time, and on trees stored out of order its waits for each node.
bool nodesSound(const Tree& tree) {
  const size_t nodes = tree.nodes.size(), subsectors = tree.subsectors.size();
  if (nodes == 0) return subsectors == 1;
  childSeen.assign(nodes + subsectors, 0);
  uint8_t* const nodeSeen = childSeen.data();
  uint8_t* const subsectorSeen = nodeSeen + nodes;
  uint8_t twice = 0;
  size_t nodeChildren = 0;
  bool childrenFirst = true;
  for (size_t i = 0; i < nodes; ++i) {
    const TreeNode& node = tree.nodes[i];
    if (node.dx == 0 && node.dy == 0) return false;
    for (const Child& child : node.child) {
      if (child.isSubsector) {
        if (child.index >= subsectors) return false;
        twice |= subsectorSeen[child.index];
        subsectorSeen[child.index] = 1;
      } else {
        if (child.index >= nodes) return false;
        childrenFirst &= child.index < i;
        twice |= nodeSeen[child.index];
        nodeSeen[child.index] = 1;
        ++nodeChildren;
      }
    }
  }
  // Without a child named twice, 2 * nodes children name nodeChildren
  // distinct nodes and the rest distinct subsectors.
  if (twice != 0 || nodeSeen[nodes - 1] != 0 || nodeChildren != nodes - 1 ||
      2 * nodes - nodeChildren != subsectors) {
    return false;
  }
  return childrenFirst || nodesReached(tree) == nodes;
}

// True when checkSubsectors would find nothing in a normal tree, which has
// no chains to close: every subsector holds segs, all of them in range.
// Without a branch per subsector the compiler vectorises the loop, a
// quarter of the check's time on the nodes benchmark otherwise.
bool subsectorsSound(const Tree& tree) {
  const uint64_t segs = tree.segs.size();
  bool bad = false;
  for (const TreeSubsector& sub : tree.subsectors) {
    bad |= (sub.segCount == 0) | (uint64_t{sub.firstSeg} + sub.segCount > segs);
  }
  return !bad;
}

using Words = int32_t __attribute__((vector_size(16)));
using UnsignedWords = uint32_t __attribute__((vector_size(16)));

// All ones in each lane of the 16 bytes at `p` that, added to `add` (as
// unsigned words, wrapping), is above `limit` (signed).
inline Words outOfBounds(const unsigned char* p, Words add, Words limit) {
  UnsignedWords words;
  std::memcpy(&words, p, sizeof words);
  const Words sum = reinterpret_cast<Words>(words + reinterpret_cast<UnsignedWords>(add));
  return sum > limit;
}

// True when checkSegs would find nothing: every vertex and linedef in range
// (or a miniseg in a GL tree) and no partner, whose mirror checkSegs looks at.
//
// Four segs at a time, as five vectors of four words: word w of a seg is
// out of bounds when w + add > limit (unsigned), with per-word add and limit
// (v1, v2: below the vertices; lineDef: below the lines, or in a GL tree
// kNoLineDef, which + 1 wraps to 0; side and its padding: any; partner:
// kNoPartner, which + 1 wraps to 0).  The unsigned test is a signed one of
// both sides shifted by 2^31, folded into the add.  A fifth of the scalar
// loop's instructions: the check of the trees of freedoom2 and its zdbsp -X rebuild went from 800 to 470 us.
bool segsSound(const Tree& tree, uint32_t lineCount, bool glTree) {
  const size_t count = tree.segs.size();
  if (count == 0) return true;
  const uint64_t vertices = tree.vertices.size();
  if (vertices == 0 || (!glTree && lineCount == 0)) return false;
  static_assert(sizeof(TreeSeg) == 20 && offsetof(TreeSeg, v1) == 0 && offsetof(TreeSeg, v2) == 4 &&
                offsetof(TreeSeg, lineDef) == 8 && offsetof(TreeSeg, partner) == 16);
  constexpr uint32_t kBias = 0x80000000u;
  const uint32_t vertexLimit = static_cast<uint32_t>(std::min<uint64_t>(vertices, 1ull << 32) - 1);
  const uint32_t add[5] = {0, 0, glTree ? 1u : 0u, 0, 1};
  const uint32_t limit[5] = {vertexLimit, vertexLimit, glTree ? lineCount : lineCount - 1,
                             0xFFFFFFFFu, 0};
  Words adds[5], limits[5];
  for (int k = 0; k < 5; ++k) {
    int32_t a[4], l[4];
    for (int j = 0; j < 4; ++j) {
      a[j] = static_cast<int32_t>(add[(4 * k + j) % 5] + kBias);
      l[j] = static_cast<int32_t>(limit[(4 * k + j) % 5] ^ kBias);
    }
    std::memcpy(&adds[k], a, sizeof a);
    std::memcpy(&limits[k], l, sizeof l);
  }
  // Five accumulators by name, so that they stay in registers.
  Words bad0{}, bad1{}, bad2{}, bad3{}, bad4{};
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(tree.segs.data());
  const size_t blocks = count / 4;
  for (size_t b = 0; b < blocks; ++b, bytes += 4 * sizeof(TreeSeg)) {
    bad0 |= outOfBounds(bytes, adds[0], limits[0]);
    bad1 |= outOfBounds(bytes + 16, adds[1], limits[1]);
    bad2 |= outOfBounds(bytes + 32, adds[2], limits[2]);
    bad3 |= outOfBounds(bytes + 48, adds[3], limits[3]);
    bad4 |= outOfBounds(bytes + 64, adds[4], limits[4]);
  }
  const Words any = bad0 | bad1 | bad2 | bad3 | bad4;
  if (any[0] | any[1] | any[2] | any[3]) return false;
  for (size_t i = 4 * blocks; i < count; ++i) {
    const TreeSeg& seg = tree.segs[i];
    const bool lineOk = seg.lineDef < lineCount || (glTree && seg.lineDef == kNoLineDef);
    if (seg.v1 >= vertices || seg.v2 >= vertices || !lineOk || seg.partner != kNoPartner) return false;
  }
  return true;
}

}  // namespace

void checkIntegrity(const Tree& tree, uint32_t lineCount, bool glTree, Findings* findings) {
  Report report(findings);
  if (!nodesSound(tree)) {
    checkNodes(tree, report);
    walk(tree, report);
  }
  if (glTree || !subsectorsSound(tree)) checkSubsectors(tree, glTree, report);
  if (!segsSound(tree, lineCount, glTree)) checkSegs(tree, lineCount, glTree, report);
}

}  // namespace varnek::tree
