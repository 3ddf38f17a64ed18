// The records of the binary level lumps as varnek reads them, 16-bit fields
// as stored (tree/vanilla_layout.h has their sizes), and their decoding in
// bulk from the lumps' bytes.
//
// Each decoder takes the bytes of one lump (or of a run of whole records of
// it) and decodes every whole record they hold into `out`, which must have
// room for bytes.size() / record size records; a part record at the end
// counts for nothing.  The records are decoded by index, none is read
// outside `bytes`, and nothing is allocated.
#ifndef VARNEK_TREE_VANILLA_RECORDS_H
#define VARNEK_TREE_VANILLA_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_reader.h"
#include "common/bytes.h"
#include "tree/vanilla_layout.h"

namespace varnek {

/// A line in one layout for both games.
struct LineDef {
  uint16_t start = 0;              // start vertex
  uint16_t end = 0;                // end vertex
  uint16_t flags = 0;
  uint16_t type = 0;               // 0 for a Hexen line
  uint16_t tag = 0;                // 0 for a Hexen line
  uint16_t sideDef[2] = {0, 0};    // right, left; 0xFFFF = none
  uint8_t special = 0;             // 0 for a DOOM line
  uint8_t args[5] = {0, 0, 0, 0, 0};  // all 0 for a DOOM line
};

/// SIDEDEFS record (30 bytes): only the sector it faces is used.
struct SideDef {
  uint16_t sector = 0;
};

/// SEGS record (12 bytes), the fields that are checked.
struct Seg {
  uint16_t start = 0;
  uint16_t end = 0;
  uint16_t lineDef = 0;
};

/// SSECTORS record (4 bytes): segs first .. first + num - 1.
struct SubSector {
  uint16_t num = 0;
  uint16_t first = 0;
};

/// NODES record (28 bytes).
struct Node {
  int16_t x = 0;   // a point on the partition line
  int16_t y = 0;
  int16_t dx = 0;  // the line's direction
  int16_t dy = 0;
  uint8_t bbox[2][8] = {};         // boxes of child[0]'s and child[1]'s sides
  uint16_t child[2] = {0, 0};      // right, left
};

/// One record, decoded from its bytes at `record`: the bulk decoders below
/// and varnek-tree's tree reader both decode through these.
inline Seg decodeSeg(const uint8_t* record) {
  return Seg{readU16(record), readU16(record + kSegEndAt), readU16(record + kSegLineDefAt)};
}

/// The side of the SEGS record at `record` (0 front, 1 back, as stored).
/// varnek's checks never read it, and they test a Seg of three words eight
/// to three vectors: it stays out of Seg, for the tree model alone.
inline uint16_t decodeSegSide(const uint8_t* record) { return readU16(record + kSegSideAt); }

inline SubSector decodeSubSector(const uint8_t* record) {
  return SubSector{readU16(record), readU16(record + kSubSectorFirstAt)};
}

inline Node decodeNode(const uint8_t* record) {
  Node node;
  node.x = readI16(record);
  node.y = readI16(record + 2);
  node.dx = readI16(record + 4);
  node.dy = readI16(record + 6);
  std::memcpy(node.bbox, record + kNodeBoxesAt, sizeof node.bbox);
  node.child[0] = readU16(record + kNodeChildAt);
  node.child[1] = readU16(record + kNodeChildAt + 2);
  return node;
}

/// LINEDEFS records in the Hexen layout (16 bytes) or the DOOM one (14).
/// Every field of each line is set, those of the other layout to 0.
void decodeLineDefRecords(ByteSpan bytes, bool hexen, LineDef* out);
void decodeSideDefRecords(ByteSpan bytes, SideDef* out);
void decodeSegRecords(ByteSpan bytes, Seg* out);
void decodeSubSectorRecords(ByteSpan bytes, SubSector* out);
void decodeNodeRecords(ByteSpan bytes, Node* out);

/// Turns `count` records that were read as bytes straight into the memory
/// of `records` into records (nothing to do on a little-endian machine,
/// where the record's bytes are the structure's).
void nodesFromBytes(Node* records, size_t count);
void subSectorsFromBytes(SubSector* records, size_t count);

}  // namespace varnek

#endif
