/*
 * Formats compared levels, the run's summary and the findings as text. writeLevelText puts out the
 * level's line with both sides and the verdict, then the regions' text, then three lines per
 * difference, and offers the buffer for flushing after each difference. writeSummaryText and
 * writeFindingsText append without flushing. Level names, set names and messages pass through
 * appendPrintable.
 */
#include "render/tree_report.h"

#include <charconv>
#include <cstdint>

#include "render/decimal.h"
#include "render/regions_report.h"

namespace varnek::render {
namespace {

using tree::Child;
using tree::DifferenceKind;
using tree::LevelResult;
using tree::SideResult;
using tree::SideStatus;
using tree::Verdict;

constexpr const char* kReset = "\x1b[0m";
constexpr const char* kBold = "\x1b[1m";
constexpr const char* kGreen = "\x1b[32m";
constexpr const char* kRed = "\x1b[31m";
constexpr const char* kBoldRed = "\x1b[1;31m";

// The largest uint64_t has 20 digits, so the buffer of 24 suffices and the error code of to_chars
// needs no check.
void appendNumber(uint64_t value, std::string* out) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out->append(buffer, static_cast<size_t>(end - buffer));
}

void appendChild(Child child, std::string* out) {
  out->append(child.isSubsector ? "subsector " : "node ");
  appendNumber(child.index, out);
}

void appendSide(const SideResult& side, std::string* out) {
  // A side that was not read shows its status alone; its tree is not looked at.
  if (side.status != SideStatus::Ok) {
    out->append(tree::sideStatusName(side.status));
    return;
  }
  out->append(tree::formatName(side.tree.format));
  out->push_back(' ');
  appendNumber(side.tree.nodes.size(), out);
  out->append(side.tree.nodes.size() == 1 ? " node" : " nodes");
}

// One side of a difference: "node 17 (x, y) direction (dx, dy), right ...".
void appendPosition(const tree::Tree& tree, Child at, std::string* out) {
  appendChild(at, out);
  // A subsector is named by its index alone, since it has no partition to show.
  if (at.isSubsector) return;
  const tree::TreeNode* node = tree::nodeAt(tree, at);
  // A difference may name a node index the tree does not have, as with BadIndex. It then reads
  // like "node 900 (out of range)" and nothing is dereferenced.
  if (node == nullptr) {
    out->append(" (out of range)");
    return;
  }
  out->append(" (");
  appendFixedDecimal(node->x, out);
  out->append(", ");
  appendFixedDecimal(node->y, out);
  out->append(") direction (");
  appendFixedDecimal(node->dx, out);
  out->append(", ");
  appendFixedDecimal(node->dy, out);
  out->append("), right ");
  // Children are printed as stored and not followed, so a bad index or a loop in the tree does no
  // harm here.
  appendChild(node->child[0], out);
  out->append(", left ");
  appendChild(node->child[1], out);
}

// The wording puts side 1 first: "node against subsector" means that the first tree has the node.
// The "?" is for values outside the enum.
const char* kindText(DifferenceKind kind) {
  switch (kind) {
    case DifferenceKind::Partition: return "partitions differ";
    case DifferenceKind::NodeAgainstLeaf: return "node against subsector";
    case DifferenceKind::LeafAgainstNode: return "subsector against node";
    case DifferenceKind::ReachedTwice: return "node reached twice";
    case DifferenceKind::BadIndex: return "node index out of range";
  }
  return "?";
}

// The reset follows directly, so the colour does not run on into the text after it.
void appendColored(const char* text, const char* color, const TextStyle& style, std::string* out) {
  if (style.color) out->append(color);
  out->append(text);
  if (style.color) out->append(kReset);
}

}  // namespace

void appendPrintable(std::string_view text, std::string* out) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would compare as below 0x20 and turn into '?'. The
    // cast lets them through, so UTF-8 names stay readable.
    auto byte = static_cast<unsigned char>(c);
    out->push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
  }
}

void writeLevelText(const LevelResult& result, const TextStyle& style, OutBuffer* out) {
  // A reference to the buffer's own string, not a copy: what writeRegionsText appends through out
  // lands in sequence with what is appended here.
  std::string& text = out->text;
  appendPrintable(result.level, &text);
  text.append(": ");
  appendSide(result.sides[0], &text);
  text.append(", ");
  appendSide(result.sides[1], &text);
  text.append(": ");
  size_t count = result.diff.differences.size();
  switch (result.verdict) {
    case Verdict::Same: appendColored("same", kGreen, style, &text); break;
    case Verdict::Different: {
      // Built apart so that number and word are coloured as one piece, such as "2 differences".
      std::string verdict;
      appendNumber(count, &verdict);
      verdict.append(count == 1 ? " difference" : " differences");
      appendColored(verdict.c_str(), kRed, style, &text);
      break;
    }
    // The remaining verdicts are the troubled ones, shown by name in bold red.
    default: appendColored(tree::verdictName(result.verdict), kBoldRed, style, &text); break;
  }
  text.push_back('\n');
  writeRegionsText(result, out);

  // The path is rebuilt into one string kept across the differences.
  std::string path;
  for (const tree::Difference& difference : result.diff.differences) {
    tree::pathOf(result.diff, difference.step, &path);
    text.append("  ");
    if (style.color) text.append(kBold);
    // An empty path means that the roots themselves differ.
    text.append(path.empty() ? "root" : path);
    if (style.color) text.append(kReset);
    text.append(": ");
    text.append(kindText(difference.kind));
    text.append("\n    1: ");
    // Each index counts in its own side's tree, so a goes with sides[0] and b with sides[1];
    // swapped, they would show unrelated nodes.
    appendPosition(result.sides[0].tree, difference.a, &text);
    text.append("\n    2: ");
    appendPosition(result.sides[1].tree, difference.b, &text);
    text.push_back('\n');
    // Here a difference is complete, so a flush does not split one, and a long list need not pile
    // up in memory.
    mayFlush(out);
  }
}

void writeSummaryText(const tree::RunSummary& summary, const TextStyle& style, OutBuffer* out) {
  std::string& text = out->text;
  appendNumber(summary.levels, &text);
  text.append(summary.levels == 1 ? " level: " : " levels: ");
  appendNumber(summary.same, &text);
  text.append(" same, ");
  appendNumber(summary.different, &text);
  text.append(" different, ");
  // Kept apart because it is coloured just when the count is not zero; "0 trouble" stays plain.
  std::string trouble;
  appendNumber(summary.trouble, &trouble);
  trouble.append(" trouble");
  if (summary.trouble != 0) {
    appendColored(trouble.c_str(), kBoldRed, style, &text);
  } else {
    text.append(trouble);
  }
  text.append("; ");
  appendNumber(summary.differences, &text);
  text.append(summary.differences == 1 ? " difference\n" : " differences\n");
  writeRegionTotalsText(summary.regions, &text);
}

void writeFindingsText(std::string_view program, const LevelResult& result, std::string* err) {
  // All findings of the first side come before those of the second. Errors carry no prefix,
  // warnings do.
  for (const SideResult& side : result.sides) {
    for (const tree::Finding& finding : side.findings) {
      err->append(program);
      err->append(": ");
      appendPrintable(side.set, err);
      err->append(": ");
      appendPrintable(result.level, err);
      err->append(": ");
      if (finding.severity == tree::Severity::Warning) err->append("warning: ");
      appendPrintable(finding.message, err);
      err->push_back('\n');
    }
  }
}

}  // namespace varnek::render
