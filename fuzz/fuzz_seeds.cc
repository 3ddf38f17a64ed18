// Writes seed inputs for the two fuzz targets.
//
//   fuzz_seeds fixtures DIR          small WADs made in code into DIR/wad,
//                                    pairs of node arrays into DIR/nodes
//   fuzz_seeds extract WAD DIR N     the N smallest levels of WAD, each as a
//                                    PWAD of its own, into DIR
//   fuzz_seeds pair A B DIR          for every level of the one-level WAD A
//                                    that B holds too: its two node arrays
//                                    as a nodes_fuzzer input, into DIR
//   fuzz_seeds trees WAD DIR         every tree of every level of WAD as
//                                    inputs of the tree targets, into
//                                    DIR/<target>
//   fuzz_seeds udmf WAD OUT [SHIFT]  WAD's first level as a UDMF level in
//                                    OUT, every vertex moved by SHIFT/65536
//                                    (for zdbsp to build ZNODES from)
//
// Levels taken from game WADs stay in the seed folder; nothing of them is
// committed.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/output.h"
#include "fuzz/fuzz_input.h"
#include "tree/classic_level.h"
#include "testing/gl_encoders.h"
#include "testing/node_encoders.h"
#include "testing/udmf_writer.h"
#include "testing/wad_builder.h"
#include "tree/extended_reader.h"
#include "tree/inflate.h"
#include "testing/hostile_wads.h"
#include "tree/level_index.h"
#include "tree/wad_set.h"
#include "wad/names.h"
#include "wad/wad_file.h"
#include "wad/wad_stack.h"

using namespace varnek;
using namespace varnek::testing;

