#include "tree/load_tree.h"

#include <optional>
#include <string>

#include "tree/extended_reader.h"
#include "tree/gl_reader.h"
#include "tree/integrity.h"
#include "tree/vanilla_reader.h"

namespace varnek::tree {
namespace {

bool isGlFormat(TreeFormat format) {
  return format != TreeFormat::Vanilla && format != TreeFormat::Xnod &&
         format != TreeFormat::Znod;
}

LoadedTree missing(std::string why) {
  LoadedTree loaded;
  loaded.status = LoadStatus::Missing;
  loaded.findings.push_back({Severity::Error, std::move(why)});
  return loaded;
}

// What a reader's outcome makes of the load: a tree that decoded is then
// checked as a whole, and any error there makes it Invalid too.
LoadedTree finish(LoadedTree loaded, ReadOutcome outcome, const LevelData& level, bool glTree) {
  switch (outcome) {
    case ReadOutcome::Unsupported: loaded.status = LoadStatus::Unsupported; break;
    case ReadOutcome::Invalid: loaded.status = LoadStatus::Invalid; break;
    case ReadOutcome::Ok:
      checkIntegrity(loaded.tree, level.lineCount, glTree, &loaded.findings);
      loaded.status = hasError(loaded.findings) ? LoadStatus::Invalid : LoadStatus::Ok;
      break;
  }
  // A reader that gave up leaves a partial tree; nobody is to use it.
  if (outcome != ReadOutcome::Ok) loaded.tree = Tree{};
  return loaded;
}

LoadedTree loadNormal(const LevelData& level) {
  if (level.udmf) {
    return missing("no normal tree: a UDMF level holds only the GL tree in ZNODES (use --tree=gl)");
  }
  if (!level.nodes.present) return missing("no normal tree: there is no NODES lump");
  if (level.nodes.bytes.empty()) return missing("no normal tree: NODES is empty");
  LoadedTree loaded;
  ByteReader reader(level.nodes.span());
  if (reader.startsWith("xNd4")) {
    loaded.status = LoadStatus::Unsupported;
    loaded.findings.push_back({Severity::Error, "NODES: signature xNd4 is not supported"});
    return loaded;
  }
  if (std::optional<TreeFormat> format = extendedFormatOf(level.nodes.span())) {
    const ReadOutcome outcome =
        readExtendedTree("NODES", level.nodes.span(), level, &loaded.tree, &loaded.findings);
    return finish(std::move(loaded), outcome, level, isGlFormat(*format));
  }
  const ReadOutcome outcome = readVanillaTree(level, &loaded.tree, &loaded.findings);
  return finish(std::move(loaded), outcome, level, false);
}

LoadedTree loadGl(const LevelData& level) {
  LoadedTree loaded;
  if (level.udmf) {
    if (!level.znodes.present) return missing("no GL tree: the UDMF level has no ZNODES lump");
    if (level.znodes.bytes.empty()) return missing("no GL tree: ZNODES is empty");
    const ReadOutcome outcome =
        readExtendedTree("ZNODES", level.znodes.span(), level, &loaded.tree, &loaded.findings);
    return finish(std::move(loaded), outcome, level, true);
  }
  // zdbsp puts an X/Z GL tree in SSECTORS and then writes no GL_ lumps;
  // with GL_ lumps SSECTORS is the vanilla one.
  const std::optional<TreeFormat> format = extendedFormatOf(level.ssectors.span());
  if (format && isGlFormat(*format)) {
    const ReadOutcome outcome =
        readExtendedTree("SSECTORS", level.ssectors.span(), level, &loaded.tree, &loaded.findings);
    return finish(std::move(loaded), outcome, level, true);
  }
  if (level.glVert.present || level.glSegs.present || level.glSsect.present ||
      level.glNodes.present) {
    const ReadOutcome outcome = readGlTree(level, &loaded.tree, &loaded.findings);
    return finish(std::move(loaded), outcome, level, true);
  }
  return missing("no GL tree: neither SSECTORS nor GL_ lumps hold one");
}

}  // namespace

LoadedTree loadTree(const LevelData& level, TreeKind kind) {
  return kind == TreeKind::Normal ? loadNormal(level) : loadGl(level);
}

}  // namespace varnek::tree
