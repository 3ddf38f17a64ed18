// Walking two node trees in step from their roots and finding every pair of
// positions that differs: a node facing a subsector reference, or two nodes
// whose partition lines differ.  Below a differing pair nothing more is
// compared; two subsector references always match, whatever their numbers.
//
// The walk yields each difference as a record, in the order it meets them
// (path = 'R'/'L' letters from the roots, 'R' for child[0]):
//   LeafAgainstNode   a node against a subsector reference
//   Partition         partition lines differ; a near miss (two points
//                     within a small tolerance of one line, yet not on it)
//                     travels with it
//   ReachedTwice      the walk came back to a node it had already compared:
//                     a cycle of child references or a shared subtree
// render/classic_report.h writes them as varnek's report.
#ifndef VARNEK_COMPARE_TREE_COMPARE_H
#define VARNEK_COMPARE_TREE_COMPARE_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "tree/vanilla_records.h"

namespace varnek {

// The nodes are taken as stored: each is compared and followed in its
// canonical form (compare/normalize.h), with the same results as on
// normalized arrays, but without shortening every direction first.  Only a
// reported node or a point off the other node's line needs the shortest
// direction; the canonical order of the children follows from the signs.

/// Where the second node's point lies along the first node's canonical
/// direction, measured by x and by y: far enough apart that the lines are
/// two, near enough to be shown.
struct NearMiss {
  bool found = false;
  double tx = 0;
  double ty = 0;
};

/// The outcome of comparing two partition lines.
struct PartitionTest {
  bool same = false;
  /// Set only when `same` is false.
  NearMiss nearMiss;
};

/// Whether the partition lines of two nodes are taken to be one line: same
/// canonical direction, and the second point on the first line within the
/// tolerance.
PartitionTest samePartition(const Node& node1, const Node& node2);

enum class ClassicDifferenceKind : uint8_t { LeafAgainstNode, Partition, ReachedTwice };

/// One difference found by the walk.
struct ClassicDifference {
  ClassicDifferenceKind kind = ClassicDifferenceKind::LeafAgainstNode;
  /// The turns from the roots to the pair, 'R' or 'L' each; a view into
  /// the walk's own buffer, valid only during the sink's call.
  std::string_view path;
  /// The child references compared there; for Partition, the nodes'
  /// indices in their arrays.
  int32_t reference1 = 0;
  int32_t reference2 = 0;
  /// Partition only: both nodes in canonical form, and the near miss that
  /// the comparison of their lines met, if any.  Other kinds leave the
  /// nodes unspecified and carry no near miss.
  Node node1;
  Node node2;
  NearMiss nearMiss;
};

/// Takes each difference as the walk finds it.
struct ClassicDifferenceSink {
  void* context = nullptr;
  void (*take)(void* context, const ClassicDifference& difference) = nullptr;
};

/// Walks the subtrees of child references `a` (into `nodes1`) and `b` (into
/// `nodes2`), hands every difference to `sink` in the walk's order, and
/// returns their number.  Every node reference must lie inside its array,
/// as validation ensures.  Each walk compares each node at most once, so the
/// work and memory are bounded by the node counts whatever the references
/// form.  It goes breadth first, fetching nodes ahead, and hands the
/// differences on in depth-first order once it is done; when a node is
/// reached twice it walks again depth first, as below.
int32_t walkClassicDifferences(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                               int32_t a, int32_t b, ClassicDifferenceSink sink);

/// The same walk depth first, handing each difference to `sink` as it
/// meets it: the order that defines what a node reached twice yields.
int32_t walkClassicDifferencesDepthFirst(const std::vector<Node>& nodes1,
                                         const std::vector<Node>& nodes2, int32_t a, int32_t b,
                                         ClassicDifferenceSink sink);

}  // namespace varnek

#endif