namespace {

// A folder that is already there counts as success, so a second run into the same place works.
// Only the last part of the path is made; its parent must exist.
bool makeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// The file is closed even after a short write, because fclose stands first in the condition. Its
// result counts too: buffered bytes may reach the disk only then, so a full disk can show up here
// first.
bool writeFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// The nodes_fuzzer input: flags, the first array's count, both arrays.
Bytes nodesInput(uint8_t flags, const Bytes& nodes1, const Bytes& nodes2) {
  Bytes out{flags};
  // Only the first array has a count; the second is whatever follows it. With exampleTree1 and
  // exampleTree2 the count is 3 and the four nodes after those three are the second array.
  putU16(out, static_cast<uint16_t>(nodes1.size() / kNodeSize));
  out.insert(out.end(), nodes1.begin(), nodes1.end());
  out.insert(out.end(), nodes2.begin(), nodes2.end());
  return out;
}

// A child wrapped in leaf() is a subsector, a bare number is the index of another node. The root
// is the last node: here node 2, with nodes 0 and 1 below it.
std::vector<Node> exampleTree1() {
  return {makeNode(0, 0, 0, 1, leaf(0), leaf(1)), makeNode(64, 64, 1, 0, leaf(2), leaf(3)),
          makeNode(0, 64, 1, 0, 0, 1)};
}

// Shares the line y = 64 with exampleTree1 but moves the first partition from x = 0 to x = 32 and
// adds one at y = 100, so a comparison of the two finds both equal and differing partitions.
std::vector<Node> exampleTree2() {
  return {makeNode(32, 0, 0, 1, leaf(0), leaf(1)), makeNode(64, 100, 1, 0, leaf(3), leaf(4)),
          makeNode(64, 64, 1, 0, leaf(2), 1), makeNode(0, 64, 1, 0, 0, 2)};
}

// The example tree once more: other order, longer and reversed directions.
std::vector<Node> exampleTreeStoredDifferently() {
  // Turning a partition round exchanges its sides, so the children change places with it: (0, 512,
  // 0, -8) runs along x = 0 against exampleTree1's (0, 0, 0, 1), and its leaves are 1, 0 instead
  // of 0, 1.
  return {makeNode(256, 64, -32, 0, leaf(4), leaf(2)), makeNode(0, 512, 0, -8, leaf(1), leaf(0)),
          makeNode(64, 32, 0, 16, 0, 1)};
}

// A chain of three nodes with the root last, all through the origin. The directions have no common
// factor, so a point with whole coordinates is either on the line or at least 1 away in cross
// product.
std::vector<Node> nearMisses() {
  return {makeNode(0, 0, 7, 143, leaf(0), leaf(1)), makeNode(0, 0, 1000, 1, leaf(2), 0),
          makeNode(0, 0, 3, 2, 1, leaf(3))};
}

// Same directions as nearMisses, each start point moved just off its line. The cross product of
// direction and move is -1 in all three: 7 * 102 - 143 * 5, 1000 * 0 - 1 * 1 and 3 * 1 - 2 * 2. A
// comparison that rounds would take the lines for equal.
std::vector<Node> nearMissesMoved() {
  return {makeNode(5, 102, 7, 143, leaf(0), leaf(1)), makeNode(1, 0, 1000, 1, leaf(2), 0),
          makeNode(2, 1, 3, 2, 1, leaf(3))};
}

// Node i refers twice to node i - 1.
std::vector<Node> sharedChain(int depth) {
  // The number of paths doubles with each node: 12 nodes give 2^12 = 4096 ways from the root to a
  // leaf, 40 nodes about 10^12. Code that walks every path instead of remembering visited nodes
  // does not finish on the long one. The partitions lie at y = i, so no two nodes are alike.
  std::vector<Node> nodes{makeNode(0, 0, 1, 0, leaf(0), leaf(1))};
  for (int i = 1; i < depth; ++i) {
    nodes.push_back(makeNode(0, static_cast<int16_t>(i), 1, 0, static_cast<uint16_t>(i - 1),
                             static_cast<uint16_t>(i - 1)));
  }
  return nodes;
}

// The root, node 1, refers to node 0, which refers back to node 1. A walk has to notice the repeat
// to end.
std::vector<Node> cycle() {
  return {makeNode(0, 0, 1, 0, 1, leaf(0)), makeNode(0, 8, 0, 1, 0, leaf(1))};
}

// The inputs of the tree targets (fuzz_input.h) for one level's lumps.
Bytes vanillaInput(const tree::LevelData& level) {
  // The braces make this one byte of value 0, not an empty vector. NODES goes last and without a
  // length, as the rest of the input, so a mutation that grows or cuts it leaves no length to
  // correct.
  Bytes out{0};
  fuzz::putLevelHead(out, level);
  fuzz::putChunk(out, level.segs);
  fuzz::putChunk(out, level.ssectors);
  out.insert(out.end(), level.nodes.bytes.begin(), level.nodes.bytes.end());
  return out;
}

// GL_NODES is the unframed rest here. An absent GL_NODES therefore reads back as present and
// empty, while the three chunks before it can say that they are absent.
Bytes glInput(const tree::LevelData& level) {
  Bytes out{0};
  fuzz::putLevelHead(out, level);
  fuzz::putChunk(out, level.glVert);
  fuzz::putChunk(out, level.glSegs);
  fuzz::putChunk(out, level.glSsect);
  out.insert(out.end(), level.glNodes.bytes.begin(), level.glNodes.bytes.end());
  return out;
}

// The second byte tells which lump holds the tree: 0 NODES, 1 SSECTORS, 2 ZNODES, the order of the
// array in writeTreeSeeds. The lump goes in whole, signature included, unlike the body in
// zlibInput.
Bytes extendedInput(uint8_t name, const tree::LevelData& level, const Bytes& lump) {
  Bytes out{0, name};
  fuzz::putLevelHead(out, level);
  out.insert(out.end(), lump.begin(), lump.end());
  return out;
}

// zlib_fuzzer: the body behind the signature, compressed by the target.
Bytes zlibInput(uint8_t form, const tree::LevelData& level, const Bytes& body) {
  // The last of these eight bytes is the index from zlibForm, which stands in for the signature
  // that the body lacks. The body must be uncompressed, since compressing it is the target's work.
  Bytes out{0, 1, 0, 0, 0, 0, 0, form};
  fuzz::putLevelHead(out, level);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// level_fuzzer: flags (bit 0 UDMF), the head, every tree lump.
Bytes levelInput(const tree::LevelData& level) {
  Bytes out{0, static_cast<uint8_t>(level.udmf ? 1 : 0)};
  fuzz::putLevelHead(out, level);
  // This is the order in which readLevelInput takes the chunks; a change must be made on both
  // sides. Absent lumps are written too, as the absent length, or the later ones would move into
  // their places.
  for (const tree::LumpData* lump : {&level.segs, &level.ssectors, &level.nodes, &level.znodes,
                                     &level.glVert, &level.glSegs, &level.glSsect,
                                     &level.glNodes}) {
    fuzz::putChunk(out, *lump);
  }
  return out;
}

// The form index of zlib_fuzzer for an X/Z format: ZNOD, ZGLN, ZGL2, ZGL3.
int zlibForm(tree::TreeFormat format) {
  // The X and Z variants of a format share an index because they differ only in compression. The
  // default takes in XGL3 and ZGL3, and also any value that is no extended format, so callers pass
  // only what was recognised as one.
  switch (format) {
    case tree::TreeFormat::Xnod: case tree::TreeFormat::Znod: return 0;
    case tree::TreeFormat::Xgln: case tree::TreeFormat::Zgln: return 1;
    case tree::TreeFormat::Xgl2: case tree::TreeFormat::Zgl2: return 2;
    default: return 3;
  }
}

bool isCompressed(tree::TreeFormat format) {
  return format == tree::TreeFormat::Znod || format == tree::TreeFormat::Zgln ||
         format == tree::TreeFormat::Zgl2 || format == tree::TreeFormat::Zgl3;
}

bool writeTreeSeeds(const tree::LevelData& level, const std::string& dir, const std::string& name) {
  bool ok = true;
  auto put = [&](const char* target, const std::string& suffix, const Bytes& bytes) {
    // The write stands before `&& ok`, so one failed file is reported at the end but does not keep
    // the others from being written.
    ok = writeFile(dir + "/" + target + "/" + name + suffix, bytes) && ok;
  };
  put("level", "", levelInput(level));
  const tree::LumpData* lumps[] = {&level.nodes, &level.ssectors, &level.znodes};
  bool extended = false;
  for (uint8_t i = 0; i < 3; ++i) {
    std::optional<tree::TreeFormat> format = tree::extendedFormatOf(lumps[i]->span());
    if (!format) continue;
    // Only extended data in NODES (i == 0) rules out the vanilla seed below. Extended data in
    // SSECTORS or ZNODES can sit beside ordinary NODES.
    extended = extended || i == 0;
    put("extended", "-" + std::to_string(i), extendedInput(i, level, lumps[i]->bytes));
    // Drops the 4-byte signature, which is there because the format was recognised by it.
    Bytes body(lumps[i]->bytes.begin() + 4, lumps[i]->bytes.end());
    if (isCompressed(*format)) {
      Bytes inflated;
      // The output is bounded by a limit taken from the compressed size, so a small lump cannot
      // take up unbounded memory. A lump that fails to inflate loses only its zlib seed: the
      // extended one is already written, and the run still counts as good.
      if (tree::inflateLimited(ByteSpan(body.data(), body.size()),
                               tree::inflateLimitFor(body.size()),
                               &inflated) != tree::InflateStatus::Ok) {
        continue;
      }
      body = inflated;
    }
    put("zlib", "-" + std::to_string(i),
        zlibInput(static_cast<uint8_t>(zlibForm(*format)), level, body));
  }
  if (!extended && !level.udmf && !level.nodes.bytes.empty()) {
    put("vanilla", "", vanillaInput(level));
  }
  if (level.glVert.present) put("gl", "", glInput(level));
  return ok;
}

// A small tree made in code, in every format the encoders write.
bool treeFixtures(const std::string& dir) {
  // Made before any write because writeFile creates no folders; `dir` itself must exist. treeSeeds
  // writes into these same folders without making them.
  for (const char* target : {"vanilla", "extended", "zlib", "gl", "level", "textmap"}) {
    if (!makeFolder(dir + "/" + target)) return false;
  }
  tree::Tree tree;
  // Vertices 0 to 3 are the corners of a 64-unit square, 4 and 5 the ends of the split. Vertex 4
  // lies at y = 0.5 (0x8000 in 16.16), so the formats that store fractions have one to carry.
  tree.vertices = {{tree::fixedFromInt(0), tree::fixedFromInt(0)},
                   {tree::fixedFromInt(64), tree::fixedFromInt(0)},
                   {tree::fixedFromInt(64), tree::fixedFromInt(64)},
                   {tree::fixedFromInt(0), tree::fixedFromInt(64)},
                   {tree::fixedFromInt(32), tree::fixedFromInt(0) + 0x8000},
                   {tree::fixedFromInt(32), tree::fixedFromInt(64)}};
  tree.ownVertexCount = 4;
  // Two subsectors split by the vertical line x = 32.
  tree.segs = {{0, 4, 0, 0, tree::kNoPartner}, {4, 5, tree::kNoLineDef, 0, 3},
               {5, 3, 2, 0, tree::kNoPartner}, {5, 4, tree::kNoLineDef, 0, 1},
               {4, 1, 0, 0, tree::kNoPartner}, {1, 2, 1, 0, tree::kNoPartner}};
  // Each pair is first seg and count: segs 0 to 2, then 3 to 5. Segs 1 and 3 run along the split
  // in opposite directions, belong to no line and name each other as partner, so reordering the
  // segs means changing those numbers too.
  tree.subsectors = {{0, 3}, {3, 3}};
  tree::TreeNode node;
  node.x = tree::fixedFromInt(32);
  node.dy = tree::fixedFromInt(64);
  // The partition points up, so child 0, its right side, is the half with x > 32: subsector 1,
  // whose segs reach the corners at x = 64.
  node.child[0] = {1, true};
  node.child[1] = {0, true};
  tree.nodes = {node};
  tree::LevelData level;
  // The level owns just the four corners, in step with ownVertexCount; vertices 4 and 5 have to
  // come from the tree lump.
  level.ownVertices.assign(tree.vertices.begin(), tree.vertices.begin() + 4);
  level.lineCount = 4;
  bool ok = true;
  const tree::TreeFormat formats[] = {
      tree::TreeFormat::Xnod, tree::TreeFormat::Znod, tree::TreeFormat::Xgln,
      tree::TreeFormat::Zgln, tree::TreeFormat::Xgl2, tree::TreeFormat::Zgl2,
      tree::TreeFormat::Xgl3, tree::TreeFormat::Zgl3};
  for (tree::TreeFormat format : formats) {
    Bytes lump = testing::encodeExtended(tree, format);
    // The XNOD and ZNOD forms are offered as NODES (0), the GL forms as ZNODES (2).
    uint8_t name = format == tree::TreeFormat::Xnod || format == tree::TreeFormat::Znod ? 0 : 2;
    std::string file = std::string("/code-") + tree::formatName(format);
    ok = writeFile(dir + "/extended" + file, extendedInput(name, level, lump)) && ok;
  }
  Bytes body = testing::encodeExtended(tree, tree::TreeFormat::Xgl3);
  // The X form is used because zlib_fuzzer compresses the body itself; the signature goes, and
  // form 3 in the next line says XGL3 in its place.
  body.erase(body.begin(), body.begin() + 4);
  ok = writeFile(dir + "/zlib/code-XGL3", zlibInput(3, level, body)) && ok;

  const testing::GlVersion versions[] = {testing::GlVersion::V1, testing::GlVersion::V2,
                                         testing::GlVersion::V3, testing::GlVersion::V5,
                                         testing::GlVersion::V5Zdbsp};
  // The number in the file name is the position in the list, not the GL version: code-v3 holds V5
  // and code-v4 V5Zdbsp.
  int number = 0;
  for (testing::GlVersion version : versions) {
    testing::GlEncoding encoding;
    encoding.version = version;
    encoding.fillSeed = 7;
    tree::LevelData gl = testing::glLevel(tree, testing::encodeGlTree(tree, encoding), 4);
    std::string file = "/code-v" + std::to_string(number++);
    ok = writeFile(dir + "/gl" + file, glInput(gl)) && ok;
    ok = writeFile(dir + "/level" + file, levelInput(gl)) && ok;
  }
  tree::LevelData vanilla = level;
  tree::Tree integers = tree;
  // Vanilla vertices are whole map units, so the half unit of vertex 4 is taken out before
  // encoding.
  integers.vertices[4].y = 0;
  // All six vertices become the level's own, since the vanilla lumps have no place for added
  // vertices and the segs refer to 4 and 5.
  vanilla.ownVertices = integers.vertices;
  vanilla.segs = {true, testing::encodeVanillaSegs(integers)};
  vanilla.ssectors = {true, testing::encodeVanillaSubsectors(integers)};
  vanilla.nodes = {true, testing::encodeVanillaNodes(integers)};
  ok = writeFile(dir + "/vanilla/code", vanillaInput(vanilla)) && ok;
  ok = writeFile(dir + "/level/code-vanilla", levelInput(vanilla)) && ok;

  // Small but varied syntax: keys in both cases, negative, hexadecimal and exponent numbers, both
  // comment styles and an escaped quote inside a string.
  const char* text =
      "namespace = \"zdoom\";\n// a comment\nvertex { x = 0.0; y = -32768; }\n"
      "VERTEX { X = 1.5; Y = 0x10; }\nlinedef { v1 = 0; v2 = 1; sidefront = 0; }\n"
      "/* a block comment */ sidedef { sector = 0; texturemiddle = \"A\\\"B\"; }\n"
      "sector { heightfloor = 0; }\nthing { x = 1.0e1; type = 1; }\n";
  ok = writeFile(dir + "/textmap/code", Bytes(text, text + std::strlen(text))) && ok;
  return ok;
}

bool treeSeeds(const std::string& path, const std::string& dir) {
  tree::WadSet set;
  std::string error;
  if (!tree::openWadSet(path, PathSyntax::Posix, &set, &error)) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
    return false;
  }
  // "/games/doom2.wad" becomes "doom2". Without a slash, npos + 1 wraps to 0 and the whole path is
  // kept. The name ends at its first dot, so "a.1.wad" and "a.2.wad" would write the same seed
  // files.
  std::string base = path.substr(path.find_last_of('/') + 1);
  base = base.substr(0, base.find('.'));
  tree::Findings warnings;
  bool ok = true;
  for (const tree::LevelRef& ref : tree::indexLevels(set, &warnings)) {
    tree::LevelData level;
    tree::Findings findings;
    // A level that cannot be read is passed over and does not make the run fail.
    if (!tree::readLevelData(ref, &level, &findings)) continue;
    ok = writeTreeSeeds(level, dir, base + "-" + ref.name) && ok;
    const tree::LumpRef& textMap = ref.lump(tree::LumpRole::TextMap);
    Bytes text;
    if (textMap.present() && readLump(textMap.entry, *textMap.wad, false, &text)) {
      ok = writeFile(dir + "/textmap/" + base + "-" + ref.name, text) && ok;
    }
  }
  return ok;
}

bool udmfLevel(const std::string& path, const std::string& out, int32_t shift) {
  WadFile wad(path);
  if (wad.status != OpenStatus::Ok || wad.firstLevel == nullptr) return false;
  // A lump name of full eight characters has no terminating zero, hence the bounded length.
  std::string name(wad.firstLevel->name, strnlen(wad.firstLevel->name, 8));
  testing::BinaryLevel level;
  std::string error;
  testing::UdmfOptions options;
  options.marker = name;
  options.shiftX = shift;
  // y moves by half as much as x: a SHIFT of 32768 moves vertices by 0.5 in x and 0.25 in y. The
  // division drops the remainder, so a SHIFT of 1 leaves y where it is.
  options.shiftY = shift / 2;
  WadBuilder udmf;
  if (!testing::readBinaryLevel(path, name, &level, &error) ||
      !testing::addUdmfLevel(udmf, level, options, &error)) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
    return false;
  }
  return udmf.writeTo(out);
}

