// Writes every binary level of a WAD as a UDMF level, each vertex moved by
// a shift, for zdbsp to build ZNODES from:
//   udmf_levels IN.wad OUT.wad [SHIFT_X SHIFT_Y]
// SHIFT_X and SHIFT_Y are raw 16.16 values (32768 is 0.5; default 32768
// and 16384): fractional vertices make zdbsp write XGL3.  The README's
// table of `check` findings measures the XGL3 trees of Freedoom this way.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/udmf_writer.h"
#include "testing/wad_builder.h"
#include "tree/level_index.h"
#include "tree/wad_set.h"

using namespace varnek;

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: udmf_levels IN.wad OUT.wad [SHIFT_X SHIFT_Y]\n");
    return 2;
  }
  testing::UdmfOptions options;
  options.shiftX = argc == 5 ? std::atoi(argv[3]) : 0x8000;
  options.shiftY = argc == 5 ? std::atoi(argv[4]) : 0x4000;
  tree::WadSet set;
  std::string error;
  if (!tree::openWadSet(argv[1], PathSyntax::Posix, &set, &error)) {
    std::fprintf(stderr, "udmf_levels: %s\n", error.c_str());
    return 1;
  }
  tree::Findings warnings;
  testing::WadBuilder wad("PWAD");
  int written = 0;
  for (const tree::LevelRef& level : tree::indexLevels(set, &warnings)) {
    if (level.udmf) continue;
    testing::BinaryLevel binary;
    if (!testing::readBinaryLevel(argv[1], level.name, &binary, &error)) {
      std::fprintf(stderr, "udmf_levels: %s: %s\n", level.name.c_str(), error.c_str());
      return 1;
    }
    options.marker = level.name;
    if (!testing::addUdmfLevel(wad, binary, options, &error)) {
      std::fprintf(stderr, "udmf_levels: %s: %s\n", level.name.c_str(), error.c_str());
      return 1;
    }
    ++written;
  }
  if (!wad.writeTo(argv[2])) {
    std::fprintf(stderr, "udmf_levels: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%d levels\n", written);
  return 0;
}
