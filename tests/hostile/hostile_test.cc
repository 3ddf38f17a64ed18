// WADs and command lines built to break a careless reader: counts and
// offsets that point past the end of the file or past 2 GiB, lumps of
// absurd sizes, millions of node records, child references that form cycles
// or share subtrees, trees tens of thousands of levels deep, names that fill
// all eight bytes, and arguments longer than any fixed buffer.
//
// Every case runs the real binary (except the one that needs its own
// thread stack) and checks its exact streams and exit status, a generous
// bound of time and memory that only a hang or a blow-up would cross, and
// that no input file was written to.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/output.h"
#include "driver/compare_level.h"
#include "testing/capture.h"
#include "testing/temp_dir.h"
#include "testing/wad_builder.h"
#include "tests/hostile/process.h"
#include "driver/open_spec.h"
#include "wad/file_spec.h"

namespace varnek::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const char kBanner[] = "Compare Version 1.0\n\n";
// Hang detectors, not speed targets: each case takes well under a second.
constexpr double kTimeLimitSeconds = 60;

// Peak memory allowed for a run over inputs of `inputBytes` in all: a fixed
// allowance plus a few times the input.  AddressSanitizer needs more: shadow
// memory, and up to 256 MiB of freed blocks that it keeps in quarantine
// (a report of half a gigabyte, formatted piece by piece, fills it).
long memoryLimitKb(uint64_t inputBytes) {
  const uint64_t bytes = (uint64_t{64} << 20) + 4 * inputBytes;
  const uint64_t sanitized = 4 * bytes + (uint64_t{768} << 20);
  return static_cast<long>((kSanitized ? sanitized : bytes) / 1024);
}

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// --- WAD bytes ---

void putName(Bytes& bytes, const std::string& name) {
  for (size_t i = 0; i < 8; ++i) bytes.push_back(i < name.size() ? name[i] : 0);
}

Bytes header(const char* kind, uint32_t lumpCount, uint32_t directoryOffset) {
  Bytes bytes(kind, kind + 4);
  putU32(bytes, lumpCount);
  putU32(bytes, directoryOffset);
  return bytes;
}

// A lump for directoryFirst: its data, and optionally the offset and size
// that the directory claims instead of the true ones.
struct RawLump {
  std::string name;
  Bytes data;
  std::optional<uint32_t> offset = std::nullopt;
  std::optional<uint32_t> size = std::nullopt;
};