// The folders wad, tree_wad and nodes must already exist under `dir`; only those of the tree
// targets are made, by treeFixtures.
bool fixtures(const std::string& dir) {
  bool ok = true;
  auto wad = [&](const std::string& name, const WadBuilder& builder) {
    ok = writeFile(dir + "/wad/" + name, builder.build()) && ok;
  };
  {
    WadBuilder b;
    TestLevel::withNodes(exampleTree1()).addTo(b, "MAP01");
    TestLevel::withNodes(exampleTree2()).addTo(b, "MAP02");
    wad("two-levels.wad", b);
  }
  {
    WadBuilder b;
    TestLevel::withNodes(exampleTreeStoredDifferently()).addTo(b, "E1M1");
    TestLevel::withNodes(cycle()).addTo(b, "E1M2");
    wad("episodic.wad", b);
  }
  {
    WadBuilder b("IWAD");
    b.lump("SHT2A0").lump("FLOOR0_1").lump("CEIL1_1");
    TestLevel::withNodes(sharedChain(12)).addTo(b, "MAP01");
    wad("doom2-iwad.wad", b);
  }
  {
    WadBuilder b;
    TestLevel level = TestLevel::withNodes(nearMisses());
    level.hasBehavior = true;
    // The presence of a BEHAVIOR lump is what marks a level as Hexen format; its content here is
    // just zeros.
    level.behavior = Bytes(16, 0);
    level.addTo(b, "MAP01");
    wad("hexen.wad", b);
  }
  {
    // A patch for the Heretic base of wad_fuzzer: no marker, known flats.
    WadBuilder b;
    TestLevel::withNodes(exampleTree2()).addTo(b, "E1M1");
    wad("heretic-patch.wad", b);
  }
  {
    WadBuilder b;
    // Entries that reach far outside the file. The two numbers of MAP01 add up to 0xFFFFFFEF in 32
    // bits, having wrapped, and those of NODES to 0x8000000B, past the signed range, so a bounds
    // check has to add in a wider type.
    b.rawEntry("MAP01", 0xFFFFFFF0u, 0xFFFFFFFFu).rawEntry("NODES", 12, 0x7FFFFFFF);
    wad("wild-entries.wad", b);
  }
  // Four bytes, less than the 12 of a WAD header, so a reader meets the end of the file inside it.
  ok = writeFile(dir + "/wad/empty-pwad.wad", Bytes{'P', 'W', 'A', 'D'}) && ok;
  // tree_wad_fuzzer's own: names that share a std::hash bucket, many
  // levels, and compressed nodes that inflate far past their tree, alone
  // and shared by several levels.
  auto treeWad = [&](const std::string& name, const WadBuilder& builder) {
    ok = writeFile(dir + "/tree_wad/" + name, builder.build()) && ok;
  };
  // Small, so that the fuzzer runs fast on them and what it makes of them.
  treeWad("colliding-names.wad", levelsNamed(collidingLevelNames(200), false));
  treeWad("colliding-levels.wad", levelsNamed(collidingLevelNames(20)));
  treeWad("many-levels.wad", levelsNamed(plainLevelNames(300), false));
  treeWad("znod-junk.wad", levelsWithNodes(2, znodBomb(1 << 16, false), false));
  treeWad("znod-shared.wad", levelsWithNodes(4, znodBomb(1 << 16, false), true));
  treeWad("znod-counts.wad", levelsWithNodes(1, znodBomb(1 << 22, true), false));

  auto pair = [&](const std::string& name, uint8_t flags, const std::vector<Node>& a,
                  const std::vector<Node>& b) {
    ok = writeFile(dir + "/nodes/" + name, nodesInput(flags, encodeNodes(a), encodeNodes(b))) && ok;
  };
  pair("example", 0, exampleTree1(), exampleTree2());
  pair("stored-differently", 0, exampleTree1(), exampleTreeStoredDifferently());
  pair("near-misses", 0, nearMisses(), nearMissesMoved());
  pair("shared-chain", 0, sharedChain(40), sharedChain(40));
  pair("cycle", 1, cycle(), cycle());
  // treeFixtures is called first so that it runs even when an earlier write failed.
  return treeFixtures(dir) && ok;
}

