// Putting fixed-size records in key order.
//
// Keys compare as bytes (memcmp): the engine encodes every field so that byte
// order is the field's order, and text in the 'ascii' sort order is ordered
// by its bytes. Other sort orders may order text otherwise; their keys go in
// the order their KeyCollation writes. Records with equal keys keep the
// order they were given in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tables::engine {

class KeyCollation;

// The indexes of the `count` records of `recordSize` bytes at `base`, in the
// order of their first `keyLength` bytes (at most `recordSize`).
std::vector<std::uint32_t> KeyOrder(const std::uint8_t* base, std::size_t count, std::size_t recordSize,
                                    std::size_t keyLength);

// The same in the order `collation` writes (byte order when it is null).
std::vector<std::uint32_t> KeyOrder(const std::uint8_t* base, std::size_t count, std::size_t recordSize,
                                    std::size_t keyLength, const KeyCollation* collation);

}  // namespace tables::engine
