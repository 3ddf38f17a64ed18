/*
 * Carries a run from set names to level data: openSet, then indexSet, which fills the level list
 * that picking and reading search. Messages are appended to the caller's string, so one string can
 * gather those of several calls. The readers take the opened set as const and keep their scratch
 * buffers per thread, so each thread needs its own output objects.
 */
#include "varnek_tree/level_sides.h"

#include <utility>

#include "render/tree_report.h"
#include "tree/level_geometry.h"

namespace varnek::cli {
namespace {

tree::SideStatus sideStatus(tree::LoadStatus status) {
  switch (status) {
    case tree::LoadStatus::Ok: return tree::SideStatus::Ok;
    case tree::LoadStatus::Missing: return tree::SideStatus::Missing;
    case tree::LoadStatus::Unsupported: return tree::SideStatus::Unsupported;
    case tree::LoadStatus::Invalid: return tree::SideStatus::Invalid;
  }
  // Reached only by a value outside the enumerators, which then counts as unreadable.
  return tree::SideStatus::Invalid;
}

}  // namespace

bool openSet(const std::string& names, PathSyntax syntax, OpenedSet* opened, std::string* err) {
  std::string error;
  if (!tree::openWadSet(names, syntax, &opened->set, &error)) {
    *err += std::string(kProgram) + ": ";
    render::appendPrintable(error, err);
    *err += '\n';
    return false;
  }
  return true;
}

void indexSet(OpenedSet* opened, std::string* err) {
  tree::Findings warnings;
  opened->levels = tree::indexLevels(opened->set, &warnings);
  for (const tree::Finding& finding : warnings) appendFindingLine(opened->set.displayName, finding, err);
}

// With no selectors `names` is replaced; otherwise names are appended in selector order and
// repeats stay, so MAP01 followed by MAP01-MAP03 gives MAP01 twice.
bool pickLevels(const std::vector<LevelSelector>& selectors, const tree::LevelList& levels,
                const std::string& setName, std::vector<std::string>* names, std::string* err) {
  std::vector<std::string> available;
  available.reserve(levels.size());
  for (const tree::LevelRef& level : levels) available.push_back(level.name);
  if (selectors.empty()) {
    *names = std::move(available);
    return true;
  }
  bool ok = true;
  for (const LevelSelector& selector : selectors) {
    if (!selector.isRange()) {
      // Not checked against the set here; readSide reports a name that the set does not hold as
      // Missing.
      names->push_back(selector.first);
      continue;
    }
    std::vector<size_t> taken = selectRange(selector, available);
    if (taken.empty()) {
      *err += std::string(kProgram) + ": ";
      render::appendPrintable(setName, err);
      *err += ": no level in " + selector.first + "-" + selector.last + "\n";
      ok = false;
    }
    for (size_t position : taken) names->push_back(available[position]);
  }
  return ok;
}

// Runs the same steps as a real pick, so the count agrees with it, and drops the messages. Single
// names count even when the set lacks them, and a range without levels adds nothing.
size_t countPickedLevels(const std::string& names, const std::vector<LevelSelector>& selectors,
                         PathSyntax syntax) {
  OpenedSet set;
  std::string ignored;
  if (!openSet(names, syntax, &set, &ignored)) return 0;
  indexSet(&set, &ignored);
  std::vector<std::string> picked;
  pickLevels(selectors, set.levels, set.set.displayName, &picked, &ignored);
  return picked.size();
}

// `side` may be reused from an earlier level: its findings are emptied first, and each early
// return clears the tree, so nothing of the previous level remains beside a failed status.
void readSide(const OpenedSet& opened, const std::string& name, tree::TreeKind kind, tree::SideResult* side) {
  // Fresh memory's page faults took a fifth of a run's time.  One level's
  // lumps at a time: the tree holds nothing of them once decoded.
  thread_local tree::LevelData kept;
  side->set = opened.set.displayName;
  side->findings.clear();
  const tree::LevelRef* ref = tree::findLevel(opened.levels, name);
  if (ref == nullptr) {
    tree::clearTree(&side->tree);
    side->status = tree::SideStatus::Missing;
    side->findings.push_back({tree::Severity::Error, "no level " + name});
    return;
  }
  tree::LevelData& data = kept;
  if (!tree::readLevelData(*ref, &data, &side->findings)) {
    tree::clearTree(&side->tree);
    side->status = tree::SideStatus::Invalid;
    return;
  }
  side->status = sideStatus(tree::loadTree(data, kind, &side->tree, &side->findings));
}

// A missing level adds no finding here, unlike in readSide. On failure `lines` is emptied, so a
// caller does not go on with an earlier level's lines.
bool readSideLines(const OpenedSet& opened, const std::string& name, geometry::LevelLines* lines,
                   tree::Findings* findings) {
  thread_local tree::LevelGeometry kept;
  const tree::LevelRef* ref = tree::findLevel(opened.levels, name);
  if (ref == nullptr || !tree::readLevelGeometry(*ref, &kept, findings)) {
    *lines = geometry::LevelLines{};
    return false;
  }
  geometry::levelLinesFrom(kept, lines);
  return true;
}

void appendFindingLine(const std::string& set, const tree::Finding& finding, std::string* err) {
  *err += kProgram;
  *err += ": ";
  render::appendPrintable(set, err);
  *err += ": ";
  // Only warnings are marked; an error reads plainly, as in "varnek-tree: a.wad: no level MAP40".
  if (finding.severity == tree::Severity::Warning) *err += "warning: ";
  render::appendPrintable(finding.message, err);
  *err += '\n';
}

}  // namespace varnek::cli
