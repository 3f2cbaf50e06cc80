#include "tables/engine/key_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "tables/engine/key_collation.h"

namespace tables::engine {

namespace {

// Packed to 12 bytes: the sort keeps two arrays of them, one per record.
#pragma pack(push, 4)
struct Item {
  std::uint64_t prefix;  // the first 8 key bytes as a big-endian number, zero-padded
  std::uint32_t index;
};
#pragma pack(pop)
static_assert(sizeof(Item) == 12);

// A stable radix sort of the prefixes, a byte at a time from the lowest.
// Bytes that are the same in every prefix (the high bytes of a date, the
// sign byte of a number) are passed over.
void SortByPrefix(std::vector<Item>& items) {
  constexpr int kBytes = 8;
  std::array<std::array<std::size_t, 256>, kBytes> counts{};
  for (const Item& item : items) {
    for (int b = 0; b < kBytes; ++b) ++counts[b][(item.prefix >> (8 * b)) & 0xFF];
  }
  std::vector<Item> other(items.size());
  for (int b = 0; b < kBytes; ++b) {
    std::array<std::size_t, 256>& count = counts[b];
    if (std::any_of(count.begin(), count.end(), [&](std::size_t c) { return c == items.size(); })) continue;
    std::size_t at = 0;
    for (std::size_t& c : count) {
      const std::size_t n = c;
      c = at;
      at += n;
    }
    for (const Item& item : items) other[count[(item.prefix >> (8 * b)) & 0xFF]++] = item;
    items.swap(other);
  }
}

}  // namespace

std::vector<std::uint32_t> KeyOrder(const std::uint8_t* base, std::size_t count, std::size_t recordSize,
                                    std::size_t keyLength) {
  const std::size_t head = std::min<std::size_t>(8, keyLength);
  std::vector<Item> items(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* key = base + i * recordSize;
    std::uint64_t prefix = 0;
    for (std::size_t b = 0; b < 8; ++b) prefix = (prefix << 8) | (b < head ? key[b] : 0);
    items[i] = {prefix, static_cast<std::uint32_t>(i)};
  }
  SortByPrefix(items);
  // Runs of equal prefixes are ordered by the rest of the key.
  if (keyLength > head) {
    const auto rest = [&](const Item& a, const Item& b) {
      return std::memcmp(base + a.index * recordSize + head, base + b.index * recordSize + head,
                         keyLength - head) < 0;
    };
    for (auto run = items.begin(); run != items.end();) {
      auto end = std::find_if(run + 1, items.end(), [&](const Item& item) { return item.prefix != run->prefix; });
      if (end - run > 1) std::stable_sort(run, end, rest);
      run = end;
    }
  }
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = items[i].index;
  return order;
}

std::vector<std::uint32_t> KeyOrder(const std::uint8_t* base, std::size_t count, std::size_t recordSize,
                                    std::size_t keyLength, const KeyCollation* collation) {
  if (collation == nullptr || collation->ByteOrder()) return KeyOrder(base, count, recordSize, keyLength);
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0U);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return collation->Compare(base + a * recordSize, base + b * recordSize) < 0;
  });
  return order;
}

}  // namespace tables::engine
