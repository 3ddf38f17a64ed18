/*
 * Cuts a level's text into tokens on demand and builds a TextMap from them in one pass.
 * parseTextMap clears the result and runs parseInto, which pulls tokens from a Lexer and gathers a
 * block's values in a BlockState: assignKey fills it key by key, and closeBlock checks it at the
 * '}' and adds it to the map. Blocks are numbered by the order in which they are appended. Tokens
 * are views into the caller's bytes, which must stay in place until the parse returns; the map
 * holds copies. The first error ends the parse and leaves the map empty.
 */
#include "tree/textmap.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace varnek::tree {
namespace {

// End is a token, not an error: the parser decides whether the text may stop there. It may between
// statements at the top level, but not inside a block or an assignment.
enum class TokenKind : uint8_t { End, Identifier, Number, String, Open, Close, Equals, Semicolon };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;  // for a string: between the quotes, escapes unresolved
  uint64_t line = 1;
};

bool isIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentifierPart(char c) { return isIdentifierStart(c) || isDigit(c); }
// The characters a number token can hold; what they spell is checked when
// the value is used, so that one token never swallows the ';' after it.
bool isNumberPart(char c) { return isIdentifierPart(c) || c == '.' || c == '+' || c == '-'; }

// Folds only the ASCII letters A to Z, whatever the locale, and copies neither view. "V1" matches
// "v1"; "v1" and "v10" already differ by length.
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // The next token, or false with `error` set.  Comments and white space
  // are skipped first.
  bool next(Token* token, std::string* error) {
    if (!skipSpace(error)) return false;
    // Taken before the token is read, so a string that spans lines reports the line of its opening
    // quote.
    token->line = line_;
    token->text = {};
    // The end does not move pos_, so asking again gives End again.
    if (pos_ == text_.size()) {
      token->kind = TokenKind::End;
      return true;
    }
    const char c = text_[pos_];
    const size_t start = pos_;
    switch (c) {
      case '{': token->kind = TokenKind::Open; ++pos_; return true;
      case '}': token->kind = TokenKind::Close; ++pos_; return true;
      case '=': token->kind = TokenKind::Equals; ++pos_; return true;
      case ';': token->kind = TokenKind::Semicolon; ++pos_; return true;
      default: break;
    }
    if (c == '"') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        if (text_[pos_] == '\n') ++line_;
        // An escape keeps the next character whatever it is, a quote too.
        pos_ += (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ? 2 : 1;
      }
      // A backslash as the very last byte moves pos_ by one, not two, so the loop stops at
      // text_.size() and the text fails here.
      if (pos_ >= text_.size()) return fail(error, token->line, "a string has no closing quote");
      token->kind = TokenKind::String;
      // Both quotes are left out: for "ab" with start at 4 the closing quote is at 7, and the text
      // is the 2 characters from 5.
      token->text = text_.substr(start + 1, pos_ - start - 1);
      ++pos_;
      return true;
    }
    if (isIdentifierStart(c)) {
      while (pos_ < text_.size() && isIdentifierPart(text_[pos_])) ++pos_;
      token->kind = TokenKind::Identifier;
    } else if (isDigit(c) || c == '+' || c == '-' || c == '.') {
      while (pos_ < text_.size() && isNumberPart(text_[pos_])) ++pos_;
      // A lone sign or 1.2.3 is a Number too; assignKey refuses it when it has to convert it.
      token->kind = TokenKind::Number;
    } else {
      return fail(error, line_, "unexpected character");
    }
    token->text = text_.substr(start, pos_ - start);
    return true;
  }

  // Static and public so that the parser functions report faults in the same form without a Lexer
  // at hand. The result is false every time, which lets a caller return it directly. error must
  // not be null.
  static bool fail(std::string* error, uint64_t line, const std::string& what) {
    *error = "TEXTMAP line " + std::to_string(line) + ": " + what;
    return false;
  }

 private:
  bool skipSpace(std::string* error) {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        // Kept because line_ moves on inside the comment, while the message names the line where
        // it began.
        const uint64_t opened = line_;
        pos_ += 2;
        while (pos_ < text_.size() && !(text_[pos_] == '*' && pos_ + 1 < text_.size() &&
                                        text_[pos_ + 1] == '/')) {
          if (text_[pos_] == '\n') ++line_;
          ++pos_;
        }
        if (pos_ >= text_.size()) return fail(error, opened, "a /* comment is never closed");
        pos_ += 2;
      } else {
        break;
      }
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  uint64_t line_ = 1;
};

