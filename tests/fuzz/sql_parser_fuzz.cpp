// The engine's local SQL parser on any text: it returns a statement or throws
// SyntaxError, and never anything else.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "tables/engine/sql/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    (void)tables::engine::sql::Parse(text);
  } catch (const tables::engine::sql::SyntaxError&) {
  }
  return 0;
}
