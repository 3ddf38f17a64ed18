// Turns a binary level into a UDMF level, for tests: the UDMF corpus feeds
// the result to zdbsp, and the TEXTMAP parser reads it back.
//
// The TEXTMAP holds a vertex block per VERTEXES record that a line uses (in
// order; see keepUnusedVertices), a linedef block per LINEDEFS record, a sidedef per
// SIDEDEFS record, a sector per SECTORS record and a thing per THINGS
// record, with the fields of namespace "doom" (or "hexen" for a level with
// BEHAVIOR).  Every vertex may be moved by a fixed shift, such as (0.5, 0.25),
// to give the level fractional coordinates: zdbsp then writes XGL3/ZGL3.
#ifndef VARNEK_TESTING_UDMF_WRITER_H
#define VARNEK_TESTING_UDMF_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "testing/wad_builder.h"

namespace varnek::testing {

/// The lumps of a binary level that a TEXTMAP replaces.  `hexen`: LINEDEFS
/// has 16-byte records and THINGS 20-byte records (a level with BEHAVIOR).
struct BinaryLevel {
  Bytes things, lineDefs, sideDefs, vertexes, sectors;
  bool hexen = false;
};

struct UdmfOptions {
  std::string marker = "MAP01";  // the level marker's name (up to 8 characters)
  std::string ns;                // the namespace; empty: "doom", or "hexen" for Hexen input
  // Added to every vertex, in 16.16 raw units (0x8000 is 0.5).
  int32_t shiftX = 0;
  int32_t shiftY = 0;
  // A binary level's VERTEXES also holds the vertices its segs split lines
  // at.  zdbsp drops the vertices no line uses when it writes the TEXTMAP
  // back (and renumbers the rest in an order of its own: readers must take
  // the vertices from its output), so by default they are dropped here
  // too, the others keeping their order.
  bool keepUnusedVertices = false;
};

/// Reads the level `name` (upper case, any marker name) of the WAD at
/// `path`: the lumps after the marker up to the next lump that is not a
/// binary level lump.  False with `error` set when the file or the level is
/// not there.
bool readBinaryLevel(const std::string& path, std::string_view name, BinaryLevel* level,
                     std::string* error);

/// The TEXTMAP text of `level`.  False with `error` set when a shifted
/// vertex leaves -32768..32767 or a lump is not a whole number of records.
bool textMapOf(const BinaryLevel& level, const UdmfOptions& options, std::string* text,
               std::string* error);

/// Appends the UDMF level to `wad`: the marker, TEXTMAP and ENDMAP.
bool addUdmfLevel(WadBuilder& wad, const BinaryLevel& level, const UdmfOptions& options,
                  std::string* error);


}  // namespace varnek::testing

#endif