// An integer as UDMF writes them: decimal, 0x hexadecimal or 0 octal, with
// an optional sign, within int64.
bool parseInteger(std::string_view text, int64_t* value) {
  // The sign is taken off by hand because from_chars accepts none for an unsigned target. A second
  // sign, as in --1, therefore fails below.
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare 0x is too short for this branch, falls to the octal one and fails on the x. A lone 0
  // stays decimal, 010 gives 8, and 08 is refused because 8 is no octal digit.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, magnitude, base);
  // ptr short of the end means leftover characters, as in 1.5 or 12ab; a magnitude beyond 64 bits
  // sets ec.
  if (ec != std::errc() || ptr != end) return false;
  // The negative side reaches one further: 2^63 is allowed only with a minus. Subtracting it from
  // 0 as unsigned wraps to the bits of INT64_MIN without a signed overflow.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// The string's text with its escapes resolved: a backslash keeps the
// character after it.
std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A doubled backslash gives one, and a backslash before n gives the letter n, not a line
    // break. A backslash with nothing after it is kept.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// None means the top level, outside any block. Other is a block whose keys are ignored but which
// must still be closed.
enum class BlockKind : uint8_t { None, Vertex, LineDef, SideDef, Sector, Other };

BlockKind blockKindOf(std::string_view name) {
  if (sameWord(name, "vertex")) return BlockKind::Vertex;
  if (sameWord(name, "linedef")) return BlockKind::LineDef;
  if (sameWord(name, "sidedef")) return BlockKind::SideDef;
  if (sameWord(name, "sector")) return BlockKind::Sector;
  return BlockKind::Other;
}

// What one block has said so far.
struct BlockState {
  BlockKind kind = BlockKind::None;
  uint64_t line = 0;
  // Kept apart from the values because 0 is a valid coordinate and a valid vertex number, so the
  // defaults cannot show that a key was missing.
  bool hasX = false, hasY = false, hasV1 = false, hasV2 = false;
  Fixed x = 0, y = 0;
  // The -1 defaults reach the map unchanged when the key is absent, so an explicit -1 cannot be
  // told from none.
  int64_t v1 = 0, v2 = 0, sideFront = -1, sideBack = -1, sector = -1;
};

// Stores a value if this kind of block reads the key, and otherwise returns true without looking
// at it: x is a coordinate in a vertex and ignored in a thing. A repeated key overwrites the
// earlier value.
bool assignKey(BlockState* block, std::string_view key, const Token& value, std::string* error) {
  auto needInteger = [&](int64_t* out) {
    if (value.kind != TokenKind::Number || !parseInteger(value.text, out)) {
      return Lexer::fail(error, value.line, "'" + std::string(key) + "' must be an integer");
    }
    return true;
  };
  auto needFixed = [&](Fixed* out) {
    // The token's kind counts as well as its text, so a quoted "1" is refused.
    if (value.kind != TokenKind::Number || !udmfFixed(value.text, out)) {
      return Lexer::fail(error, value.line,
                         "'" + std::string(key) + "' must be a number in -32768..32767");
    }
    return true;
  };
  switch (block->kind) {
    case BlockKind::Vertex:
      // The comma operator sets the flag first and then returns the result of the conversion. If
      // that fails the flag stays set, but the parse ends there.
      if (sameWord(key, "x")) return block->hasX = true, needFixed(&block->x);
      if (sameWord(key, "y")) return block->hasY = true, needFixed(&block->y);
      break;
    case BlockKind::LineDef:
      if (sameWord(key, "v1")) return block->hasV1 = true, needInteger(&block->v1);
      if (sameWord(key, "v2")) return block->hasV2 = true, needInteger(&block->v2);
      if (sameWord(key, "sidefront")) return needInteger(&block->sideFront);
      if (sameWord(key, "sideback")) return needInteger(&block->sideBack);
      break;
    case BlockKind::SideDef:
      if (sameWord(key, "sector")) return needInteger(&block->sector);
      break;
    default: break;
  }
  return true;
}

// Required keys can be checked only at the '}', since they come in any order. The sizes printed in
// the messages are the number of the block being closed, because it has not been appended yet.
bool closeBlock(const BlockState& block, TextMap* map, std::string* error) {
  switch (block.kind) {
    case BlockKind::Vertex:
      if (!block.hasX || !block.hasY) {
        return Lexer::fail(error, block.line,
                           "vertex " + std::to_string(map->vertices.size()) + " has no " +
                               (block.hasX ? "y" : "x"));
      }
      map->vertices.push_back(TreeVertex{block.x, block.y});
      break;
    case BlockKind::LineDef:
      if (!block.hasV1 || !block.hasV2) {
        return Lexer::fail(error, block.line,
                           "linedef " + std::to_string(map->lines.size()) + " has no " +
                               (block.hasV1 ? "v2" : "v1"));
      }
      // Checked as int64 before narrowing, otherwise 4294967296 would become vertex 0. Whether the
      // vertex exists is left to the end of parseInto.
      if (block.v1 < 0 || block.v2 < 0 || block.v1 > UINT32_MAX || block.v2 > UINT32_MAX) {
        return Lexer::fail(error, block.line,
                           "linedef " + std::to_string(map->lines.size()) +
                               " names a negative or too large vertex");
      }
      map->lines.push_back(TextMap::Line{static_cast<uint32_t>(block.v1),
                                         static_cast<uint32_t>(block.v2), block.sideFront,
                                         block.sideBack});
      break;
    // Appended even when no sector was given, so that an index into sideSectors stays the
    // sidedef's number.
    case BlockKind::SideDef: map->sideSectors.push_back(block.sector); break;
    case BlockKind::Sector: ++map->sectorCount; break;
    default: break;
  }
  return true;
}

}  // namespace

