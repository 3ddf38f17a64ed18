// inflateLimited against zlib's own compress2: the bytes come back, the limit
// holds to the byte, damage of each kind is caught, and a bomb is refused
// without its output ever being allocated.
#include "tree/inflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "testing/hostile_wads.h"
#include "testing/node_encoders.h"

namespace varnek::tree {
namespace {

using testing::Bytes;

ByteSpan spanOf(const Bytes& bytes) { return ByteSpan(bytes.data(), bytes.size()); }

// Bytes that compress to about half, as node lumps do: small values, some repeats.
Bytes lumpLikeBytes(size_t size) {
  Bytes bytes(size);
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>((state >> 16) % 24);
  }
  return bytes;
}

// A zlib stream of `megabytes` MiB of zeros, which the test never holds.
Bytes zeroBomb(size_t megabytes) { return testing::zlibWithZeros({}, uint64_t{megabytes} << 20); }

TEST(Inflate, GivesBackWhatWasCompressed) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{1000}, size_t{300000}}) {
    const Bytes original = lumpLikeBytes(size);
    const Bytes compressed = testing::zlibCompress(spanOf(original));
    std::vector<uint8_t> out;
    ASSERT_EQ(inflateLimited(spanOf(compressed), inflateLimitFor(compressed.size()), &out),
              InflateStatus::Ok)
        << size;
    EXPECT_EQ(out, original) << size;
  }
}

TEST(Inflate, LimitHoldsToTheByte) {
  const Bytes original = lumpLikeBytes(5000);
  const Bytes compressed = testing::zlibCompress(spanOf(original));
  struct Case {
    size_t limit;
    InflateStatus status;
  };
  for (const Case& c : {Case{5000, InflateStatus::Ok}, Case{5001, InflateStatus::Ok},
                        Case{4999, InflateStatus::TooLarge}, Case{0, InflateStatus::TooLarge}}) {
    std::vector<uint8_t> out;
    EXPECT_EQ(inflateLimited(spanOf(compressed), c.limit, &out), c.status) << c.limit;
    if (c.status == InflateStatus::Ok) {
      EXPECT_EQ(out, original);
    } else {
      EXPECT_TRUE(out.empty());
    }
    EXPECT_LE(out.capacity(), c.limit + 1);
  }
}

TEST(Inflate, DamageIsCaught) {
  const Bytes original = lumpLikeBytes(20000);
  const Bytes good = testing::zlibCompress(spanOf(original));
  ASSERT_GT(good.size(), 100u);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header only", Bytes(good.begin(), good.begin() + 2)});
  cases.push_back({"cut in the middle", Bytes(good.begin(), good.begin() + good.size() / 2)});
  cases.push_back({"cut before the checksum", Bytes(good.begin(), good.end() - 4)});
  cases.push_back({"one checksum byte missing", Bytes(good.begin(), good.end() - 1)});
  Bytes badHeader = good;
  badHeader[0] = 0x79;  // not deflate with a 32 KiB window, and the header check fails
  cases.push_back({"bad header", badHeader});
  Bytes badChecksum(good.begin(), good.end() - 1);
  badChecksum.push_back(static_cast<uint8_t>(good[good.size() - 1] ^ 0x01));
  cases.push_back({"wrong checksum", badChecksum});
  Bytes flipped = good;
  flipped[good.size() / 3] ^= 0xFF;
  cases.push_back({"flipped byte in the data", flipped});
  Bytes dictionary = {0x78, 0xBB};  // FDICT set, header check valid (0x78BB % 31 == 0)
  dictionary.insert(dictionary.end(), {0, 0, 0, 1, 0x03, 0x00});
  cases.push_back({"preset dictionary", dictionary});

  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(inflateLimited(spanOf(c.bytes), 1 << 20, &out), InflateStatus::Damaged) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(Inflate, BytesAfterTheStreamAreIgnored) {
  const Bytes original = lumpLikeBytes(3000);
  Bytes compressed = testing::zlibCompress(spanOf(original));
  compressed.insert(compressed.end(), {1, 2, 3});
  std::vector<uint8_t> out;
  ASSERT_EQ(inflateLimited(spanOf(compressed), 1 << 20, &out), InflateStatus::Ok);
  EXPECT_EQ(out, original);
}

TEST(Inflate, BombIsRefusedWithoutAllocatingItsOutput) {
  constexpr size_t kBombBytes = size_t{32} << 20;
  const Bytes bomb = zeroBomb(kBombBytes >> 20);
  const size_t limit = inflateLimitFor(bomb.size());
  ASSERT_LT(limit, kBombBytes / 4);  // the bomb really is far above the limit
  std::vector<uint8_t> out;
  EXPECT_EQ(inflateLimited(spanOf(bomb), limit, &out), InflateStatus::TooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_LE(out.capacity(), limit + 1);
}

// A reader asks for a piece at a time: the output comes as far as asked
// (never much further in memory), the rest of the stream stays unread, and
// the bytes after its end are counted.
TEST(Inflate, PartialInflationGoesAsFarAsAsked) {
  const Bytes original = lumpLikeBytes(200000);
  Bytes compressed = testing::zlibCompress(spanOf(original));
  compressed.insert(compressed.end(), {7, 7, 7});
  std::vector<uint8_t> out;
  PartialInflater inflater(spanOf(compressed), 1 << 20, &out);
  ASSERT_EQ(inflater.fill(100), InflateStatus::Ok);
  EXPECT_GE(out.size(), 100u);
  EXPECT_LT(out.capacity(), 1000u);
  EXPECT_FALSE(inflater.ended());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), original.begin()));
  ASSERT_EQ(inflater.fill(150000), InflateStatus::Ok);
  EXPECT_GE(out.size(), 150000u);
  EXPECT_LT(out.capacity(), 200000u);
  EXPECT_FALSE(inflater.ended());
  ASSERT_EQ(inflater.fill(300000), InflateStatus::Ok);
  EXPECT_TRUE(inflater.ended());
  EXPECT_EQ(out, original);
  EXPECT_EQ(inflater.trailingBytes(), 3u);

  // A bomb asked for a little is no bomb; asked for all, it is refused.
  const Bytes bomb = zeroBomb(64);
  out = std::vector<uint8_t>();
  PartialInflater some(spanOf(bomb), 1 << 20, &out);
  EXPECT_EQ(some.fill(4096), InflateStatus::Ok);
  EXPECT_LT(out.capacity(), size_t{1} << 16);
  EXPECT_EQ(some.fill(2 << 20), InflateStatus::TooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(some.fill(10), InflateStatus::TooLarge);
}

TEST(Inflate, LimitForALump) {
  constexpr size_t kMiB = size_t{1} << 20;
  EXPECT_EQ(inflateLimitFor(0), kMiB);
  EXPECT_EQ(inflateLimitFor(21705), kMiB + 8 * 21705);
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  EXPECT_EQ(inflateLimitFor(kMax / 8), kMax);
  EXPECT_EQ(inflateLimitFor(kMax), kMax);
}

}  // namespace
}  // namespace varnek::tree
