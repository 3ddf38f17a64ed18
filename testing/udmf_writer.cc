/*
 * Reads the map lumps of a binary level from a WAD and rewrites them as UDMF text. readBinaryLevel
 * fills a BinaryLevel and notes whether it is in Hexen format; textMapOf uses that flag to choose
 * record sizes, field offsets and the default namespace; addUdmfLevel wraps the text in its lumps.
 * Records are read at fixed byte offsets, so textMapOf first checks that the lumps divide into
 * whole records. Things, vertices, linedefs, sidedefs and sectors are then written in that order,
 * and all but the vertices keep their numbers.
 */
#include "testing/udmf_writer.h"

#include <vector>

#include "common/bytes.h"
#include "tree/fixed_decimal.h"
#include "tree/vanilla_layout.h"
#include "wad/names.h"
#include "wad/wad_file.h"

namespace varnek::testing {
namespace {

using tree::fixedDecimal;

// A name of eight characters has no terminating zero, so the loop stops at eight bytes or at the
// first zero. Quotes and backslashes get a backslash in front, or they would end or garble the
// string in the text.
std::string quoted(const uint8_t* name8) {
  std::string out = "\"";
  for (int i = 0; i < 8 && name8[i] != 0; ++i) {
    const char c = static_cast<char>(name8[i]);
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void field(std::string& text, const char* key, int64_t value) {
  text += "  ";
  text += key;
  text += " = " + std::to_string(value) + ";\n";
}

// A false flag is left out, since UDMF booleans default to false.
void flag(std::string& text, const char* key, bool on) {
  if (on) text += std::string("  ") + key + " = true;\n";
}

// Does no bounds check: the caller must know that two bytes exist at the offset, which the record
// checks in textMapOf ensure.
int16_t i16At(const Bytes& bytes, size_t offset) {
  return static_cast<int16_t>(readU16(bytes.data() + offset));
}
uint16_t u16At(const Bytes& bytes, size_t offset) { return readU16(bytes.data() + offset); }

// An empty lump passes, and its loop then writes nothing.
bool whole(const Bytes& lump, size_t record, const char* name, std::string* error) {
  if (lump.size() % record == 0) return true;
  *error = std::string(name) + " is not a whole number of " + std::to_string(record) + "-byte records";
  return false;
}

}  // namespace

bool readBinaryLevel(const std::string& path, std::string_view name, BinaryLevel* level,
                     std::string* error) {
  *level = BinaryLevel{};
  WadFile wad(path);
  if (wad.status != OpenStatus::Ok) {
    *error = "cannot open '" + path + "' as a WAD";
    return false;
  }
  const std::string wanted(name);
  // A name match alone is not enough: an entry with no level lump right after it is passed over,
  // and the search goes on to later entries of that name.
  for (size_t i = 0; i < wad.directory.size(); ++i) {
    if (!sameLumpName(wad.directory[i].name, wanted.c_str())) continue;
    struct Want {
      const char* name;
      Bytes* bytes;
    } wants[] = {{"THINGS", &level->things},     {"LINEDEFS", &level->lineDefs},
                 {"SIDEDEFS", &level->sideDefs}, {"VERTEXES", &level->vertexes},
                 {"SECTORS", &level->sectors}};
    // Recognized so that they don't end the level, but their contents are not read.
    static const char* const kOthers[] = {"SEGS", "SSECTORS", "NODES", "REJECT", "BLOCKMAP",
                                          "BEHAVIOR"};
    bool any = false;
    for (size_t j = i + 1; j < wad.directory.size(); ++j) {
      const LumpEntry& entry = wad.directory[j];
      bool known = false;
      for (const Want& want : wants) {
        if (sameLumpName(entry.name, want.name)) {
          readLump(&entry, wad, false, want.bytes);
          known = true;
        }
      }
      for (const char* other : kOthers) known = known || sameLumpName(entry.name, other);
      // The first lump that is neither wanted nor listed, such as the next level's marker, ends
      // this level.
      if (!known) break;
      if (sameLumpName(entry.name, "BEHAVIOR")) level->hexen = true;
      any = true;
    }
    if (any) return true;
  }
  *error = "no binary level " + wanted + " in '" + path + "'";
  return false;
}

bool textMapOf(const BinaryLevel& level, const UdmfOptions& options, std::string* text,
               std::string* error) {
  const size_t lineSize = kLineDefSize[level.hexen];
  const size_t thingSize = kThingSize[level.hexen];
  if (!whole(level.vertexes, kVertexSize, "VERTEXES", error) ||
      !whole(level.lineDefs, lineSize, "LINEDEFS", error) ||
      !whole(level.sideDefs, kSideDefSize, "SIDEDEFS", error) || !whole(level.sectors, kSectorSize, "SECTORS", error) ||
      !whole(level.things, thingSize, "THINGS", error)) {
    return false;
  }
  std::string& out = *text;
  out.clear();
  const std::string ns = !options.ns.empty() ? options.ns : level.hexen ? "hexen" : "doom";
  out += "namespace = \"" + ns + "\";\n";

  for (size_t at = 0; at < level.things.size(); at += thingSize) {
    // DOOM: x y angle type flags; Hexen: tid x y z angle type flags special args.
    const size_t base = level.hexen ? at + 2 : at;
    // Counted from x, the flags sit at byte 8 in a DOOM thing and at 10 in a Hexen one, which has
    // a height between y and angle.
    const uint16_t flags = u16At(level.things, base + (level.hexen ? 10 : 8));
    out += "thing\n{\n";
    if (level.hexen) field(out, "id", u16At(level.things, at));
    // Multiplying by 65536 turns map units into 16.16. Even -32768 fits, as it becomes the lowest
    // int32_t.
    out += "  x = " + fixedDecimal(static_cast<int32_t>(i16At(level.things, base)) * 65536) + ";\n";
    out += "  y = " + fixedDecimal(static_cast<int32_t>(i16At(level.things, base + 2)) * 65536) + ";\n";
    if (level.hexen) field(out, "height", i16At(level.things, base + 4));
    field(out, "angle", i16At(level.things, base + (level.hexen ? 6 : 4)));
    field(out, "type", u16At(level.things, base + (level.hexen ? 8 : 6)));
    // Three bits cover five skills: the first stands for skills 1 and 2, the second for 3, the
    // third for 4 and 5.
    flag(out, "skill1", flags & 1);
    flag(out, "skill2", flags & 1);
    flag(out, "skill3", flags & 2);
    flag(out, "skill4", flags & 4);
    flag(out, "skill5", flags & 4);
    flag(out, "ambush", flags & 8);
    // The two formats have opposite senses here: Hexen sets a bit for things that appear in single
    // player, DOOM sets one for things that don't.
    flag(out, "single", level.hexen ? (flags & 0x100) : !(flags & 0x10));
    out += "}\n";
  }

  // The new number of each vertex, or none when it is dropped.
  const size_t vertexCount = level.vertexes.size() / 4;
  // Here -1 means dropped and 0 means kept, until the numbers are given out below. Of four
  // vertices with lines using only 0 and 3, the marks are 0, -1, -1, 0 and the final numbers 0,
  // -1, -1, 1.
  std::vector<int64_t> renumbered(vertexCount, options.keepUnusedVertices ? 0 : -1);
  for (size_t at = 0; at < level.lineDefs.size(); at += lineSize) {
    for (size_t end : {at, at + 2}) {
      const uint16_t v = u16At(level.lineDefs, end);
      // Guards the write to renumbered, and also the lookups when the linedefs are written: by
      // then both ends are known to exist and to have a new number.
      if (v >= vertexCount) {
        *error = "linedef " + std::to_string(at / lineSize) + " names vertex " + std::to_string(v) +
                 ", but there are " + std::to_string(vertexCount);
        return false;
      }
      renumbered[v] = 0;
    }
  }
  int64_t kept = 0;
  for (int64_t& number : renumbered) {
    if (number == 0) number = kept++;
  }

  for (size_t at = 0; at < level.vertexes.size(); at += kVertexSize) {
    // Skipped before the range check, so a dropped vertex can't make the shift fail.
    if (renumbered[at / kVertexSize] < 0) continue;
    // Computed in 64 bits, so that a sum beyond the 16.16 range is caught rather than overflowing.
    // A vertex at 32767 passes unshifted, but a shift of 0x8000 puts it at 32767.5, above the
    // limit.
    const int64_t x = int64_t{i16At(level.vertexes, at)} * 65536 + options.shiftX;
    const int64_t y = int64_t{i16At(level.vertexes, at + 2)} * 65536 + options.shiftY;
    const int64_t low = -(int64_t{32768} << 16), high = int64_t{32767} << 16;
    if (x < low || x > high || y < low || y > high) {
      *error = "vertex " + std::to_string(at / kVertexSize) + " leaves -32768..32767 when shifted";
      return false;
    }
    out += "vertex { x = " + fixedDecimal(static_cast<int32_t>(x)) +
           "; y = " + fixedDecimal(static_cast<int32_t>(y)) + "; }\n";
  }

  for (size_t at = 0; at < level.lineDefs.size(); at += lineSize) {
    const uint16_t flags = u16At(level.lineDefs, at + 4);
    // The side numbers follow type and tag in a DOOM record, but a special byte and five argument
    // bytes in a Hexen one, which is two bytes longer.
    const size_t sides = at + (level.hexen ? 12 : 10);
    const uint16_t front = u16At(level.lineDefs, sides);
    const uint16_t back = u16At(level.lineDefs, sides + 2);
    out += "linedef\n{\n";
    field(out, "v1", renumbered[u16At(level.lineDefs, at)]);
    field(out, "v2", renumbered[u16At(level.lineDefs, at + 2)]);
    // 0xFFFF marks a missing side, and leaving the field out says the same in UDMF.
    if (front != 0xFFFF) field(out, "sidefront", front);
    if (back != 0xFFFF) field(out, "sideback", back);
    flag(out, "blocking", flags & 0x1);
    flag(out, "blockmonsters", flags & 0x2);
    flag(out, "twosided", flags & 0x4);
    flag(out, "dontpegtop", flags & 0x8);
    flag(out, "dontpegbottom", flags & 0x10);
    flag(out, "secret", flags & 0x20);
    flag(out, "blocksound", flags & 0x40);
    flag(out, "dontdraw", flags & 0x80);
    flag(out, "mapped", flags & 0x100);
    // A Hexen line has a one-byte special with five one-byte arguments and no tag; a DOOM line has
    // a 16-bit type and a tag, which becomes the id.
    if (level.hexen) {
      field(out, "special", level.lineDefs[at + 6]);
      for (int k = 0; k < 5; ++k) {
        field(out, ("arg" + std::to_string(k)).c_str(), level.lineDefs[at + 7 + k]);
      }
    } else {
      field(out, "special", u16At(level.lineDefs, at + 6));
      field(out, "id", u16At(level.lineDefs, at + 8));
    }
    out += "}\n";
  }

  for (size_t at = 0; at < level.sideDefs.size(); at += kSideDefSize) {
    out += "sidedef\n{\n";
    field(out, "offsetx", i16At(level.sideDefs, at));
    field(out, "offsety", i16At(level.sideDefs, at + 2));
    // The record stores the upper, lower and middle textures in that order, eight bytes each.
    out += "  texturetop = " + quoted(level.sideDefs.data() + at + 4) + ";\n";
    out += "  texturebottom = " + quoted(level.sideDefs.data() + at + 12) + ";\n";
    out += "  texturemiddle = " + quoted(level.sideDefs.data() + at + 20) + ";\n";
    field(out, "sector", u16At(level.sideDefs, at + 28));
    out += "}\n";
  }

  for (size_t at = 0; at < level.sectors.size(); at += kSectorSize) {
    out += "sector\n{\n";
    field(out, "heightfloor", i16At(level.sectors, at));
    field(out, "heightceiling", i16At(level.sectors, at + 2));
    out += "  texturefloor = " + quoted(level.sectors.data() + at + 4) + ";\n";
    out += "  textureceiling = " + quoted(level.sectors.data() + at + 12) + ";\n";
    field(out, "lightlevel", i16At(level.sectors, at + 20));
    field(out, "special", u16At(level.sectors, at + 22));
    field(out, "id", u16At(level.sectors, at + 24));
    out += "}\n";
  }
  return true;
}

// The text is made first, so when it fails the WAD gets no lumps at all.
bool addUdmfLevel(WadBuilder& wad, const BinaryLevel& level, const UdmfOptions& options,
                  std::string* error) {
  std::string text;
  if (!textMapOf(level, options, &text, error)) return false;
  wad.lump(options.marker).lump("TEXTMAP", Bytes(text.begin(), text.end())).lump("ENDMAP");
  return true;
}

}  // namespace varnek::testing