// value is written only on success.
bool udmfFixed(std::string_view text, Fixed* value) {
  // zdbsp reads the decimal into a double, refuses it outside the range and
  // rounds value * 65536 to the nearest integer, ties to even (checked on
  // its output: 0.5/65536 gives 0, 1.5/65536 and 2.5/65536 give 2).
  bool negative = false;
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // A digit or a point must follow the sign. This keeps out nan and inf, which from_chars would
  // read, and a second minus, which it would accept for a double.
  if (digits.empty() || !(isDigit(digits[0]) || digits[0] == '.')) return false;
  double number = 0;
  // Only 0x is special here: 010 goes on to from_chars and is 10, while parseInteger would read it
  // as 8.
  if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    int64_t integer = 0;
    // Takes text, not digits, so parseInteger applies the sign and number must not be negated
    // again: -0x10 gives -16.
    if (!parseInteger(text, &integer) || integer < -32768 || integer > 32767) return false;
    number = static_cast<double>(integer);
  } else {
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, number);
    // A decimal beyond double's range, either way, is refused: zdbsp would
    // refuse the large ones, and no editor writes the tiny ones.
    if (ptr != end || ec != std::errc()) return false;
    if (negative) number = -number;
  }
  // The upper bound is 32767 itself, so 32767.5 is refused although 16.16 could hold it. What
  // passes scales to -32768 * 65536 up to 32767 * 65536.
  if (!(number >= -32768.0 && number <= 32767.0)) return false;
  // Exact: a power-of-two scale of a value this small.
  const double scaled = number * 65536.0;
  // floor leaves a rest from 0 to below 1 for negative values too. -1.5 floors to -2 with rest
  // 0.5, and -2 is even and stays; -0.5 floors to -1, which is odd, and rises to 0.
  double rounded = std::floor(scaled);
  const double rest = scaled - rounded;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
  *value = static_cast<Fixed>(static_cast<int64_t>(rounded));
  return true;
}

