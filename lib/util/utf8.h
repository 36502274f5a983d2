// UTF-8 decoding and encoding of single code points, and whole-text validation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rdf::utf8 {

// Decodes the code point starting at `text[pos]`. On success sets `length` to
// its byte count and returns the code point; on a malformed, overlong,
// surrogate or truncated sequence returns -1 (with `length` 1).
inline int32_t decode(std::string_view text, size_t pos, size_t& length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  size_t left = text.size() - pos;
  unsigned char b0 = p[0];
  length = 1;
  if (b0 < 0x80) return b0;
  int32_t cp;
  size_t n;
  int32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    cp = b0 & 0x1F, n = 2, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    cp = b0 & 0x0F, n = 3, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    cp = b0 & 0x07, n = 4, min = 0x10000;
  } else {
    return -1;
  }
  if (left < n) return -1;
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  length = n;
  return cp;
}

// Appends the UTF-8 form of `cp` (a Unicode scalar value) to `out`.
inline void append(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The byte offset of the first malformed sequence, or npos when `text` is valid UTF-8.
size_t first_invalid(std::string_view text);

inline bool is_valid(std::string_view text) {
  return first_invalid(text) == std::string_view::npos;
}

// Number of code points in `text` (malformed bytes count one each).
size_t count_chars(std::string_view text);

}  // namespace rdf::utf8
