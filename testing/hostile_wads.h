// WADs made to be hard on an indexer and a reader, for the benchmarks and
// the fuzz seeds: many levels, level names that collide in libstdc++'s
// std::hash (a fixed seed, so names can be chosen to share a bucket), and
// compressed node lumps that inflate far beyond their size.
#ifndef VARNEK_TESTING_HOSTILE_WADS_H
#define VARNEK_TESTING_HOSTILE_WADS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/wad_builder.h"

namespace varnek::testing {

/// `count` level names of eight characters (a letter, then letters and
/// digits), in a fixed order.
std::vector<std::string> plainLevelNames(size_t count);

/// `count` names of eight characters whose std::hash<std::string> values
/// are equal modulo the number of buckets a std::unordered_map of `count`
/// strings ends with: every one of them in one bucket.  Found by trying
/// names in a fixed order, so the same count gives the same names; the
/// search tries about count x buckets names.
std::vector<std::string> collidingLevelNames(size_t count);

/// A PWAD of one small level per name (TestLevel::withNodes of a tree of
/// one node and two subsectors); not `full`, each level is only its marker
/// and an empty NODES, a level with no tree: 32 bytes of directory.
WadBuilder levelsNamed(const std::vector<std::string>& names, bool full = true);

/// A zlib stream of `head` followed by `zeros` zero bytes, deflated a piece
/// at a time so that the zeros are never held.
Bytes zlibWithZeros(const Bytes& head, uint64_t zeros);

/// A ZNOD lump for a level of levelsNamed: "ZNOD", then a zlib stream of
/// the XNOD body of its tree, followed inside the stream by `junk` zero bytes.
/// With `countsClaim`, the body's new-vertex count claims the zeros as
/// vertices instead, so the tree's own counts ask for them all.  `after`
/// bytes of noise follow the end of the stream.
Bytes znodBomb(uint64_t junk, bool countsClaim, size_t after = 0);

/// `levels` levels MAP01, MAP02, ... like levelsNamed's, but with `nodes`
/// as NODES and SEGS and SSECTORS empty, as zdbsp writes a ZNOD level; with
/// `shared`, the NODES entry of every level names the first level's one
/// copy of the bytes.
WadBuilder levelsWithNodes(size_t levels, const Bytes& nodes, bool shared);

}  // namespace varnek::testing

#endif