// A level's entries: the marker and the level lumps that follow it.
struct LevelSpan {
  uint32_t marker;
  uint32_t count;  // entries after the marker
  // Sum of the directory sizes of those entries; extract sorts by it.
  uint64_t bytes;
};

bool isLevelLump(const char* name) {
  for (const char* lump : kLevelLumpNames) {
    if (sameLumpName(name, lump)) return true;
  }
  return false;
}

bool extract(const std::string& path, const std::string& dir, size_t wanted) {
  WadFile wad(path);
  if (wad.status != OpenStatus::Ok) {
    std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<LevelSpan> levels;
  for (uint32_t i = 0; i < wad.directory.size(); ++i) {
    if (!isLevelName(wad.directory[i].name)) continue;
    LevelSpan span{i, 0, 0};
    // The bound is tested before the name, which keeps the index valid at the end of the
    // directory. With a marker at 5 and level lumps at 6 to 15, count ends at 10; the first other
    // name ends the level.
    while (i + 1 + span.count < wad.directory.size() &&
           isLevelLump(wad.directory[i + 1 + span.count].name)) {
      span.bytes += wad.directory[i + 1 + span.count].size;
      ++span.count;
    }
    levels.push_back(span);
  }
  std::sort(levels.begin(), levels.end(),
            [](const LevelSpan& a, const LevelSpan& b) { return a.bytes < b.bytes; });
  // The minimum matters: resize to a larger N would append zeroed spans, each of which would be
  // written out as a level starting at entry 0.
  levels.resize(std::min(levels.size(), wanted));
  std::string base = path.substr(path.find_last_of('/') + 1);
  base = base.substr(0, base.find('.'));
  bool ok = true;
  for (const LevelSpan& span : levels) {
    WadBuilder out;
    std::vector<uint8_t> data;
    // k = 0 is the marker itself, so the loop runs to span.count inclusive.
    for (uint32_t k = 0; k <= span.count; ++k) {
      const LumpEntry& entry = wad.directory[span.marker + k];
      readLump(&entry, wad, false, &data);
      out.lump(std::string(entry.name, strnlen(entry.name, 8)), data);
    }
    std::string name(wad.directory[span.marker].name, strnlen(wad.directory[span.marker].name, 8));
    ok = out.writeTo(dir + "/" + base + "-" + name + ".wad") && ok;
  }
  return ok;
}

bool pairLevels(const std::string& first, const std::string& second, const std::string& dir) {
  WadFile a(first);
  WadFile b(second);
  if (a.status != OpenStatus::Ok || b.status != OpenStatus::Ok || a.firstLevel == nullptr) {
    std::fprintf(stderr, "fuzz_seeds: cannot pair %s and %s\n", first.c_str(), second.c_str());
    return false;
  }
  // Nine zeroed bytes, so that the name still ends in a zero after eight characters are copied.
  char name[9] = {};
  std::memcpy(name, a.firstLevel->name, 8);
  Level level1(&a, name);
  Level level2(&b, name);
  auto nodes = [](const Level& level) { return encodeNodes(level.nodes); };
  std::string base = second.substr(second.find_last_of('/') + 1);
  base = base.substr(0, base.find('.'));
  // Named after the second WAD, so one A can be paired with several Bs in the same folder; the
  // same B paired with another A overwrites the file.
  return writeFile(dir + "/" + base + "-pair", nodesInput(0, nodes(level1), nodes(level2)));
}

}  // namespace

// Exits with 0 on success, 1 when the chosen mode failed and 2 on wrong usage. argc counts the
// program and the mode, so "fixtures DIR" is 3.
int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  bool ok = false;
  if (mode == "fixtures" && argc == 3) {
    ok = fixtures(argv[2]);
  } else if (mode == "extract" && argc == 5) {
    // An N that is not a number reads as 0, which extracts nothing and still succeeds.
    ok = extract(argv[2], argv[3], std::strtoul(argv[4], nullptr, 10));
  } else if (mode == "pair" && argc == 5) {
    ok = pairLevels(argv[2], argv[3], argv[4]);
  } else if (mode == "trees" && argc == 4) {
    ok = treeSeeds(argv[2], argv[3]);
  } else if (mode == "udmf" && (argc == 4 || argc == 5)) {
    ok = udmfLevel(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 0);
  } else {
    std::fprintf(stderr,
                 "usage: fuzz_seeds fixtures DIR | extract WAD DIR N | pair A.wad B.wad DIR |"
                 " trees WAD DIR | udmf WAD OUT [SHIFT]\n");
    return 2;
  }
  return ok ? 0 : 1;
}
