// A parser of TEXTMAP, the text lump of a UDMF level: its namespace, its
// vertices and its lines, and the sector of each side.
//
// The text is a list of global assignments (`namespace = "doom";`) and
// blocks (`vertex { x = 1.0; y = 2.0; }`); keys and block names are
// case-insensitive, keys come in any order, and // and /* */ comments may
// stand between any two tokens.  Blocks and keys that are not read here
// (things, sectors' properties, line flags, ...) are skipped, but their
// syntax is still checked.
#ifndef VARNEK_TREE_TEXTMAP_H
#define VARNEK_TREE_TEXTMAP_H

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "tree/tree.h"

namespace varnek::tree {

struct TextMap {
  // Vertex n is the n-th vertex block.  x and y are converted to 16.16 as
  // zdbsp converts them (rounded to the nearest 1/65536); both are required.
  std::vector<TreeVertex> vertices;
  struct Line {
    uint32_t v1 = 0, v2 = 0;  // required, each below vertices.size()
    int64_t sideFront = -1, sideBack = -1;  // -1: none given
  };
  std::vector<Line> lines;  // line n is the n-th linedef block
  std::vector<int64_t> sideSectors;  // sidedef n's sector, -1 when none given
  uint32_t sectorCount = 0;          // sector blocks
  std::string ns;                    // the namespace, escapes resolved; empty if none
};

/// Parses `text` into `map` (replaced).  Returns false with `error` naming
/// the line and the fault on any syntax error, a vertex coordinate outside
/// -32768..32767 or not a number, a missing x, y, v1 or v2, or a v1 or v2
/// that names no vertex; `map` is then empty.  Linear in the size of the
/// text; uses no recursion.
bool parseTextMap(ByteSpan text, TextMap* map, std::string* error);

/// A UDMF decimal (or integer) as zdbsp turns it into 16.16: the nearest
/// multiple of 1/65536.  False when `text` is not a number or lies outside
/// -32768..32767.
bool udmfFixed(std::string_view text, Fixed* value);

}  // namespace varnek::tree

#endif
