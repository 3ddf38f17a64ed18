// The trees of the nodes benchmark, made in code: complete trees stored
// children first as node builders store them, and the same trees as
// another builder might store them.  Deterministic: one seed, one tree.
// bench/make_inputs writes them into WADs, bench/tree_bench compares them
// in memory.
#ifndef VARNEK_BENCH_NODE_TREES_H
#define VARNEK_BENCH_NODE_TREES_H

#include <cstdint>
#include <vector>

#include "testing/wad_builder.h"

namespace varnek::bench {

/// A small fixed generator, so that the inputs do not depend on the library.
struct Random {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

/// A complete tree of `count` nodes (count = 2^d - 1) in post order, root
/// last, with one random partition line per node; its leaves are numbered
/// left to right.
std::vector<Node> postOrderTree(uint32_t count, Random& random);

/// The same tree as another builder might store it: every node but the
/// root at another place, subsectors renumbered (`leaves` of them), each
/// point moved along its line, each direction lengthened and half of them
/// reversed with their children swapped.  It matches `tree`.
std::vector<Node> storedOtherwise(const std::vector<Node>& tree, uint32_t leaves, Random& random);

}  // namespace varnek::bench

#endif
