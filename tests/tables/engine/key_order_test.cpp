// The key order of fixed-size records against a plain stable sort by memcmp.
#include "tables/engine/key_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

namespace {

struct OrderCase {
  const char* name;
  std::size_t count;
  std::size_t recordSize;
  std::size_t keyLength;
  int alphabet;  // key bytes are drawn from 0..alphabet-1, so keys repeat
};

TEST(KeyOrderTest, IsTheStableByteOrderOfTheKeys) {
  const OrderCase cases[] = {
      {"none", 0, 6, 4, 256},
      {"one", 1, 6, 4, 256},
      {"short keys, many equal", 5000, 6, 2, 3},
      {"8-byte keys", 5000, 10, 8, 256},
      {"8-byte keys with a constant head", 5000, 10, 8, 2},
      {"long keys deciding after the first 8 bytes", 5000, 34, 32, 2},
      {"the whole record is the key", 3000, 9, 9, 4},
  };
  std::mt19937 random(7);
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> records(c.count * c.recordSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::size_t at = i % c.recordSize;
      // The first two key bytes stay 0x80 in the constant-head case, as in
      // the high bytes of the engine's encoded numbers and dates.
      records[i] = c.alphabet == 2 && at < 2 ? 0x80 : static_cast<std::uint8_t>(random() % c.alphabet);
    }
    std::vector<std::uint32_t> expected(c.count);
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
      return std::memcmp(&records[a * c.recordSize], &records[b * c.recordSize], c.keyLength) < 0;
    });
    EXPECT_EQ(tables::engine::KeyOrder(records.data(), c.count, c.recordSize, c.keyLength), expected);
  }
}

}  // namespace
