/*
 * Draws one level of one or two sets as an SVG picture. The arguments become DrawOptions; runDraw
 * then opens the sets, reads each side's tree and the first set's lines, and gathers shapes in a
 * render::Picture that is written out last. With two sets, decideLevel has to come before
 * drawLevel, which reads the differences it finds, and compareLeaves settles whether single leaves
 * or whole subtrees are filled. drawLevel sets the picture's bounds, which the region cuts and the
 * outlines of findings depend on, so findings are marked after it.
 */
#include "varnek_tree/draw_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "compare/level_result.h"
#include "compare/tree_diff.h"
#include "geometry/check.h"
#include "geometry/leaf_polygons.h"
#include "geometry/regions.h"
#include "render/regions_report.h"
#include "render/svg_picture.h"
#include "render/tree_report.h"
#include "varnek_tree/option_errors.h"
#include "tree/level_geometry.h"
#include "varnek_tree/level_sides.h"
#include "varnek_tree/output_file.h"

namespace varnek::cli {
namespace {

// Values for the options that have no letter; they share one switch with 'o' and kTreeOption, so
// they must differ from both.
enum DrawOption : int { kDepth = kVerbOption, kRegions, kCheck };

// An optional argument is taken only when joined by '=': `--regions=off` works, while in
// `--regions off` the word "off" is left as an operand.
const option kOptions[] = {
    kTreeEntry,
    {"depth", required_argument, nullptr, kDepth},
    {"regions", optional_argument, nullptr, kRegions},
    {"check", no_argument, nullptr, kCheck},
    {"output", required_argument, nullptr, 'o'},
    kHelpEntry,
    kVersionEntry,
    kEndEntry,
};

// Differing subtrees filled at most, and the path letters walked for them
// in all: each region costs a walk down its path, and a hostile pair of
// deep trees could otherwise ask for billions of cuts.
constexpr size_t kMostRegions = 20000;
// The limit that deep trees reach first: with paths of 1,000 letters, counted as 1,001 each,
// filling stops after 4,191 subtrees, well before kMostRegions.
constexpr size_t kMostPathLetters = size_t{1} << 22;
// Map units around the level's lines, so that lines on its edge show.
constexpr double kBoundsMargin = 16;

// Sets the message alone; the outcome keeps the default that ParsedDraw gives it.
ParsedDraw usageError(std::string message) {
  ParsedDraw result;
  result.error = std::move(message);
  return result;
}

// Takes decimal digits only, so a sign or a space is refused, and writes `depth` only on success.
// Leading zeros count towards the length: "000012" gives 12, "0000012" is refused.
bool parseDepth(const char* text, uint32_t* depth) {
  const size_t length = std::strlen(text);
  // Six digits make at most 999999, so the sum below cannot overflow 32 bits.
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

// Tree and level vertices are 16.16 fixed point: 98304 becomes 1.5 map units.
geometry::Point pointOf(const tree::TreeVertex& vertex) { return {vertex.x / 65536.0, vertex.y / 65536.0}; }

// The level's extent: its lines' ends, else the tree's vertices.
geometry::Bounds boundsOf(const tree::LevelGeometry& level, const tree::Tree& tree) {
  // Only vertices that a line uses are gathered, so a stray vertex far from the map does not
  // shrink the drawing.
  std::vector<geometry::Point> points;
  for (const tree::GeometryLine& line : level.lines) {
    points.push_back(pointOf(level.vertices[line.v1]));
    points.push_back(pointOf(level.vertices[line.v2]));
  }
  if (points.empty()) {
    for (const tree::TreeVertex& vertex : tree.vertices) points.push_back(pointOf(vertex));
  }
  // Without a single point the unit square stays, and the margin makes it run from -16 to 17 both
  // ways, so the picture still has an extent.
  geometry::Bounds bounds{0, 0, 1, 1};
  // Starting from a real point keeps the origin out: a level from x 1000 to 2000 would otherwise
  // reach left to 0.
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

// Appends to what the picture holds, so the order of calls is the order of the partitions.
// Unmarked segments are dropped unless `keepUnmarked` is set.
void addPartitions(const geometry::RegionWalk& walk, render::PartitionLayer marked,
                   render::PartitionLayer unmarked, bool keepUnmarked, render::Picture* picture) {
  for (const geometry::PartitionSegment& segment : walk.segments) {
    if (!segment.marked && !keepUnmarked) continue;
    picture->partitions.push_back({segment.a, segment.b, segment.depth, segment.marked ? marked : unmarked});
  }
  // One incomplete walk is enough to make the picture partial; a later complete one does not clear
  // it.
  picture->partial = picture->partial || !walk.complete;
}

// Turns a path of 'R'/'L' letters (the right and left of each node of tree
// 1 with its direction taken canonically, as compare/tree_diff.h writes
// them) into child numbers as stored, '0' and '1', in place.
void childNumbers(const tree::Tree& tree, std::string* path) {
  // The walk follows the stored children while it rewrites the letters, since each node's own
  // direction decides what its letter means.
  tree::Child at = tree::rootOf(tree);
  for (char& letter : *path) {
    const tree::TreeNode* node = tree::nodeAt(tree, at);
    if (node == nullptr) return;
    const bool right = letter == 'R';
    // With a canonical direction 'R' is child 0 and 'L' child 1. A node stored the other way round
    // has its sides swapped, so there 'R' is child 1 and 'L' child 0.
    const int side = right == tree::isCanonicalDirection(node->dx, node->dy) ? 0 : 1;
    letter = side == 0 ? '0' : '1';
    at = node->child[side];
  }
}

// The region of subsector `s`: the bounds cut by the partitions above it.
bool regionOfSubsector(const tree::Tree& tree, const geometry::Bounds& bounds, uint32_t s,
                       geometry::Polygon* region) {
  // Nodes hold no link to their parent, so one pass over all of them builds the links. UINT32_MAX
  // stands for no parent, which is where the climb ends.
  std::vector<std::pair<uint32_t, char>> parent(tree.nodes.size(), {UINT32_MAX, 0});
  std::pair<uint32_t, char> leaf{UINT32_MAX, 0};
  for (uint32_t n = 0; n < tree.nodes.size(); ++n) {
    for (int side = 0; side < 2; ++side) {
      const tree::Child child = tree.nodes[n].child[side];
      const std::pair<uint32_t, char> up{n, static_cast<char>('0' + side)};
      if (child.isSubsector && child.index == s) leaf = up;
      // A child index past the last node is left out rather than written beyond the table.
      if (!child.isSubsector && child.index < parent.size()) parent[child.index] = up;
    }
  }
  std::string path;
  // The limit on the length ends the climb when damaged children form a loop: with 3 nodes it
  // stops at 4 letters.
  for (std::pair<uint32_t, char> up = leaf; up.first != UINT32_MAX && path.size() <= tree.nodes.size();
       up = parent[up.first]) {
    path += up.second;
  }
  // The climb gathers letters from the leaf up, and the path is read from the root down. For a
  // leaf that is child 1 of a node that is child 0 of the root, "10" becomes "01".
  std::reverse(path.begin(), path.end());
  return geometry::regionOfPath(tree, bounds, path, region);
}

// The subsectors and nodes with findings of `tree`, outlined in `picture`;
// `polygons` are the tree's leaf polygons, or null when it has none.
void outlineFindings(const tree::Tree& tree, const geometry::TreeCheck& check, const geometry::LeafPolygons* polygons,
                     render::Picture* picture) {
  const bool leaves = polygons != nullptr;
  picture->check = true;
  // Added rather than assigned, and taken from the check's own total, not from the number of
  // outlines made below.
  picture->findings += check.total();
  // Nodes have two entries, one per child box, at node * 2 + child: the second box of node 3 is
  // entry 7.
  std::vector<uint8_t> subsectorDone(tree.subsectors.size(), 0), nodeDone(tree.nodes.size() * 2, 0);
  for (const geometry::CheckFinding& finding : check.findings) {
    // The boxes are used only when there is a set for each node. A finding that fails this test
    // goes on to be shown by its subsector.
    if (finding.rule == geometry::CheckRule::BoxTooSmall && finding.node < tree.nodes.size() &&
        tree.boxes.size() == tree.nodes.size()) {
      if (nodeDone[finding.node * 2 + finding.child]++ == 0) {
        const tree::TreeBox& box = tree.boxes[finding.node].child[finding.child];
        // Box sides are whole map units already, so they are not divided by 65536 as vertices are.
        picture->flaggedBoxes.push_back({{double(box.left), double(box.bottom)}, {double(box.right), double(box.bottom)},
                                         {double(box.right), double(box.top)}, {double(box.left), double(box.top)}});
      }
      // A node counts once, whichever of its boxes is short.
      if (nodeDone[finding.node * 2] + nodeDone[finding.node * 2 + 1] == 1) ++picture->flaggedNodes;
      continue;
    }
    const uint32_t s = finding.subsector;
    if (s >= tree.subsectors.size() || subsectorDone[s]++ != 0) continue;
    ++picture->flaggedSubsectors;
    geometry::Polygon outline;
    if (leaves && s < polygons->leaves.size() && !polygons->leaves[s].empty()) {
      geometry::leafCornersApprox(*polygons, s, &outline);
    } else {
      // Cut from picture->bounds, which must be set by now. A failure needs no test here, as an
      // empty outline is dealt with next.
      regionOfSubsector(tree, picture->bounds, s, &outline);
    }
    if (outline.empty()) {
      // A leaf and region of no area: its segs' ends show where it is.
      const tree::TreeSubsector& sub = tree.subsectors[s];
      // The end is summed in 64 bits because firstSeg + segCount could wrap in 32; the second
      // limit stops a range that runs past the last seg.
      for (uint64_t g = sub.firstSeg; g < uint64_t{sub.firstSeg} + sub.segCount && g < tree.segs.size(); ++g) {
        if (tree.segs[g].v1 < tree.vertices.size()) outline.push_back(pointOf(tree.vertices[tree.segs[g].v1]));
      }
    }
    // Pushed even when still empty, so that flaggedLeaves grows in step with flaggedSubsectors.
    picture->flaggedLeaves.push_back(std::move(outline));
  }
}

// "-" means standard output, for which runDraw also leaves out the comparison with the input
// files.
bool writeFile(const std::string& path, const std::string& text, const Io& io) {
  if (path == "-") return writeOut(io, text);
  return writeWholeFile(path, text);
}

// Fills the regions of the subtrees where the trees part, as diff finds
// them.
void fillDifferingSubtrees(const tree::LevelResult& result, render::Picture* picture) {
  // The regions are cut from the first tree alone; a difference is placed by its path there,
  // whatever the second tree has in its stead.
  std::string path;
  size_t letters = 0;
  for (const tree::Difference& difference : result.diff.differences) {
    if (picture->differing.size() >= kMostRegions || letters >= kMostPathLetters) {
      // The remaining differences are passed over, and the picture says it is partial.
      picture->partial = true;
      continue;
    }
    tree::pathOf(result.diff, difference.step, &path);
    // The extra one makes an empty path, a difference at the root, count towards the limit too.
    letters += path.size() + 1;
    // Has to come before the cut: regionOfPath takes stored child numbers, not the canonical
    // letters that pathOf gives.
    childNumbers(result.sides[0].tree, &path);
    geometry::Polygon region;
    if (geometry::regionOfPath(result.sides[0].tree, picture->bounds, path, &region)) {
      picture->differing.push_back(std::move(region));
    }
  }
}

// Reads both sides' lines and compares the trees by their leaves into
// `result`'s regions, with each tree's polygons in `polygons`.  False,
// with a line in `err`, when either tree has no polygons.
bool compareLeaves(const OpenedSet (&sets)[2], tree::LevelResult* levelResult,
                   geometry::LeafPolygons (&polygons)[2], std::string* err) {
  tree::LevelResult& result = *levelResult;
  for (int i = 0; i < 2; ++i) {
    geometry::LevelLines lines;
    tree::Findings findings;  // the lines' warnings are told already
    readSideLines(sets[i], result.level, &lines, &findings);
    geometry::computeLeafPolygons(result.sides[i].tree, lines, &polygons[i]);
  }
  tree::compareRegions(result.sides[0].tree, polygons[0], result.sides[1].tree, polygons[1], &result.regions);
  if (result.regions.compared) return true;
  for (int i = 0; i < 2; ++i) {
    // A side whose polygons are fine gets no line, so the message names just the tree that stopped
    // the comparison, or both.
    if (result.regions.trees[i].status == geometry::PolygonStatus::Ok) continue;
    *err += std::string(kProgram) + ": ";
    render::appendPrintable(result.sides[i].set, err);
    *err += ": " + result.level + ": leaves not compared: ";
    render::appendPrintable(result.regions.trees[i].problem, err);
    *err += "; the differing subtrees are drawn instead\n";
  }
  // The caller then hands drawLevel no polygons, which makes it fill the differing subtrees.
  return false;
}

// Fills the first build's leaves that have no identical leaf in the
// second, by the leaves compared in `result`, of polygons `first`.
void fillOtherLeaves(const tree::LevelResult& result, const geometry::LeafPolygons& first,
                     render::Picture* picture) {
  // Indexed by the first tree's subsectors; a pair's leaf in the second tree is not needed, as
  // only the first tree's leaves are filled.
  std::vector<uint8_t> identical(first.leaves.size(), 0);
  for (const tree::IdenticalPair& pair : result.regions.pairs) identical[pair.leaf1] = 1;
  for (uint32_t s = 0; s < first.leaves.size(); ++s) {
    if (identical[s] || first.leaves[s].empty()) continue;
    geometry::Polygon corners;
    geometry::leafCornersApprox(first, s, &corners);
    picture->differing.push_back(std::move(corners));
  }
  picture->byLeaves = true;
  // Measured against the first tree's area, in keeping with the leaves filled above.
  picture->share = render::shareText(result.regions.identicalArea, result.regions.trees[0].area);
}

}  // namespace

// Options come first, then the operands, whose count decides their meaning: the last is the level
// and the one or two before it are sets. Checks that need the whole command line, such as --check
// with two sets, wait until the operands are known.
ParsedDraw parseDrawArguments(int argc, char** argv) {
  ParsedDraw parsed;
  DrawOptions& options = parsed.options;
  // The leading colon has getopt report a missing argument as such instead of as an unknown
  // option. The callback's result is an error message, empty when the option was taken.
  OptionsParsed ended = parseOptions(argc, argv, ":o:", kOptions, [&](int value, const char* argument) {
    switch (value) {
      case kTreeOption: return takeTreeKinds(kOptions, argument, options.trees);
      case kDepth:
        if (!parseDepth(argument, &options.depth)) {
          return invalidArgumentMessage(kOptions, argument, kDepth, "1 to 999999");
        }
        break;
      case kRegions:
        // A bare --regions has a null argument, which must be tested before strcmp reads it.
        if (argument == nullptr || std::strcmp(argument, "on") == 0) {
          options.regions = true;
        } else if (std::strcmp(argument, "off") == 0) {
          options.regions = false;
        } else {
          return invalidArgumentMessage(kOptions, argument, kRegions, "on, off");
        }
        break;
      case 'o': options.output = argument; break;
      case kCheck: options.check = true; break;
    }
    return std::string();
  });
  if (!optionsTaken(ended, &parsed)) return parsed;
  const int first = ended.operands;
  const int operands = argc - first;
  if (operands < 2) return usageError(operands == 0 ? "missing SET and LEVEL" : "missing LEVEL");
  if (operands > 3) return usageError("too many operands: draw takes SET [SET2] LEVEL");
  if (options.output.empty()) return usageError("missing -o FILE.svg");
  // Stops one short of the end: of `a.wad b.wad MAP01` the first two become sets and MAP01 is left
  // for the selector.
  for (int i = first; i < argc - 1; ++i) options.sets.push_back(argv[i]);
  if (options.check && options.sets.size() != 1) return usageError("--check draws one SET");
  LevelSelector selector;
  std::string error;
  if (!parseLevelSelector(argv[argc - 1], &selector, &error)) return usageError(error);
  if (selector.isRange()) return usageError("draw takes one LEVEL, not a range");
  options.level = selector.first;
  parsed.outcome = ParseOutcome::Run;
  return parsed;
}

// `firstPolygons` may be null; the leaves are then not used and the differing subtrees are filled.
// With one set, only side 0 of `result` is read.
void drawLevel(const tree::LevelResult& result, int setCount, const tree::LevelGeometry& level, uint32_t depth,
               const geometry::LeafPolygons* firstPolygons, render::Picture* picture) {
  picture->level = result.level;
  const tree::Tree& first = result.sides[0].tree;
  // Set before any walk or fill, since all of them cut regions out of these bounds.
  picture->bounds = boundsOf(level, first);
  for (const tree::GeometryLine& line : level.lines) {
    picture->lines.push_back({pointOf(level.vertices[line.v1]), pointOf(level.vertices[line.v2]), line.twoSided});
  }
  for (int i = 0; i < setCount; ++i) picture->sets.push_back(result.sides[i].set);

  if (setCount == 1) {
    // There is nothing to compare with, so no marks are passed and both cases go to the same
    // layer.
    addPartitions(geometry::walkRegions(first, picture->bounds, depth, nullptr), render::PartitionLayer::Only,
                  render::PartitionLayer::Only, true, picture);
    return;
  }
  picture->differences = result.diff.differences.size();
  const tree::Tree& second = result.sides[1].tree;
  std::vector<uint8_t> marks[2] = {std::vector<uint8_t>(first.nodes.size(), 0),
                                   std::vector<uint8_t>(second.nodes.size(), 0)};
  for (const tree::Difference& difference : result.diff.differences) {
    // A difference may pair a node with a subsector: if `a` is node 12 and `b` a leaf, node 12 is
    // marked in the first tree and nothing in the second.
    if (!difference.a.isSubsector && difference.a.index < marks[0].size()) marks[0][difference.a.index] = 1;
    if (!difference.b.isSubsector && difference.b.index < marks[1].size()) marks[1][difference.b.index] = 1;
  }
  if (firstPolygons != nullptr && result.regions.compared) {
    fillOtherLeaves(result, *firstPolygons, picture);
  } else {
    fillDifferingSubtrees(result, picture);
  }
  addPartitions(geometry::walkRegions(first, picture->bounds, depth, &marks[0]), render::PartitionLayer::First,
                render::PartitionLayer::Same, true, picture);
  // The first build's partitions inside differing subtrees go on top of
  // the grey ones, the second build's on top of those.
  std::stable_partition(picture->partitions.begin(), picture->partitions.end(),
                        [](const render::PicturePartition& p) { return p.layer == render::PartitionLayer::Same; });
  // The second tree's unmarked partitions are dropped, as the first tree has already supplied the
  // Same layer. Coming after the reordering keeps these last, and so on top.
  addPartitions(geometry::walkRegions(second, picture->bounds, depth, &marks[1]), render::PartitionLayer::Second,
                render::PartitionLayer::Same, false, picture);
}

// For a caller that has the check's findings at hand; `picture` must have its bounds already.
void markFindings(const tree::Tree& tree, const geometry::TreeCheck& check, const geometry::LeafPolygons* polygons,
                  render::Picture* picture) {
  outlineFindings(tree, check, polygons, picture);
}

void checkAndMarkFindings(const tree::Tree& tree, bool gl, const tree::LevelGeometry& level,
                          render::Picture* picture) {
  geometry::CheckLevel checkLevel;
  geometry::prepareCheckLevel(level, level.lineDefCount, &checkLevel);
  geometry::TreeCheck check;
  geometry::checkTree(tree, gl, checkLevel, &check);
  geometry::LeafPolygons polygons;
  // When no polygons can be computed, null is passed on and the outlines come from the partitions
  // instead.
  const bool leaves = geometry::computeLeafPolygons(tree, checkLevel.leafLines, &polygons);
  outlineFindings(tree, check, leaves ? &polygons : nullptr, picture);
}

// Returns 2 when no picture is written, else 1 for differing trees or, with --check, for findings,
// else 0. Messages gather in `err` and are written once, on whichever way out is taken.
int runDraw(const DrawOptions& options, const Io& io) {
  std::string err;
  const int setCount = static_cast<int>(options.sets.size());
  OpenedSet sets[2];
  bool opened = true;
  // openSet stands before the &&, so the second set is tried even after the first has failed and
  // both messages are told.
  for (int i = 0; i < setCount; ++i) opened = openSet(options.sets[i], io.syntax, &sets[i], &err) && opened;
  if (!opened) {
    writeErr(io, err);
    return 2;
  }
  std::vector<std::string> inputs;
  for (int i = 0; i < setCount; ++i) addInputs(sets[i].set, &inputs);
  // Checked before any output is made, because writing the picture over an input would destroy the
  // set.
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
  // The lines drawn are the first set's, also when two sets are compared.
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

  bool different = false;
  if (setCount == 2) {
    tree::decideLevel(&result);
    different = result.verdict == tree::Verdict::Different;
  }
  geometry::LeafPolygons polygons[2];
  // Each test guards the next, so leaves are compared only for two sets with regions on.
  // `polygons` has to outlive drawLevel, which gets a pointer to the first.
  const bool leaves = setCount == 2 && options.regions && compareLeaves(sets, &result, polygons, &err);
  render::Picture picture;
  drawLevel(result, setCount, level, options.depth, leaves ? &polygons[0] : nullptr, &picture);
  if (options.check) {
    // Follows drawLevel, whose bounds the outlines need.
    checkAndMarkFindings(result.sides[0].tree, options.trees[0] == tree::TreeKind::Gl, level, &picture);
    // Parsing allows --check with one set only, so no verdict from a comparison is overwritten
    // here.
    different = picture.findings != 0;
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
  // Warnings are told on success as well, and do not change the status.
  writeErr(io, err);
  return different ? 1 : 0;
}

}  // namespace varnek::cli