// The directory right after the header, the data after it: the last lump's
// data ends the file, so a size claimed for it runs past the end.
Bytes directoryFirst(const std::vector<RawLump>& lumps) {
  Bytes bytes = header("PWAD", static_cast<uint32_t>(lumps.size()), 12);
  uint32_t offset = static_cast<uint32_t>(12 + 16 * lumps.size());
  Bytes data;
  for (const RawLump& lump : lumps) {
    putU32(bytes, lump.offset.value_or(offset + static_cast<uint32_t>(data.size())));
    putU32(bytes, lump.size.value_or(static_cast<uint32_t>(lump.data.size())));
    putName(bytes, lump.name);
    data.insert(data.end(), lump.data.begin(), lump.data.end());
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// The level's lumps in the order TestLevel::addTo writes them, NODES last.
std::vector<RawLump> levelLumps(const TestLevel& level, const std::string& name) {
  return {{name, {}},
          {"THINGS", level.things},
          {"LINEDEFS", level.lineDefs},
          {"SIDEDEFS", level.sideDefs},
          {"VERTEXES", level.vertexes},
          {"SEGS", level.segs},
          {"SSECTORS", level.subSectors},
          {"SECTORS", level.sectors},
          {"REJECT", level.reject},
          {"BLOCKMAP", level.blockMap},
          {"NODES", level.nodes}};
}

Bytes levelWad(const std::vector<Node>& nodes, const std::string& name = "MAP01") {
  WadBuilder wad;
  TestLevel::withNodes(nodes).addTo(wad, name);
  return wad.build();
}

// A root on the horizontal line y = `y` over two subsectors.
std::vector<Node> smallTree(int16_t y) {
  return {makeNode(0, 0, 0, 1, leaf(0), leaf(1)), makeNode(0, y, 1, 0, 0, leaf(2))};
}

// What the report shows when the roots of smallTree(y1) and smallTree(y2)
// differ.
std::string rootDifference(int y1, int y2) {
  char text[200];
  std::snprintf(text, sizeof text,
                "\n:\n    1 - (    0,%5d) (    1,    0) L: S     2 R: N     0"
                "\n    1 - (    0,%5d) (    1,    0) L: S     2 R: N     0",
                y1, y2);
  return text;
}

// Node i refers twice to node i - 1; node 0 has two subsectors.
std::vector<Node> sharedChain(int count) {
  std::vector<Node> nodes{makeNode(0, 0, 1, 0, leaf(0), leaf(1))};
  for (int i = 1; i < count; ++i) {
    const uint16_t below = static_cast<uint16_t>(i - 1);
    nodes.push_back(makeNode(0, static_cast<int16_t>(i), 1, 0, below, below));
  }
  return nodes;
}

// Node i has node i - 1 on its right and a subsector on its left.
std::vector<Node> deepChain(int count, int16_t bottomY) {
  std::vector<Node> nodes{makeNode(0, bottomY, 1, 0, leaf(0), leaf(1))};
  for (int i = 1; i < count; ++i) {
    nodes.push_back(makeNode(0, 0, 0, 1, static_cast<uint16_t>(i - 1), leaf(0)));
  }
  return nodes;
}

// --- Inputs that must not change ---

uint64_t fnv1a(const Bytes& bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
  return hash;
}

Bytes readFile(const std::string& path) {
  Bytes bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
  }
  return bytes;
}

// Each input gets a modification time far in the past, so that any write,
// even within the same second, shows.
constexpr time_t kInputTime = 1000000000;  // September 2001

struct InputFile {
  std::string path;
  uint64_t size;
  uint64_t hash;
};

class HostileTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const Bytes& bytes) {
    return keep(dir.writeBytes(name, bytes), bytes);
  }

  std::string keep(const std::string& path, const Bytes& bytes) {
    const timespec times[2] = {{kInputTime, 0}, {kInputTime, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    inputs.push_back({path, bytes.size(), fnv1a(bytes)});
    inputBytes += bytes.size();
    return path;
  }

  ProcessResult run(const std::vector<std::string>& args,
                    const std::function<void(const char*, size_t)>& onOut = {}) {
    ProcessResult result = runProcess(VARNEK_BINARY, args, kTimeLimitSeconds, onOut);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut) << "still running after " << kTimeLimitSeconds << " s";
    EXPECT_EQ(result.signal, 0) << result.err;
    EXPECT_GT(result.maxRssKb, 0) << "no peak memory measured";
    EXPECT_LE(result.maxRssKb, memoryLimitKb(inputBytes)) << "for " << inputBytes << " input bytes";
    expectInputsUnchanged();
    return result;
  }

  void expectInputsUnchanged() {
    for (const InputFile& input : inputs) {
      struct stat info {};
      ASSERT_EQ(stat(input.path.c_str(), &info), 0) << input.path;
      EXPECT_EQ(info.st_mtim.tv_sec, kInputTime) << input.path;
      EXPECT_EQ(info.st_mtim.tv_nsec, 0) << input.path;
      EXPECT_EQ(static_cast<uint64_t>(info.st_size), input.size) << input.path;
      EXPECT_EQ(fnv1a(readFile(input.path)), input.hash) << input.path;
    }
  }

  TempDir dir;
  std::vector<InputFile> inputs;
  uint64_t inputBytes = 0;
};

std::string unexpectedError(const std::string& path) {
  return std::string(kBanner) + "** Unexpected Error opening " + path + " **\n";
}

// --- Headers and directories ---

