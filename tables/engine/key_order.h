// Putting fixed-size records in key order.
//
// Keys compare as bytes (memcmp): the engine encodes every field so that byte
// order is the field's order. Records with equal keys keep the order they
// were given in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tables::engine {

// The indexes of the `count` records of `recordSize` bytes at `base`, in the
// order of their first `keyLength` bytes (at most `recordSize`).
std::vector<std::uint32_t> KeyOrder(const std::uint8_t* base, std::size_t count, std::size_t recordSize,
                                    std::size_t keyLength);

}  // namespace tables::engine
