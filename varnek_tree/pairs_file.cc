/*
 * Reads a list of sets and levels into one entry per line of use. The file is loaded up to a size
 * limit, cut into lines, each line into words, and the words into sets first and level selectors
 * after. The first fault stops the parse, and the reader puts the path before its message.
 */
#include "varnek_tree/pairs_file.h"

#include <cstdio>

#include "render/tree_report.h"

namespace varnek::cli {
namespace {

// The words are views into `line`, so its text has to outlive them. A carriage return counts as a
// blank, which lets files with CRLF line ends parse alike.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
    // Blanks at the end of a line leave `at` equal to `start`. No empty word is ever added, and
    // parsePairs relies on that when it looks at words[0][0].
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

}  // namespace

bool parsePairs(std::string_view text, std::vector<PairLine>* pairs, std::string* error, int setsPerLine) {
  pairs->clear();
  uint64_t number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> words = wordsOf(text.substr(at, end - at));
    // After a last line without a newline this lands one past the end, which stops the loop.
    at = end + 1;
    ++number;
    // Skipped lines are already counted, so messages match the numbers an editor shows. A comment
    // is left before the NUL test and may hold any bytes.
    if (words.empty() || words[0][0] == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    // Every value but 1 means two sets.
    const size_t sets = setsPerLine == 1 ? 1 : 2;
    if (words.size() < sets) {
      *error = where + "missing SET2";
      return false;
    }
    // A NUL would end the file name early, and another file would open.
    for (std::string_view word : words) {
      if (word.find('\0') != std::string_view::npos) {
        *error = where + "a NUL byte in a word";
        return false;
      }
    }
    PairLine pair;
    pair.line = number;
    for (size_t k = 0; k < sets; ++k) pair.sets[k] = std::string(words[k]);
    for (size_t k = sets; k < words.size(); ++k) {
      LevelSelector selector;
      std::string problem;
      if (!parseLevelSelector(words[k], &selector, &problem)) {
        *error = where + problem;
        return false;
      }
      pair.levels.push_back(std::move(selector));
    }
    // After a later fault `pairs` still holds the lines parsed before it, so its content counts
    // only when the result is true.
    pairs->push_back(std::move(pair));
  }
  if (pairs->empty()) {
    *error = setsPerLine == 1 ? "no SET" : "no pair";
    return false;
  }
  return true;
}

bool readPairsFile(const std::string& path, std::vector<PairLine>* pairs, std::string* err, int setsPerLine) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  bool read = file != nullptr;
  if (read) {
    char block[65536];
    size_t got = 0;
    // Stops at most one block past the limit, enough for the size test below to tell. A file of
    // exactly the limit is still accepted.
    while (text.size() <= kMostPairsBytes && (got = std::fread(block, 1, sizeof block, file)) > 0) {
      text.append(block, got);
    }
    // fread gives 0 at the end and on an error alike; ferror tells them apart and has to be asked
    // before the close.
    read = std::ferror(file) == 0;
    std::fclose(file);
  }
  std::string error;
  if (!read) {
    error = "cannot read the file";
  } else if (text.size() > kMostPairsBytes) {
    error = "longer than " + std::to_string(kMostPairsBytes) + " bytes";
  } else if (parsePairs(text, pairs, &error, setsPerLine)) {
    return true;
  }
  *err += "varnek-tree: ";
  render::appendPrintable(path, err);
  *err += ": " + error + "\n";
  return false;
}

}  // namespace varnek::cli