TEST_F(HostileTest, UnusableDirectoriesAreReportedWithoutAllocatingThem) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes sixteen(16, 0);
  auto withEntry = [&](Bytes bytes) {
    bytes.insert(bytes.end(), sixteen.begin(), sixteen.end());
    return bytes;
  };
  const Case cases[] = {
      {"lumpCount 0xFFFFFFFF", withEntry(header("PWAD", 0xFFFFFFFFu, 12))},
      {"lumpCount 0x10000000, a 4 GiB directory", withEntry(header("IWAD", 0x10000000u, 12))},
      {"directory at 0x80000000", withEntry(header("PWAD", 1, 0x80000000u))},
      {"directory at 0xFFFFFFFF", withEntry(header("PWAD", 1, 0xFFFFFFFFu))},
      {"directory past the end", withEntry(header("PWAD", 1, 0x7FFFFFF0u))},
      {"last entry cut short", [] {
         Bytes bytes = header("PWAD", 2, 12);
         bytes.resize(12 + 16 + 4, 0);
         return bytes;
       }()},
  };
  const std::string good = write("good.wad", levelWad(smallTree(64)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bad = write("bad.wad", c.bytes);
    for (const auto& args : {std::vector<std::string>{bad, good}, {good, bad}}) {
      ProcessResult result = run(args);
      EXPECT_EQ(result.err, unexpectedError(bad));
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.exitStatus, 24);  // -1000
    }
    inputs.pop_back();
    inputBytes -= c.bytes.size();
  }
}

// --- Lumps ---

