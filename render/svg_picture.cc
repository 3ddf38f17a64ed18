/*
 * Draws a Picture as an SVG document appended to a string. frameOf derives scale and size from the
 * map's bounds, and the drawing helpers send map points through toPicture, so stroke widths are in
 * pixels at whatever scale. SVG paints in document order, which makes the order of the groups in
 * writeSvg the stacking order: filled regions, map lines, partitions, findings, then the legend.
 */
#include "render/svg_picture.h"

#include <algorithm>
#include <cstdio>

namespace varnek::render {
namespace {

const char* kOneSided = "#202020";
const char* kTwoSided = "#a8a8a8";
const char* kFirst = "#1f5fd0";
const char* kSecond = "#d03010";
const char* kSame = "#909090";
const char* kDiffering = "#ffe9a0";
const char* kFlaggedLeaf = "#d000a0";
const char* kFlaggedBox = "#e07000";

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string result = text;
  if (result == "-0.00") result = "0.00";
  return result;
}

void appendEscaped(const std::string& text, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '&': *out += "&amp;"; break;
      case '"': *out += "&quot;"; break;
      default: *out += c >= 0x20 && c < 0x7F ? c : '?';
    }
  }
}

// Depth 0 gives 3.5, depth 4 gives 2.5, and from depth 11 on the width stays at 0.75.
double widthAt(uint32_t depth) { return std::max(0.75, 3.5 - 0.25 * std::min<uint32_t>(depth, 100)); }

const char* colourOf(PartitionLayer layer) {
  switch (layer) {
    case PartitionLayer::Only: return kFirst;
    case PartitionLayer::Same: return kSame;
    case PartitionLayer::First: return kFirst;
    case PartitionLayer::Second: return kSecond;
  }
  // Reached just for a value outside the enum; the switch has no default so that a compiler can
  // warn about a new layer.
  return kFirst;
}

void appendLine(const PictureFrame& frame, geometry::Point a, geometry::Point b, const char* colour,
                double width, std::string* out) {
  const geometry::Point p = toPicture(frame, a), q = toPicture(frame, b);
  *out += "<line x1=\"" + number(p.x) + "\" y1=\"" + number(p.y) + "\" x2=\"" + number(q.x) + "\" y2=\"" +
          number(q.y) + "\" stroke=\"" + colour + "\" stroke-width=\"" + number(width) + "\"/>\n";
}

// y is the text's baseline. The swatch is 10 high and stands on it, and the text starts 4 pixels
// after the 14 wide swatch. The text goes in unescaped, so it must hold no markup characters.
void appendKey(double x, double y, const char* colour, const char* text, std::string* out) {
  *out += "<rect x=\"" + number(x) + "\" y=\"" + number(y - 10) + "\" width=\"14\" height=\"10\" fill=\"" +
          colour + "\"/>\n<text x=\"" + number(x + 18) + "\" y=\"" + number(y) + "\">" + text + "</text>\n";
}

// Writes the points alone; fill and stroke come from the enclosing group, so call it inside one
// that sets them. SVG closes the outline itself, so the first corner is not repeated.
void appendPolygon(const PictureFrame& frame, const geometry::Polygon& polygon, std::string* out) {
  *out += "<polygon points=\"";
  for (size_t k = 0; k < polygon.size(); ++k) {
    const geometry::Point p = toPicture(frame, polygon[k]);
    if (k != 0) *out += ' ';
    *out += number(p.x) + "," + number(p.y);
  }
  *out += "\"/>\n";
}

