// The floor under a varnek run: a program that makes exactly the file calls
// that varnek made on a case (opens, seeks, reads and closes, replayed from
// a plan that bench/read_plan.py writes from an strace of varnek), and
// with `decode` also decodes every record varnek keeps from what it read:
// the directory entries, and the LINEDEFS, SIDEDEFS, SEGS, SSECTORS and
// NODES of each level.  No checks, no merge, no walk: how fast varnek could
// be if it did nothing but its reads, or its reads and its decoding.
//
//   floor read|decode PLAN
//
// A plan holds one step a line; descriptors are those of the traced run:
//   open FD PATH
//   seek FD OFFSET
//   read FD SIZE KIND     KIND: bytes, header, directory, linedefs14,
//                         linedefs16, sidedefs, segs, ssectors, nodes
//   close FD
//
// Linked like varnek (bench/CMakeLists.txt), so that both start alike.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "tree/vanilla_records.h"
#include "wad/wad_file.h"

using namespace varnek;

namespace {

enum class Kind : uint8_t { Bytes, Header, Directory, LineDefs14, LineDefs16, SideDefs, Segs,
                            SubSectors, Nodes };
enum class Op : uint8_t { Open, Seek, Read, Close };

struct Step {
  Op op;
  Kind kind = Kind::Bytes;
  int fd = 0;
  uint64_t value = 0;  // offset or size
  std::string path;
};

// The records of one file's latest level, and its directories: kept as
// varnek keeps them, reused from level to level.
struct FileRecords {
  std::vector<std::vector<LumpEntry>> directories;
  std::vector<LineDef> lineDefs;
  std::vector<SideDef> sideDefs;
  std::vector<Seg> segs;
  std::vector<SubSector> subSectors;
  std::vector<Node> nodes;
};

bool parseKind(const char* text, Kind* kind) {
  static const char* const kNames[] = {"bytes", "header", "directory", "linedefs14",
                                       "linedefs16", "sidedefs", "segs", "ssectors", "nodes"};
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    if (std::strcmp(text, kNames[i]) == 0) {
      *kind = static_cast<Kind>(i);
      return true;
    }
  }
  return false;
}

bool readPlan(const char* path, std::vector<Step>* steps) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  char line[4096];
  bool ok = true;
  while (ok && std::fgets(line, sizeof line, file) != nullptr) {
    line[std::strcspn(line, "\n")] = '\0';
    char word[16];
    char rest[4096];
    int fd;
    unsigned long long value;
    Step step{};
    if (std::sscanf(line, "open %d %4095[^\n]", &fd, rest) == 2) {
      step = Step{Op::Open, Kind::Bytes, fd, 0, rest};
    } else if (std::sscanf(line, "seek %d %llu", &fd, &value) == 2) {
      step = Step{Op::Seek, Kind::Bytes, fd, value, {}};
    } else if (std::sscanf(line, "read %d %llu %15s", &fd, &value, word) == 3) {
      step = Step{Op::Read, Kind::Bytes, fd, value, {}};
      ok = parseKind(word, &step.kind);
    } else if (std::sscanf(line, "close %d", &fd) == 1) {
      step = Step{Op::Close, Kind::Bytes, fd, 0, {}};
    } else {
      ok = false;
    }
    if (fd < 0 || fd > 1023) ok = false;
    steps->push_back(std::move(step));
  }
  std::fclose(file);
  return ok;
}

// Each record is decoded by index straight into its place: a record built
// on the stack and copied over is loaded whole right after its fields were
// stored one by one, which stalls the store forwarding on every record.
template <typename Record, typename Decode>
void decodeAll(const uint8_t* bytes, size_t size, uint32_t recordSize,
               std::vector<Record>* records, Decode decode) {
  const size_t count = size / recordSize;
  records->resize(count);
  Record* out = records->data();
  for (size_t i = 0; i < count; ++i) decode(bytes + i * recordSize, out[i]);
}

// The whole records of `size` bytes, sized for and decoded in bulk.
template <typename Record>
void decodeRecords(const uint8_t* bytes, size_t size, uint32_t recordSize,
                   std::vector<Record>* records, void (*decodeBulk)(ByteSpan, Record*)) {
  records->resize(size / recordSize);
  decodeBulk(ByteSpan(bytes, size), records->data());
}

void decode(Kind kind, const uint8_t* bytes, size_t size, FileRecords* records) {
  switch (kind) {
    case Kind::Bytes:
    case Kind::Header:
      break;
    case Kind::Directory:
      decodeAll(bytes, size, 16, &records->directories.emplace_back(),
                [](const uint8_t* r, LumpEntry& entry) {
                  entry.offset = readU32(r);
                  entry.size = readU32(r + 4);
                  std::memcpy(entry.name, r + 8, 8);
                });
      break;
    // The records varnek keeps, decoded by its own decoders (tree/vanilla_records.h).
    case Kind::LineDefs14:
    case Kind::LineDefs16: {
      const bool hexen = kind == Kind::LineDefs16;
      records->lineDefs.resize(size / kLineDefSize[hexen]);
      decodeLineDefRecords(ByteSpan(bytes, size), hexen, records->lineDefs.data());
      break;
    }
    case Kind::SideDefs:
      decodeRecords(bytes, size, kSideDefSize, &records->sideDefs, decodeSideDefRecords);
      break;
    case Kind::Segs:
      decodeRecords(bytes, size, kSegSize, &records->segs, decodeSegRecords);
      break;
    case Kind::SubSectors:
      decodeRecords(bytes, size, kSubSectorSize, &records->subSectors, decodeSubSectorRecords);
      break;
    case Kind::Nodes:
      decodeRecords(bytes, size, kNodeSize, &records->nodes, decodeNodeRecords);
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "decode") != 0)) {
    std::fprintf(stderr, "usage: floor read|decode PLAN\n");
    return 2;
  }
  const bool decoding = std::strcmp(argv[1], "decode") == 0;
  std::vector<Step> steps;
  if (!readPlan(argv[2], &steps)) {
    std::fprintf(stderr, "floor: cannot read the plan %s\n", argv[2]);
    return 2;
  }
  // The traced descriptors, mapped to this run's, and the records of the
  // file each one reads.
  std::vector<int> fds(1024, -1);
  std::vector<std::string> paths(1024);
  std::vector<std::string> filePaths;
  std::vector<FileRecords> files;
  std::vector<uint8_t> buffer;
  for (const Step& step : steps) {
    const int fd = fds[step.fd];
    switch (step.op) {
      case Op::Open:
        fds[step.fd] = open(step.path.c_str(), O_RDONLY);
        paths[step.fd] = step.path;
        break;
      case Op::Seek:
        if (lseek(fd, static_cast<off_t>(step.value), SEEK_SET) < 0) return 1;
        break;
      case Op::Read: {
        if (buffer.size() < step.value) buffer.resize(step.value);
        const ssize_t got = read(fd, buffer.data(), step.value);
        if (got < 0) return 1;
        if (!decoding) break;
        size_t file = 0;
        while (file < filePaths.size() && filePaths[file] != paths[step.fd]) ++file;
        if (file == filePaths.size()) {
          filePaths.push_back(paths[step.fd]);
          files.emplace_back();
        }
        decode(step.kind, buffer.data(), static_cast<size_t>(got), &files[file]);
        break;
      }
      case Op::Close:
        close(fd);
        fds[step.fd] = -1;
        break;
    }
  }
  return 0;
}
