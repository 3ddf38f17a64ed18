// What the tree fuzzers check on every tree they decode, beyond "does not
// crash": the reader's outcome agrees with its findings, and the exact diff
// (compare/tree_diff.h) of the tree against itself and against altered
// copies finds exactly the differences a plain recursive walk predicts.
// Each check that fails stops the run with __builtin_trap().
#ifndef VARNEK_FUZZ_TREE_ORACLE_H
#define VARNEK_FUZZ_TREE_ORACLE_H

#include <cstdint>

#include "tree/load_tree.h"
#include "tree/tree.h"

namespace varnek::fuzz {

/// Ok has no error among the findings, Invalid at least one, Unsupported
/// exactly one finding.
void checkOutcome(tree::ReadOutcome outcome, const tree::Findings& findings);

/// The tree's references by the plain rules, written apart from the
/// readers' integrity check to test it: every child in range, every node and
/// every subsector reached exactly once from the root (0 nodes: exactly one
/// subsector), each subsector's segs non-empty and inside the seg array,
/// seg vertices inside the vertex array, linedefs below `lineCount` (GL
/// trees: or kNoLineDef), partners inside the seg array or none.
bool referencesSound(const tree::Tree& tree, uint32_t lineCount, bool glTree);

/// The readers' integrity check (tree/integrity.h) finds an error exactly
/// when referencesSound fails or a partition has no direction.
void checkIntegrityAgrees(const tree::Tree& tree, uint32_t lineCount, bool glTree);

/// Runs the diff of `tree` against itself, against a copy whose directions
/// are reversed (children swapped), scaled and whose points slide along their
/// lines (no difference may come of these), and against a copy with one
/// partition moved off its line (node `pick` modulo the node count).  On any
/// tree the walk must stay inside its bound; on a tree whose nodes form a
/// proper tree from the root (children in range, no node reached twice) the
/// differences must be exactly those of a plain walk: the nodes with a
/// zero direction (which name no line) and the moved one, in depth-first
/// order, right side first, with their paths.
void checkDiffs(const tree::Tree& tree, uint32_t pick);

/// What every whole load must hold (tree/load_tree.h): the status agrees
/// with the findings, and a tree loaded Ok passes referencesSound, has
/// every partition a line and goes through checkDiffs with `pick`.
void checkLoadedTree(const tree::LoadedTree& loaded, uint32_t lineCount, bool glTree, uint32_t pick);

/// Equal in every field but lumpBytes.
bool sameTree(const tree::Tree& a, const tree::Tree& b);

}  // namespace varnek::fuzz

#endif