TEST_F(HostileTest, LumpsPastTheEndOfTheFileHoldNothing) {
  TestLevel level = TestLevel::withNodes(smallTree(64));
  std::vector<RawLump> lumps = levelLumps(level, "MAP01");
  // Offsets past the end, at and past 0x80000000; sizes up to 0xFFFFFFFF.
  const uint32_t offsets[] = {0x1000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
  const uint32_t sizes[] = {28, 0xFFFFFFFFu, 0x80000000u};
  for (size_t i = 1; i < lumps.size(); ++i) {
    lumps[i].offset = offsets[i % 4];
    lumps[i].size = sizes[i % 3];
  }
  const std::string bad = write("bad.wad", directoryFirst(lumps));
  const std::string good = write("good.wad", levelWad(smallTree(64)));
  ProcessResult result = run({bad, good});
  // No lines and no things: both layouts fit, so the trial cannot decide.
  EXPECT_EQ(result.err, std::string(kBanner) + "Argh!!!\nNODES structure is invalid\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitStatus, 255);  // -1
}

TEST_F(HostileTest, ALumpRunningPastTheEndHoldsTheBytesThereAre) {
  const std::vector<Node> tree = smallTree(64);
  const std::string intact = write("intact.wad", levelWad(tree));
  const uint32_t nodesSize = static_cast<uint32_t>(encodeNodes(tree).size());
  // The NODES data ends the file; its claimed size runs past the end, up to
  // sizes whose end lies beyond 4 GiB.
  for (uint32_t claimed : {nodesSize + 1, nodesSize + 27, nodesSize + 28, 0x7FFFFFFFu,
                           0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(claimed);
    std::vector<RawLump> lumps = levelLumps(TestLevel::withNodes(tree), "MAP01");
    lumps.back().size = claimed;
    const Bytes bytes = directoryFirst(lumps);
    const std::string longer = write("longer.wad", bytes);
    for (const auto& args : {std::vector<std::string>{longer, intact}, {intact, longer}}) {
      ProcessResult result = run(args);
      EXPECT_EQ(result.err, kBanner);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.exitStatus, 0);
    }
    inputs.pop_back();
    inputBytes -= bytes.size();
  }
}

TEST_F(HostileTest, MillionsOfNodeRecords) {
  // 2,000,000 nodes: the root, node 1,999,999 (0x1E847F), has bit 15 set
  // and is taken for a subsector reference.
  const std::vector<Node> leafRooted(2000000, makeNode(0, 0, 1, 0, leaf(0), leaf(0)));
  const std::string many = write("many.wad", levelWad(leafRooted));
  const std::string small = write("small.wad", levelWad(smallTree(64)));
  ProcessResult result = run({many, small});
  EXPECT_EQ(result.err, kBanner);
  EXPECT_EQ(result.out, "\n: Leaf != Node");
  EXPECT_EQ(result.exitStatus, 1);

  // 1,081,344 nodes: the root, node 0x107FFF, is a node.
  std::vector<Node> nodeRooted(1081344, makeNode(0, 0, 1, 0, leaf(0), leaf(0)));
  nodeRooted.back() = makeNode(0, 32, 1, 0, 0, leaf(2));
  const std::string alsoMany = write("alsomany.wad", levelWad(nodeRooted));
  result = run({alsoMany, alsoMany});
  EXPECT_EQ(result.err, kBanner);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitStatus, 0);

  result = run({alsoMany, small});
  EXPECT_EQ(result.err, kBanner);
  EXPECT_EQ(result.out,
            "\n:\n1081343 - (    0,   32) (    1,    0) L: S     2 R: N     0"
            "\n    1 - (    0,   64) (    1,    0) L: S     2 R: N     0");
  EXPECT_EQ(result.exitStatus, 1);
}

// --- Trees that are not trees ---

TEST_F(HostileTest, CyclesInBothTreesEnd) {
  struct Case {
    const char* what;
    std::vector<Node> nodes;
    const char* out;
  };
  const Case cases[] = {
      {"two nodes referring to each other",
       {makeNode(0, 0, 1, 0, 1, leaf(0)), makeNode(8, 0, 0, 1, 0, leaf(1))},
       "\nRR: Node reached twice"},
      {"a root that is its own right child",
       {makeNode(0, 0, 1, 0, leaf(0), leaf(1)), makeNode(8, 0, 0, 1, 1, 0)},
       "\nR: Node reached twice"},
      {"a cycle on the left below the root",
       {makeNode(0, 0, 1, 0, leaf(0), 1), makeNode(0, 4, 1, 0, leaf(1), 0),
        makeNode(8, 0, 0, 1, leaf(2), 0)},
       "\nLLL: Node reached twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = levelWad(c.nodes);
    const std::string first = write("first.wad", bytes);
    const std::string second = write("second.wad", bytes);
    ProcessResult result = run({first, second});
    EXPECT_EQ(result.err, kBanner);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exitStatus, 1);
    inputs.clear();
    inputBytes = 0;
  }
}

// Compares what arrives with pieces made one at a time, so that a report of
// hundreds of megabytes is checked without being held.
class StreamMatcher {
 public:
  explicit StreamMatcher(std::function<bool(std::string*)> nextPiece)
      : next_(std::move(nextPiece)) {}

  void feed(const char* data, size_t size) {
    while (size > 0 && !mismatch_) {
      if (position_ == piece_.size()) {
        piece_.clear();
        position_ = 0;
        if (!next_(&piece_)) {
          mismatch_ = true;  // more output than expected
          return;
        }
        continue;
      }
      const size_t n = std::min(size, piece_.size() - position_);
      if (std::memcmp(data, piece_.data() + position_, n) != 0) {
        mismatch_ = true;
        return;
      }
      position_ += n;
      matched_ += n;
      data += n;
      size -= n;
    }
  }

  /// True when everything matched and nothing expected is missing.
  bool complete() {
    std::string rest;
    return !mismatch_ && position_ == piece_.size() && !next_(&rest);
  }
  uint64_t matched() const { return matched_; }

 private:
  std::function<bool(std::string*)> next_;
  std::string piece_;
  size_t position_ = 0;
  uint64_t matched_ = 0;
  bool mismatch_ = false;
};

TEST_F(HostileTest, SharedChildrenChained32767DeepAreComparedOnce) {
  // A walk that followed both children of every node would take 2^32767
  // steps.  Each node is compared once; every left child is met a second
  // time, from the deepest up.
  const Bytes bytes = levelWad(sharedChain(32767));
  const std::string first = write("first.wad", bytes);
  const std::string second = write("second.wad", bytes);
  int depth = 32765;
  StreamMatcher matcher([&depth](std::string* piece) {
    if (depth < 0) return false;
    *piece = "\n" + std::string(static_cast<size_t>(depth), 'R') + "L: Node reached twice";
    --depth;
    return true;
  });
  ProcessResult result =
      run({first, second}, [&](const char* data, size_t size) { matcher.feed(data, size); });
  EXPECT_TRUE(matcher.complete()) << "matched " << matcher.matched() << " of "
                                  << result.outBytes << " bytes";
  EXPECT_EQ(result.err, kBanner);
  EXPECT_EQ(result.exitStatus, 254);  // 32,766 differences
}

// --- A deep tree on a small stack ---

struct DeepRun {
  std::string first;
  std::string second;
  int32_t result = 0;
  std::string out;
  std::string err;
};

void* compareDeep(void* argument) {
  DeepRun& run = *static_cast<DeepRun*>(argument);
  CapturedOutput captured;
  std::string name1;
  std::string name2;
  auto stack1 = openFileSpec(run.first.c_str(), &name1, captured.output, PathSyntax::Posix);
  auto stack2 = openFileSpec(run.second.c_str(), &name2, captured.output, PathSyntax::Posix);
  run.result = compareLevel(*stack1, *stack2, "MAP01", captured.output);
  captured.sync();
  run.out = captured.out;
  run.err = captured.err;
  return nullptr;
}

TEST_F(HostileTest, ATree32767LevelsDeepIsComparedOnAOneMebibyteStack) {
  const std::string deep = write("deep.wad", levelWad(deepChain(32767, 0)));
  const std::string moved = write("moved.wad", levelWad(deepChain(32767, 5)));
  struct Case {
    std::string second;
    int32_t result;
    std::string out;
  };
  const Case cases[] = {
      {deep, 0, ""},
      {moved, 1,
       "\n" + std::string(32766, 'R') + ":" +
           "\n    0 - (    0,    0) (    1,    0) L: S     1 R: S     0"
           "\n    0 - (    0,    5) (    1,    0) L: S     1 R: S     0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    DeepRun deepRun;
    deepRun.first = deep;
    deepRun.second = c.second;
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1 << 20), 0);
    const long rssBefore = peakRssKb();
    const auto start = std::chrono::steady_clock::now();
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, compareDeep, &deepRun), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, kTimeLimitSeconds);
    // The peak of this process grows by at most what one run may take.
    EXPECT_LE(peakRssKb() - rssBefore, memoryLimitKb(inputBytes));
    EXPECT_EQ(deepRun.result, c.result);
    EXPECT_EQ(deepRun.out, c.out);
    EXPECT_EQ(deepRun.err, "");
    expectInputsUnchanged();
  }
}

