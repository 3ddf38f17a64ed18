// varnek's difference report: the walk's records (compare/tree_compare.h)
// written to standard output (Stream::Out), one piece per record, in the
// walk's order:
//   "tx = %g  ty = %g\n"                 a Partition's near miss, first
//   "\n<path>: Leaf != Node"             LeafAgainstNode
//   "\n<path>:" and two node lines       Partition, first tree's node first
//   "\n<path>: Node reached twice"       ReachedTwice
#ifndef VARNEK_RENDER_CLASSIC_REPORT_H
#define VARNEK_RENDER_CLASSIC_REPORT_H

#include <cstdint>
#include <vector>

#include "render/output.h"
#include "compare/tree_compare.h"
#include "tree/vanilla_records.h"

namespace varnek {

/// Writes "\n%5d - (%5d,%5d) (%5d,%5d) L: %c %5d R: %c %5d" for `node` as
/// it is (index, point, direction, left child, right child; 'S' for a
/// subsector, 'N' for a node).
void renderClassicNode(const Node& node, int32_t index, Output& output);

/// Writes "tx = %g  ty = %g\n".
void renderClassicNearMiss(const NearMiss& nearMiss, Output& output);

/// Writes the pieces of one record, its near miss included.
void renderClassicDifference(const ClassicDifference& difference, Output& output);

/// A sink that renders each record to `output`, which must outlive it.
ClassicDifferenceSink classicReportSink(Output& output);

/// The walk of compare/tree_compare.h with its differences written to
/// `output` as varnek's report; returns the number of differing pairs.
int32_t compareSubtrees(const std::vector<Node>& nodes1, const std::vector<Node>& nodes2,
                        int32_t a, int32_t b, Output& output);

}  // namespace varnek

#endif
