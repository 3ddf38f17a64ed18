#include "varnek_tree/draw_command.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "compare/level_result.h"
#include "compare/tree_diff.h"
#include "geometry/regions.h"
#include "render/svg_picture.h"
#include "render/tree_report.h"
#include "varnek_tree/option_errors.h"
#include "tree/level_geometry.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/output_file.h"

namespace varnek::cli {
namespace {

enum LongOnly : int { kTree = 256, kDepth, kHelp, kVersion };

const option kOptions[] = {
    {"tree", required_argument, nullptr, kTree},
    {"depth", required_argument, nullptr, kDepth},
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Differing subtrees filled at most, and the path letters walked for them
// in all: each region costs a walk down its path, and a hostile pair of
// deep trees could otherwise ask for billions of cuts.
constexpr size_t kMostRegions = 20000;
constexpr size_t kMostPathLetters = size_t{1} << 22;
// Map units around the level's lines, so that lines on its edge show.
constexpr double kBoundsMargin = 16;

ParsedDraw usageError(std::string message) {
  ParsedDraw result;
  result.error = std::move(message);
  return result;
}

bool parseDepth(const char* text, uint32_t* depth) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 6) return false;
  uint32_t value = 0;
  for (size_t k = 0; k < length; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    value = value * 10 + static_cast<uint32_t>(text[k] - '0');
  }
  if (value == 0) return false;
  *depth = value;
  return true;
}

geometry::Point pointOf(const tree::TreeVertex& vertex) { return {vertex.x / 65536.0, vertex.y / 65536.0}; }

// The level's extent: its lines' ends, else the tree's vertices.
geometry::Bounds boundsOf(const tree::LevelGeometry& level, const tree::Tree& tree) {
  std::vector<geometry::Point> points;
  for (const tree::GeometryLine& line : level.lines) {
    points.push_back(pointOf(level.vertices[line.v1]));
    points.push_back(pointOf(level.vertices[line.v2]));
  }
  if (points.empty()) {
    for (const tree::TreeVertex& vertex : tree.vertices) points.push_back(pointOf(vertex));
  }
  geometry::Bounds bounds{0, 0, 1, 1};
  if (!points.empty()) bounds = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (const geometry::Point& p : points) {
    bounds.left = std::min(bounds.left, p.x);
    bounds.right = std::max(bounds.right, p.x);
    bounds.bottom = std::min(bounds.bottom, p.y);
    bounds.top = std::max(bounds.top, p.y);
  }
  return {bounds.left - kBoundsMargin, bounds.bottom - kBoundsMargin, bounds.right + kBoundsMargin,
          bounds.top + kBoundsMargin};
}

void addPartitions(const geometry::RegionWalk& walk, render::PartitionLayer marked,
                   render::PartitionLayer unmarked, bool keepUnmarked, render::Picture* picture) {
  for (const geometry::PartitionSegment& segment : walk.segments) {
    if (!segment.marked && !keepUnmarked) continue;
    picture->partitions.push_back({segment.a, segment.b, segment.depth, segment.marked ? marked : unmarked});
  }
  picture->partial = picture->partial || !walk.complete;
}

bool writeFile(const std::string& path, const std::string& text, const Io& io) {
  if (path == "-") return writeOut(io, text);
  return writeWholeFile(path, text);
}

}  // namespace

ParsedDraw parseDrawArguments(int argc, char** argv) {
  ParsedDraw parsed;
  DrawOptions& options = parsed.options;
  optind = 0;  // GNU getopt starts afresh
  opterr = 0;
  for (;;) {
    int value = getopt_long(argc, argv, ":o:", kOptions, nullptr);
    if (value == -1) break;
    switch (value) {
      case kTree:
        if (!parseTreeKinds(optarg, options.trees)) {
          return usageError(std::string("invalid argument '") + optarg +
                            "' for '--tree' (valid: normal, gl, normal,gl, gl,normal)");
        }
        break;
      case kDepth:
        if (!parseDepth(optarg, &options.depth)) {
          return usageError(std::string("invalid argument '") + optarg + "' for '--depth' (valid: 1 to 999999)");
        }
        break;
      case 'o': options.output = optarg; break;
      case kHelp: parsed.outcome = ParseOutcome::Help; return parsed;
      case kVersion: parsed.outcome = ParseOutcome::Version; return parsed;
      default:
        return usageError(optionErrorMessage(kOptions, value, argc, argv));
    }
  }
  const int operands = argc - optind;
  if (operands < 2) return usageError(operands == 0 ? "missing SET and LEVEL" : "missing LEVEL");
  if (operands > 3) return usageError("too many operands: draw takes SET [SET2] LEVEL");
  if (options.output.empty()) return usageError("missing -o FILE.svg");
  for (int i = optind; i < argc - 1; ++i) options.sets.push_back(argv[i]);
  LevelSelector selector;
  std::string error;
  if (!parseLevelSelector(argv[argc - 1], &selector, &error)) return usageError(error);
  if (selector.isRange()) return usageError("draw takes one LEVEL, not a range");
  options.level = selector.first;
  parsed.outcome = ParseOutcome::Run;
  return parsed;
}

