#include "varnek_tree/diff_command.h"

#include <string>
#include <utility>
#include <vector>

#include "compare/level_result.h"
#include "render/json_report.h"
#include "render/out_buffer.h"
#include "render/tree_report.h"
#include "tree/level_index.h"
#include "tree/wad_set.h"

namespace varnek::cli {
namespace {

constexpr const char* kProgram = "varnek-tree";

// The progress line on a terminal's standard error: written over in place,
// and blanked before anything else reaches the screen.
struct Progress {
  const Io* io = nullptr;
  bool enabled = false;
  size_t shown = 0;

  void show(const std::string& level, size_t number, size_t total) {
    if (!enabled) return;
    std::string line = "\r";
    render::appendPrintable(level, &line);
    line += " (" + std::to_string(number) + "/" + std::to_string(total) + ")";
    size_t length = line.size() - 1;
    if (length < shown) line.append(shown - length, ' ');
    shown = length;
    writeErr(*io, line);
  }
  void clear() {
    if (!enabled || shown == 0) return;
    writeErr(*io, "\r" + std::string(shown, ' ') + "\r");
    shown = 0;
  }
};

struct OutContext {
  const Io* io;
  Progress* progress;
  bool failed = false;
};

void flushOut(void* raw, const char* data, size_t size) {
  auto* context = static_cast<OutContext*>(raw);
  context->progress->clear();
  if (context->failed || context->io->out == nullptr) return;
  if (!context->io->out(context->io->outContext, data, size)) context->failed = true;
}

void appendFindingLine(const std::string& set, const tree::Finding& finding, std::string* err) {
  *err += kProgram;
  *err += ": ";
  render::appendPrintable(set, err);
  *err += ": ";
  if (finding.severity == tree::Severity::Warning) *err += "warning: ";
  render::appendPrintable(finding.message, err);
  *err += '\n';
}

tree::SideStatus sideStatus(tree::LoadStatus status) {
  switch (status) {
    case tree::LoadStatus::Ok: return tree::SideStatus::Ok;
    case tree::LoadStatus::Missing: return tree::SideStatus::Missing;
    case tree::LoadStatus::Unsupported: return tree::SideStatus::Unsupported;
    case tree::LoadStatus::Invalid: return tree::SideStatus::Invalid;
  }
  return tree::SideStatus::Invalid;
}

void readSide(const std::vector<tree::LevelRef>& levels, const std::string& name, tree::TreeKind kind,
              tree::SideResult* side) {
  side->findings.clear();
  side->tree = tree::Tree{};
  const tree::LevelRef* ref = tree::findLevel(levels, name);
  if (ref == nullptr) {
    side->status = tree::SideStatus::Missing;
    side->findings.push_back({tree::Severity::Error, "no level " + name});
    return;
  }
  tree::LevelData data;
  if (!tree::readLevelData(*ref, &data, &side->findings)) {
    side->status = tree::SideStatus::Invalid;
    return;
  }
  tree::LoadedTree loaded = tree::loadTree(data, kind);
  side->status = sideStatus(loaded.status);
  for (tree::Finding& finding : loaded.findings) side->findings.push_back(std::move(finding));
  side->tree = std::move(loaded.tree);
}

// The level names to compare, in order; false (with messages in `err`) when
// a range takes no level of the first set.
bool pickLevels(const DiffOptions& options, const std::vector<tree::LevelRef>& levels,
                const std::string& setName, std::vector<std::string>* names, std::string* err) {
  std::vector<std::string> available;
  available.reserve(levels.size());
  for (const tree::LevelRef& level : levels) available.push_back(level.name);
  if (options.levels.empty()) {
    *names = std::move(available);
    return true;
  }
  bool ok = true;
  for (const LevelSelector& selector : options.levels) {
    if (!selector.isRange()) {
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

}  // namespace

bool useColor(ColorMode mode, const Io& io) {
  switch (mode) {
    case ColorMode::Always: return true;
    case ColorMode::Never: return false;
    case ColorMode::Auto: return io.outIsTerminal && !io.termIsDumb && !io.noColor;
  }
  return false;
}

int runDiff(const DiffOptions& options, const Io& io) {
  std::string err;
  tree::WadSet sets[2];
  bool opened = true;
  for (int i = 0; i < 2; ++i) {
    std::string error;
    if (!tree::openWadSet(options.sets[i], io.syntax, &sets[i], &error)) {
      err += std::string(kProgram) + ": ";
      render::appendPrintable(error, &err);
      err += '\n';
      opened = false;
    }
  }
  if (!opened) {
    writeErr(io, err);
    return 2;
  }

  std::vector<tree::LevelRef> levels[2];
  for (int i = 0; i < 2; ++i) {
    tree::Findings warnings;
    levels[i] = tree::indexLevels(sets[i], &warnings);
    for (const tree::Finding& finding : warnings) appendFindingLine(sets[i].displayName, finding, &err);
  }
  std::vector<std::string> names;
  bool trouble = !pickLevels(options, levels[0], sets[0].displayName, &names, &err);
  writeErr(io, err);

  Progress progress;
  progress.io = &io;
  progress.enabled = io.errIsTerminal;
  OutContext outContext{&io, &progress};
  render::OutBuffer out;
  out.flush = flushOut;
  out.context = &outContext;
  render::TextStyle style{useColor(options.color, io)};
  bool json = options.format == ReportFormat::Json;

  tree::RunSummary summary;
  tree::LevelResult result;  // reused, so that its vectors keep their room
  for (size_t k = 0; k < names.size(); ++k) {
    progress.show(names[k], k + 1, names.size());
    result.level = names[k];
    for (int i = 0; i < 2; ++i) {
      result.sides[i].set = sets[i].displayName;
      readSide(levels[i], names[k], options.trees[i], &result.sides[i]);
    }
    tree::decideLevel(&result);
    tree::countLevel(result, &summary);

    err.clear();
    render::writeFindingsText(kProgram, result, &err);
    if (!err.empty()) {
      progress.clear();
      writeErr(io, err);
    }
    if (!options.quiet) {
      if (json) {
        render::writeLevelJson(result, &out);
      } else {
        render::writeLevelText(result, style, &out);
      }
      // On a terminal each level shows as soon as it is done; otherwise the
      // report leaves in large pieces.
      if (io.outIsTerminal) {
        render::flushAll(&out);
      } else {
        render::mayFlush(&out);
      }
    }
  }
  if (!options.quiet) {
    if (json) {
      render::writeSummaryJson(summary, &out);
    } else {
      render::writeSummaryText(summary, style, &out);
    }
  }
  render::flushAll(&out);
  progress.clear();
  if (outContext.failed) {
    writeErr(io, std::string(kProgram) + ": write error on standard output\n");
    return 2;
  }
  if (trouble || summary.trouble != 0) return 2;
  return summary.different != 0 ? 1 : 0;
}

}  // namespace varnek::cli
