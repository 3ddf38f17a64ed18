/*
 * Compares, recognises and upper-cases names by looking at their bytes one at a time.
 */
#include "wad/names.h"

namespace varnek {

bool sameLumpName(const char* a, const char* b) {
  // The one-byte test first: most entries of a directory fail it.
  if (a[0] != b[0]) return false;
  // Stops at a shared NUL or after eight bytes, so an unterminated directory name is not overrun.
  return std::strncmp(a, b, 8) == 0;
}

bool isLevelName(const char* name) {
  if (name == nullptr) return false;
  if (name[0] != 'M' && name[0] != 'E') return false;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (name[0] == 'M' && name[1] == 'A' && name[2] == 'P') {
    // The tests run left to right and stop at the first failure, so "MAP1" is not read past its
    // NUL.
    if (!isDigit(name[3]) || !isDigit(name[4]) || name[5] != '\0') return false;
    int number = (name[3] - '0') * 10 + (name[4] - '0');
    return number >= 1 && number <= 99;
  }
  return name[0] == 'E' && name[1] >= '1' && name[1] <= '4' && name[2] == 'M' &&
         name[3] >= '1' && name[3] <= '9' && name[4] == '\0';
}

std::string upperName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace varnek
