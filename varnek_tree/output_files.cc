/*
 * Tells whether a report's folder or one of its pages would fall on an input, comparing files by
 * device and number, not by spelling. The folder is tested against each input and each input's own
 * folder. For the many pages, the inputs are looked up once, sorted, and then searched for each
 * name.
 */
#include "varnek_tree/output_files.h"

#include <algorithm>

#include "render/tree_report.h"
#include "varnek_tree/level_sides.h"

namespace varnek::cli {
namespace {

// Device first, then file number. The sort and the binary search below have to share this order,
// or lookups would miss.
bool before(const FileIdentity& a, const FileIdentity& b) {
  return a.device != b.device ? a.device < b.device : a.file < b.file;
}

}  // namespace

std::string folderOf(const std::string& path, PathSyntax syntax) {
  const size_t base = baseName(path, syntax).size();
  // A base name as long as the path means no folder part. For "maps/a.wad" the base takes 5 of 10
  // characters, which leaves "maps/" with its separator.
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
  FileIdentity target;
  if (!fileIdentity(folder, &target)) return true;  // a new folder holds nothing yet
  for (const std::string& input : inputs) {
    FileIdentity file, holder;
    const char* why = nullptr;
    if (fileIdentity(input, &file) && file == target) {
      why = "is an input: ";
    } else if (fileIdentity(folderOf(input, syntax), &holder) && holder == target) {
      why = "holds an input: ";
    }
    // The first input in conflict ends the search, so the message names one input only.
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

InputFiles inputFilesOf(const std::vector<std::string>& inputs) {
  InputFiles files;
  for (const std::string& input : inputs) {
    FileIdentity identity;
    // Inputs without an identity are left out and so can never match.
    if (fileIdentity(input, &identity)) files.files.push_back(identity);
  }
  std::sort(files.files.begin(), files.files.end(), before);
  return files;
}

bool isInputFile(const InputFiles& inputs, const std::string& path) {
  FileIdentity identity;
  if (!fileIdentity(path, &identity)) return false;  // a new file is no input
  return std::binary_search(inputs.files.begin(), inputs.files.end(), identity, before);
}

}  // namespace varnek::cli
