#include "geometry/sector_finder.h"

#include <algorithm>
#include <cmath>

namespace varnek::geometry {
namespace {

// Products of the ray test reach 2^264 and their comparisons 2^300.
using Wide = boost::multiprecision::int512_t;

constexpr uint64_t kMostBandEntriesPerLine = 4;

}  // namespace

void buildSectorFinder(const std::vector<SectorLine>& lines, SectorFinder* finder) {
  finder->lines = lines;
  finder->bandStart.clear();
  finder->bandLines.clear();
  bool any = false;
  int64_t bottom = 0, top = 0;
  uint64_t sloped = 0;
  for (const SectorLine& line : lines) {
    if (!line.present || line.a.y == line.b.y) continue;
    const int64_t low = std::min(line.a.y, line.b.y), high = std::max(line.a.y, line.b.y);
    bottom = any ? std::min(bottom, low) : low;
    top = any ? std::max(top, high) : high;
    any = true;
    ++sloped;
  }
  if (!any) {
    finder->bandStart.assign(2, 0);
    return;
  }
  uint64_t bands = std::max<uint64_t>(1, sloped);
  for (;;) {
    const int64_t height = (top - bottom) / static_cast<int64_t>(bands) + 1;
    uint64_t entries = 0;
    for (const SectorLine& line : lines) {
      if (!line.present || line.a.y == line.b.y) continue;
      const int64_t low = std::min(line.a.y, line.b.y), high = std::max(line.a.y, line.b.y);
      entries += static_cast<uint64_t>((high - bottom) / height - (low - bottom) / height + 1);
    }
    if (entries <= kMostBandEntriesPerLine * sloped + bands || bands == 1) {
      finder->bottom = bottom;
      finder->bandHeight = height;
      break;
    }
    bands = std::max<uint64_t>(1, bands / 4);
  }
  std::vector<uint32_t> counts(bands + 1, 0);
  auto span = [&](const SectorLine& line, uint64_t* first, uint64_t* last) {
    const int64_t low = std::min(line.a.y, line.b.y), high = std::max(line.a.y, line.b.y);
    *first = static_cast<uint64_t>((low - finder->bottom) / finder->bandHeight);
    *last = std::min<uint64_t>(static_cast<uint64_t>((high - finder->bottom) / finder->bandHeight), bands - 1);
  };
  for (const SectorLine& line : lines) {
    if (!line.present || line.a.y == line.b.y) continue;
    uint64_t first = 0, last = 0;
    span(line, &first, &last);
    for (uint64_t band = first; band <= last; ++band) ++counts[band + 1];
  }
  for (uint64_t band = 0; band < bands; ++band) counts[band + 1] += counts[band];
  finder->bandStart = counts;
  finder->bandLines.resize(counts[bands]);
  for (uint32_t k = 0; k < lines.size(); ++k) {
    const SectorLine& line = lines[k];
    if (!line.present || line.a.y == line.b.y) continue;
    uint64_t first = 0, last = 0;
    span(line, &first, &last);
    const BandLine entry{std::min(line.a.y, line.b.y), std::max(line.a.y, line.b.y), std::min(line.a.x, line.b.x),
                         std::max(line.a.x, line.b.x), k};
    for (uint64_t band = first; band <= last; ++band) finder->bandLines[counts[band]++] = entry;
  }
  for (uint64_t band = 0; band < bands; ++band) {
    std::sort(finder->bandLines.begin() + finder->bandStart[band], finder->bandLines.begin() + finder->bandStart[band + 1],
              [](const BandLine& p, const BandLine& q) { return p.minX < q.minX || (p.minX == q.minX && p.line < q.line); });
  }
}

uint32_t sectorAt(const SectorFinder& finder, const ExactPoint& point, uint32_t* found, uint64_t* work) {
  if (found != nullptr) *found = kNoIndex;
  const size_t bands = finder.bandStart.size() - 1;
  if (bands == 0 || finder.bandLines.empty()) return kNoIndex;
  // A filter in doubles first: the point and each line's meeting x are
  // within 1e-9 map units of their exact values times the line's slope
  // factor 1 + |dx / dy| (16.16 values are exact in doubles; each of the
  // few operations adds a rounding of 2^-53 of values below 2^16), so a
  // margin of 1e-6 times that factor proves which lines cannot be first.
  // Only the lines the filter cannot rule out are compared exactly; the
  // exact comparison alone took half of a check's time.
  constexpr double kMargin = 1e-6;
  constexpr double kRaw = 65536.0;
  const Point approx = approximate(point);
  // The band of the point's y, rounded down, in doubles unless the point
  // lies within the margin of a band's edge; a point outside every band
  // meets nothing.
  const double rawBand = (approx.y * kRaw - double(finder.bottom)) / double(finder.bandHeight);
  const double nearest = std::round(rawBand);
  size_t at = 0;
  if (std::fabs(rawBand - nearest) * double(finder.bandHeight) > kMargin * kRaw) {
    if (rawBand < 0 || rawBand >= double(bands)) return kNoIndex;
    at = static_cast<size_t>(rawBand);
  } else {
    const Wide y(point.y), den(point.den);
    const Wide below = y - Wide(finder.bottom) * den;
    if (below < 0) return kNoIndex;
    const Wide band = below / (den * Wide(finder.bandHeight));
    if (band >= Wide(bands)) return kNoIndex;
    at = static_cast<size_t>(band.convert_to<uint64_t>());
  }
  if (work != nullptr) *work += finder.bandStart[at + 1] - finder.bandStart[at];
  auto upwards = [&](const SectorLine& line, const tree::TreeVertex** l, const tree::TreeVertex** u) {
    *l = line.a.y < line.b.y ? &line.a : &line.b;
    *u = line.a.y < line.b.y ? &line.b : &line.a;
  };
  // Where the ray meets a line, in doubles, for the lines whose y span
  // holds the point's within the margin; `surely` when it lies surely
  // inside it.
  struct Meeting {
    double x, margin;
    uint32_t line;
    bool surely;
  };
  thread_local std::vector<Meeting> meetings;
  meetings.clear();
  // Only a line the ray surely meets bounds how far the first one lies.
  double bound = 0, rawBound = 0;
  bool bounded = false;
  const double rawX = approx.x * kRaw, rawY = approx.y * kRaw, rawMargin = kMargin * kRaw;
  for (uint32_t k = finder.bandStart[at]; k < finder.bandStart[at + 1]; ++k) {
    const BandLine& entry = finder.bandLines[k];
    // Every later line starts beyond the bound, so the ray meets it
    // farther than a line it surely meets.
    if (bounded && entry.minX > rawBound) break;
    if (rawY < entry.lowY - rawMargin || rawY > entry.highY + rawMargin) continue;
    // Wholly left of the point: the ray cannot meet it.
    if (entry.maxX < rawX - rawMargin) continue;
    const tree::TreeVertex *l, *u;
    upwards(finder.lines[entry.line], &l, &u);
    const double ly = l->y / kRaw, uy = u->y / kRaw, dx = (u->x - double(l->x)) / kRaw, dy = uy - ly;
    Meeting meeting;
    meeting.line = entry.line;
    meeting.margin = kMargin * (1 + std::fabs(dx / dy));
    meeting.x = l->x / kRaw + (approx.y - ly) * dx / dy;
    meeting.surely = approx.y >= ly + kMargin && approx.y <= uy - kMargin;
    meetings.push_back(meeting);
    if (!meeting.surely || meeting.x < approx.x + meeting.margin) continue;
    if (!bounded || meeting.x + meeting.margin < bound) {
      bound = meeting.x + meeting.margin;
      rawBound = bound * kRaw;
    }
    bounded = true;
  }

  // The lines the filter leaves; when it leaves one that the ray surely
  // meets, and the point lies clearly on one side of it, doubles decide.
  thread_local std::vector<uint32_t> left;
  left.clear();
  bool sure = false;
  for (const Meeting& meeting : meetings) {
    if (meeting.x < approx.x - meeting.margin || (bounded && meeting.x - meeting.margin > bound)) continue;
    left.push_back(meeting.line);
    sure = meeting.surely && meeting.x >= approx.x + meeting.margin;
  }
  if (left.empty()) return kNoIndex;
  if (left.size() == 1 && sure) {
    const SectorLine& line = finder.lines[left[0]];
    // Terms below 2^32 square units: the rounding stays below 2^-18.
    const double lx = (line.b.x - double(line.a.x)) / kRaw, ly = (line.b.y - double(line.a.y)) / kRaw;
    const double cross = lx * (approx.y - line.a.y / kRaw) - ly * (approx.x - line.a.x / kRaw);
    if (std::fabs(cross) > 1e-3) {
      if (found != nullptr) *found = left[0];
      return line.sector[cross > 0 ? 1 : 0];
    }
  }

  const Wide x(point.x), y(point.y), den(point.den);
  uint32_t best = kNoIndex;
  Wide bestNum = 0, bestDen = 1;  // the meeting x of the best line, as bestNum / bestDen
  Wide bestDx = 0, bestDy = 1;    // its direction upwards
  for (const uint32_t number : left) {
    const SectorLine& line = finder.lines[number];
    const tree::TreeVertex *l, *u;
    upwards(line, &l, &u);
    // l.y <= y < u.y: a ray through an end counts for the line going up from it.
    if (y < Wide(l->y) * den || y >= Wide(u->y) * den) continue;
    const Wide dx = Wide(int64_t{u->x} - l->x), dy = Wide(int64_t{u->y} - l->y);
    // The meeting x = l.x + (y - l.y) dx / dy, as num / (dy den).
    const Wide num = Wide(l->x) * dy * den + (y - Wide(l->y) * den) * dx;
    const Wide mden = dy * den;
    if (num < x * dy) continue;  // left of the point
    if (best != kNoIndex) {
      const Wide order = num * bestDen - bestNum * mden;
      if (order > 0) continue;
      // Lines that meet the ray at one point (lines going up from one
      // vertex): the ray, taken just above the line it runs on, meets
      // first the one leaning farthest left.
      if (order == 0 && bestDx * dy - bestDy * dx <= 0) continue;
    }
    best = number;
    bestNum = num;
    bestDen = mden;
    bestDx = dx;
    bestDy = dy;
  }
  if (best == kNoIndex) return kNoIndex;
  if (found != nullptr) *found = best;
  const SectorLine& line = finder.lines[best];
  // The side of the line (v1 to v2) the point lies on: its right is the front.
  const Wide lx = Wide(int64_t{line.b.x} - line.a.x), ly = Wide(int64_t{line.b.y} - line.a.y);
  const Wide cross = lx * (y - Wide(line.a.y) * den) - ly * (x - Wide(line.a.x) * den);
  return line.sector[cross > 0 ? 1 : 0];
}

}  // namespace varnek::geometry