// --- Names and arguments ---

TEST_F(HostileTest, LevelsReplacedAgainAndAgainMergeInLinearTime) {
  // 40,000 copies of MAP01 whose grouped lumps alternate between one and
  // two, all data empty: merged over itself, every copy replaces the first
  // MAP01 with a level of another size.  Moving the items behind it each
  // time would take hours.
  constexpr int kBlocks = 40000;
  constexpr int kBlockEntries = 12;
  Bytes bytes = header("PWAD", kBlocks * kBlockEntries, 12);
  for (int block = 0; block < kBlocks; ++block) {
    const bool two = block % 2 == 1;
    for (int i = 0; i < kBlockEntries; ++i) {
      putU32(bytes, 12);
      putU32(bytes, 0);
      putName(bytes, i == 0 ? "MAP01" : i == 1 ? "THINGS" : i == 2 && two ? "LINEDEFS" : "PAD");
    }
  }
  const std::string wad = write("q.wad", bytes);
  ProcessResult result = run({wad + "+" + wad, wad, "MAP01"});
  // The first MAP01 has an empty THINGS lump only: neither layout can be
  // told, and it has no nodes.
  EXPECT_EQ(result.err, std::string(kBanner) + "Argh!!!\nNODES structure is invalid\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitStatus, 255);
}

TEST_F(HostileTest, LumpsRenamedAgainAndAgainMergeInLinearTime) {
  // MAP01's one grouped lump sits between 600,000 lumps named THINGS; a
  // patch replaces MAP01 200,000 times with a one-lump level whose lump is
  // named Y and THINGS in turn.  Placing each renamed item among the THINGS
  // by walking them would take minutes.
  auto entries = [](const std::vector<std::pair<std::string, int>>& runs) {
    int count = 0;
    for (const auto& run : runs) count += run.second;
    Bytes bytes = header("PWAD", static_cast<uint32_t>(count), 12);
    for (const auto& [name, times] : runs) {
      for (int i = 0; i < times; ++i) {
        putU32(bytes, 12);
        putU32(bytes, 0);
        putName(bytes, name);
      }
    }
    return bytes;
  };
  const std::string base = write(
      "base.wad", entries({{"THINGS", 1}, {"MAP01", 1}, {"Y", 1}, {"THINGS", 1}, {"PAD", 9},
                           {"THINGS", 600000}}));
  std::vector<std::pair<std::string, int>> blocks;
  for (int block = 0; block < 200000; ++block) {
    if (block % 2 == 0) {
      blocks.insert(blocks.end(), {{"MAP01", 1}, {"Y", 1}, {"THINGS", 1}, {"PAD", 9}});
    } else {
      blocks.insert(blocks.end(), {{"MAP01", 1}, {"THINGS", 1}, {"PAD", 10}});
    }
  }
  const std::string patch = write("patch.wad", entries(blocks));
  ProcessResult result = run({base + "+" + patch, base, "MAP01"});
  EXPECT_EQ(result.err, std::string(kBanner) + "Argh!!!\nNODES structure is invalid\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitStatus, 255);
}

// The inverse of MurmurHash3's 64-bit finalizer, a fixed mixer that a name
// index could well use: the key that it maps to `hash`.
uint64_t unmixMurmurFinalizer(uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0x9CB4B2F8129337DBull;  // the inverse of 0xC4CEB9FE1A85EC53
  hash ^= hash >> 33;
  hash *= 0x4F74430C22A54005ull;  // the inverse of 0xFF51AFD7ED558CCD
  hash ^= hash >> 33;
  return hash;
}

TEST_F(HostileTest, NamesCraftedToCollideInAFixedHashMergeInLinearTime) {
  // 300,000 names whose keys that finalizer maps to values alike in their
  // low 24 bits: in a table indexed by those bits they would all share one
  // slot, and merging the WAD over itself would walk them all for every
  // name: tens of billions of probes, past the time limit (150,000 took
  // 26 s).
  constexpr uint32_t kNames = 300000;
  std::vector<std::string> names;
  for (uint64_t i = 1; names.size() < kNames; ++i) {
    const uint64_t key = unmixMurmurFinalizer(i << 24);
    char name[8];
    std::memcpy(name, &key, 8);  // the key of a name is its bytes, little-endian
    if (std::memchr(name, 0, 8) != nullptr) continue;  // a NUL would cut it short
    names.emplace_back(name, 8);
  }
  Bytes bytes = header("PWAD", kNames, 12);
  for (const std::string& name : names) {
    putU32(bytes, 12);
    putU32(bytes, 0);
    bytes.insert(bytes.end(), name.begin(), name.end());
  }
  const std::string wad = write("crafted.wad", bytes);
  ProcessResult result = run({wad + "+" + wad, wad, "MAP01"});
  // No level among them: the lookup that says so needs the whole index.
  EXPECT_EQ(result.err, std::string(kBanner) +
                            "  Could not find MAP01\n\n"
                            "Unable to find any valid levels in crafted.wad+crafted.wad\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitStatus, 255);  // a failed run: -1
}

TEST_F(HostileTest, NamesOfEightCharactersAreNotCutShort) {
  // MAP01ABC fills all eight bytes of its entry: it is no level, and no
  // MAP01 either, however a lookup of MAP01 reads it.
  WadBuilder both;
  TestLevel::withNodes(smallTree(128)).addTo(both, "MAP01ABC");
  TestLevel::withNodes(smallTree(64)).addTo(both, "MAP01");
  const std::string first = write("both.wad", both.build());
  const std::string second = write("one.wad", levelWad(smallTree(64)));
  for (const auto& args : {std::vector<std::string>{first, second}, {second, first}}) {
    ProcessResult result = run(args);
    EXPECT_EQ(result.err, kBanner);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitStatus, 0);
  }
  ProcessResult result = run({first, second, "map01+MAP01ABC"});
  EXPECT_EQ(result.err, std::string(kBanner) + "  MAP01ABC is not a valid name for a level\n\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitStatus, 255);  // a failed run: -1

  // Without a MAP01 the WAD has no level at all.
  WadBuilder only;
  TestLevel::withNodes(smallTree(64)).addTo(only, "MAP01ABC");
  const std::string none = write("none.wad", only.build());
  result = run({none, second});
  EXPECT_EQ(result.err, std::string(kBanner) + "Unable to find any valid levels in none.wad\n");
  EXPECT_EQ(result.exitStatus, 255);  // a failed run: -1
}

TEST_F(HostileTest, ArgumentsLongerThanAnyBufferAreTakenWhole) {
  // File names far beyond 255 characters, in folders of 200-character names.
  std::string folder = dir.path();
  for (char c : {'d', 'e', 'f'}) {
    folder += "/" + std::string(200, c);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  }
  const std::string a = write(folder.substr(dir.path().size() + 1) + "/a.wad",
                              levelWad(smallTree(64)));
  const std::string b = write(folder.substr(dir.path().size() + 1) + "/b.wad",
                              levelWad(smallTree(96)));
  ASSERT_GT(a.size(), 600u);
  ProcessResult result = run({a, b.substr(0, b.size() - 4)});  // ".wad" is added
  EXPECT_EQ(result.err, kBanner);
  EXPECT_EQ(result.out, rootDifference(64, 96));
  EXPECT_EQ(result.exitStatus, 1);

  const std::string missing = folder + "/" + std::string(250, 'm') + "/" + std::string(250, 'n');
  result = run({missing, a});
  EXPECT_EQ(result.err, std::string(kBanner) + "The file " + missing + ".wad does not exist\n");
  EXPECT_EQ(result.exitStatus, 24);

  // A display name of three 204-character base names.
  std::string spec;
  std::string displayName;
  for (char c : {'x', 'y', 'z'}) {
    const std::string base = std::string(200, c) + ".wad";
    const std::string path = write(base, WadBuilder().lump("NOLEVEL", Bytes(4, 0)).build());
    spec += (spec.empty() ? "" : "+") + path;
    displayName += (displayName.empty() ? "" : "+") + base;
  }
  result = run({spec, spec});
  EXPECT_EQ(result.err, std::string(kBanner) + "Unable to find any valid levels in " +
                            displayName + "\n");
  EXPECT_EQ(result.exitStatus, 255);  // a failed run: -1

  // A level list of 61 names, 365 characters: all of them are compared.
  std::string list;
  std::string out;
  for (int i = 0; i < 60; ++i) {
    list += "MAP01+";
    out += rootDifference(64, 96);
  }
  list += "MAP02";
  result = run({a, b, list});
  EXPECT_EQ(result.err, std::string(kBanner) + "  Could not find MAP02\n\n");
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.exitStatus, 60);
}

}  // namespace
}  // namespace varnek::testing
