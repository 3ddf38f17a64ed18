#include "varnek_tree/output_files.h"

#include "render/tree_report.h"
#include "varnek_tree/level_sides.h"

namespace varnek::cli {

std::string folderOf(const std::string& path, PathSyntax syntax) {
  const size_t base = baseName(path, syntax).size();
  if (base == path.size()) return ".";
  return path.substr(0, path.size() - base);
}

std::vector<std::string> filesOfSpec(std::string_view spec, PathSyntax syntax) {
  std::vector<std::string> files;
  forEachToken(spec, '+', [&](std::string_view name) { files.push_back(withDefaultExtension(name, syntax)); });
  return files;
}

bool outputFolderSpares(const std::string& folder, const std::vector<std::string>& inputs, PathSyntax syntax,
                        std::string* err) {
  const FileIdentity target = identityOf(folder);
  if (!target.exists) return true;  // a new folder holds nothing yet
  for (const std::string& input : inputs) {
    const FileIdentity file = identityOf(input);
    const char* why = nullptr;
    if (file == target) {
      why = "is an input: ";
    } else if (identityOf(folderOf(input, syntax)) == target) {
      why = "holds an input: ";
    }
    if (why == nullptr) continue;
    *err += std::string(kProgram) + ": ";
    render::appendPrintable(folder, err);
    *err += ": ";
    *err += why;
    render::appendPrintable(input, err);
    *err += "; the report goes into a folder of its own\n";
    return false;
  }
  return true;
}

}  // namespace varnek::cli
