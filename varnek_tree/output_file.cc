/*
 * Keeps a run from writing over a file it reads, and writes an output whole or not at all. The
 * names taken from a set feed the refusal test, which compares file identities. The writer makes
 * no such test itself, so a caller has to ask before it writes.
 */
#include "varnek_tree/output_file.h"

#include <cstdio>

#include "render/tree_report.h"
#include "varnek_tree/file_system.h"

namespace varnek::cli {

void addInputs(const tree::WadSet& set, std::vector<std::string>* inputs) {
  for (const auto& wad : set.wads) inputs->push_back(wad->path);
}

bool namesAnInput(const std::string& path, const std::vector<std::string>& inputs) {
  FileIdentity target;
  if (!fileIdentity(path, &target)) return false;  // a new file is no input
  // An input whose identity cannot be had is passed over, not counted as a match.
  for (const std::string& input : inputs) {
    FileIdentity read;
    if (fileIdentity(input, &read) && read == target) return true;
  }
  return false;
}

bool refuseInputTarget(const std::string& path, const std::vector<std::string>& inputs, std::string* err) {
  if (!namesAnInput(path, inputs)) return false;
  *err += "varnek-tree: '";
  render::appendPrintable(path, err);
  *err += "' is a file this run reads: it is not written over\n";
  return true;
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
  const std::string target = resolvedPath(path);
  std::string temp;
  std::FILE* file = createFileBeside(target, &temp);
  if (file == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first in the condition so that it runs even after a short write; buffered
  // bytes may fail only here.
  written = std::fclose(file) == 0 && written;
  if (written && replaceFile(temp, target)) return true;
  // Reached after a failed write, close or replacement, with the file already closed.
  std::remove(temp.c_str());
  return false;
}

}  // namespace varnek::cli
