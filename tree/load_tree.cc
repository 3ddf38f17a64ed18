#include "tree/load_tree.h"

#include <optional>
#include <string>

#include "tree/extended_reader.h"
#include "tree/gl_reader.h"
#include "tree/integrity.h"
#include "tree/vanilla_reader.h"
#include "wad/names.h"

namespace varnek::tree {
namespace {

bool isGlFormat(TreeFormat format) {
  return format != TreeFormat::Vanilla && format != TreeFormat::Xnod &&
         format != TreeFormat::Znod;
}

// Where a load puts its tree and what it finds.
struct Load {
  Tree* tree;
  Findings* findings;
};

LoadStatus missing(const Load& load, std::string why) {
  clearTree(load.tree);
  load.findings->push_back({Severity::Error, std::move(why)});
  return LoadStatus::Missing;
}

// ZDoom and GZDoom take from NODES only the normal forms (XNOD, ZNOD), and
// from SSECTORS and a UDMF level's ZNODES only the GL forms (XGLN, XGL2,
// XGL3 and their Z forms); a stream of the other family there is not used,
// and the engine builds nodes of its own.  So such a stream is no tree of
// the level, rather than the other tree read from the wrong lump.
LoadStatus wrongFamily(const Load& load, const char* lump, TreeFormat format) {
  clearTree(load.tree);
  const bool gl = isGlFormat(format);
  load.findings->push_back({Severity::Error, std::string(lump) + ": " + formatName(format) + " is a " +
                                                 (gl ? "GL" : "normal") + " tree, which engines do not read from " +
                                                 lump + " (" + (gl ? "only XNOD or ZNOD" : "only a GL form") +
                                                 ")"});
  return LoadStatus::Invalid;
}

// What a reader's outcome makes of the load: a tree that decoded is then
// checked as a whole, and any error there makes it Invalid too.
LoadStatus finish(const Load& load, ReadOutcome outcome, const LevelData& level, bool glTree) {
  switch (outcome) {
    case ReadOutcome::Unsupported: return LoadStatus::Unsupported;
    case ReadOutcome::Invalid: return LoadStatus::Invalid;
    case ReadOutcome::Ok: break;
  }
  const size_t before = load.findings->size();
  checkIntegrity(*load.tree, level.lineCount, glTree, load.findings);
  for (size_t k = before; k < load.findings->size(); ++k) {
    if ((*load.findings)[k].severity == Severity::Error) return LoadStatus::Invalid;
  }
  return LoadStatus::Ok;
}

LoadStatus loadNormal(const LevelData& level, const Load& load) {
  if (level.udmf) {
    return missing(load, "no normal tree: a UDMF level holds only the GL tree in ZNODES (use --tree=gl)");
  }
  if (!level.nodes.present) return missing(load, "no normal tree: there is no NODES lump");
  if (level.nodes.bytes.empty()) return missing(load, "no normal tree: NODES is empty");
  ByteReader reader(level.nodes.span());
  if (reader.startsWith("xNd4")) {
    clearTree(load.tree);
    load.findings->push_back({Severity::Error, "NODES: signature xNd4 is not supported"});
    return LoadStatus::Unsupported;
  }
  if (std::optional<TreeFormat> format = extendedFormatOf(level.nodes.span())) {
    if (isGlFormat(*format)) return wrongFamily(load, "NODES", *format);
    const ReadOutcome outcome =
        readExtendedTree("NODES", level.nodes.span(), level, load.tree, load.findings);
    return finish(load, outcome, level, isGlFormat(*format));
  }
  const ReadOutcome outcome = readVanillaTree(level, load.tree, load.findings);
  return finish(load, outcome, level, false);
}

LoadStatus loadGl(const LevelData& level, const Load& load) {
  if (level.udmf) {
    if (!level.znodes.present) return missing(load, "no GL tree: the UDMF level has no ZNODES lump");
    if (level.znodes.bytes.empty()) return missing(load, "no GL tree: ZNODES is empty");
    const std::optional<TreeFormat> format = extendedFormatOf(level.znodes.span());
    if (format && !isGlFormat(*format)) return wrongFamily(load, kZNodesName, *format);
    const ReadOutcome outcome =
        readExtendedTree(kZNodesName, level.znodes.span(), level, load.tree, load.findings);
    return finish(load, outcome, level, true);
  }
  // zdbsp puts an X/Z GL tree in SSECTORS and then writes no GL_ lumps;
  // with GL_ lumps SSECTORS is the vanilla one.
  const std::optional<TreeFormat> format = extendedFormatOf(level.ssectors.span());
  if (format && isGlFormat(*format)) {
    const ReadOutcome outcome =
        readExtendedTree("SSECTORS", level.ssectors.span(), level, load.tree, load.findings);
    return finish(load, outcome, level, true);
  }
  if (level.glVert.present || level.glSegs.present || level.glSsect.present ||
      level.glNodes.present) {
    const ReadOutcome outcome = readGlTree(level, load.tree, load.findings);
    return finish(load, outcome, level, true);
  }
  return missing(load, "no GL tree: neither SSECTORS nor GL_ lumps hold one");
}

}  // namespace

LoadStatus loadTree(const LevelData& level, TreeKind kind, Tree* tree, Findings* findings) {
  const Load load{tree, findings};
  return kind == TreeKind::Normal ? loadNormal(level, load) : loadGl(level, load);
}

LoadedTree loadTree(const LevelData& level, TreeKind kind) {
  LoadedTree loaded;
  loaded.status = loadTree(level, kind, &loaded.tree, &loaded.findings);
  return loaded;
}

}  // namespace varnek::tree
