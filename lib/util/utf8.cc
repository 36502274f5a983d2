// Whole-text UTF-8 validation, with an ASCII fast path.
#include "lib/util/utf8.h"

#include <cstring>

namespace rdf::utf8 {

size_t first_invalid(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    // Skip eight ASCII bytes at a time.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    if (decode(text, i, length) < 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

size_t count_chars(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size();) {
    size_t length;
    decode(text, i, length);
    i += length;
    ++count;
  }
  return count;
}

}  // namespace rdf::utf8