namespace {

bool parseInto(ByteSpan text, TextMap* map, std::string* error) {
  Lexer lexer(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  // One loop over a flat grammar (assignments at the top or inside one level
  // of blocks), so deep input cannot deepen anything here.
  BlockState block;
  // Separate tokens, because the key in token is still needed for messages and for assignKey after
  // the following ones have been read.
  Token token, next, value, end;
  for (;;) {
    if (!lexer.next(&token, error)) return false;
    if (token.kind == TokenKind::End) {
      if (block.kind != BlockKind::None) {
        return Lexer::fail(error, block.line, "a block is never closed");
      }
      break;
    }
    if (token.kind == TokenKind::Close) {
      if (block.kind == BlockKind::None) return Lexer::fail(error, token.line, "'}' without a block");
      if (!closeBlock(block, map, error)) return false;
      // Back to the top level with fresh defaults. Without this a vertex lacking y would silently
      // take the y of the block before it.
      block = BlockState{};
      continue;
    }
    if (token.kind != TokenKind::Identifier) {
      return Lexer::fail(error, token.line, "expected a key or a block name");
    }
    if (!lexer.next(&next, error)) return false;
    if (next.kind == TokenKind::Open) {
      if (block.kind != BlockKind::None) {
        return Lexer::fail(error, next.line, "a block inside a block");
      }
      block.kind = blockKindOf(token.text);
      // The line of the block's name, not of its brace; closeBlock reports missing keys there.
      block.line = token.line;
      continue;
    }
    if (next.kind != TokenKind::Equals) {
      return Lexer::fail(error, next.line,
                         "expected '=' or '{' after '" + std::string(token.text) + "'");
    }
    if (!lexer.next(&value, error)) return false;
    if (value.kind != TokenKind::Number && value.kind != TokenKind::String &&
        value.kind != TokenKind::Identifier) {
      return Lexer::fail(error, value.line,
                         "expected a value for '" + std::string(token.text) + "'");
    }
    if (!lexer.next(&end, error)) return false;
    if (end.kind != TokenKind::Semicolon) {
      return Lexer::fail(error, end.line,
                         "expected ';' after the value of '" + std::string(token.text) + "'");
    }
    // Reached only after the ';', so an assignment takes effect as a whole, and a key that is not
    // read has passed the same syntax checks.
    if (block.kind == BlockKind::None) {
      if (sameWord(token.text, "namespace")) {
        if (value.kind != TokenKind::String) {
          return Lexer::fail(error, value.line, "the namespace must be a string");
        }
        map->ns = unescape(value.text);
      }
    } else if (!assignKey(&block, token.text, value, error)) {
      return false;
    }
  }
  // Blocks may come in any order, so vertex references are checked at the end.
  for (size_t i = 0; i < map->lines.size(); ++i) {
    const TextMap::Line& line = map->lines[i];
    // v1 if that one is out of range, else v2; when both are in range the value goes unused. With
    // one vertex, v1 = 0 and v2 = 1 give 1.
    const uint32_t bad = line.v1 >= map->vertices.size() ? line.v1 : line.v2;
    if (line.v1 >= map->vertices.size() || line.v2 >= map->vertices.size()) {
      *error = "TEXTMAP: linedef " + std::to_string(i) + " names vertex " + std::to_string(bad) +
               ", but there are " + std::to_string(map->vertices.size()) + " vertices";
      return false;
    }
  }
  return true;
}

}  // namespace

// error is written only on failure; after a success it still holds whatever the caller had in it.
bool parseTextMap(ByteSpan text, TextMap* map, std::string* error) {
  *map = TextMap{};
  if (parseInto(text, map, error)) return true;
  // Half a map would pass for a whole one.
  *map = TextMap{};
  return false;
}

}  // namespace varnek::tree
