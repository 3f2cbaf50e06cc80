// The table cipher: data blocks, .MB files and the password check word.
//
// A 32-bit key word protects a table; only its low 16 bits enter the cipher.
// Data block n is processed in 256-byte chunks c = 0, 1, ... with
// Chunk(a, b, c, n & 0xFF); the .MB file in 256-byte chunks from offset 0
// with Chunk(a, b, a + 1, b + 1), where a and b are the key word's low
// bytes. The check word stored in the header is PasswordChecksum(password).
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace tables::engine::cipher {

void DecryptChunk(const std::uint8_t* src, std::uint8_t* dst, int a, int b, int c, int d);
void EncryptChunk(const std::uint8_t* src, std::uint8_t* dst, int a, int b, int c, int d);

// In place, `size` a multiple of 256.
void DecryptBlock(std::uint8_t* block, std::size_t size, std::uint32_t key, unsigned blockNumber);
void EncryptBlock(std::uint8_t* block, std::size_t size, std::uint32_t key, unsigned blockNumber);
// `size` bytes of the .MB file starting at `offset`; both multiples of 256.
void DecryptBlob(std::uint8_t* bytes, std::size_t size, std::uint32_t key);

// The check word of a password (case-sensitive, code-page bytes); 0 for an
// empty password.
std::uint32_t PasswordChecksum(const QByteArray& password);

}  // namespace tables::engine::cipher