int runDraw(const DrawOptions& options, const Io& io) {
  std::string err;
  const int setCount = static_cast<int>(options.sets.size());
  OpenedSet sets[2];
  bool opened = true;
  for (int i = 0; i < setCount; ++i) opened = openSet(options.sets[i], io.syntax, &sets[i], &err) && opened;
  if (!opened) {
    writeErr(io, err);
    return 2;
  }
  std::vector<std::string> inputs;
  for (int i = 0; i < setCount; ++i) addInputs(sets[i].set, &inputs);
  if (options.output != "-" && refuseInputTarget(options.output, inputs, &err)) {
    writeErr(io, err);
    return 2;
  }
  for (int i = 0; i < setCount; ++i) indexSet(&sets[i], &err);

  tree::LevelResult result;
  result.level = options.level;
  bool trouble = false;
  for (int i = 0; i < setCount; ++i) {
    readSide(sets[i], options.level, options.trees[i], &result.sides[i]);
    for (const tree::Finding& finding : result.sides[i].findings) {
      appendFindingLine(result.sides[i].set, finding, &err);
    }
    trouble = trouble || result.sides[i].status != tree::SideStatus::Ok;
  }
  tree::LevelGeometry level;
  const tree::LevelRef* ref = tree::findLevel(sets[0].levels, options.level);
  if (!trouble && ref != nullptr) {
    tree::Findings findings;
    trouble = !tree::readLevelGeometry(*ref, &level, &findings);
    for (const tree::Finding& finding : findings) appendFindingLine(sets[0].set.displayName, finding, &err);
  }
  if (trouble) {
    writeErr(io, err + kProgram + ": " + options.level + ": no picture\n");
    return 2;
  }

  render::Picture picture;
  picture.level = options.level;
  const tree::Tree& first = result.sides[0].tree;
  picture.bounds = boundsOf(level, first);
  for (const tree::GeometryLine& line : level.lines) {
    picture.lines.push_back({pointOf(level.vertices[line.v1]), pointOf(level.vertices[line.v2]), line.twoSided});
  }
  for (int i = 0; i < setCount; ++i) picture.sets.push_back(result.sides[i].set);

  bool different = false;
  if (setCount == 1) {
    addPartitions(geometry::walkRegions(first, picture.bounds, options.depth, nullptr), render::PartitionLayer::Only,
                  render::PartitionLayer::Only, true, &picture);
  } else {
    tree::decideLevel(&result);
    different = result.verdict == tree::Verdict::Different;
    picture.differences = result.diff.differences.size();
    const tree::Tree& second = result.sides[1].tree;
    std::vector<uint8_t> marks[2] = {std::vector<uint8_t>(first.nodes.size(), 0),
                                     std::vector<uint8_t>(second.nodes.size(), 0)};
    std::string path;
    size_t letters = 0;
    for (const tree::Difference& difference : result.diff.differences) {
      if (!difference.a.isSubsector && difference.a.index < marks[0].size()) marks[0][difference.a.index] = 1;
      if (!difference.b.isSubsector && difference.b.index < marks[1].size()) marks[1][difference.b.index] = 1;
      if (picture.differing.size() >= kMostRegions || letters >= kMostPathLetters) {
        picture.partial = true;
        continue;
      }
      tree::pathOf(result.diff, difference.step, &path);
      letters += path.size() + 1;
      geometry::Polygon region;
      if (geometry::regionOfPath(first, picture.bounds, path, &region)) picture.differing.push_back(std::move(region));
    }
    addPartitions(geometry::walkRegions(first, picture.bounds, options.depth, &marks[0]),
                  render::PartitionLayer::First, render::PartitionLayer::Same, true, &picture);
    // The first build's partitions inside differing subtrees go on top of
    // the grey ones, the second build's on top of those.
    std::stable_partition(picture.partitions.begin(), picture.partitions.end(),
                          [](const render::PicturePartition& p) { return p.layer == render::PartitionLayer::Same; });
    addPartitions(geometry::walkRegions(second, picture.bounds, options.depth, &marks[1]),
                  render::PartitionLayer::Second, render::PartitionLayer::Same, false, &picture);
  }
  std::string svg;
  render::writeSvg(picture, &svg);
  if (!writeFile(options.output, svg, io)) {
    err += std::string(kProgram) + ": ";
    render::appendPrintable(options.output, &err);
    err += ": cannot write the picture\n";
    writeErr(io, err);
    return 2;
  }
  writeErr(io, err);
  return different ? 1 : 0;
}

}  // namespace varnek::cli