std::string counted(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

PictureFrame frameOf(const geometry::Bounds& bounds) {
  PictureFrame frame;
  // At least one map unit each way, so that empty or flat bounds do not divide by zero. A map of
  // 4000 by 2000 gets scale 0.25, width 1000 + 20 = 1020 and height 500 + 20 + 64 = 584.
  const double mapWidth = std::max(bounds.right - bounds.left, 1.0);
  const double mapHeight = std::max(bounds.top - bounds.bottom, 1.0);
  frame.scale = kPictureSize / std::max(mapWidth, mapHeight);
  frame.left = bounds.left;
  frame.top = bounds.top;
  frame.width = mapWidth * frame.scale + 2 * kPictureMargin;
  frame.height = mapHeight * frame.scale + 2 * kPictureMargin + kLegendHeight;
  return frame;
}

geometry::Point toPicture(const PictureFrame& frame, geometry::Point point) {
  // Subtracting from frame.top turns y over. With left -1000, top 500 and scale 0.25, map point
  // (0, 0) lands at (260, 135).
  return {kPictureMargin + (point.x - frame.left) * frame.scale,
          kPictureMargin + (frame.top - point.y) * frame.scale};
}

void writeSvg(const Picture& picture, std::string* out) {
  const PictureFrame frame = frameOf(picture.bounds);
  // The same strings serve as size and as viewBox, which keeps one SVG unit equal to one pixel.
  const std::string width = number(frame.width), height = number(frame.height);
  *out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  *out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
          "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
  *out += "<title>";
  appendEscaped(picture.level, out);
  *out += "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

  *out += "<g id=\"differing\" fill=\"" + std::string(kDiffering) + "\" stroke=\"none\">\n";
  for (const geometry::Polygon& region : picture.differing) {
    // Fewer than three corners enclose no area to fill.
    if (region.size() >= 3) appendPolygon(frame, region, out);
  }
  *out += "</g>\n<g id=\"lines\" stroke-linecap=\"round\">\n";
  // Two-sided lines first, so that walls stay on top where they meet.
  for (int pass = 0; pass < 2; ++pass) {
    for (const PictureLine& line : picture.lines) {
      // Pass 0 skips the one-sided lines and pass 1 the two-sided ones, so each line is drawn
      // once.
      if (line.twoSided != (pass == 0)) continue;
      appendLine(frame, line.a, line.b, line.twoSided ? kTwoSided : kOneSided, line.twoSided ? 1.0 : 1.5, out);
    }
  }
  *out += "</g>\n<g id=\"partitions\" stroke-linecap=\"butt\" stroke-opacity=\"0.85\">\n";
  for (const PicturePartition& partition : picture.partitions) {
    appendLine(frame, partition.a, partition.b, colourOf(partition.layer), widthAt(partition.depth), out);
  }
  *out += "</g>\n";
  // Boxes come before leaves, so a leaf's outline stays on top where the two meet.
  if (picture.check) {
    *out += "<g id=\"findings\" fill=\"none\">\n<g stroke=\"" + std::string(kFlaggedBox) +
            "\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\">\n";
    for (const geometry::Polygon& box : picture.flaggedBoxes) appendPolygon(frame, box, out);
    *out += "</g>\n<g stroke=\"" + std::string(kFlaggedLeaf) + "\" stroke-width=\"2\">\n";
    for (const geometry::Polygon& leaf : picture.flaggedLeaves) {
      if (!leaf.empty()) appendPolygon(frame, leaf, out);
    }
    *out += "</g>\n</g>\n";
  }

  // The legend, below the map.
  const double base = frame.height - kLegendHeight + 22;
  *out += "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#000000\">\n<text x=\"" +
          number(kPictureMargin) + "\" y=\"" + number(base) + "\">";
  appendEscaped(picture.level, out);
  *out += ": ";
  appendEscaped(picture.sets.empty() ? std::string() : picture.sets[0], out);
  // With two sets the caption reads like "MAP01: a.wad against b.wad: 2 differences", and
  // comparing by leaves adds the share of the area.
  if (picture.sets.size() == 2) {
    *out += " against ";
    appendEscaped(picture.sets[1], out);
    *out += ": " + std::to_string(picture.differences) +
            (picture.differences == 1 ? " difference" : " differences");
    if (picture.byLeaves) {
      *out += ", ";
      appendEscaped(picture.share, out);
      *out += " of the area in identical leaves";
    }
  }
  if (picture.check) *out += ": " + counted(picture.findings, "finding", "findings");
  if (picture.partial) *out += " (cut short: the tree is too large to draw whole)";
  *out += "</text>\n";
  const double keys = base + 24;
  if (picture.sets.size() == 2) {
    appendKey(kPictureMargin, keys, kDiffering, picture.byLeaves ? "other leaves" : "differing subtrees", out);
    appendKey(kPictureMargin + 170, keys, kSame, "same partitions", out);
    appendKey(kPictureMargin + 320, keys, kFirst, "first build", out);
    appendKey(kPictureMargin + 440, keys, kSecond, "second build", out);
  } else {
    appendKey(kPictureMargin, keys, kFirst, "partitions", out);
  }
  if (picture.check) {
    // The string from counted() lives until the call ends, so its c_str() stays valid inside
    // appendKey.
    appendKey(kPictureMargin + 120, keys, kFlaggedLeaf,
              counted(picture.flaggedSubsectors, "subsector with findings", "subsectors with findings").c_str(), out);
    appendKey(kPictureMargin + 370, keys, kFlaggedBox,
              counted(picture.flaggedNodes, "node with findings (its box)", "nodes with findings (their boxes)").c_str(),
              out);
  }
  *out += "</g>\n</svg>\n";
}

}  // namespace varnek::render
